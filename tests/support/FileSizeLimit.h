#pragma once
// Test helpers for writes the system refuses: a file size limit (root is refused too) and a
// capture of what the code says on stderr meanwhile.
#include <csignal>
#include <cstdio>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

// Files larger than limit bytes cannot be written while it lives (root is refused too).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit)
    {
        getrlimit(RLIMIT_FSIZE, &saved);
        previousHandler = signal(SIGXFSZ, SIG_IGN);
        rlimit smaller = saved;
        smaller.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &smaller);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, previousHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved{};
    void (*previousHandler)(int) = nullptr;
};

// What the code writes to stderr while it lives, through a pipe (a file would be refused by the
// size limit too).
class StderrCapture {
public:
    StderrCapture()
    {
        fflush(stderr);
        saved = dup(2);
        if (pipe(fds) == 0)
            dup2(fds[1], 2);
    }
    ~StderrCapture() { Restore(); }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;
    // Ends the capture: what was written.
    std::string Text()
    {
        Restore();
        std::string text;
        char chunk[512];
        ssize_t n;
        while ((n = read(fds[0], chunk, sizeof chunk)) > 0)
            text.append(chunk, size_t(n));
        return text;
    }

private:
    void Restore()
    {
        if (saved < 0)
            return;
        fflush(stderr);
        dup2(saved, 2);
        close(saved);
        close(fds[1]);
        saved = -1;
    }
    int saved = -1;
    int fds[2] = {-1, -1};
};
