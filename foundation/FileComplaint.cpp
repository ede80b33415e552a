/*
 * Every overload ends in the UTF-8 one. It builds "<program>: <what> <path> <problem>: <reason>"
 * from the short program name and writes it to stderr in one call. Wide paths are converted to
 * UTF-8 first, and a Reason is turned into its words.
 */
#include "foundation/FileComplaint.h"

#include "foundation/WideString.h"

#include <cerrno>
#include <cstdio>
#include <string>

void TellFileProblem(std::string_view what, std::string_view path, std::string_view problem, std::string_view reason)
{
    const std::string line = std::string(program_invocation_short_name) + ": " + std::string(what) + " "
        + std::string(path) + " " + std::string(problem) + ": " + std::string(reason) + "\n";
    // The whole line goes out in a single fputs, so the message never reaches stderr in pieces.
    std::fputs(line.c_str(), stderr);
}

void TellFileProblem(std::string_view what, std::u16string_view path, std::string_view problem, std::string_view reason)
{
    TellFileProblem(what, std::string_view(WideString(path).ToUtf8()), problem, reason);
}

void TellFileProblem(std::string_view what, std::u16string_view path, std::string_view problem, Reason reason)
{
    TellFileProblem(what, path, problem, std::string_view(ReasonText(reason)));
}
