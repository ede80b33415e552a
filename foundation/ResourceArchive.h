#pragma once
// ".qdf" resource archives: magic "QDF2", a root record, the directory depth first, then the
// data area. Integers are little-endian; names are UTF-16LE without a terminator. An entry's
// stored size follows from the offset of the next file record (the last runs to the end of the
// file); compressed entries are one zlib stream each.
//
// Archives are outside data: the whole directory is checked against the file before anything is
// entered in the tree, and every entry is checked again when it is opened.
#include "foundation/MemoryStream.h"
#include "foundation/Stream.h"
#include "foundation/WideString.h"

#include <cstdint>
#include <string>
#include <vector>

// One mounted archive.
struct ArchiveRecord {
    ArchiveRecord() = default;
    ArchiveRecord(const WideString& path_, uint64_t creationTime_, int32_t dataStart_)
        : creationTime(creationTime_), path(path_), dataStart(dataStart_)
    {
    }

    uint64_t creationTime = 0; // the archive file's time when mounted, for the clash rule
    WideString path;           // full disk path
    int32_t dataStart = -1;    // position of the data area; -1 until the directory was read
};

// One record of an archive's directory, as read and checked.
struct ArchiveDirectoryRecord {
    std::u16string name; // cut at its first 0 unit
    bool isFile = false;
    bool compressed = false;
    uint32_t childCount = 0; // folders: records directly below
    uint32_t offset = 0;     // files: from the data start
    uint32_t size = 0;       // files: unpacked size
    uint32_t storedSize = 0; // files: bytes in the data area
};

struct ArchiveDirectory {
    uint32_t rootCount = 0; // records directly below the root
    uint32_t dataStart = 0;
    std::vector<ArchiveDirectoryRecord> records; // depth first
};

namespace ResourceArchive {

inline constexpr char MAGIC[4] = {'Q', 'D', 'F', '2'};
inline constexpr uint32_t FLAG_FILE = 0x0001;
inline constexpr uint32_t FLAG_COMPRESSED = 0x0100;
inline constexpr uint32_t MAX_NAME_UNITS = 259;
inline constexpr uint32_t MAX_DEPTH = 32; // folders nested in one another
inline constexpr uint32_t RECORD_MIN_BYTES = 12;

// Reads the directory of the archive in stream (positioned at its start): true when it is sound
// throughout (magic, root, every count, name, nesting depth and offset fit the file).
bool ReadDirectory(Stream& stream, ArchiveDirectory& directory);
// True when a recorded size can come from the stored bytes: no more than them when not
// compressed, no more than zlib's greatest expansion of them when compressed.
bool SizesPlausible(bool compressed, uint32_t storedSize, uint32_t size);
// The unpacked bytes of one entry, read from archive (any position): a new stream at its start,
// or null when the bytes do not lie in the file or do not unpack to exactly size bytes.
MemoryStream* ReadEntry(Stream& archive, uint32_t dataStart, uint32_t offset, uint32_t storedSize, uint32_t size,
                        bool compressed);

} // namespace ResourceArchive
