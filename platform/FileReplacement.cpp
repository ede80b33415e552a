#include "platform/FileReplacement.h"

#include "platform/FileFaults.h"
#include "platform/Files.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::string DiskFolderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool IsReplacementTemporary(std::string_view name)
{
    return name.size() > 6 && name.substr(0, 2) == ".~" && name.substr(name.size() - 4) == ".tmp";
}

bool FollowLinks(std::string& path)
{
    constexpr int MAX_LINKS = 40; // as the system's own limit
    for (int links = 0; links < MAX_LINKS; links++) {
        struct stat st{};
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return true;
        std::string target(PATH_MAX, '\0');
        const ssize_t n = readlink(path.c_str(), target.data(), target.size());
        if (n < 0)
            return false;
        if (size_t(n) >= target.size()) {
            errno = ENAMETOOLONG;
            return false;
        }
        target.resize(size_t(n));
        path = target.front() == '/' ? target : DiskFolderOf(path) + target;
    }
    errno = ELOOP;
    return false;
}

int CreateFreshFile(const std::function<std::string()>& nextName, std::string& path, mode_t mode)
{
    for (int attempt = 0; attempt < 100; attempt++) {
        path = nextName();
        const int fd = CreateNewFile(path.c_str(), mode);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST)
            break;
    }
    path.clear();
    return -1;
}

namespace {

// The bits a new file gets: the default ones less the umask. Read from the process's status,
// which leaves the umask alone for other threads; asked of the umask itself only where the
// status does not tell.
mode_t NewFileBits()
{
    if (FILE* status = fopen("/proc/self/status", "re")) {
        char line[128];
        unsigned mask = 0;
        bool found = false;
        while (!found && fgets(line, sizeof line, status))
            found = sscanf(line, "Umask: %o", &mask) == 1;
        fclose(status);
        if (found)
            return 0666 & ~mode_t(mask);
    }
    const mode_t mask = umask(077);
    umask(mask);
    return 0666 & ~mask;
}

// Creates a new temporary file beside target with the permission bits asked for (less the
// umask); the descriptor, or -1 with errno set and name empty (there is nothing to delete).
int CreateTemporary(const std::string& target, std::string& name, mode_t mode)
{
    static std::atomic<uint32_t> serial{0};
    const std::string folder = DiskFolderOf(target);
    return CreateFreshFile(
        [&] {
            char suffix[48];
            snprintf(suffix, sizeof suffix, ".~%d-%u.tmp", int(getpid()), unsigned(serial++));
            return folder + suffix;
        },
        name, mode);
}

} // namespace

int NotRegularFileError(mode_t mode) { return S_ISDIR(mode) ? EISDIR : ERROR_NOT_REGULAR_FILE; }

std::unique_ptr<PlatformFile> PlatformFile::OpenRead(std::u16string_view path)
{
    std::string disk;
    if (!ToDiskPath(path, disk))
        return nullptr;
    int fd = OpenReadFile(disk.c_str());
    if (fd < 0)
        return nullptr;
    struct stat st{};
    bool usable = fstat(fd, &st) == 0;
    if (usable && !S_ISREG(st.st_mode)) {
        errno = NotRegularFileError(st.st_mode);
        usable = false;
    }
    FILE* stream = usable ? fdopen(fd, "rb") : nullptr;
    if (!stream) {
        const int error = errno;
        (void)CloseDescriptor(fd, FileCall::ReadClose);
        errno = error;
        return nullptr;
    }
    std::unique_ptr<PlatformFile> file(new PlatformFile);
    file->stream = stream;
    file->readable = true;
    return file;
}

std::unique_ptr<PlatformFile> PlatformFile::Create(std::u16string_view path, bool readable)
{
    std::string disk;
    if (!ToDiskPath(path, disk) || disk.empty() || disk.back() == '/')
        return nullptr;
    if (!FollowLinks(disk))
        return nullptr;
    struct stat old{};
    const bool replacing = stat(disk.c_str(), &old) == 0;
    if (replacing && !S_ISREG(old.st_mode)) {
        errno = NotRegularFileError(old.st_mode);
        return nullptr; // a folder (or a device) is never replaced by a file
    }
    std::unique_ptr<PlatformFile> file(new PlatformFile);
    // The temporary is private until it has the old file's bits, or a new file's once its last
    // byte is written.
    int fd = CreateTemporary(disk, file->temporary, 0600);
    if (fd < 0)
        return nullptr;
    if (replacing) {
        // Owner and group first: a change of owner clears the set-id bits. Only root may give a
        // file away, so a refusal here is no failure.
        (void)!ChownFile(fd, old.st_uid, old.st_gid);
    }
    FILE* stream = nullptr;
    if ((replacing && ChmodFile(fd, old.st_mode & 07777) != 0)
        || !(stream = fdopen(fd, readable ? "w+b" : "wb"))) {
        const int error = errno;
        (void)CloseDescriptor(fd);
        (void)UnlinkFile(file->temporary.c_str());
        file->temporary.clear();
        errno = error;
        return nullptr;
    }
    file->stream = stream;
    file->target = disk;
    file->readable = readable;
    file->writable = true;
    file->replacing = replacing;
    if (!replacing)
        file->newFileBits = uint32_t(NewFileBits());
    if (replacing && (old.st_mode & (S_ISUID | S_ISGID)))
        file->setIdMode = uint32_t(old.st_mode & 07777);
    return file;
}

PlatformFile::~PlatformFile()
{
    const int error = errno;
    if (stream)
        (void)CloseStream(stream, writable ? FileCall::Close : FileCall::ReadClose);
    if (!temporary.empty())
        (void)UnlinkFile(temporary.c_str());
    errno = error;
}

void PlatformFile::Fail(bool spoil)
{
    if (error == 0)
        error = errno != 0 ? errno : EIO;
    if (writable && spoil)
        spoilt = true;
}

// Stdio needs a seek between reading and writing the same stream.
bool PlatformFile::Prepare(bool forWrite)
{
    if (!stream)
        return false;
    if (readable && writable && lastWasWrite != forWrite) {
        if (!FlushWrites() || fseeko(stream, 0, SEEK_CUR) != 0)
            return false;
        lastWasWrite = forWrite;
    }
    return true;
}

int64_t PlatformFile::Read(void* buffer, size_t n)
{
    if (!readable || !Prepare(false))
        return -1;
    size_t done = fread(buffer, 1, n, stream);
    if (done < n && ferror(stream)) {
        clearerr(stream);
        return -1;
    }
    return int64_t(done);
}

int64_t PlatformFile::Write(const void* buffer, size_t n)
{
    if (!writable || !Prepare(true))
        return -1;
    size_t done = WriteStream(buffer, n, stream);
    if (done < n) {
        Fail();
        clearerr(stream);
        return -1;
    }
    return int64_t(done);
}

int64_t PlatformFile::Seek(int64_t offset, FileOrigin origin)
{
    if (!stream)
        return -1;
    int whence = origin == FILE_ORIGIN_BEGIN ? SEEK_SET : origin == FILE_ORIGIN_CURRENT ? SEEK_CUR : SEEK_END;
    if (!FlushWrites() || fseeko(stream, off_t(offset), whence) != 0)
        return -1;
    return Tell();
}

int64_t PlatformFile::Tell()
{
    if (!stream)
        return -1;
    return int64_t(ftello(stream));
}

int64_t PlatformFile::Size()
{
    if (!stream || !FlushWrites())
        return -1;
    struct stat st{};
    if (fstat(fileno(stream), &st) != 0)
        return -1;
    return int64_t(st.st_size);
}

bool PlatformFile::Flush() { return stream && FlushWrites(); }

bool PlatformFile::LimitNewFileBits(uint32_t bits)
{
    if (!writable || !stream || spoilt)
        return false;
    if (!replacing)
        newFileBits &= bits & 07777;
    return true;
}

bool PlatformFile::FlushWrites()
{
    if (writable && FlushStream(stream) != 0) {
        Fail();
        return false;
    }
    return true;
}

bool PlatformFile::Close()
{
    if (!writable) {
        if (!stream)
            return false;
        FILE* old = stream;
        stream = nullptr;
        return CloseStream(old, FileCall::ReadClose) == 0;
    }
    // A write by a process that may not keep them clears the set-id bits: they go back after the
    // last one. A new file gets its bits then too.
    const uint32_t lastBits = replacing ? setIdMode : newFileBits;
    const bool giveBits = !replacing || setIdMode != 0;
    if (stream && (!FlushWrites() || (giveBits && ChmodFile(fileno(stream), mode_t(lastBits)) != 0)
                   || SyncFile(fileno(stream)) != 0))
        Fail();
    if (stream) {
        // Once a write failed the stream may have dropped bytes that a later flush never sees
        // again: the temporary is short for good and never replaces the target.
        FILE* old = stream;
        stream = nullptr;
        if (CloseStream(old) != 0)
            Fail();
    }
    if (spoilt) {
        if (!temporary.empty())
            (void)UnlinkFile(temporary.c_str());
        temporary.clear();
        errno = error;
        return false;
    }
    if (temporary.empty()) {
        errno = published ? error : EBADF; // replaced already: only the folder sync failed
        return false;
    }
    if (RenameFile(temporary.c_str(), target.c_str()) != 0) {
        Fail(false); // the temporary stays whole for another try
        return false;
    }
    temporary.clear();
    published = true;
    // Until the folder is on the disk the rename may be lost with the power.
    if (SyncFolder(DiskFolderOf(target).c_str()) != 0) {
        const int reason = errno != 0 ? errno : EIO;
        Fail(false);
        errno = reason;
        return false;
    }
    return true;
}
