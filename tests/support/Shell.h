#pragma once
// Runs a shell command for a test: what it printed (standard output and error) and its status.
#include <cstdio>
#include <string>

inline std::string RunShell(const std::string& command, int* status = nullptr)
{
    std::string output;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) {
        if (status)
            *status = -1;
        return output;
    }
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0)
        output.append(chunk, n);
    const int result = pclose(pipe);
    if (status)
        *status = result;
    return output;
}
