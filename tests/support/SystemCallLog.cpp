/*
 * Defines the program's own fsync, fdatasync, rename, renameat, renameat2, link, fchmod, chmod and
 * mkdir, each going through Made. Made builds a SystemCall from the disk state before the call.
 * Note then appends that entry to the shared State under its mutex while a SystemCallLog records,
 * and the C library's function found by NextCall runs unless a pending refusal consumes the call.
 * The call's result is then written back into the noted entry by its index. The log's constructor
 * and destructor switch recording on and off and clear the list, so only one log may live at a
 * time.
 */
#include "tests/support/SystemCallLog.h"

#include "tests/support/NextCall.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every thread's calls share this state, and lock guards all of its fields. refused holds at most
// one pending kind, and refusal holds the errno to report for it.
struct State {
    std::mutex lock;
    bool recording = false;
    std::vector<SystemCall> calls;
    std::optional<SystemCall::Kind> refused;
    int refusal = 0;
};

State& Log()
{
    static State* state = new State; // never destroyed: calls may come after exit begins
    return *state;
}

// readlink does not end the text with a null, so the length it returns builds the string. An empty
// string stands for a failure.
std::string PathOfDescriptor(int fd)
{
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[PATH_MAX];
    const ssize_t n = readlink(link, path, sizeof path - 1);
    return n > 0 ? std::string(path, size_t(n)) : std::string();
}

// A path relative to a folder descriptor, made absolute.
std::string PathAt(int dir, const char* path)
{
    if (path[0] == '/' || dir == AT_FDCWD)
        return SystemCallLog::Canonical(path);
    return SystemCallLog::Canonical(PathOfDescriptor(dir) + "/" + path);
}

int64_t SizeOf(int fd)
{
    struct stat st{};
    return fstat(fd, &st) == 0 ? int64_t(st.st_size) : -1;
}

// Keeps the permission bits along with the set-id and sticky bits, and drops the file-type bits.
uint32_t BitsOf(const struct stat& st) { return uint32_t(st.st_mode & 07777); }

bool IsFolder(int fd)
{
    struct stat st{};
    return fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
}

// Notes a call about to be made when a log records: false, with errno set, when it is refused.
bool Note(SystemCall call, std::size_t& index)
{
    State& state = Log();
    std::lock_guard<std::mutex> hold(state.lock);
    if (!state.recording)
        return true;
    // index is set only here, so a call made while no log records keeps SIZE_MAX, and Made then
    // skips noting its result.
    index = state.calls.size();
    // An empty refused never equals a kind. A refusal is spent by its first matching call: that
    // call is noted with result -1 and not made, and later calls of the kind go through.
    const bool refuse = state.refused == call.kind;
    if (refuse) {
        state.refused.reset();
        call.result = -1;
    }
    state.calls.push_back(std::move(call));
    if (refuse)
        errno = state.refusal;
    return !refuse;
}

// Makes the call unless it is refused, and notes its result.
template <class Call>
int Made(SystemCall call, Call&& make)
{
    std::size_t index = SIZE_MAX;
    if (!Note(std::move(call), index))
        return -1;
    const int result = make();
    if (index != SIZE_MAX) {
        // errno is kept across the lock so that the caller sees the error of the call itself.
        const int error = errno;
        State& state = Log();
        std::lock_guard<std::mutex> hold(state.lock);
        // The list may have been cleared by the log's destructor between noting the call and
        // finishing it.
        if (index < state.calls.size())
            state.calls[index].result = result;
        errno = error;
    }
    return result;
}

SystemCall Sync(int fd)
{
    // The size is read before the sync. fsync and fdatasync are both noted as a file or folder
    // sync, with nothing to tell them apart.
    return {IsFolder(fd) ? SystemCall::Kind::FolderSync : SystemCall::Kind::FileSync, PathOfDescriptor(fd), {}, 0,
            SizeOf(fd)};
}

SystemCall Moved(SystemCall::Kind kind, std::string from, std::string to)
{
    // mode stays 0 and size stays -1 for renames and links.
    return {kind, std::move(from), std::move(to)};
}

} // namespace

const char* SystemCallName(SystemCall::Kind kind)
{
    switch (kind) {
    case SystemCall::Kind::FileSync: return "file sync";
    case SystemCall::Kind::FolderSync: return "folder sync";
    case SystemCall::Kind::Rename: return "rename";
    case SystemCall::Kind::Link: return "link";
    case SystemCall::Kind::ModeChange: return "mode change";
    case SystemCall::Kind::MakeFolder: return "make folder";
    }
    return "?";
}

SystemCallLog::SystemCallLog()
{
    State& state = Log();
    std::lock_guard<std::mutex> hold(state.lock);
    // A second log would share the one State, so aborting keeps two tests' notes from mixing.
    if (state.recording) {
        fprintf(stderr, "SystemCallLog: one log at a time\n");
        abort();
    }
    state.recording = true;
    state.calls.clear();
    state.refused.reset();
}

SystemCallLog::~SystemCallLog()
{
    State& state = Log();
    std::lock_guard<std::mutex> hold(state.lock);
    state.recording = false;
    state.calls.clear();
    state.refused.reset();
}

std::vector<SystemCall> SystemCallLog::Calls() const
{
    State& state = Log();
    std::lock_guard<std::mutex> hold(state.lock);
    return state.calls;
}

void SystemCallLog::Refuse(SystemCall::Kind kind, int error)
{
    State& state = Log();
    std::lock_guard<std::mutex> hold(state.lock);
    state.refused = kind;
    state.refusal = error;
}

std::string SystemCallLog::Canonical(const std::string& path)
{
    // Only the folder is resolved, and the last name is kept as written, so a file not yet made,
    // or a link, is noted by its own name. For example, "/x" gives folder "/" and then "/x", and
    // "b.txt" resolves "." and appends "/b.txt". When realpath fails, the path comes back
    // unchanged.
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    char resolved[PATH_MAX];
    if (!realpath(folder.c_str(), resolved))
        return path;
    const std::string base = resolved;
    return name.empty() ? base : base == "/" ? "/" + name : base + "/" + name;
}

// The calls themselves. Each keeps the C library's declaration.
extern "C" {

int fsync(int fd)
{
    // The C library's function is looked up once, on the first call.
    static auto next = NextCall<int (*)(int)>("fsync");
    return Made(Sync(fd), [&] { return next(fd); });
}

int fdatasync(int fd)
{
    static auto next = NextCall<int (*)(int)>("fdatasync");
    return Made(Sync(fd), [&] { return next(fd); });
}

int rename(const char* from, const char* to) noexcept
{
    static auto next = NextCall<int (*)(const char*, const char*)>("rename");
    return Made(Moved(SystemCall::Kind::Rename, PathAt(AT_FDCWD, from), PathAt(AT_FDCWD, to)),
                [&] { return next(from, to); });
}

int renameat(int fromDir, const char* from, int toDir, const char* to) noexcept
{
    static auto next = NextCall<int (*)(int, const char*, int, const char*)>("renameat");
    return Made(Moved(SystemCall::Kind::Rename, PathAt(fromDir, from), PathAt(toDir, to)),
                [&] { return next(fromDir, from, toDir, to); });
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags) noexcept
{
    static auto next = NextCall<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    return Made(Moved(SystemCall::Kind::Rename, PathAt(fromDir, from), PathAt(toDir, to)),
                [&] { return next(fromDir, from, toDir, to, flags); });
}

int link(const char* from, const char* to) noexcept
{
    static auto next = NextCall<int (*)(const char*, const char*)>("link");
    return Made(Moved(SystemCall::Kind::Link, PathAt(AT_FDCWD, from), PathAt(AT_FDCWD, to)),
                [&] { return next(from, to); });
}

int fchmod(int fd, mode_t mode) noexcept
{
    static auto next = NextCall<int (*)(int, mode_t)>("fchmod");
    struct stat st{};
    // The bits and size are read before the change, so before holds the old bits. When fstat
    // fails, before is 0 and size is -1.
    const bool known = fstat(fd, &st) == 0;
    SystemCall call{SystemCall::Kind::ModeChange, PathOfDescriptor(fd), {}, uint32_t(mode), known ? int64_t(st.st_size) : -1};
    call.before = known ? BitsOf(st) : 0;
    return Made(std::move(call), [&] { return next(fd, mode); });
}

int chmod(const char* path, mode_t mode) noexcept
{
    static auto next = NextCall<int (*)(const char*, mode_t)>("chmod");
    struct stat st{};
    const bool known = stat(path, &st) == 0;
    SystemCall call{SystemCall::Kind::ModeChange, PathAt(AT_FDCWD, path), {}, uint32_t(mode), known ? int64_t(st.st_size) : -1};
    call.before = known ? BitsOf(st) : 0;
    return Made(std::move(call), [&] { return next(path, mode); });
}

int mkdir(const char* path, mode_t mode) noexcept
{
    static auto next = NextCall<int (*)(const char*, mode_t)>("mkdir");
    // The noted mode is the one requested, before the process umask applies.
    return Made({SystemCall::Kind::MakeFolder, PathAt(AT_FDCWD, path), {}, uint32_t(mode)},
                [&] { return next(path, mode); });
}

} // extern "C"
