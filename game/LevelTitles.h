#pragma once
// The titles of level files, each read once while its file stays as it was: the same entry of
// the file tree, and on disk (the file itself, or the archive that holds it) the same file of
// the same size, modification time and status-change time (which moves with any write or
// permission change, even one whose modification time is put back). A file replaced or changed
// gives its new title; an empty title is read again each time, as a file that could not be read
// gives one.
#include "platform/Files.h"

#include <cstdint>
#include <string>
#include <unordered_map>

class LevelFile;
class VfsFile;
class VfsFolder;

class LevelTitles {
public:
    // The title of the level at path (from root), read with reader when it is not known yet or
    // its file changed or its title was empty; empty when the file is missing or cannot be read.
    std::u16string Title(const std::u16string& path, VfsFolder* root, LevelFile& reader);

private:
    // What a title was read from.
    struct Source {
        const VfsFile* entry = nullptr;
        uint32_t archiveWord = 0;
        uint32_t offset = 0;
        uint32_t size = 0;
        FileInfo disk;
        bool operator==(const Source& other) const;
    };
    struct Known {
        Source source;
        std::u16string title;
    };

    // The source of the entry at path now; false when it cannot be told (then nothing is kept).
    static bool SourceOf(const std::u16string& path, VfsFolder* root, Source& source);

    std::unordered_map<std::u16string, Known> known;
};
