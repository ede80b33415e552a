#pragma once
// Helpers of the tool tests: running commands and the built tools, the Python oracle, and
// reading ".pzi" bytes back.
#include "foundation/MemoryStream.h"
#include "foundation/StreamReader.h"
#include "graphics/ImageFile.h"

#include <cstdio>
#include <initializer_list>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace tool_test {

struct RunResult {
    int status = -1; // the exit status, or -1
    std::string output;
};

// Runs a shell command and collects its standard output.
inline RunResult RunCommand(const std::string& command)
{
    RunResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return result;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        result.output.append(buffer, n);
    int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

inline std::string Quote(const std::string& s) { return "'" + s + "'"; }

// The path of a built tool program.
inline std::string Tool(const std::string& name) { return std::string(BRAMBLETON_BINARY_DIR) + "/tools/" + name; }

// Runs a built tool with its arguments quoted; its error output is dropped. The exit status.
inline int RunTool(const std::string& name, std::initializer_list<std::string> arguments)
{
    std::string command = Quote(Tool(name));
    for (const std::string& a : arguments)
        command += " " + Quote(a);
    return RunCommand(command + " 2>/dev/null").status;
}

// The Python oracle's command line with its arguments.
inline std::string Oracle(const std::string& arguments)
{
    return "/usr/bin/python3 " + Quote(std::string(BRAMBLETON_SOURCE_DIR) + "/tests/tools/png_oracle.py") + " " +
        arguments;
}

inline std::unique_ptr<Surface> LoadPzi(const std::vector<uint8_t>& bytes)
{
    MemoryStream stream;
    stream.Attach(bytes.data(), uint32_t(bytes.size()));
    StreamReader reader(&stream, true);
    return LoadImageFile(reader);
}

} // namespace tool_test
