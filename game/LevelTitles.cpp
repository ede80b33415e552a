/*
 * Caches level titles by path: Title takes the current Source of the path's entry through SourceOf
 * and returns the kept title only when it equals the Source that title was read from; otherwise it
 * reads the title again through the LevelFile reader and keeps it with the new Source.
 */
#include "game/LevelTitles.h"

#include "foundation/VirtualFileSystem.h"
#include "game/LevelFile.h"

bool LevelTitles::Source::operator==(const Source& other) const
{
    return entry == other.entry && archiveWord == other.archiveWord && offset == other.offset && size == other.size
        && disk.kind == other.disk.kind && disk.size == other.disk.size
        && disk.modificationTime == other.disk.modificationTime
        && disk.statusChangeTime == other.disk.statusChangeTime && disk.device == other.disk.device
        && disk.inode == other.disk.inode;
}

bool LevelTitles::SourceOf(const std::u16string& path, VfsFolder* root, Source& source)
{
    const VfsFile* entry = root ? root->FindFile(WideString(path)) : nullptr;
    const VirtualFileSystem* owner = root ? root->GetOwner() : nullptr;
    if (!entry || !owner)
        return false;
    source.entry = entry;
    source.archiveWord = entry->GetArchiveWord();
    source.offset = entry->GetOffset();
    source.size = entry->GetSize();
    // Archive number 0 marks a file standing alone on disk, whose own information is taken by its
    // path; otherwise the information is that of the archive file holding the entry.
    const uint32_t archive = entry->GetArchiveNumber();
    if (archive == 0)
        return owner->GetDiskFileInfo(WideString(path), source.disk);
    return GetFileInfo(owner->GetArchivePath(archive).View(), source.disk);
}

std::u16string LevelTitles::Title(const std::u16string& path, VfsFolder* root, LevelFile& reader)
{
    Source now;
    // When the source cannot be told, nothing is kept, so each such call reads the title again.
    if (!SourceOf(path, root, now)) {
        known.erase(path);
        return std::u16string(reader.ReadTitle(path.c_str(), root).View());
    }
    auto seen = known.find(path);
    if (seen != known.end() && seen->second.source == now)
        return seen->second.title;
    std::u16string title(reader.ReadTitle(path.c_str(), root).View());
    // An empty title may be one that could not be read (a file refused, or too many open): it
    // is read again the next time.
    if (title.empty())
        known.erase(path);
    else
        known[path] = Known{now, title};
    return title;
}
