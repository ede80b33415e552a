#include "platform/Files.h"

#include "platform/FileFaults.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

FileInfo InfoFromStat(const struct stat& st)
{
    FileInfo info;
    info.kind = S_ISREG(st.st_mode) ? FileKind::File : S_ISDIR(st.st_mode) ? FileKind::Folder : FileKind::Other;
    info.size = uint64_t(st.st_size);
    info.modificationTime = uint64_t(st.st_mtim.tv_sec) * 1000000000u + uint64_t(st.st_mtim.tv_nsec);
    info.device = uint64_t(st.st_dev);
    info.inode = uint64_t(st.st_ino);
    info.permissions = uint32_t(st.st_mode & 07777);
    return info;
}

// The folder part of a disk path, with its trailing '/'; empty for a bare name.
std::string DiskFolderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Names of the temporaries that replace a file on close (".~<pid>-<n>.tmp"): a crash can leave
// one behind, and it must never show in a listing.
bool IsReplacementTemporary(std::string_view name)
{
    return name.size() > 6 && name.substr(0, 2) == ".~" && name.substr(name.size() - 4) == ".tmp";
}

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

// The reason a path that leads to something other than a regular file is refused.
int NotRegularFileError(mode_t mode) { return S_ISDIR(mode) ? EISDIR : ERROR_NOT_REGULAR_FILE; }

// True when a process of that id runs (one we may not signal runs too).
bool ProcessRuns(pid_t pid) { return kill(pid, 0) == 0 || errno == EPERM; }

// Creates a new temporary file beside target with the permission bits asked for (less the
// umask); the descriptor, or -1 with errno set and name empty (there is nothing to delete).
int CreateTemporary(const std::string& target, std::string& name, mode_t mode)
{
    static std::atomic<uint32_t> serial{0};
    std::string folder = DiskFolderOf(target);
    for (int attempt = 0; attempt < 100; attempt++) {
        char suffix[48];
        snprintf(suffix, sizeof suffix, ".~%d-%u.tmp", int(getpid()), unsigned(serial++));
        name = folder + suffix;
        int fd = CreateNewFile(name.c_str(), mode);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST)
            break;
    }
    name.clear();
    return -1;
}

// Follows the symbolic links at path to the file the chain ends at, which need not exist yet:
// that file is the one replaced, in its own folder, and the links stay. False, errno set, when
// a link cannot be read or the chain does not end.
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

} // namespace

std::unique_ptr<PlatformFile> PlatformFile::OpenRead(std::u16string_view path)
{
    std::string disk;
    if (!ToDiskPath(path, disk))
        return nullptr;
    int fd = open(disk.c_str(), O_RDONLY | O_CLOEXEC);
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
        close(fd);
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
    // A replacement is private until it has the old file's bits; a new file gets the default.
    int fd = CreateTemporary(disk, file->temporary, replacing ? 0600 : 0666);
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
        close(fd);
        unlink(file->temporary.c_str());
        file->temporary.clear();
        errno = error;
        return nullptr;
    }
    file->stream = stream;
    file->target = disk;
    file->readable = readable;
    file->writable = true;
    file->replacing = replacing;
    if (replacing && (old.st_mode & (S_ISUID | S_ISGID)))
        file->setIdMode = uint32_t(old.st_mode & 07777);
    return file;
}

PlatformFile::~PlatformFile()
{
    const int error = errno;
    if (stream)
        (void)(writable ? CloseStream(stream) : fclose(stream));
    if (!temporary.empty())
        unlink(temporary.c_str());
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
    if (replacing)
        return true;
    struct stat st{};
    if (fstat(fileno(stream), &st) != 0 || ChmodFile(fileno(stream), st.st_mode & bits & 07777) != 0) {
        Fail();
        return false;
    }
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
        return fclose(old) == 0;
    }
    // A write by a process that may not keep them clears the set-id bits: they go back after the
    // last one.
    if (stream && (!FlushWrites() || (setIdMode && ChmodFile(fileno(stream), mode_t(setIdMode)) != 0)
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
            unlink(temporary.c_str());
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

const char* FileErrorText(int error)
{
    return error == ERROR_NOT_REGULAR_FILE ? "Not a regular file" : strerror(error);
}

bool RemoveFile(std::u16string_view path)
{
    std::string disk;
    if (!ToDiskPath(path, disk))
        return false;
    struct stat st{};
    if (lstat(disk.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return false;
    return unlink(disk.c_str()) == 0;
}

bool MakeFolder(std::u16string_view path)
{
    std::string disk;
    return ToDiskPath(path, disk) && mkdir(disk.c_str(), 0777) == 0;
}

bool GetFileInfo(std::u16string_view path, FileInfo& info)
{
    info = FileInfo();
    std::string disk;
    struct stat st{};
    if (!ToDiskPath(path, disk) || stat(disk.c_str(), &st) != 0)
        return false;
    info = InfoFromStat(st);
    return true;
}

uint64_t FileModificationTime(std::u16string_view path)
{
    FileInfo info;
    return GetFileInfo(path, info) ? info.modificationTime : 0;
}

bool SetFileModificationTime(std::u16string_view path, uint64_t time)
{
    std::string disk;
    if (!ToDiskPath(path, disk))
        return false;
    timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = time_t(time / 1000000000u);
    times[1].tv_nsec = long(time % 1000000000u);
    return utimensat(AT_FDCWD, disk.c_str(), times, 0) == 0;
}

bool ListFolder(std::u16string_view path, std::vector<FolderEntry>& entries)
{
    entries.clear();
    std::string disk;
    if (!ToDiskPath(path, disk))
        return false;
    DIR* dir = opendir(disk.empty() ? "." : disk.c_str());
    if (!dir)
        return false;
    while (dirent* e = readdir(dir)) {
        std::string_view name = e->d_name;
        if (name == "." || name == ".." || IsReplacementTemporary(name))
            continue;
        FolderEntry entry;
        if (!Utf8ToUtf16(name.data(), name.size(), entry.name) || entry.name.find(u'\\') != std::u16string::npos)
            continue;
        struct stat st{};
        if (fstatat(dirfd(dir), e->d_name, &st, 0) != 0)
            continue; // vanished, or a link to nothing
        entry.info = InfoFromStat(st);
        if (entry.info.kind == FileKind::File || entry.info.kind == FileKind::Folder)
            entries.push_back(std::move(entry));
    }
    closedir(dir);
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return true;
}

namespace {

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
            || !S_ISREG(st.st_mode))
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

std::u16string RunningProgramPath()
{
    std::string disk(PATH_MAX, '\0');
    ssize_t n = readlink("/proc/self/exe", disk.data(), disk.size());
    std::u16string path;
    if (n <= 0 || size_t(n) >= disk.size())
        return path;
    disk.resize(size_t(n));
    if (!FromDiskPath(disk, path))
        path.clear();
    return path;
}

bool ToDiskPath(std::u16string_view path, std::string& out)
{
    out.clear();
    if (path.find(u'\0') != std::u16string_view::npos || !Utf16ToUtf8(path.data(), path.size(), out))
        return false;
    std::replace(out.begin(), out.end(), '\\', '/');
    return true;
}

bool FromDiskPath(std::string_view path, std::u16string& out)
{
    out.clear();
    if (path.find('\\') != std::string_view::npos || !Utf8ToUtf16(path.data(), path.size(), out))
        return false;
    std::replace(out.begin(), out.end(), u'/', u'\\');
    return true;
}

bool IsSafePathComponent(std::u16string_view name)
{
    if (name.empty() || name == u"." || name == u"..")
        return false;
    for (char16_t c : name) {
        if (c < 0x20 || c == 0x7F || c == u'\\' || c == u'/')
            return false;
    }
    return true;
}

bool IsSafeRelativePath(std::u16string_view path)
{
    for (;;) {
        size_t cut = path.find(u'\\');
        if (!IsSafePathComponent(path.substr(0, cut)))
            return false;
        if (cut == std::u16string_view::npos)
            return true;
        path.remove_prefix(cut + 1);
    }
}
