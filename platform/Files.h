#pragma once
// The disk as the program sees it. Paths are in the program's own form, UTF-16 with '\' between
// components; they become UTF-8 with '/' here and nowhere else. Every file written is replaced
// atomically: its bytes go to a temporary file in the same folder, which is flushed to disk and
// renamed over the target when the file is closed, so a crash never leaves half a file. The
// replacement keeps what surrounds the old file: its permission bits, its owner and group where
// the process may set them, and the symbolic links that lead to it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

enum FileOrigin { FILE_ORIGIN_BEGIN = 0, FILE_ORIGIN_CURRENT = 1, FILE_ORIGIN_END = 2 };

enum class FileKind { Missing, File, Folder, Other };

// The reason a file call gives when its path leads to something that is neither a regular file
// nor a folder (a device, a pipe, a socket): above every errno value, which have no such reason.
constexpr int ERROR_NOT_REGULAR_FILE = 0x10000;
// The text of the reason a file call failed: the system's for an errno value, and ours for
// ERROR_NOT_REGULAR_FILE.
const char* FileErrorText(int error);

struct FileInfo {
    FileKind kind = FileKind::Missing;
    uint64_t size = 0;
    uint64_t modificationTime = 0; // nanoseconds since 1970
    uint64_t device = 0;           // device and inode tell one folder from another
    uint64_t inode = 0;
    uint32_t permissions = 0; // the permission bits (07777)
};

struct FolderEntry {
    std::u16string name;
    FileInfo info; // kind is File or Folder
};

// One open file.
class PlatformFile {
public:
    // Opens an existing regular file for reading; null when it cannot (errno says why:
    // EISDIR or ERROR_NOT_REGULAR_FILE for what is no regular file).
    static std::unique_ptr<PlatformFile> OpenRead(std::u16string_view path);
    // Starts a new, empty file that replaces path on Close; readable as well when asked. When path
    // is a symbolic link, the file at the end of its links is replaced, in that file's folder. A
    // replacement takes the old file's permission bits (and owner and group when it may); a new
    // file the default ones. Null when path names a folder (errno EISDIR) or anything else that is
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
    // copy of a private file stays private; false, and the file spoilt, when they cannot be set.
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
    int error = 0;
};

// Deletes a file (never a folder); false when there is none or it cannot be deleted.
bool RemoveFile(std::u16string_view path);
// Creates one folder; false when it exists already or cannot be made.
bool MakeFolder(std::u16string_view path);
// What lies at path (symbolic links followed); false and kind Missing when nothing does.
bool GetFileInfo(std::u16string_view path, FileInfo& info);
// The modification time of path in nanoseconds since 1970; 0 when it cannot be read.
uint64_t FileModificationTime(std::u16string_view path);
// Sets the modification time of path (nanoseconds since 1970).
bool SetFileModificationTime(std::u16string_view path, uint64_t time);
// The regular files and folders in a folder, sorted by name (ordinal on UTF-16 units). Names that
// are not valid UTF-8 or contain '\' are left out. False when the folder cannot be read.
bool ListFolder(std::u16string_view path, std::vector<FolderEntry>& entries);
// Deletes the replacement temporaries (".~<pid>-<n>.tmp") in a folder that processes which no
// longer run left behind when they were killed before a close; nothing else is touched. The
// number of files deleted.
int RemoveStaleReplacements(std::u16string_view path);
// When the file at path is a symbolic link: the same for the folder of the file its links end
// at, where a replacement of it makes its temporaries. 0 when path is no link.
int RemoveStaleReplacementsAtLinkTarget(std::u16string_view path);
// The full path of the running program.
std::u16string RunningProgramPath();

// A program path as the operating system's path; false when it holds a 0 unit or an unpaired
// surrogate.
bool ToDiskPath(std::u16string_view path, std::string& out);
// An operating-system path as a program path; false when it is not UTF-8 or holds a '\'.
bool FromDiskPath(std::string_view path, std::u16string& out);

// True when a name from outside may be one component of a path: not empty, not "." or "..", and
// without '\', '/' or control characters.
bool IsSafePathComponent(std::u16string_view name);
// True when every '\'-separated component of a relative path is safe.
bool IsSafeRelativePath(std::u16string_view path);
