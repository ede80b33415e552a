/*
 * Counts each kind of file call made through these wrappers and, when a test asks, fails the
 * chosen one before it reaches the system, setting errno and returning that call's own failure
 * value. InjectFileFault pins a fault to a count, every wrapper asks CountCallMayFail first, and
 * ResetFileFaults clears faults and counts. All of them share one process-wide state. Closes still
 * run when their seam refuses them, so a failed close releases the file all the same.
 */
#include "platform/FileFaults.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Fault {
    bool armed = false;
    uint32_t at = 0; // the count of the call that fails; 0: every call
    int error = 0;
};

// Counted from any thread: the counts are atomic, and the faults asked for are read under the
// lock only while one is armed, so that a call that fails none takes no lock.
struct Faults {
    std::mutex lock;
    // Indexed by FileCall; faults change only under the lock, while counts step atomically.
    std::array<Fault, size_t(FileCall::Count)> faults{};
    std::array<std::atomic<uint32_t>, size_t(FileCall::Count)> calls{};
    std::atomic<uint32_t> injected{0};
    // Set whenever some fault may be armed, so that the check in CountCallMayFail can skip the
    // lock when none is.
    std::atomic<bool> armed{false};
};

Faults& State()
{
    static Faults state;
    return state;
}

} // namespace

const char* FileCallName(FileCall call)
{
    static const char* const names[] = {"create",      "chown",        "chmod",       "write",
                                        "flush",       "sync",         "close",       "read close",
                                        "rename",      "folder open",  "folder sync", "folder close",
                                        "link",        "unlink",       "make folder", "remove folder",
                                        "read",
                                        "read open"};
    // Keeps the names in step with the enum: a kind added without its name stops the build.
    static_assert(sizeof names / sizeof names[0] == size_t(FileCall::Count));
    return call < FileCall::Count ? names[size_t(call)] : "?";
}

void InjectFileFault(FileCall call, uint32_t nth, int error)
{
    if (call >= FileCall::Count)
        return;
    Faults& state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    // The fault is pinned to an absolute count. With 3 calls made, nth 2 gives 5, so call 4 runs
    // and call 5 fails. An nth of 0 keeps the count at 0, which matches every call. A second fault
    // for the same kind replaces the first.
    state.faults[size_t(call)] = {true, nth == 0 ? 0 : state.calls[size_t(call)].load() + nth, error};
    state.armed = true;
}

void ResetFileFaults()
{
    Faults& state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    state.armed = false;
    state.faults = {};
    for (std::atomic<uint32_t>& count : state.calls)
        count = 0;
    state.injected = 0;
}

uint32_t FileCallCount(FileCall call) { return call < FileCall::Count ? State().calls[size_t(call)].load() : 0; }

uint32_t InjectedFileFailures() { return State().injected; }

bool CountCallMayFail(FileCall call)
{
    Faults& state = State();
    // This call's own number, from 1, counted whether or not a fault is armed; call must be below
    // Count, as it indexes the arrays directly.
    const uint32_t count = state.calls[size_t(call)].fetch_add(1) + 1;
    if (!state.armed)
        return false;
    std::lock_guard<std::mutex> hold(state.lock);
    const Fault& fault = state.faults[size_t(call)];
    // A fault pinned to a count fires on that one call only; later calls carry other numbers and
    // pass.
    if (!fault.armed || (fault.at != 0 && fault.at != count))
        return false;
    state.injected++;
    errno = fault.error;
    return true;
}

int CreateNewFile(const char* path, mode_t mode)
{
    // O_EXCL makes an existing path fail with EEXIST, which CreateFreshFile takes as its cue to
    // try the next name.
    return CountCallMayFail(FileCall::Create) ? -1 : open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
}

int OpenReadFile(const char* path)
{
    return CountCallMayFail(FileCall::ReadOpen) ? -1 : open(path, O_RDONLY | O_CLOEXEC);
}

int ChownFile(int fd, uid_t owner, gid_t group)
{
    return CountCallMayFail(FileCall::Chown) ? -1 : fchown(fd, owner, group);
}

int ChmodFile(int fd, mode_t mode) { return CountCallMayFail(FileCall::Chmod) ? -1 : fchmod(fd, mode); }

size_t WriteStream(const void* bytes, size_t n, FILE* stream)
{
    // An injected failure reports no bytes taken, which callers see as a short write.
    return CountCallMayFail(FileCall::Write) ? 0 : fwrite(bytes, 1, n, stream);
}

ssize_t WriteDescriptor(int fd, const void* bytes, size_t n)
{
    return CountCallMayFail(FileCall::Write) ? -1 : write(fd, bytes, n);
}

ssize_t ReadDescriptor(int fd, void* bytes, size_t n)
{
    return CountCallMayFail(FileCall::Read) ? -1 : read(fd, bytes, n);
}

int FlushStream(FILE* stream) { return CountCallMayFail(FileCall::Flush) ? EOF : fflush(stream); }

int SyncFile(int fd) { return CountCallMayFail(FileCall::Sync) ? -1 : fsync(fd); }

namespace {

// Closes whatever the seam says, as a refused close still lets the descriptor go: failed when
// the close or its seam failed, with the seam's errno.
template <class Close>
int CloseAnyway(FileCall call, Close close, int failed)
{
    const bool refused = CountCallMayFail(call);
    // The seam's errno is saved before the real close, which may overwrite it.
    const int error = errno;
    const int closed = close();
    if (refused)
        errno = error;
    // When refused, the file is closed anyway but the caller gets the failure value and the seam's
    // errno: an injected EIO on a descriptor close still releases it and returns -1 with EIO.
    return refused ? failed : closed;
}

} // namespace

int CloseStream(FILE* stream, FileCall call)
{
    return CloseAnyway(call, [stream] { return fclose(stream); }, EOF);
}

int CloseDescriptor(int fd, FileCall call)
{
    return CloseAnyway(call, [fd] { return close(fd); }, -1);
}

int RenameFile(const char* from, const char* to)
{
    return CountCallMayFail(FileCall::Rename) ? -1 : rename(from, to);
}

int LinkFile(const char* from, const char* to) { return CountCallMayFail(FileCall::Link) ? -1 : link(from, to); }

int UnlinkFile(const char* path) { return CountCallMayFail(FileCall::Unlink) ? -1 : unlink(path); }

int MakeFolderAt(const char* path, mode_t mode)
{
    return CountCallMayFail(FileCall::MakeFolder) ? -1 : mkdir(path, mode);
}

int RemoveFolderAt(const char* path) { return CountCallMayFail(FileCall::RemoveFolder) ? -1 : rmdir(path); }

int SyncFolder(const char* path)
{
    // An empty path stands for the current folder.
    const int dir = CountCallMayFail(FileCall::FolderOpen)
        ? -1
        : open(*path ? path : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return -1;
    const int synced = CountCallMayFail(FileCall::FolderSync) ? -1 : fsync(dir);
    // Saved so that the folder's close, whose result is ignored, cannot change the errno reported
    // for the open or the sync.
    const int error = errno;
    (void)CloseDescriptor(dir, FileCall::FolderClose);
    errno = error;
    return synced;
}
