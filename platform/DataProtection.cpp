#include "platform/DataProtection.h"
#include "platform/FileFaults.h"
#include "platform/FileReplacement.h"

#include <sodium.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

static_assert(PROTECTED_OVERHEAD == crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES);

namespace {

constexpr size_t KEY_SIZE = crypto_secretbox_KEYBYTES;
static_assert(KEY_SIZE == 32, "the text of KeyWrongSize names a key's size");

// The key, wiped when it goes out of scope.
struct SecretKey {
    uint8_t bytes[KEY_SIZE];
    ~SecretKey() { sodium_memzero(bytes, sizeof bytes); }
};

std::string DataHome()
{
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/')  // relative values are to be ignored
        return xdg;
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') {
        const passwd* entry = getpwuid(getuid());
        home = entry ? entry->pw_dir : nullptr;
    }
    if (!home || home[0] != '/')
        return {};
    return std::string(home) + "/.local/share";
}

// The folder part of a path, without its last '/' ("/" for the root); empty for a bare name.
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool IsFolder(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Creates every missing folder of path (mode 0700 for new ones), each put on the disk in its
// parent before anything goes into it, so that a power cut cannot lose a folder with the key. A
// new folder whose parent cannot be synced goes again, so that the next try makes and syncs it.
bool MakeFolders(const std::string& path)
{
    if (IsFolder(path))
        return true;
    const std::string parent = FolderOf(path);
    if (parent.empty() || parent == path || !MakeFolders(parent))
        return false;
    if (MakeFolderAt(path.c_str(), 0700) != 0) {
        if (errno != EEXIST)
            return false;
        errno = ENOTDIR;  // something other than a folder is in the way
        return IsFolder(path);
    }
    if (SyncFolder(parent.c_str()) == 0)
        return true;
    const int error = errno;
    (void)RemoveFolderAt(path.c_str());
    errno = error;
    return false;
}

// Why path cannot be reached: for a part of it that is no folder (ENOTDIR), that part named;
// else the system's reason.
KeyProblem PathProblem(const std::string& path, int error)
{
    for (size_t slash = path.find('/', 1); error == ENOTDIR && slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        std::string part = path.substr(0, slash);
        struct stat info;
        if (stat(part.c_str(), &info) == 0 && !S_ISDIR(info.st_mode))
            return {S_ISREG(info.st_mode) ? Reason::PathPartIsFile : Reason::PathPartNotFolder, std::move(part)};
    }
    return {Reason::OfError(error)};
}

// Reads or writes all n bytes; false when the file ends or fails first.
bool TransferAll(int fd, uint8_t* bytes, size_t n, bool write)
{
    size_t done = 0;
    while (done < n) {
        ssize_t moved = write ? WriteDescriptor(fd, bytes + done, n - done) : ReadDescriptor(fd, bytes + done, n - done);
        if (moved < 0 && errno == EINTR)
            continue;
        if (moved <= 0)
            return false;
        done += size_t(moved);
    }
    return true;
}

// Reads the key file: no problem when it is exactly one key (a System ENOENT one when nothing is
// there).
KeyProblem ReadKey(const std::string& path, SecretKey& key)
{
    // Not blocking: a pipe put where the key belongs is refused, not waited on.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        const int error = errno;
        struct stat info;
        if (error == ELOOP && lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
            return {Reason::KeyIsLink};
        return PathProblem(path, error);
    }
    struct stat info;
    uint8_t extra;
    KeyProblem problem;
    if (fstat(fd, &info) != 0)
        problem = {Reason::OfError(errno)};
    else if (!S_ISREG(info.st_mode))
        problem = {Reason::OfError(NotRegularFileError(info.st_mode))};
    else if (info.st_size != off_t(KEY_SIZE))
        problem = {Reason::KeyWrongSize, std::to_string(info.st_size)};
    else if (!TransferAll(fd, key.bytes, KEY_SIZE, false) || ReadDescriptor(fd, &extra, 1) != 0)
        problem = {Reason::KeyReadShort};
    (void)CloseDescriptor(fd, FileCall::ReadClose);
    return problem;
}

// Creates a new, private file beside path under a name no one can guess: the descriptor, or -1
// (name then empty).
int CreateKeyTemporary(const std::string& path, std::string& name)
{
    return CreateFreshFile(
        [&] {
            char suffix[24];
            snprintf(suffix, sizeof suffix, ".%08x%08x", unsigned(randombytes_random()), unsigned(randombytes_random()));
            return path + suffix;
        },
        name, 0600);
}

// Makes a new key file beside path and links it into place, so that no one ever reads half a
// key; a key another process put there first wins. The key's bytes are on the disk before the
// link, and the link before the key is used.
bool CreateKey(const std::string& path)
{
    const std::string folder = FolderOf(path);
    if (folder.empty() || !MakeFolders(folder))
        return false;
    std::string temporary;
    const int fd = CreateKeyTemporary(path, temporary);
    if (fd < 0)
        return false;
    SecretKey key;
    randombytes_buf(key.bytes, KEY_SIZE);
    bool ok = ChmodFile(fd, 0600) == 0 && TransferAll(fd, key.bytes, KEY_SIZE, true) && SyncFile(fd) == 0;
    ok = CloseDescriptor(fd) == 0 && ok;
    if (ok && LinkFile(temporary.c_str(), path.c_str()) != 0 && errno != EEXIST)
        ok = false;
    // The temporary's name goes whatever happened; the link, or another process's key, stays.
    const int error = errno;
    (void)UnlinkFile(temporary.c_str());
    errno = error;
    return ok && SyncFolder(folder.c_str()) == 0;
}

KeyProblem UseKey(bool create, SecretKey& key)
{
    if (sodium_init() < 0)
        return {Reason::CipherUnavailable};
    const std::string path = SecretKeyPath();
    if (path.empty())
        return {Reason::NoHomeFolder};
    KeyProblem problem = ReadKey(path, key);
    struct stat info;
    // Never replace a key that is there.
    if (!problem || !create || problem.reason != Reason(Reason::System, ENOENT) || lstat(path.c_str(), &info) == 0)
        return problem;
    if (!CreateKey(path))
        return PathProblem(path, errno);
    return ReadKey(path, key);
}

}

std::string SecretKeyPath()
{
    std::string home = DataHome();
    return home.empty() ? home : home + "/brambleton/secret.key";
}

bool ProtectData(const void* data, size_t n, std::vector<uint8_t>& sealed, KeyProblem* problem)
{
    sealed.clear();
    SecretKey key;
    if (KeyProblem why = UseKey(true, key)) {
        if (problem)
            *problem = std::move(why);
        return false;
    }
    static const uint8_t nothing = 0;
    sealed.resize(PROTECTED_OVERHEAD + n);
    uint8_t* nonce = sealed.data();
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, n ? static_cast<const uint8_t*>(data) : &nothing, n,
                          nonce, key.bytes);
    return true;
}

bool UnprotectData(const void* sealed, size_t n, std::vector<uint8_t>& data, KeyProblem* problem)
{
    data.clear();
    SecretKey key;
    KeyProblem why = n < PROTECTED_OVERHEAD ? KeyProblem{Reason::SealedCut} : UseKey(false, key);
    if (why) {
        if (problem)
            *problem = std::move(why);
        return false;
    }
    const uint8_t* nonce = static_cast<const uint8_t*>(sealed);
    data.resize(n - PROTECTED_OVERHEAD + 1);  // never empty, so its buffer exists
    bool opened = crypto_secretbox_open_easy(data.data(), nonce + crypto_secretbox_NONCEBYTES,
                                             n - crypto_secretbox_NONCEBYTES, nonce, key.bytes) == 0;
    if (!opened)
        sodium_memzero(data.data(), data.size());
    data.resize(opened ? n - PROTECTED_OVERHEAD : 0);
    if (!opened && problem)
        *problem = {Reason::WrongKey};
    return opened;
}
