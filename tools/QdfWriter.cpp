/*
 * Builds a resource archive in memory as a tree of Node, then serialises it. AddFile and AddFolder
 * go through FindOrAdd. FindOrAdd walks the backslash-separated path from the root, reusing a
 * child of the same name and kind or appending a new one, so children keep the order they were
 * added in. Build writes a record for the root, then every node's record depth first. File bytes
 * are collected in a separate data area appended after the directory, and each file's offset is
 * its position within that area.
 */
#include "tools/QdfWriter.h"

#include "foundation/FileStream.h"
#include "foundation/ResourceArchive.h"

#include <zlib.h>

// A folder uses children; a file uses data and compress. The root is an unnamed folder.
struct QdfWriter::Node {
    std::u16string name;
    bool isFile = false;
    bool compress = false;
    std::vector<uint8_t> data;
    std::vector<std::unique_ptr<Node>> children;
};

namespace {

// Little-endian; only the low 16 bits of v are kept.
void PutU16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        out.push_back(uint8_t(v >> (8 * i)));
}

// A 16-bit count followed by the UTF-16 code units, each little-endian: u"ab" becomes 02 00 61 00
// 62 00.
void PutName(std::vector<uint8_t>& out, std::u16string_view name)
{
    PutU16(out, uint32_t(name.size()));
    for (char16_t c : name)
        PutU16(out, c);
}

std::vector<uint8_t> Deflate(const std::vector<uint8_t>& data)
{
    // compressBound is the worst case; compress2 lowers size to the real length, and an empty
    // vector means it failed.
    uLongf size = compressBound(uLong(data.size()));
    std::vector<uint8_t> packed(size);
    if (compress2(packed.data(), &size, data.data(), uLong(data.size()), Z_BEST_COMPRESSION) != Z_OK)
        return {};
    packed.resize(size);
    return packed;
}

} // namespace

QdfWriter::QdfWriter() : root(std::make_unique<Node>()) {}

QdfWriter::~QdfWriter() = default;

QdfWriter::Node* QdfWriter::FindOrAdd(std::u16string_view path, bool asFile)
{
    Node* node = root.get();
    for (;;) {
        size_t cut = path.find(u'\\');
        std::u16string_view part = path.substr(0, cut);
        bool last = cut == std::u16string_view::npos;
        // A leading, doubled or trailing backslash gives an empty part. Folders already made for
        // earlier parts stay in the tree.
        if (part.empty())
            return nullptr;
        // Only the last part can be a file, and a file and a folder of the same name are separate
        // nodes.
        bool wantFile = last && asFile;
        Node* next = nullptr;
        for (auto& child : node->children) {
            if (child->name == part && child->isFile == wantFile)
                next = child.get();
        }
        if (!next) {
            node->children.push_back(std::make_unique<Node>());
            next = node->children.back().get();
            next->name = part;
            next->isFile = wantFile;
        }
        if (last)
            return next;
        node = next;
        path.remove_prefix(cut + 1);
    }
}

bool QdfWriter::AddFile(std::u16string_view path, std::vector<uint8_t> data, bool compress)
{
    Node* node = FindOrAdd(path, true);
    if (!node)
        return false;
    // An existing file node is reused, so its data and flag are replaced.
    node->data = std::move(data);
    node->compress = compress;
    return true;
}

bool QdfWriter::AddFolder(std::u16string_view path)
{
    return FindOrAdd(path, false) != nullptr;
}

std::vector<uint8_t> QdfWriter::Build() const
{
    // The root's header record: magic, name "Root", flags 0, child count, then a zero field.
    std::vector<uint8_t> directory(ResourceArchive::MAGIC, ResourceArchive::MAGIC + 4);
    PutName(directory, u"Root");
    PutU16(directory, 0);
    PutU32(directory, uint32_t(root->children.size()));
    PutU32(directory, 0);
    std::vector<uint8_t> area;
    // The lambda takes itself as self because it cannot name itself to recurse.
    auto writeRecords = [&](auto& self, const Node& folder) -> void {
        for (const auto& child : folder.children) {
            PutName(directory, child->name);
            if (child->isFile) {
                PutU16(directory, ResourceArchive::FLAG_FILE | (child->compress ? ResourceArchive::FLAG_COMPRESSED : 0));
                PutU32(directory, uint32_t(area.size()));
                // The recorded size is the uncompressed length even when the stored bytes are
                // deflated.
                PutU32(directory, uint32_t(child->data.size()));
                std::vector<uint8_t> stored = child->compress ? Deflate(child->data) : child->data;
                area.insert(area.end(), stored.begin(), stored.end());
            } else {
                PutU16(directory, 0);
                PutU32(directory, uint32_t(child->children.size()));
                PutU32(directory, 0);
                // A folder's children follow its record at once, which makes the directory depth
                // first.
                self(self, *child);
            }
        }
    };
    writeRecords(writeRecords, *root);
    // File offsets count from the start of this area, not from the start of the archive.
    directory.insert(directory.end(), area.begin(), area.end());
    return directory;
}

bool QdfWriter::WriteFile(std::u16string_view diskPath) const
{
    std::vector<uint8_t> bytes = Build();
    FileStream file;
    if (file.Open(WideString(diskPath), FILE_MODE_CREATE) != 0)
        return false;
    // A short write abandons the file instead of closing it.
    if (file.Write(bytes.data(), 0, uint32_t(bytes.size())) != int32_t(bytes.size())) {
        file.Abandon();
        return false;
    }
    return file.Close() == 0;
}
