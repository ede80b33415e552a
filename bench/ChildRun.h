#pragma once
// A measurement in a child process of its own, as a start of the game is: over a fresh copy of
// the built program folder, without the player's files, in a data folder of its own.
#include "tools/TempFolder.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <vector>

// The program folder named first on the command line, else build/game beside this program's
// folder; empty (and said on stderr) when it holds no built program folder.
inline std::filesystem::path ProgramFolderArgument(int argc, char** argv)
{
    const std::filesystem::path program = argc > 1
        ? std::filesystem::path(argv[1])
        : std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "game";
    if (std::filesystem::exists(program / "brambleton.qdf"))
        return program;
    std::fprintf(stderr, "no program folder at %s\n", program.c_str());
    return {};
}

// A child process that runs body in a copy of the program folder made ready by prepare, and hands
// back the numbers body fills in; empty when it failed.
inline std::vector<double> InChild(const std::filesystem::path& program,
                                   const std::function<void(const std::filesystem::path&)>& prepare,
                                   const std::function<bool(const std::filesystem::path&, std::vector<double>&)>& body)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return {};
    fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        TempFolder temp;
        setenv("XDG_DATA_HOME", (temp.disk / "data").c_str(), 1);
        const std::filesystem::path folder = temp.disk / "game";
        std::filesystem::copy(program, folder, std::filesystem::copy_options::recursive);
        for (const char* made : {"Users.dat", "Records.dat", "Replays"})
            std::filesystem::remove_all(folder / made);
        prepare(folder);
        std::vector<double> numbers;
        const bool ran = body(folder, numbers);
        const size_t bytes = ran ? numbers.size() * sizeof(double) : 0;
        const bool sent = write(pipeEnds[1], numbers.data(), bytes) == ssize_t(bytes);
        close(pipeEnds[1]);
        std::filesystem::remove_all(temp.disk);
        _exit(sent && ran ? 0 : 1);
    }
    close(pipeEnds[1]);
    std::vector<double> numbers;
    double value;
    while (child > 0 && read(pipeEnds[0], &value, sizeof value) == ssize_t(sizeof value))
        numbers.push_back(value);
    close(pipeEnds[0]);
    int status = 1;
    if (child > 0)
        waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? numbers : std::vector<double>();
}
