/*
 * Converts the program's UTF-16 paths, whose separator is the backslash, to the system's UTF-8
 * paths with '/' and back, and answers file questions on them: removing, making and probing names,
 * reading times and sizes as FileInfo, setting the modification time and listing a folder in
 * sorted order. Every path call starts with ToDiskPath and fails when it fails. A listing leaves
 * out replacement temporaries and anything that is neither a regular file nor a folder once links
 * are followed.
 */
#include "platform/Files.h"

#include "platform/FileFaults.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <dirent.h>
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
    // Times are nanoseconds since the epoch: 5 s and 250 ns give 5000000250.
    info.modificationTime = uint64_t(st.st_mtim.tv_sec) * 1000000000u + uint64_t(st.st_mtim.tv_nsec);
    info.statusChangeTime = uint64_t(st.st_ctim.tv_sec) * 1000000000u + uint64_t(st.st_ctim.tv_nsec);
    info.device = uint64_t(st.st_dev);
    info.inode = uint64_t(st.st_ino);
    info.permissions = uint32_t(st.st_mode & 07777);
    return info;
}

} // namespace

bool RemoveFile(std::u16string_view path)
{
    std::string disk;
    if (!ToDiskPath(path, disk))
        return false;
    struct stat st{};
    // lstat, not stat: a symbolic link is removed itself, not what it leads to; a folder or a
    // missing name is refused.
    if (lstat(disk.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return false;
    return UnlinkFile(disk.c_str()) == 0;
}

bool MakeFolder(std::u16string_view path)
{
    std::string disk;
    // The system takes the umask off the 0777 asked for.
    return ToDiskPath(path, disk) && mkdir(disk.c_str(), 0777) == 0;
}

bool NameTaken(std::u16string_view path)
{
    std::string disk;
    struct stat st{};
    // lstat, so a link leading nowhere still counts as taking the name.
    return ToDiskPath(path, disk) && lstat(disk.c_str(), &st) == 0;
}

bool GetFileInfo(std::u16string_view path, FileInfo& info)
{
    info = FileInfo();
    std::string disk;
    struct stat st{};
    // stat follows links, so the info is that of the file a link ends at.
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
    // UTIME_OMIT leaves the access time alone; only the modification time is set, split from
    // nanoseconds, so 5000000250 gives 5 s and 250 ns.
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = time_t(time / 1000000000u);
    times[1].tv_nsec = long(time % 1000000000u);
    // Flags 0 follow a symbolic link and set the time of the file it leads to.
    return utimensat(AT_FDCWD, disk.c_str(), times, 0) == 0;
}

bool ListFolder(std::u16string_view path, std::vector<FolderEntry>& entries)
{
    entries.clear();
    std::string disk;
    if (!ToDiskPath(path, disk))
        return false;
    // An empty path lists the current folder.
    DIR* dir = opendir(disk.empty() ? "." : disk.c_str());
    if (!dir)
        return false;
    // The names kept lie end to end in one buffer, and their sort keys in another; the sort moves
    // small records over the keys, and nothing is allocated per name until the entries are made,
    // in their final order.
    struct Kept {
        // Offset of the name's UTF-16 text in names, with its length below.
        size_t name;
        size_t length;
        FileInfo info;
    };
    struct Keyed {
        // Offset of the sort key in keys; kept is the index of the matching Kept record.
        size_t key;
        uint32_t length;
        uint32_t kept;
    };
    std::u16string names;
    std::string keys;
    std::vector<Kept> kept;
    std::vector<Keyed> order;
    while (dirent* e = readdir(dir)) {
        std::string_view name = e->d_name;
        if (name == "." || name == ".." || IsReplacementTemporary(name))
            continue;
        // Devices, pipes and sockets are told by the entry itself; a link, or an entry of no
        // known type, needs the stat below.
        if (e->d_type != DT_UNKNOWN && e->d_type != DT_LNK && e->d_type != DT_REG && e->d_type != DT_DIR)
            continue;
        const size_t start = names.size();
        struct stat st{};
        // A name that is not valid UTF-8, or that holds a backslash (which the program's paths
        // read as a separator), is dropped. fstatat with flags 0 follows links, so a link lists as
        // what it leads to.
        if (!Utf8ToUtf16(name.data(), name.size(), names) || names.find(u'\\', start) != std::u16string::npos ||
            fstatat(dirfd(dir), e->d_name, &st, 0) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) {
            names.resize(start); // not listed, or vanished, or a link to nothing
            continue;
        }
        // order and kept grow together, so this record's kept index points at the Kept pushed next
        // and its key starts where the name is appended to keys.
        order.push_back(Keyed{keys.size(), uint32_t(name.size()), uint32_t(kept.size())});
        kept.push_back(Kept{start, names.size() - start, InfoFromStat(st)});
        keys += name;
        // The key begins as a copy of the disk name and is rewritten in place by
        // Utf8ToUtf16OrderKey; the sort then compares these keys byte by byte.
        Utf8ToUtf16OrderKey(keys.data() + order.back().key, name.size());
    }
    closedir(dir);
    // Only the small Keyed records move; their offsets stay valid because keys is complete and no
    // longer grows.
    std::sort(order.begin(), order.end(), [&keys](const Keyed& a, const Keyed& b) {
        return std::string_view(keys).substr(a.key, a.length) < std::string_view(keys).substr(b.key, b.length);
    });
    entries.reserve(order.size());
    for (const Keyed& k : order) {
        const Kept& entry = kept[k.kept];
        entries.push_back(FolderEntry{names.substr(entry.name, entry.length), entry.info});
    }
    return true;
}

std::u16string RunningProgramPath()
{
    std::string disk(PATH_MAX, '\0');
    ssize_t n = readlink("/proc/self/exe", disk.data(), disk.size());
    std::u16string path;
    // A link target that fills the whole buffer may be cut short, so it is taken as unreadable and
    // the result is empty.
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
    // A NUL would end the C string early and name another file.
    if (path.find(u'\0') != std::u16string_view::npos) {
        errno = EINVAL;
        return false;
    }
    if (!Utf16ToUtf8(path.data(), path.size(), out)) {
        errno = EILSEQ;  // half a surrogate pair: no file name holds it
        return false;
    }
    // The program's backslash becomes the system's slash: a\b.txt becomes a/b.txt.
    std::replace(out.begin(), out.end(), '\\', '/');
    return true;
}

bool FromDiskPath(std::string_view path, std::u16string& out)
{
    out.clear();
    // A disk name holding a backslash cannot come back, as the program would read it as a
    // separator.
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
        // Control characters, DEL and either separator make a component unsafe.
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
