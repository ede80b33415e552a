#pragma once
// The one file tree of the program: the program folder on disk merged with every ".qdf" archive
// found below it, each mounted in the folder where it lies. Where two sources hold a file of the
// same name the newer source wins. Reading gives a StreamReader over a disk file or an unpacked
// archive entry; writing always goes to a disk file, which is entered in the tree.
//
// Names from outside (typed by users, read from files or archives) become disk paths only after
// every component is checked, so nothing outside the program folder is ever created, written or
// deleted.
#include "foundation/ResourceArchive.h"
#include "foundation/Stream.h"
#include "foundation/VfsTree.h"
#include "foundation/WideString.h"
#include "platform/Files.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

class FileStream;

class VirtualFileSystem {
public:
    // An empty file system with no tree.
    VirtualFileSystem() = default;
    // Deletes the tree.
    ~VirtualFileSystem();
    VirtualFileSystem(const VirtualFileSystem&) = delete;
    VirtualFileSystem& operator=(const VirtualFileSystem&) = delete;

    // Destroys and frees a file system; null is allowed.
    static void Delete(VirtualFileSystem* fileSystem);

    // Builds the tree of a disk folder (the running program's folder when path is null): 0, or
    // IO_ERR_ALREADY_INITIALISED when there is a tree already.
    int32_t Init(const char16_t* path);
    // Deletes the tree and the archive table; Init may run again.
    int32_t Reset();
    // Scans rootPath into the root.
    void ScanRoot();
    // Adds the contents of a disk folder (path ending with a backslash) to folder.
    void ScanFolder(VfsFolder* folder, const WideString& diskPath);
    // The root folder, or null before Init.
    VfsFolder* GetRoot() const { return root; }
    // The disk folder the tree shows, ending with a backslash.
    const WideString& GetRootPath() const { return rootPath; }

    // Adds folder below parent and takes it; when parent has a folder of that name already, that
    // one stays (the contents merge there) and folder is deleted. Returns the folder that stays.
    VfsFolder* AddFolder(VfsFolder* parent, VfsFolder* folder);
    // Adds entry to folder and takes it; on a name clash the entry of the newer source stays (the
    // later added one on equal times) and the other is deleted. Returns the entry that stays.
    VfsFile* AddFile(VfsFolder* folder, VfsFile* entry);
    // -1 when a is later than b, 1 when it is earlier, 0 when they are equal.
    static int CompareFileTimes(uint64_t a, uint64_t b);
    // The name from its last '.' on; empty without a dot.
    static WideString GetExtension(const WideString& name);

    // A new stream of the entry in a file mode, owned by the caller; null when it cannot be
    // opened, with why in why (when given).
    Stream* OpenEntry(VfsFile* entry, int32_t mode, Reason* why = nullptr);
    // A new FileStream on a new disk file at a path relative to the root, entered in the tree: at
    // once, but in place of an archive's entry only once the file has replaced its target on
    // Close. Null for any mode but FILE_MODE_CREATE, for an unsafe path, or when the file cannot
    // be made. The stream is closed or destroyed before the tree.
    FileStream* CreateDiskFile(const WideString& path, int32_t mode);
    // Deletes the disk file at a path relative to the root (the tree is not changed): 0,
    // IO_ERR_INVALID for an unsafe path, or IO_ERR_IO_FAILED.
    int32_t DeleteDiskFile(const WideString& path);
    // True when a file lies on disk at a path relative to the root.
    bool DiskFileExists(const WideString& path) const;
    // True when anything lies on disk at a path relative to the root, a link to nothing included;
    // false for an unsafe path.
    bool DiskNameTaken(const WideString& path) const;
    // What lies on disk at a path relative to the root; false when nothing does or the path is
    // unsafe.
    bool GetDiskFileInfo(const WideString& path, FileInfo& info) const;

    // Reads the directory of the archive at a disk path into the folder where it lies. An archive
    // that is not sound throughout mounts nothing.
    void MountArchive(const WideString& path, VfsFolder* folder);
    // Stores a new archive record at index archiveCount.
    void AddArchiveRecord(const WideString& path, uint64_t creationTime, int32_t dataStart);
    // A copy of an archive's path (empty for an unknown number).
    WideString GetArchivePath(uint32_t number) const;
    // An archive's data start (-1 for an unknown number).
    int32_t GetArchiveDataStart(uint32_t number) const;

    static constexpr uint32_t MAX_ARCHIVES = 0xFFFF;

    uint32_t archiveCount = 0;
    WideString rootPath;
    VfsFolder* root = nullptr;
    std::vector<ArchiveRecord> archives; // by number; index 0 unused

private:
    // Lists a new disk entry at a path relative to the root (safe throughout) in place of any
    // entry of that name.
    void EnterDiskFile(const WideString& path);
    // rootPath + a relative path, when every component of it is safe.
    bool DiskPathOf(const WideString& relative, WideString& disk) const;
    // The time of the source an entry comes from.
    uint64_t SourceTime(const VfsFile* entry);
    // Enters archive records [index, ...) below folder (null: skipped), count records deep-first;
    // unsafe becomes true when a record is left out for its name.
    void ReadArchiveFolder(VfsFolder* folder, const ArchiveDirectory& directory, size_t& index, uint32_t count,
                           bool& unsafe);
    Stream* OpenArchiveEntry(const VfsFile* entry, Reason& why);

    std::set<std::pair<uint64_t, uint64_t>> scannedFolders; // device and inode, against link loops
};

// The file tree of a program folder given as a disk path ('/' between components; empty: the
// running program's folder), with every archive below it mounted; null when the path cannot be a
// program path (not UTF-8, or a '\' in it).
std::unique_ptr<VirtualFileSystem> MountProgramFolder(std::string_view diskPath);
// Mounts the running program's folder into cell: true when it was mounted.
bool CreateVirtualFileSystem(VirtualFileSystem** cell);
// Deletes the file system in cell, when there is one.
void DestroyVirtualFileSystem(VirtualFileSystem** cell);
// Everything up to and including the last '\' or '/'; empty when there is neither.
WideString GetDirectoryPart(const WideString& path);
// The time a disk file was last written, as a 64-bit file time; 0 when it cannot be read.
uint64_t GetFileCreationTime(const WideString& path);
