#include "game/RecordFile.h"

#include "foundation/FileComplaint.h"
#include "foundation/FileStream.h"
#include "foundation/MemoryStream.h"
#include "foundation/StreamReader.h"
#include "foundation/StreamWriter.h"
#include "foundation/VirtualFileSystem.h"
#include "game/AppContext.h"
#include "platform/Files.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <set>
#include <string>
#include <vector>

VfsFolder* ContextRootFolder()
{
    VirtualFileSystem** cell = AppContext::Instance()->fileSystem;
    return cell && *cell ? (*cell)->GetRoot() : nullptr;
}

bool BytesLeft(StreamReader& reader, uint64_t& left)
{
    left = 0;
    Stream* stream = reader.GetStream();
    if (!stream)
        return false;
    int32_t at = stream->Tell();
    if (at < 0)
        return false;
    uint64_t size = stream->GetSize();
    left = size > uint64_t(at) ? size - uint64_t(at) : 0;
    return true;
}

bool CountFits(StreamReader& reader, uint64_t count, uint64_t recordSize)
{
    uint64_t left;
    return BytesLeft(reader, left) && count <= left / recordSize;
}

bool ReadField(StreamReader& reader, uint32_t& value) { return reader.ReadU32(&value) == 0; }

bool ReadField(StreamReader& reader, int32_t& value) { return reader.ReadI32(&value) == 0; }

bool ReadField(StreamReader& reader, uint8_t& value) { return reader.ReadU8(&value) == 0; }

bool ReadField(StreamReader& reader, float& value)
{
    uint32_t bits;
    if (!ReadField(reader, bits))
        return false;
    value = std::bit_cast<float>(bits);
    return true;
}

bool ReadCountedText(StreamReader& reader, uint32_t length, CountedText& text)
{
    text.Clear();
    if (length == 0)
        return true;
    if (!CountFits(reader, length, 2))
        return false;
    // One read for the whole text, into the text itself; the units are little-endian.
    std::u16string units(length, u'\0');
    const uint64_t bytes = uint64_t(length) * 2;
    if (bytes > uint32_t(INT32_MAX) || reader.Read(units.data(), uint32_t(bytes)) != int32_t(bytes))
        return false;
    if constexpr (std::endian::native != std::endian::little) {
        for (char16_t& unit : units) {
            uint8_t b[2];
            std::memcpy(b, &unit, 2);
            unit = char16_t(b[0] | b[1] << 8);
        }
    }
    if (units.back() != u'\0')
        return false;
    text.SetUnits(std::move(units));
    return true;
}

bool WriteField(StreamWriter& writer, uint32_t value) { return writer.WriteU32(value) == 0; }

bool WriteField(StreamWriter& writer, int32_t value) { return writer.WriteI32(value) == 0; }

bool WriteField(StreamWriter& writer, uint8_t value) { return writer.WriteU8(value) == 0; }

bool WriteField(StreamWriter& writer, float value) { return WriteField(writer, std::bit_cast<uint32_t>(value)); }

bool WriteCountedText(StreamWriter& writer, const CountedText& text)
{
    const std::u16string& units = text.Units();
    if (units.empty())
        return true;
    const uint64_t size = uint64_t(units.size()) * 2;
    if (size > uint32_t(INT32_MAX))
        return false;
    // The units are little-endian: on such a machine they are written as they are held.
    if constexpr (std::endian::native == std::endian::little)
        return writer.Write(units.data(), uint32_t(size)) == int32_t(size);
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < units.size(); i++) {
        bytes[2 * i] = uint8_t(units[i]);
        bytes[2 * i + 1] = uint8_t(units[i] >> 8);
    }
    return writer.Write(bytes.data(), uint32_t(size)) == int32_t(size);
}

namespace {

// True when the files at a and b in root both open and hold the same bytes.
bool SameBytes(VfsFolder& root, const WideString& a, const WideString& b)
{
    StreamReader* first = root.OpenRead(a);
    StreamReader* second = first ? root.OpenRead(b) : nullptr;
    uint64_t firstSize = 0, secondSize = 0;
    bool same = second && BytesLeft(*first, firstSize) && BytesLeft(*second, secondSize) && firstSize == secondSize;
    std::vector<uint8_t> x(same ? 16384 : 0), y(x.size());
    for (uint64_t left = firstSize; same && left > 0;) {
        const uint32_t piece = uint32_t(std::min<uint64_t>(left, x.size()));
        same = first->Read(x.data(), piece) == int32_t(piece) && second->Read(y.data(), piece) == int32_t(piece)
            && std::memcmp(x.data(), y.data(), piece) == 0;
        left -= piece;
    }
    DeleteStreamReader(second);
    DeleteStreamReader(first);
    return same;
}

// The number of a copy's name beside base: 1 for base.bak, n for base.bakn (n from 2, written
// without leading zeros); 0 for any other name.
uint64_t CopyNumber(std::u16string_view name, std::u16string_view base)
{
    constexpr std::u16string_view mark = u".bak";
    if (name.size() < base.size() + mark.size() || name.substr(0, base.size()) != base
        || name.substr(base.size(), mark.size()) != mark)
        return 0;
    const std::u16string_view digits = name.substr(base.size() + mark.size());
    if (digits.empty())
        return 1;
    if (digits.size() > 18 || digits[0] == u'0')
        return 0;
    uint64_t n = 0;
    for (char16_t c : digits) {
        if (c < u'0' || c > u'9')
            return 0;
        n = n * 10 + uint64_t(c - u'0');
    }
    return n >= 2 ? n : 0;
}

WideString CopyName(const WideString& path, uint64_t n)
{
    const WideString name = WideString::ConcatChars(path, u".bak");
    return n > 1 ? WideString::Concat(name, WideString::FromUtf8(std::to_string(n))) : name;
}

// Where the copy of the file name is kept: a copy beside it that holds its bytes already
// (existing true), or else the first of name.bak, name.bak2, name.bak3 ... at which nothing is,
// not even a link that leads nowhere. A copy past a free name counts as well.
WideString BackupName(VfsFolder& root, const char16_t* name, bool& existing)
{
    const WideString path(name);
    VirtualFileSystem* owner = root.GetOwner();
    std::set<uint64_t> copies;
    uint64_t free = 1;
    for (;; free++) {
        const WideString candidate = CopyName(path, free);
        if (!root.FindFile(candidate) && !(owner && owner->DiskNameTaken(candidate)))
            break;
        copies.insert(free);
    }
    std::vector<FolderEntry> entries;
    const WideString folder = GetDirectoryPart(path);
    if (owner && ListFolder(WideString::Concat(owner->GetRootPath(), folder).View(), entries)) {
        const std::u16string_view base = path.View().substr(folder.View().size());
        for (const FolderEntry& entry : entries) {
            if (const uint64_t n = entry.info.kind == FileKind::File ? CopyNumber(entry.name, base) : 0)
                copies.insert(n);
        }
    }
    FileInfo self;
    const bool selfOnDisk = owner && owner->GetDiskFileInfo(path, self);
    for (uint64_t n : copies) {
        const WideString candidate = CopyName(path, n);
        FileInfo info;
        const bool onDisk = owner && owner->GetDiskFileInfo(candidate, info);
        // A name that leads to the file itself keeps nothing once the file is replaced.
        const bool itself = selfOnDisk && onDisk && info.device == self.device && info.inode == self.inode;
        if (!itself && SameBytes(root, path, candidate)) {
            existing = true;
            return candidate;
        }
    }
    existing = false;
    return CopyName(path, free);
}

// Replaces the file name of root with the bytes: 0 when the new file is in place, otherwise the
// errno of the failure (EIO when there was none), and the old file is left as it was. With
// keepBackup the old disk file is first copied beside itself (kept: the copy's name), and nothing
// is replaced unless the copy was made or one holding the same bytes was there already.
int ReplaceFile(VfsFolder& root, const char16_t* name, const uint8_t* bytes, size_t size, bool keepBackup,
                std::u16string& kept)
{
    auto failure = [] { return errno != 0 ? errno : EIO; };
    errno = 0;
    const WideString path(name);
    VirtualFileSystem* owner = root.GetOwner();
    // Only a disk file is replaced; one inside an archive stays there in any case.
    if (keepBackup && owner && owner->DiskFileExists(path)) {
        bool existing = false;
        const WideString backup = BackupName(root, name, existing);
        if (!existing && root.CopyFile(path, backup) != 0)
            return failure();
        kept = backup.View();
    }
    return root.ReplaceFile(path, bytes, size);
}

}

namespace {

// Reads the bytes left in reader, at most RecordFile::MAX_FILE_SIZE of them: no reason, or
// TooLarge when the stream holds more than that, ShortRead when it cannot tell its size or a read
// failed.
Reason ReadBounded(StreamReader& reader, std::vector<uint8_t>& bytes)
{
    uint64_t left;
    if (!BytesLeft(reader, left))
        return Reason::ShortRead;
    bytes.resize(size_t(std::min<uint64_t>(left, RecordFile::MAX_FILE_SIZE)));
    size_t got = 0;
    while (got < bytes.size()) {
        const uint32_t piece = uint32_t(std::min<size_t>(bytes.size() - got, 1u << 20));
        const int32_t read = reader.Read(bytes.data() + got, piece);
        if (read <= 0)
            break;
        got += size_t(read);
    }
    const bool whole = got == bytes.size();
    bytes.resize(got);
    return !whole ? Reason::ShortRead : left > RecordFile::MAX_FILE_SIZE ? Reason::TooLarge : Reason();
}

}

void RecordFile::Load(VfsFolder* root)
{
    Clear();
    needsBackup = false;
    if (!root)
        root = ContextRootFolder();
    if (!root)
        return;
    const WideString path(fileName);
    StreamReader* reader = root->OpenRead(path);
    if (!reader) {
        needsBackup = root->FindFile(path) != nullptr;  // there, but it could not be opened
        return;
    }
    std::vector<uint8_t> bytes;
    const Reason cut = ReadBounded(*reader, bytes);
    DeleteStreamReader(reader);
    if (cut) {
        TellFileProblem("table", fileName, "is read in part",
                        ReasonText(cut) + ("; the records before " + std::to_string(bytes.size()) + " bytes are kept"));
    }
    bool whole = true;
    if (!bytes.empty()) {
        MemoryStream memory;
        memory.Attach(bytes.data(), uint32_t(bytes.size()));
        StreamReader memoryReader(&memory, true);
        whole = LoadFrom(memoryReader);
    }
    needsBackup = !whole || cut;
}

bool RecordFile::LoadFrom(StreamReader& reader)
{
    Clear();
    BeginLoad();
    const bool whole = ReadRecords(reader);
    EndLoad();
    return whole;
}

bool RecordFile::ReadRecords(StreamReader& reader)
{
    bool whole = true;
    for (;;) {
        uint64_t left;
        if (!BytesLeft(reader, left))
            return false;
        if (left == 0)
            return whole;
        RecordRead read = ReadRecord(reader);
        if (read == RecordRead::Bad)
            return false;
        if (read == RecordRead::Dropped || read == RecordRead::Mended)
            whole = false;
    }
}

bool RecordFile::Save(VfsFolder* root)
{
    if (!root)
        root = ContextRootFolder();
    saveError = Reason(Reason::System, ENOENT);
    if (!root)
        return false;
    MemoryStream buffer;
    buffer.AllocateGrowable();
    StreamWriter writer(&buffer, true);
    keptCopy.clear();
    BeforeSave();
    saveError = Reason::OfError(SaveTo(writer) ? ReplaceFile(*root, fileName, buffer.begin, size_t(buffer.Tell()),
                                                             needsBackup, keptCopy)
                                               : ENOMEM);
    if (saveError)
        return false;
    needsBackup = false;
    return true;
}

bool RecordFile::SaveTo(StreamWriter& writer) const
{
    const uint32_t n = RecordCount();
    for (uint32_t i = 0; i < n; i++) {
        if (!WriteRecord(writer, i))
            return false;
    }
    return true;
}
