#pragma once
// Checks that must see what a user without privileges sees: root reads every file and keeps the
// set-id bits of files it writes. Under root the check runs in a child process that has dropped
// to the user and group "nobody"; otherwise in this process.
#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

constexpr uid_t UNPRIVILEGED_ID = 65534; // nobody, and its group nogroup

// The result of check() (0: everything held) as an unprivileged user; 64 or more when the
// child could not drop its privileges or did not end normally. The files the check touches must
// be open to that user.
template <class Check>
int AsUnprivileged(Check&& check)
{
    if (geteuid() != 0)
        return check();
    const pid_t child = fork();
    if (child < 0)
        return 65;
    if (child == 0) {
        const bool dropped = setgroups(0, nullptr) == 0 && setgid(UNPRIVILEGED_ID) == 0
            && setuid(UNPRIVILEGED_ID) == 0 && geteuid() == UNPRIVILEGED_ID;
        _exit(dropped ? check() : 64);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return 66;
    return WEXITSTATUS(status);
}
