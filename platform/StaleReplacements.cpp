#include "platform/StaleReplacements.h"

#include "platform/FileReplacement.h"
#include "platform/Files.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The process id in a replacement temporary's name (".~<pid>-<n>.tmp", both decimal); 0 when
// the name is not one of ours.
pid_t ReplacementOwner(std::string_view name)
{
    if (!IsReplacementTemporary(name))
        return 0;
    std::string_view middle = name.substr(2, name.size() - 6);
    size_t dash = middle.find('-');
    if (dash == std::string_view::npos || dash == 0 || dash == middle.size() - 1)
        return 0;
    auto digits = [](std::string_view s) {
        return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    std::string_view pid = middle.substr(0, dash);
    if (!digits(pid) || !digits(middle.substr(dash + 1)) || pid.size() > 9 || pid[0] == '0')
        return 0;
    pid_t value = 0;
    for (char c : pid)
        value = value * 10 + (c - '0');
    return value;
}

// True when a process of that id runs (one we may not signal runs too).
bool ProcessRuns(pid_t pid) { return kill(pid, 0) == 0 || errno == EPERM; }

// Deletes the temporaries in the folder at disk whose processes ended, when they are regular
// files that belong to this process's user: what another user left is never ours to remove.
int RemoveStaleReplacementsIn(const std::string& disk)
{
    DIR* dir = opendir(disk.empty() ? "." : disk.c_str());
    if (!dir)
        return 0;
    int removed = 0;
    while (dirent* e = readdir(dir)) {
        const pid_t owner = ReplacementOwner(e->d_name);
        struct stat st{};
        if (owner <= 0 || ProcessRuns(owner) || fstatat(dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0
            || !S_ISREG(st.st_mode) || st.st_uid != geteuid())
            continue;
        if (unlinkat(dirfd(dir), e->d_name, 0) == 0)
            removed++;
    }
    closedir(dir);
    return removed;
}

} // namespace

int RemoveStaleReplacements(std::u16string_view path)
{
    std::string disk;
    return ToDiskPath(path, disk) ? RemoveStaleReplacementsIn(disk) : 0;
}

int RemoveStaleReplacementsAtLinkTarget(std::u16string_view path)
{
    std::string disk;
    struct stat st{};
    if (!ToDiskPath(path, disk) || lstat(disk.c_str(), &st) != 0 || !S_ISLNK(st.st_mode) || !FollowLinks(disk))
        return 0;
    return RemoveStaleReplacementsIn(DiskFolderOf(disk));
}

