#pragma once
// An Xvfb server of a test's own, and the lines a child process writes down a pipe.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

// Generous bound on how long one step of the real window may take before the test gives up.
constexpr int STEP_TIMEOUT_MS = 30000;

// Lines from a child's pipe.
class LineReader {
public:
    explicit LineReader(int fd)
        : fd(fd)
    {
    }
    ~LineReader() { close(fd); }

    // The next line; false at the end of the pipe or after the time-out.
    bool Next(std::string& line)
    {
        for (;;) {
            size_t newline = buffer.find('\n');
            if (newline != std::string::npos) {
                line = buffer.substr(0, newline);
                buffer.erase(0, newline + 1);
                return true;
            }
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, STEP_TIMEOUT_MS) <= 0)
                return false;
            char chunk[256];
            ssize_t count = read(fd, chunk, sizeof chunk);
            if (count <= 0)
                return false;
            buffer.append(chunk, size_t(count));
        }
    }

    // Reads up to and including the line; the lines before it go to skipped.
    bool WaitFor(const std::string& wanted, std::vector<std::string>* skipped = nullptr)
    {
        std::string line;
        while (Next(line)) {
            if (line == wanted)
                return true;
            if (skipped)
                skipped->push_back(line);
        }
        return false;
    }

private:
    int fd;
    std::string buffer;
};

// Runs body in a child process, handing it the write end of a pipe; body ends the child (with
// _exit). Gives back the lines the child wrote, and its wait status in status (-1 when no child
// started).
template <class Body>
std::vector<std::string> LinesOfChild(Body&& body, int& status)
{
    status = -1;
    std::vector<std::string> lines;
    int report[2];
    if (pipe(report) != 0)
        return lines;
    const pid_t child = fork();
    if (child == 0) {
        close(report[0]);
        body(report[1]);
        _exit(127);
    }
    close(report[1]);
    LineReader reader(report[0]);
    std::string line;
    while (child > 0 && reader.Next(line))
        lines.push_back(line);
    if (child > 0 && waitpid(child, &status, 0) != child)
        status = -1;
    return lines;
}

// An Xvfb server of this test, on a display number it picks itself, with one screen of the size
// and depth given (WxHxD) and any further arguments.
class Xvfb {
public:
    explicit Xvfb(const std::string& screen = "800x800x24", const std::vector<std::string>& more = {})
    {
        int ready[2];
        if (pipe(ready) != 0)
            return;
        pid = fork();
        if (pid == 0) {
            close(ready[0]);
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            std::string fd = std::to_string(ready[1]);
            std::vector<const char*> args = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
                                             "-nolisten", "tcp"};
            for (const std::string& arg : more)
                args.push_back(arg.c_str());
            args.push_back(nullptr);
            execvp("Xvfb", const_cast<char* const*>(args.data()));
            _exit(127);
        }
        close(ready[1]);
        LineReader reader(ready[0]);
        std::string number;
        if (pid > 0 && reader.Next(number) && !number.empty())
            display = ":" + number;
    }
    ~Xvfb()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }

    std::string display; // empty when it did not start
    pid_t pid = -1;
};
