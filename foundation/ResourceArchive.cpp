#include "foundation/ResourceArchive.h"

#include "foundation/StreamReader.h"

#include <climits>
#include <cstring>
#include <memory>
#include <zlib.h>

namespace ResourceArchive {

namespace {

// Reads exactly n bytes; false on a short read.
bool ReadExactly(StreamReader& reader, void* buffer, uint32_t n)
{
    auto* bytes = static_cast<uint8_t*>(buffer);
    while (n > 0) {
        int32_t got = reader.Read(bytes, n);
        if (got <= 0)
            return false;
        bytes += got;
        n -= uint32_t(got);
    }
    return true;
}

} // namespace

bool ReadDirectory(Stream& stream, ArchiveDirectory& directory)
{
    directory = ArchiveDirectory();
    const uint64_t fileSize = stream.GetSize();
    StreamReader reader(&stream, true);
    uint64_t position = 0;
    // Every read is checked against what is left of the file before it is made.
    auto fits = [&](uint64_t n) { return n <= fileSize - position; };

    char magic[4];
    if (!fits(4) || !ReadExactly(reader, magic, 4) || std::memcmp(magic, MAGIC, 4) != 0)
        return false;
    position = 4;

    uint16_t rootNameUnits;
    if (!fits(2) || reader.ReadU16(&rootNameUnits) != 0)
        return false;
    position += 2;
    if (!fits(2u * rootNameUnits + 10u) || reader.Seek(int32_t(2u * rootNameUnits), STREAM_SEEK_CURRENT) != 0)
        return false;
    position += 2u * rootNameUnits;
    uint16_t rootFlags;
    uint32_t rootCount, reserved;
    if (reader.ReadU16(&rootFlags) != 0 || reader.ReadU32(&rootCount) != 0 || reader.ReadU32(&reserved) != 0)
        return false;
    position += 10;
    if (rootFlags & FLAG_FILE)
        return false; // the root must be a folder

    // Records still to come; each takes at least RECORD_MIN_BYTES, so their count is bounded by
    // the file before any of them is read.
    uint64_t pending = rootCount;
    if (pending * RECORD_MIN_BYTES > fileSize - position)
        return false;
    directory.rootCount = rootCount;
    std::vector<uint32_t> left{rootCount}; // records still to read at each open level
    while (!left.empty()) {
        if (left.back() == 0) {
            left.pop_back();
            continue;
        }
        left.back()--;
        pending--;

        uint16_t nameUnits;
        if (!fits(2) || reader.ReadU16(&nameUnits) != 0)
            return false;
        position += 2;
        if (nameUnits > MAX_NAME_UNITS || !fits(2u * nameUnits + 10u))
            return false;
        uint8_t nameBytes[2 * MAX_NAME_UNITS];
        if (!ReadExactly(reader, nameBytes, 2u * nameUnits))
            return false;
        ArchiveDirectoryRecord record;
        for (uint32_t i = 0; i < nameUnits; i++) {
            char16_t unit = char16_t(nameBytes[2 * i] | (nameBytes[2 * i + 1] << 8));
            if (unit == 0)
                break;
            record.name += unit;
        }
        uint16_t flags;
        uint32_t a, b;
        if (reader.ReadU16(&flags) != 0 || reader.ReadU32(&a) != 0 || reader.ReadU32(&b) != 0)
            return false;
        position += 2u * nameUnits + 10u;

        if (flags & FLAG_FILE) {
            record.isFile = true;
            record.compressed = (flags & FLAG_COMPRESSED) != 0;
            record.offset = a;
            record.size = b;
        } else {
            if (left.size() > MAX_DEPTH)
                return false;
            record.childCount = a;
            pending += a;
            if (pending * RECORD_MIN_BYTES > fileSize - position)
                return false;
            left.push_back(a);
        }
        directory.records.push_back(std::move(record));
    }

    // The data of the file records lies in directory order: offsets never run backwards and
    // never leave the data area, and each entry's stored size runs to the next one.
    directory.dataStart = uint32_t(position);
    const uint64_t dataSize = fileSize - position;
    ArchiveDirectoryRecord* previous = nullptr;
    for (ArchiveDirectoryRecord& record : directory.records) {
        if (!record.isFile)
            continue;
        if (record.offset > dataSize || (previous && record.offset < previous->offset))
            return false;
        if (previous)
            previous->storedSize = record.offset - previous->offset;
        previous = &record;
    }
    if (previous)
        previous->storedSize = uint32_t(dataSize - previous->offset);
    return true;
}

bool SizesPlausible(bool compressed, uint32_t storedSize, uint32_t size)
{
    if (!compressed)
        return size <= storedSize;
    // Deflate cannot expand by more than 1032 to 1; a little slack covers headers.
    return uint64_t(size) <= uint64_t(storedSize) * 1032u + 1024u;
}

MemoryStream* ReadEntry(Stream& archive, uint32_t dataStart, uint32_t offset, uint32_t storedSize, uint32_t size,
                        bool compressed)
{
    if (!SizesPlausible(compressed, storedSize, size))
        return nullptr;
    uint64_t start = uint64_t(dataStart) + offset;
    if (start > INT32_MAX || start + storedSize > archive.GetSize())
        return nullptr;
    if (archive.Seek(int32_t(start), STREAM_SEEK_BEGIN) != 0)
        return nullptr;
    StreamReader reader(&archive, true);
    auto unpacked = std::make_unique<MemoryStream>();
    if (unpacked->Allocate(size) != 0)
        return nullptr;
    if (compressed) {
        std::unique_ptr<uint8_t[]> packed(new (std::nothrow) uint8_t[storedSize ? storedSize : 1]);
        if (!packed || !ReadExactly(reader, packed.get(), storedSize))
            return nullptr;
        uLongf unpackedSize = size;
        if (uncompress(unpacked->begin, &unpackedSize, packed.get(), storedSize) != Z_OK || unpackedSize != size)
            return nullptr;
    } else if (!ReadExactly(reader, unpacked->begin, size)) {
        return nullptr;
    }
    return unpacked.release();
}

} // namespace ResourceArchive
