/*
 * Keeps the added files in a map by program path. Layout splits them into loose files and one QDF
 * archive, and Write puts them into a disk folder with a manifest. The manifest is a header line,
 * an input line with the digest, then one line per written file: its 32-digit MD5, a space and its
 * program path. IsUpToDate and Write both read the manifest back. Write uses the old manifest to
 * remove files an earlier build made and nobody changed, and writes the new one last.
 */
#include "tools/FolderBuild.h"

#include "foundation/Md5.h"
#include "foundation/WideString.h"
#include "game/SavedTables.h"
#include "tools/QdfWriter.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

namespace {

constexpr std::string_view MANIFEST_HEADER = "mkdata 1";

// Only swaps '\' for '/', e.g. Maps\Beginner\01.lev becomes outDir/Maps/Beginner/01.lev.
std::filesystem::path DiskPath(const std::filesystem::path& outDir, std::string_view path)
{
    std::string relative(path);
    for (char& c : relative) {
        if (c == '\\')
            c = '/';
    }
    return outDir / relative;
}

bool ReadWhole(const std::filesystem::path& path, std::vector<uint8_t>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Writes beside the target, then renames over it, so a reader never sees half a file.
bool ReplaceFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::filesystem::path temporary = path;
    // The temporary sits beside the target, so the rename stays within one folder.
    temporary += ".mkdata-new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // Flushing before the check makes buffered write errors show up here instead of at close,
        // after the check.
        out.flush();
        if (!out) {
            std::filesystem::remove(temporary, ec);
            return false;
        }
    }
    // On POSIX systems rename replaces an existing file at path.
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        // Removing the temporary after a failed rename leaves no .mkdata-new file behind.
        std::filesystem::remove(temporary, ec);
        return false;
    }
    return true;
}

struct Manifest {
    std::string inputDigest;
    std::map<std::string, std::string> files; // path -> MD5
};

bool ReadManifest(const std::filesystem::path& outDir, Manifest& manifest)
{
    std::vector<uint8_t> bytes;
    if (!ReadWhole(outDir / PROGRAM_FOLDER_MANIFEST, bytes))
        return false;
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::string line;
    // Any line out of form makes the whole manifest count as absent: IsUpToDate then reports stale
    // and Write removes nothing.
    if (!std::getline(in, line) || line != MANIFEST_HEADER)
        return false;
    if (!std::getline(in, line) || line.rfind("input ", 0) != 0)
        return false;
    manifest.inputDigest = line.substr(6);
    while (std::getline(in, line)) {
        size_t space = line.find(' ');
        // The space must sit at index 32, right after the digest; the path is everything after it,
        // so a path may itself hold spaces.
        if (space != 32)
            return false;
        manifest.files[line.substr(33)] = line.substr(0, 32);
    }
    return true;
}

// Checks the components between '\' one at a time: "a\\b" fails on its empty middle part, "a\..\b"
// on "..", "a/b" because DiskPath would turn '/' into a further disk component, and any byte
// outside 0x20 to 0x7E fails.
bool IsSafeProgramPath(std::string_view path)
{
    if (path.empty())
        return false;
    size_t start = 0;
    for (;;) {
        size_t cut = path.find('\\', start);
        std::string_view part = path.substr(start, cut == std::string_view::npos ? std::string_view::npos : cut - start);
        if (part.empty() || part == "." || part == ".." || part.find('/') != std::string_view::npos)
            return false;
        for (unsigned char c : part) {
            if (c < 0x20 || c >= 0x7F)
                return false;
        }
        if (cut == std::string_view::npos)
            return true;
        start = cut + 1;
    }
}

} // namespace

bool IsPlayerPath(std::string_view path)
{
    // An exact comparison with each saved table's file name in UTF-8. "Replays" itself and paths
    // below it match, but "ReplaysOld" does not.
    for (const SavedTable& table : SavedTables())
        if (path == WideString(table.fileName).ToUtf8())
            return true;
    return path == "Replays" || path.rfind("Replays\\", 0) == 0;
}

std::string Md5Hex(const void* bytes, size_t size)
{
    Md5Context context;
    Md5Init(&context);
    Md5Update(&context, bytes, size);
    uint8_t digest[16];
    Md5Final(&context, digest);
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    // Two digits per byte, high nibble first, e.g. byte 0x3c gives "3c".
    for (uint8_t b : digest) {
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

bool FolderBuild::Add(std::string path, std::vector<uint8_t> bytes, bool archived)
{
    // The archive and manifest names are reserved because Layout and Write make those files
    // themselves.
    if (!IsSafeProgramPath(path) || IsPlayerPath(path) || path == PROGRAM_FOLDER_ARCHIVE ||
        path == PROGRAM_FOLDER_MANIFEST)
        return false;
    // Replaces an existing entry without complaint; callers use Has to refuse duplicates.
    files[std::move(path)] = Entry{std::move(bytes), archived};
    return true;
}

bool FolderBuild::Has(std::string_view path) const
{
    return files.find(std::string(path)) != files.end();
}

std::vector<FolderFile> FolderBuild::Layout() const
{
    std::vector<FolderFile> layout;
    QdfWriter archive;
    bool anyArchived = false;
    for (const auto& [path, entry] : files) {
        if (entry.archived) {
            // Program paths are printable ASCII after IsSafeProgramPath, so widening each char to
            // char16_t keeps the text.
            archive.AddFile(std::u16string(path.begin(), path.end()), entry.bytes, true);
            anyArchived = true;
        } else {
            layout.push_back({path, entry.bytes});
        }
    }
    // A build with no archived file has no archive file at all.
    if (anyArchived)
        layout.push_back({std::string(PROGRAM_FOLDER_ARCHIVE), archive.Build()});
    // The archive is appended after the map-ordered loose files, so this sort moves it to its
    // place by name.
    std::sort(layout.begin(), layout.end(), [](const FolderFile& a, const FolderFile& b) { return a.path < b.path; });
    return layout;
}

bool FolderBuild::IsUpToDate(const std::filesystem::path& outDir, std::string_view inputDigest)
{
    Manifest manifest;
    if (!ReadManifest(outDir, manifest) || manifest.inputDigest != inputDigest)
        return false;
    // Every listed file is reread and hashed, so a file edited or deleted since the build makes
    // the folder stale.
    for (const auto& [path, md5] : manifest.files) {
        std::vector<uint8_t> bytes;
        if (!ReadWhole(DiskPath(outDir, path), bytes) || Md5Hex(bytes.data(), bytes.size()) != md5)
            return false;
    }
    return true;
}

bool FolderBuild::Write(const std::filesystem::path& outDir, std::string_view inputDigest, std::string& error) const
{
    Manifest old;
    // A missing or malformed old manifest leaves old empty, so nothing is removed below.
    ReadManifest(outDir, old);
    std::vector<FolderFile> layout = Layout();

    std::string manifest = std::string(MANIFEST_HEADER) + "\ninput " + std::string(inputDigest) + "\n";
    std::set<std::string> written;
    for (const FolderFile& file : layout) {
        std::filesystem::path disk = DiskPath(outDir, file.path);
        std::vector<uint8_t> present;
        // Files whose bytes already match are not rewritten.
        if (!ReadWhole(disk, present) || present != file.bytes) {
            if (!ReplaceFile(disk, file.bytes)) {
                error = "cannot write " + disk.string();
                return false;
            }
        }
        manifest += Md5Hex(file.bytes.data(), file.bytes.size()) + " " + file.path + "\n";
        written.insert(file.path);
    }
    // Only files an earlier build wrote itself, and that nobody changed since, are removed.
    for (const auto& [path, md5] : old.files) {
        // Player paths and malformed paths listed in an old manifest are never removed.
        if (written.count(path) || IsPlayerPath(path) || !IsSafeProgramPath(path))
            continue;
        std::filesystem::path disk = DiskPath(outDir, path);
        std::vector<uint8_t> present;
        std::error_code ec;
        // A file whose hash differs was changed after that build and is kept.
        if (ReadWhole(disk, present) && Md5Hex(present.data(), present.size()) == md5)
            std::filesystem::remove(disk, ec);
    }
    // The manifest is written only after every file, so a failed file write leaves the old
    // manifest in place.
    if (!ReplaceFile(outDir / PROGRAM_FOLDER_MANIFEST, std::vector<uint8_t>(manifest.begin(), manifest.end()))) {
        error = "cannot write the manifest in " + outDir.string();
        return false;
    }
    return true;
}
