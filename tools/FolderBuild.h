#pragma once
// The program folder as mkdata makes it: files by program path ('\' between components), each
// either loose or packed into the folder's one resource archive. Writing keeps a list of what was
// written (PROGRAM_FOLDER_MANIFEST), so that a rebuild replaces and removes only its own files and
// never touches what the player made ("Users.dat", "Records.dat", "Replays", their own levels).
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// The archive that holds the archived files, at the top of the folder.
constexpr std::string_view PROGRAM_FOLDER_ARCHIVE = "brambleton.qdf";
// mkdata's list of its own files, at the top of the folder.
constexpr std::string_view PROGRAM_FOLDER_MANIFEST = "mkdata.list";

struct FolderFile {
    std::string path; // program path
    std::vector<uint8_t> bytes;
};

// True for paths that belong to the player and are never written: the file of every saved table
// ("Users.dat", "Records.dat") and anything in "Replays".
bool IsPlayerPath(std::string_view path);
// The digest as 32 lower-case hexadecimal digits.
std::string Md5Hex(const void* bytes, size_t size);

class FolderBuild {
public:
    // Adds or replaces a file; false for a path that is empty, has an empty, "." or ".."
    // component, is not printable ASCII, or belongs to the player.
    bool Add(std::string path, std::vector<uint8_t> bytes, bool archived);
    // Whether a file of that path was added.
    bool Has(std::string_view path) const;
    // The files as they lie on disk, sorted by path: the loose ones and the archive.
    std::vector<FolderFile> Layout() const;

    // True when outDir holds this build already: its manifest names the same input digest and
    // every file it lists is there unchanged.
    static bool IsUpToDate(const std::filesystem::path& outDir, std::string_view inputDigest);
    // Writes the layout into outDir: changed files are replaced atomically, files that an
    // earlier build listed, that are unchanged since and that this one does not make are
    // removed, and the manifest is rewritten. Nothing else in the folder is touched. False, with a message, on the first
    // file that cannot be written.
    bool Write(const std::filesystem::path& outDir, std::string_view inputDigest, std::string& error) const;

private:
    struct Entry {
        std::vector<uint8_t> bytes;
        bool archived = false;
    };
    std::map<std::string, Entry> files;
};
