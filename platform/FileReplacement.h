#pragma once
// Files opened for reading, and files written by atomic replacement: the bytes go to a temporary
// file in the target's folder, which is flushed to disk and renamed over the target when the file
// is closed, and the folder synced after, so that a crash never leaves half a file and a power
// cut the old file or the new one. The replacement keeps what surrounds the old file: its
// permission bits, its owner and group where the process may set them, and the symbolic links
// that lead to it. Every call that makes a replacement last goes through platform/FileFaults.h.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <sys/types.h>

enum FileOrigin { FILE_ORIGIN_BEGIN = 0, FILE_ORIGIN_CURRENT = 1, FILE_ORIGIN_END = 2 };

// The reason a file call gives when its path leads to something that is neither a regular file
// nor a folder (a device, a pipe, a socket): above every errno value, which have no such reason.
constexpr int ERROR_NOT_REGULAR_FILE = 0x10000;
// The reason a path that leads to something other than a regular file is refused: EISDIR for a
// folder, else ERROR_NOT_REGULAR_FILE.
int NotRegularFileError(mode_t mode);
// One open file.
class PlatformFile {
public:
    // Opens an existing regular file for reading; null when it cannot (errno says why:
    // EISDIR or ERROR_NOT_REGULAR_FILE for what is no regular file).
    static std::unique_ptr<PlatformFile> OpenRead(std::u16string_view path);
    // Starts a new, empty file that replaces path on Close; readable as well when asked. When path
    // is a symbolic link, the file at the end of its links is replaced, in that file's folder. The
    // temporary is private from its creation: a replacement then takes the old file's permission
    // bits (and owner and group when it may), a new file the default ones (less the umask) once
    // its last byte is written. Null when path names a folder (errno EISDIR) or anything else that is
    // no regular file (ERROR_NOT_REGULAR_FILE), or the temporary file cannot be made or given the
    // old bits (errno says why).
    static std::unique_ptr<PlatformFile> Create(std::u16string_view path, bool readable);
    // Closes the file; a written file that was never closed successfully is discarded. errno is
    // left as it was.
    ~PlatformFile();

    PlatformFile(const PlatformFile&) = delete;
    PlatformFile& operator=(const PlatformFile&) = delete;

    bool CanRead() const { return readable; }
    bool CanWrite() const { return writable; }
    // Bytes read (0 at the end), or -1 when the read fails.
    int64_t Read(void* buffer, size_t n);
    // Bytes written, or -1 when the write fails.
    int64_t Write(const void* buffer, size_t n);
    // Moves the file position; the new position, or -1 (nothing moves) when the target is invalid.
    int64_t Seek(int64_t offset, FileOrigin origin);
    // The file position, or -1.
    int64_t Tell();
    // The file's size in bytes, written bytes included, or -1.
    int64_t Size();
    // Hands buffered bytes to the operating system.
    bool Flush();
    // A new file (one that replaces none) gets none of the permission bits that bits lacks, as a
    // copy of a private file stays private (it gets its bits at Close); false when the file is
    // not written or already spoilt.
    bool LimitNewFileBits(uint32_t bits);
    // Closes the file; a written file is flushed to disk, renamed over its target, and the
    // target's folder synced so that the rename is on the disk too. A written file any of whose
    // writes, flushes or syncs failed is never renamed: its temporary is deleted and every Close
    // of it fails. When only the rename fails the temporary stays, so Close may be tried again.
    // When the folder sync fails the new file is in place but not known to be lasting: the close
    // fails, and so does every later one. On failure errno holds the reason.
    bool Close();
    // The errno of the first failed call on a written file (0 while none failed).
    int Error() const { return error; }
    // True once the written bytes have replaced the target (even when the folder sync failed).
    bool Published() const { return published; }

private:
    PlatformFile() = default;
    bool Prepare(bool forWrite);
    // Hands a written file's buffered bytes to the system (a seek does it too, and a failure
    // there would go unnoticed); false, and the file spoilt, when that fails.
    bool FlushWrites();
    // Notes the errno of a failed call (the first one stays); a written file is spoilt by it
    // unless spoil is false (its temporary is still whole).
    void Fail(bool spoil = true);

    FILE* stream = nullptr;
    std::string target;    // written files: the path replaced on close
    std::string temporary; // written files: where the bytes go until then
    bool readable = false;
    bool writable = false;
    bool lastWasWrite = false;
    bool spoilt = false; // a write, flush or sync failed: the bytes on disk are not all there
    bool published = false; // the temporary was renamed over the target
    bool replacing = false; // the target existed when the file was created
    uint32_t setIdMode = 0; // the old file's bits when they hold a set-id bit, which writes clear
    uint32_t newFileBits = 0; // a new file's bits, given at Close
    int error = 0;
};

// The folder part of a disk path, with its trailing '/'; empty for a bare name.
std::string DiskFolderOf(const std::string& path);
// True for the names of the temporaries a replacement makes (".~<pid>-<n>.tmp"): a crash can
// leave one behind, and it must never show in a listing.
bool IsReplacementTemporary(std::string_view name);
// Follows the symbolic links at a disk path to the file the chain ends at, which need not exist
// yet: that file is the one a replacement replaces, in its own folder, and the links stay. False,
// errno set, when a link cannot be read or the chain does not end.
bool FollowLinks(std::string& path);
// Creates a new file for reading and writing at the first free one of the disk paths that
// nextName gives (100 at the most), with the permission bits asked for (less the umask): the
// descriptor, or -1 with errno set and path empty.
int CreateFreshFile(const std::function<std::string()>& nextName, std::string& path, mode_t mode);
