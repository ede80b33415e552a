/*
 * Builds and serves the merged file tree behind VirtualFileSystem. Init scans the root disk folder
 * depth-first; each ".qdf" file met is mounted at once into the folder where it lies, so disk
 * entries and archive entries meet in AddFile, where SourceTime decides which of two same-named
 * entries stays. Archive entries carry their archive's number, which indexes the archives table
 * for later reads. Writes go through CreateDiskFile, which makes the disk folders and the file
 * before EnterDiskFile lists it. Every relative path reaches the disk only through DiskPathOf.
 */
#include "foundation/VirtualFileSystem.h"

#include "foundation/FileComplaint.h"
#include "foundation/FileStream.h"
#include "platform/Files.h"

#include <algorithm>
#include <cerrno>
#include <climits>

VirtualFileSystem::~VirtualFileSystem() { Reset(); }

void VirtualFileSystem::Delete(VirtualFileSystem* fileSystem) { delete fileSystem; }

int32_t VirtualFileSystem::Init(const char16_t* path)
{
    if (root)
        return IO_ERR_ALREADY_INITIALISED;
    root = new VfsFolder(WideString(u"Root"), this, nullptr);
    // A given path gets a trailing backslash so that relative paths can be appended straight on:
    // "C:\Game" becomes "C:\Game\".
    if (path) {
        rootPath.Set(path);
        if (!rootPath.IsEmpty() && rootPath.data[rootPath.length - 1] != u'\\')
            rootPath.AppendChars(u"\\", 1);
    } else {
        rootPath = GetDirectoryPart(WideString(RunningProgramPath()));
    }
    ScanRoot();
    return 0;
}

int32_t VirtualFileSystem::Reset()
{
    delete root;
    root = nullptr;
    archives.clear();
    archiveCount = 0;
    rootPath.Reserve(0);
    return 0;
}

void VirtualFileSystem::ScanRoot()
{
    scannedFolders.clear();
    // The root's own identity is seeded so that a link inside the tree pointing back at the root
    // is not scanned again; the set is cleared afterwards, so it only lives for one scan.
    FileInfo info;
    if (GetFileInfo(rootPath.View(), info))
        scannedFolders.insert({info.device, info.inode});
    ScanFolder(root, rootPath);
    scannedFolders.clear();
}

void VirtualFileSystem::ScanFolder(VfsFolder* folder, const WideString& diskPath)
{
    std::vector<FolderEntry> entries;
    if (!folder || !ListFolder(diskPath.View(), entries))
        return;
    // Sizing the file index once avoids rebuilding it per entry; the count is clamped because
    // Reserve takes 32 bits.
    folder->files->Reserve(uint32_t(std::min<size_t>(entries.size(), UINT32_MAX)));
    for (const FolderEntry& e : entries) {
        if (!IsSafePathComponent(e.name))
            continue; // a name the tree could never turn back into a path
        WideString name(e.name);
        if (e.info.kind == FileKind::Folder) {
            // A folder reached twice (through a link) is scanned only the first time.
            if (!scannedFolders.insert({e.info.device, e.info.inode}).second)
                continue;
            // AddFolder may hand back an existing folder of that name, so a second source's
            // subfolder merges into it; a null result makes the recursive call return at once.
            VfsFolder* kept = AddFolder(folder, new VfsFolder(name, this, folder));
            ScanFolder(kept, WideString::Concat(diskPath, name).AppendChars(u"\\", 1));
        } else if (e.name.ends_with(u".qdf")) { // the name's extension, from its last dot
            MountArchive(WideString::Concat(diskPath, name), folder);
        } else {
            // Sizes above 4 GiB are truncated to 32 bits; disk entries store the same value as
            // stored and unpacked size.
            uint32_t size = uint32_t(e.info.size);
            AddFile(folder, new VfsFile(folder, 0, 0, size, size, std::move(name)));
        }
    }
}

VfsFolder* VirtualFileSystem::AddFolder(VfsFolder* parent, VfsFolder* folder)
{
    if (!parent) {
        delete folder;
        return nullptr;
    }
    if (VfsFolder* existing = parent->folders->FindByName(folder->Name().View())) {
        delete folder;
        return existing;
    }
    if (!parent->AddFolder(folder)) {
        delete folder;
        return nullptr;
    }
    return folder;
}

VfsFile* VirtualFileSystem::AddFile(VfsFolder* folder, VfsFile* entry)
{
    if (!folder) {
        delete entry;
        return nullptr;
    }
    entry->folder = folder;
    VfsFile* existing = folder->files->FindByName(entry->Name().View());
    if (!existing) {
        if (!folder->AddFile(entry)) {
            delete entry;
            return nullptr;
        }
        return entry;
    }
    // Replacement happens unless the existing source is strictly newer, so on equal times the
    // entry added later wins: existing time 7 and new time 7 give 0, and Replace runs.
    if (CompareFileTimes(SourceTime(existing), SourceTime(entry)) == -1) {
        delete entry; // the existing entry's source is strictly newer
        return existing;
    }
    return folder->files->Replace(entry);
}

int VirtualFileSystem::CompareFileTimes(uint64_t a, uint64_t b)
{
    // With a=5 and b=3 the result is -1, meaning a is later.
    return a > b ? -1 : a < b ? 1 : 0;
}

WideString VirtualFileSystem::GetExtension(const WideString& name)
{
    int32_t dot = name.FindLastOf(u".", WideString::NPOS, 1);
    // For "map.qdf" the last dot is at 3, so the result is the text from index 3 on.
    return dot < 0 ? WideString() : WideString().Assign(name, uint32_t(dot));
}

uint64_t VirtualFileSystem::SourceTime(const VfsFile* entry)
{
    uint32_t number = entry->GetArchiveNumber();
    // Archive entries take their archive's recorded time; an out-of-range number gives 0, which
    // loses to any dated source.
    if (number != 0)
        return number < archives.size() ? archives[number].creationTime : 0;
    WideString disk;
    return DiskPathOf(entry->GetFullPath(), disk) ? GetFileCreationTime(disk) : 0;
}

bool VirtualFileSystem::DiskPathOf(const WideString& relative, WideString& disk) const
{
    if (!IsSafeRelativePath(relative.View()))
        return false;
    disk = WideString::Concat(rootPath, relative);
    return true;
}

Stream* VirtualFileSystem::OpenEntry(VfsFile* entry, int32_t mode, Reason* why)
{
    Reason ignored;
    Reason& reason = why ? *why : ignored;
    // The reason starts as NotThere so every early return without a more specific cause still
    // reports one.
    reason = Reason(Reason::NotThere);
    if (!entry)
        return nullptr;
    if (entry->GetArchiveNumber() == 0) {
        WideString disk;
        if (!DiskPathOf(entry->GetFullPath(), disk))
            return nullptr;
        auto* stream = new FileStream;
        errno = 0;
        if (stream->Open(disk, mode) != 0) {
            reason = Reason::OfOpen(errno); // gone since the scan: to the reader it is not there
            delete stream; // a stream that failed to open is never handed out
            return nullptr;
        }
        reason = Reason();
        return stream;
    }
    switch (mode) {
    case FILE_MODE_READ:
        return OpenArchiveEntry(entry, reason);
    case FILE_MODE_OVERWRITE:
    case FILE_MODE_CREATE:
        // Writing an archive entry never touches the archive: a new disk file is made instead,
        // whatever write mode was asked.
        return CreateDiskFile(entry->GetFullPath(), FILE_MODE_CREATE); // the archive stays untouched
    default:
        return nullptr;
    }
}

FileStream* VirtualFileSystem::CreateDiskFile(const WideString& path, int32_t mode)
{
    WideString disk;
    if (mode != FILE_MODE_CREATE || !root || !DiskPathOf(path, disk)) {
        errno = EINVAL;
        return nullptr;
    }
    std::u16string_view relative = path.View();
    // Each prefix up to a backslash becomes a disk folder: "Maps\Pack1\a.map" makes
    // rootPath+"Maps" and then rootPath+"Maps\Pack1".
    for (size_t i = relative.find(u'\\'); i != std::u16string_view::npos; i = relative.find(u'\\', i + 1))
        MakeFolder(WideString::Concat(rootPath, WideString(relative.substr(0, i))).View());
    errno = 0;  // a folder that is there already is no reason for what follows
    auto* stream = new FileStream;
    // The tree folders are made only after the disk file opened, so a failed open leaves the tree
    // unchanged.
    if (stream->Open(disk, FILE_MODE_CREATE) != 0 || !root->MakeFolders(path)) {
        delete stream; // nothing was written: the old file stays
        return nullptr;
    }
    // An archive's entry gives way to the disk file only once the file is in place, so that a
    // failed write leaves it readable.
    const VfsFile* existing = root->FindFile(path);
    // The callback captures this and a copy of path, which is why the stream must be closed or
    // destroyed before the file system.
    if (existing && existing->GetArchiveNumber() != 0)
        stream->onPublished = [this, path] { EnterDiskFile(path); };
    else
        EnterDiskFile(path);
    return stream;
}

void VirtualFileSystem::EnterDiskFile(const WideString& path)
{
    VfsFolder* folder = root ? root->MakeFolders(path) : nullptr;
    if (!folder)
        return;
    std::u16string_view relative = path.View();
    size_t cut = relative.rfind(u'\\');
    // The last component is the entry name: "Replays\Last.rep" gives "Last.rep", and a path
    // without a backslash is used whole.
    WideString name(cut == std::u16string_view::npos ? relative : relative.substr(cut + 1));
    // Any earlier entry of that name, disk or archive, is dropped so that the name lists exactly
    // one entry, the new disk file.
    folder->files->RemoveByName(name.View());
    auto* entry = new VfsFile(folder, 0, 0, 0, 0, name);
    if (!folder->AddFile(entry))
        delete entry;
}

int32_t VirtualFileSystem::DeleteDiskFile(const WideString& path)
{
    WideString disk;
    // An unsafe path fails before anything touches the disk.
    if (!DiskPathOf(path, disk))
        return IO_ERR_INVALID;
    return RemoveFile(disk.View()) ? 0 : IO_ERR_IO_FAILED;
}

bool VirtualFileSystem::DiskFileExists(const WideString& path) const
{
    FileInfo info;
    return GetDiskFileInfo(path, info) && info.kind == FileKind::File;
}

bool VirtualFileSystem::DiskNameTaken(const WideString& path) const
{
    WideString disk;
    return DiskPathOf(path, disk) && NameTaken(disk.View());
}

bool VirtualFileSystem::GetDiskFileInfo(const WideString& path, FileInfo& info) const
{
    WideString disk;
    // info is reset first, so a false return always leaves a default FileInfo.
    info = FileInfo();
    return DiskPathOf(path, disk) && GetFileInfo(disk.View(), info);
}

void VirtualFileSystem::MountArchive(const WideString& path, VfsFolder* folder)
{
    if (!folder)
        return;
    // Named from the program folder, as the game names its files.
    const std::u16string_view name = path.View().substr(std::min(rootPath.View().size(), path.View().size()));
    auto refuse = [&](Reason reason) { TellFileProblem("archive", name, ReadProblem(reason), reason); };
    if (archiveCount >= MAX_ARCHIVES)
        return refuse(Reason::NoMoreArchives);
    ArchiveDirectory directory;
    {
        FileStream file;
        errno = 0;
        if (file.Open(path, FILE_MODE_READ) != 0)
            return refuse(Reason::OfOpen(errno));
        if (!ResourceArchive::ReadDirectory(file, directory))
            return refuse(Reason::NotAnArchive); // it takes no number
    }
    // dataStart is kept as int32_t, where a negative value marks an unusable record, so larger
    // starts are refused.
    if (directory.dataStart > INT32_MAX)
        return refuse(Reason::TooLarge);
    // archiveCount is raised before the record is stored, so the first archive gets number 1 and
    // index 0 of archives stays unused.
    archiveCount++;
    AddArchiveRecord(path, GetFileCreationTime(path), int32_t(directory.dataStart));
    size_t index = 0;
    bool unsafe = false;
    ReadArchiveFolder(folder, directory, index, directory.rootCount, unsafe);
    if (unsafe)
        refuse(Reason::UnsafeEntryName); // the other entries are mounted
}

void VirtualFileSystem::ReadArchiveFolder(VfsFolder* folder, const ArchiveDirectory& directory, size_t& index,
                                          uint32_t count, bool& unsafe)
{
    // index is shared with the recursive calls, so children are consumed depth-first right after
    // their folder's record; the loop also stops when the records run out.
    for (uint32_t i = 0; i < count && index < directory.records.size(); i++) {
        const ArchiveDirectoryRecord& record = directory.records[index++];
        // A record whose name is no safe path component is left out, with everything below it.
        bool keep = folder && IsSafePathComponent(record.name);
        // Only a record under a live folder sets unsafe, so the children of a folder already left
        // out do not count again.
        unsafe = unsafe || (folder && !keep);
        WideString name(record.name);
        if (!record.isFile) {
            VfsFolder* kept = keep ? AddFolder(folder, new VfsFolder(name, this, folder)) : nullptr;
            ReadArchiveFolder(kept, directory, index, record.childCount, unsafe);
        } else if (keep) {
            // The current archiveCount is this archive's number; MAX_ARCHIVES keeps it inside the
            // low 16 bits. For archive 1 storing compressed data the word is 0x80000001.
            uint32_t word = archiveCount | (record.compressed ? VfsFile::COMPRESSED : 0);
            AddFile(folder, new VfsFile(folder, word, record.offset, record.storedSize, record.size, name));
        }
    }
}

Stream* VirtualFileSystem::OpenArchiveEntry(const VfsFile* entry, Reason& why)
{
    uint32_t number = entry->GetArchiveNumber();
    // An unknown number returns null with the caller's NotThere left in why.
    if (number >= archives.size() || archives[number].dataStart < 0)
        return nullptr;
    FileStream file;
    errno = 0;
    // The archive file is opened anew for each entry read.
    if (file.Open(archives[number].path, FILE_MODE_READ) != 0) {
        why = Reason::OfOpen(errno);
        return nullptr;
    }
    Stream* stream = ResourceArchive::ReadEntry(file, uint32_t(archives[number].dataStart), entry->offset,
                                                entry->storedSize, entry->size, entry->IsCompressed());
    why = stream ? Reason() : Reason(Reason::DamagedInArchive);
    return stream;
}

void VirtualFileSystem::AddArchiveRecord(const WideString& path, uint64_t creationTime, int32_t dataStart)
{
    if (archives.size() <= archiveCount)
        archives.resize(size_t(archiveCount) + 1);
    archives[archiveCount] = ArchiveRecord(path, creationTime, dataStart);
}

WideString VirtualFileSystem::GetArchivePath(uint32_t number) const
{
    return number != 0 && number < archives.size() ? archives[number].path : WideString();
}

int32_t VirtualFileSystem::GetArchiveDataStart(uint32_t number) const
{
    return number != 0 && number < archives.size() ? archives[number].dataStart : -1;
}

std::unique_ptr<VirtualFileSystem> MountProgramFolder(std::string_view diskPath)
{
    std::u16string path;
    // An empty diskPath skips conversion and passes null to Init, which then uses the running
    // program's folder.
    if (!diskPath.empty() && !FromDiskPath(diskPath, path))
        return nullptr;
    auto tree = std::make_unique<VirtualFileSystem>();
    if (tree->Init(diskPath.empty() ? nullptr : path.c_str()) != 0)
        return nullptr;
    return tree;
}

bool CreateVirtualFileSystem(VirtualFileSystem** cell)
{
    *cell = MountProgramFolder("").release();
    return *cell != nullptr;
}

void DestroyVirtualFileSystem(VirtualFileSystem** cell)
{
    if (*cell)
        VirtualFileSystem::Delete(*cell);
    *cell = nullptr;
}

WideString GetDirectoryPart(const WideString& path)
{
    // The separator is kept: "C:\Game\run.exe" gives "C:\Game\", cut plus one characters.
    int32_t cut = path.FindLastOf(u"\\/", WideString::NPOS, 2);
    return cut < 0 ? WideString() : WideString().Assign(path, 0, uint32_t(cut) + 1);
}

uint64_t GetFileCreationTime(const WideString& path)
{
    // The value is the last write time, which is what source comparisons use.
    return FileModificationTime(path.View());
}
