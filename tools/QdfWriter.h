#pragma once
// Builds ".qdf" resource archives: folders and files added by path (backslashes between
// components), written depth first in the order they were added, with each file's data in the
// data area in directory order, stored plain or as one zlib stream.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QdfWriter {
public:
    QdfWriter();
    ~QdfWriter();

    // Adds a file below the archive root, making its folders as needed; an existing file of that
    // path gets the new data. False for an empty component.
    bool AddFile(std::u16string_view path, std::vector<uint8_t> data, bool compress);
    // Adds an (empty) folder and its parents.
    bool AddFolder(std::u16string_view path);
    // The archive's bytes.
    std::vector<uint8_t> Build() const;
    // Writes the archive to a disk file (program path form): true when the file is complete.
    bool WriteFile(std::u16string_view diskPath) const;

private:
    struct Node;
    Node* FindOrAdd(std::u16string_view path, bool asFile);
    std::unique_ptr<Node> root;
};
