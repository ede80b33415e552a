#pragma once
// The disk as the program sees it: what lies at a path, folder listings, and the conversion and
// checks of paths. Paths are in the program's own form, UTF-16 with '\' between components; they
// become UTF-8 with '/' at this layer and nowhere else. Files are opened and written through
// PlatformFile (platform/FileReplacement.h).
#include "platform/FileReplacement.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class FileKind { Missing, File, Folder, Other };

struct FileInfo {
    FileKind kind = FileKind::Missing;
    uint64_t size = 0;
    uint64_t modificationTime = 0; // nanoseconds since 1970
    uint64_t statusChangeTime = 0; // likewise: moves with every write, permission change or rename
    uint64_t device = 0;           // device and inode tell one folder from another
    uint64_t inode = 0;
    uint32_t permissions = 0; // the permission bits (07777)
};

struct FolderEntry {
    std::u16string name;
    FileInfo info; // kind is File or Folder
};

// Deletes a file (never a folder); false when there is none or it cannot be deleted (errno says
// why).
bool RemoveFile(std::u16string_view path);
// Creates one folder; false when it exists already or cannot be made.
bool MakeFolder(std::u16string_view path);
// True when anything lies at path, a symbolic link that leads nowhere included.
bool NameTaken(std::u16string_view path);
// What lies at path (symbolic links followed); false and kind Missing when nothing does.
bool GetFileInfo(std::u16string_view path, FileInfo& info);
// The modification time of path in nanoseconds since 1970; 0 when it cannot be read.
uint64_t FileModificationTime(std::u16string_view path);
// Sets the modification time of path (nanoseconds since 1970).
bool SetFileModificationTime(std::u16string_view path, uint64_t time);
// The regular files and folders in a folder, sorted by name (ordinal on UTF-16 units). Names that
// are not valid UTF-8 or contain '\' are left out. False when the folder cannot be read.
bool ListFolder(std::u16string_view path, std::vector<FolderEntry>& entries);
// The full path of the running program.
std::u16string RunningProgramPath();

// A program path as the operating system's path; false when it holds a 0 unit (errno EINVAL) or
// an unpaired surrogate (EILSEQ).
bool ToDiskPath(std::u16string_view path, std::string& out);
// An operating-system path as a program path; false when it is not UTF-8 or holds a '\'.
bool FromDiskPath(std::string_view path, std::u16string& out);

// True when a name from outside may be one component of a path: not empty, not "." or "..", and
// without '\', '/' or control characters.
bool IsSafePathComponent(std::u16string_view name);
// True when every '\'-separated component of a relative path is safe.
bool IsSafeRelativePath(std::u16string_view path);
