/*
 * Keeps an in-memory tree of folders and file entries; each folder owns its file and folder lists,
 * and disk work goes through the VirtualFileSystem owner. Paths are backslash-separated and
 * relative to the folder called on. Walk follows every component but the last, and callers look
 * the last one up. Failed writes go through AbandonWrite, which keeps the listing in step with the
 * disk.
 */
#include "foundation/VfsTree.h"

#include "foundation/FileStream.h"
#include "foundation/StreamReader.h"
#include "foundation/StreamWriter.h"
#include "foundation/VirtualFileSystem.h"
#include "platform/Files.h"

#include <cerrno>
#include <vector>

VfsFile::VfsFile(VfsFolder* folder_, uint32_t archiveWord_, uint32_t offset_, uint32_t storedSize_, uint32_t size_,
                 WideString name_)
    : folder(folder_), archiveWord(archiveWord_), offset(offset_), storedSize(storedSize_), size(size_),
      name(std::move(name_))
{
}

VfsFile::VfsFile(const WideString& name_) : name(name_) {}

void VfsFile::SetName(const WideString& newName)
{
    // When the folder has a list, the change is handed to that list's Rename along with the entry;
    // otherwise the name is set directly.
    auto change = [&] { name = newName; };
    if (folder && folder->files)
        folder->files->Rename(this, change);
    else
        change();
}

WideString VfsFile::GetFullPath() const
{
    if (!folder)
        return WideString();
    WideString path = folder->GetPath();
    // The root's path is empty, so a file there gets no leading backslash. Folder a\b with name
    // c.txt gives a\b\c.txt.
    if (!path.IsEmpty())
        path.AppendChars(u"\\", 1);
    return path.Append(name);
}

VfsFile* FileList::Replace(VfsFile* entry)
{
    Node* node = FindNode(entry->Name().View(), nullptr);
    // With no entry of that name, entry is not stored, so the caller still owns it.
    if (!node)
        return nullptr;
    delete node->item;
    node->item = entry;
    return entry;
}

int32_t FileList::RemoveByName(std::u16string_view name)
{
    Node* previous = nullptr;
    Node* node = FindNode(name, &previous);
    if (!node)
        return IO_ERR_FAILED;
    Unlink(node, previous);
    return 0;
}

VfsFolder::VfsFolder(const WideString& name_, VirtualFileSystem* owner_, VfsFolder* parent_)
    : name(name_), owner(owner_), parent(parent_), files(new FileList), folders(new FolderList)
{
}

VfsFolder::VfsFolder(const WideString& name_) : VfsFolder(name_, nullptr, nullptr) {}

VfsFolder::~VfsFolder()
{
    delete files;
    delete folders;
}

VfsFolder* VfsFolder::AddFolder(VfsFolder* folder) { return folders->Append(folder); }

VfsFile* VfsFolder::AddFile(VfsFile* entry) { return files->Append(entry); }

bool VfsFolder::SplitFirstComponent(const WideString& path, WideString& first)
{
    int32_t cut = path.FindChar(u'\\');
    if (cut < 0)
        return false;
    // first gets only the text before the first backslash, so a\b\c gives a. It is left untouched
    // when there is no backslash.
    first.Assign(path, 0, uint32_t(cut));
    return true;
}

const VfsFolder* VfsFolder::Walk(std::u16string_view path, std::u16string_view& last) const
{
    const VfsFolder* folder = this;
    // maps\easy\x.lev walks maps, then easy, and leaves x.lev in last. A path with no backslash
    // stays in this folder, with the whole path in last.
    for (size_t cut; (cut = path.find(u'\\')) != std::u16string_view::npos; path.remove_prefix(cut + 1)) {
        folder = folder->folders->FindByName(path.substr(0, cut));
        if (!folder)
            return nullptr;
    }
    last = path;
    return folder;
}

VfsFile* VfsFolder::FindFile(const WideString& path) const
{
    std::u16string_view last;
    const VfsFolder* folder = Walk(path.View(), last);
    return folder ? folder->files->FindByName(last) : nullptr;
}

VfsFolder* VfsFolder::FindFolder(const WideString& path) const
{
    std::u16string_view last;
    const VfsFolder* folder = Walk(path.View(), last);
    return folder ? folder->folders->FindByName(last) : nullptr;
}

VfsFolder* VfsFolder::MakeFolders(const WideString& path)
{
    VfsFolder* folder = this;
    std::u16string_view rest = path.View();
    // Only components before the last backslash become folders. a\b\c.lev makes a and a\b, then
    // returns a\b.
    for (size_t cut; (cut = rest.find(u'\\')) != std::u16string_view::npos; rest.remove_prefix(cut + 1)) {
        std::u16string_view component = rest.substr(0, cut);
        if (!IsSafePathComponent(component))
            return nullptr;
        VfsFolder* next = folder->folders->FindByName(component);
        if (!next) {
            next = new VfsFolder(WideString(component), owner, folder);
            // A folder the list will not take is deleted; folders made for earlier components
            // stay.
            if (!folder->AddFolder(next)) {
                delete next;
                return nullptr;
            }
        }
        folder = next;
    }
    return folder;
}

WideString VfsFolder::GetPath() const
{
    std::vector<const VfsFolder*> chain;
    // The parentless folder is left out, so the root's name never appears and its own path is
    // empty.
    for (const VfsFolder* f = this; f->parent; f = f->parent)
        chain.push_back(f);
    WideString path;
    for (size_t i = chain.size(); i-- > 0;) {
        path.Append(chain[i]->name);
        if (i > 0)
            path.AppendChars(u"\\", 1);
    }
    return path;
}

WideString VfsFolder::PathOf(const WideString& path) const
{
    if (!parent)
        return path;
    WideString full = GetPath();
    full.AppendChars(u"\\", 1);
    return full.Append(path);
}

StreamReader* VfsFolder::OpenRead(const WideString& path, Reason* why)
{
    Reason reason;
    VfsFile* entry = FindFile(path);
    Stream* stream = nullptr;
    // A path that names a folder reports EISDIR; anything else unlisted reports NotThere.
    if (!entry || !owner)
        reason = FindFolder(path) ? Reason(Reason::System, EISDIR) : Reason(Reason::NotThere);
    else
        stream = owner->OpenEntry(entry, FILE_MODE_READ, &reason);
    if (why)
        *why = reason;
    return stream ? new StreamReader(stream, false) : nullptr;
}

StreamWriter* VfsFolder::OpenWrite(const WideString& path, int32_t mode)
{
    // Read-write mode is refused. A listed entry is opened as it stands, and an unlisted path is
    // created on disk under this folder's path.
    if (mode == FILE_MODE_READ_WRITE || !owner)
        return nullptr;
    VfsFile* entry = FindFile(path);
    Stream* stream = entry ? owner->OpenEntry(entry, mode) : owner->CreateDiskFile(PathOf(path), mode);
    return stream ? new StreamWriter(stream, false) : nullptr;
}

int32_t VfsFolder::DeleteFile(const WideString& path)
{
    VfsFile* entry = FindFile(path);
    if (!entry || !owner)
        return IO_ERR_FAILED;
    if (entry->GetArchiveNumber() == 0) {
        // An archive entry has no file of its own; a disk entry keeps its place while its file stays.
        WideString full = entry->GetFullPath();
        // If the delete fails but the file is gone anyway, the entry is still removed. errno is
        // restored because the existence check may change it.
        if (owner->DeleteDiskFile(full) != 0) {
            const int error = errno;
            if (owner->DiskFileExists(full)) {
                errno = error;
                return IO_ERR_IO_FAILED;
            }
        }
    }
    // entry->folder is the folder that lists the entry, which may be a subfolder reached through
    // path.
    entry->folder->files->RemoveByName(entry->Name().View());
    return 0;
}

int32_t VfsFolder::CopyFile(const WideString& source, const WideString& target)
{
    // Recorded before OpenWrite, so a failed copy can tell whether the target's entry existed
    // before this call.
    const bool targetListed = FindFile(target) != nullptr;
    // errno is cleared so that a nonzero value after a step comes from that step.
    errno = 0;
    StreamReader* reader = OpenRead(source);
    int error = reader ? 0 : errno != 0 ? errno : ENOENT; // listed, but it would not open: say why
    StreamWriter* writer = reader ? OpenWrite(target, FILE_MODE_CREATE) : nullptr;
    if (reader && !writer)
        error = errno != 0 ? errno : EIO;
    // A new copy of a disk file is no more open to others than the file itself.
    const VfsFile* from = FindFile(source);
    FileInfo fromInfo;
    auto* file = writer ? dynamic_cast<FileStream*>(writer->GetStream()) : nullptr;
    // from is non-null here, since a writer is only opened after OpenRead found the source entry.
    if (file && file->handle && from->GetArchiveNumber() == 0 && owner->GetDiskFileInfo(from->GetFullPath(), fromInfo)
        && !file->handle->LimitNewFileBits(fromInfo.permissions))
        error = errno != 0 ? errno : EIO;
    std::vector<uint8_t> chunk(writer ? 16384 : 0);
    while (writer && error == 0) {
        errno = 0;
        int32_t got = reader->Read(chunk.data(), uint32_t(chunk.size()));
        // A negative read, or a write shorter than the read, fails the copy. A read shorter than
        // the chunk, 0 included, ends it.
        if (got < 0 || (got > 0 && writer->Write(chunk.data(), uint32_t(got)) != got))
            error = errno != 0 ? errno : EIO;
        else if (got < int32_t(chunk.size()))
            break;
    }
    // Closing here lets a failing close count as a failed copy before the writer is deleted.
    if (writer && error == 0 && writer->GetStream()->Close() != 0)
        error = errno != 0 ? errno : EIO;
    DeleteStreamReader(reader);
    if (writer && error != 0)
        AbandonWrite(writer, target, targetListed);
    else
        DeleteStreamWriter(writer);
    errno = error;
    return error == 0 ? 0 : IO_ERR_IO_FAILED;
}

int VfsFolder::ReplaceFile(const WideString& path, const uint8_t* bytes, size_t size)
{
    const bool listed = FindFile(path) != nullptr;
    errno = 0;
    StreamWriter* writer = OpenWrite(path, FILE_MODE_CREATE);
    if (!writer)
        return errno != 0 ? errno : EIO;
    // Sizes past INT32_MAX are refused with EFBIG before any write, since the count must fit
    // Write's int32_t result.
    if (size > uint32_t(INT32_MAX) || writer->Write(bytes, uint32_t(size)) != int32_t(size)
        || writer->GetStream()->Close() != 0) {
        const int error = size > uint32_t(INT32_MAX) ? EFBIG : errno != 0 ? errno : EIO;
        AbandonWrite(writer, path, listed);
        errno = error;
        return error;
    }
    DeleteStreamWriter(writer);
    return 0;
}

void VfsFolder::AbandonWrite(StreamWriter* writer, const WideString& path, bool wasListed)
{
    // errno is saved first because Abandon and deleting the writer may change it.
    const int error = errno;
    auto* file = dynamic_cast<FileStream*>(writer->GetStream());
    // A file in place whose folder could not be synced stays listed; any other leaves the old
    // file as it was.
    const bool published = file && file->Published();
    if (file)
        file->Abandon();
    DeleteStreamWriter(writer);
    // An entry is removed only if this write added it and no file took its place.
    if (!wasListed && !published) {
        std::u16string_view last;
        if (const VfsFolder* folder = Walk(path.View(), last))
            folder->files->RemoveByName(last); // no file was made for the new entry
    }
    errno = error;
}
