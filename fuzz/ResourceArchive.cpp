// Mounts an arbitrary archive beside loose files in a program folder and opens every entry.
#include "foundation/StreamReader.h"
#include "foundation/VirtualFileSystem.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Path of the temporary program folder; it stays empty until the first input creates it.
std::string folder;

void RemoveFolder() { std::filesystem::remove_all(folder); }

void MakeFolder()
{
    // Made once per process. The loose file images/a sits beside the archive written later, and
    // the folder is removed at exit.
    std::string pattern = (std::filesystem::temp_directory_path() / "fuzz-qdf-XXXXXX").string();
    folder = mkdtemp(pattern.data());
    std::filesystem::create_directories(folder + "/images");
    if (FILE* f = std::fopen((folder + "/images/a").c_str(), "wb")) {
        std::fputs("loose", f);
        std::fclose(f);
    }
    std::atexit(RemoveFolder);
}

// Reads every file in full and then recurses into each subfolder. Summing the bytes forces every
// byte to be read, and entries that fail to open are skipped.
uint32_t ReadAll(VfsFolder* folder)
{
    uint32_t sum = 0;
    FileList* files = folder->GetFiles();
    for (files->Rewind(); VfsFile* f = files->Current(); files->Next()) {
        StreamReader* reader = folder->OpenRead(f->Name());
        if (!reader)
            continue;
        uint8_t buffer[4096];
        for (int32_t n; (n = reader->Read(buffer, sizeof buffer)) > 0;)
            for (int32_t i = 0; i < n; i++)
                sum += buffer[i];
        DeleteStreamReader(reader);
    }
    FolderList* folders = folder->GetFolders();
    for (folders->Rewind(); VfsFolder* sub = folders->Current(); folders->Next())
        sum += ReadAll(sub);
    return sum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (folder.empty())
        MakeFolder();
    // Each input overwrites data.qdf, and the file system is mounted anew for each input and
    // released on return.
    FILE* f = std::fopen((folder + "/data.qdf").c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    std::unique_ptr<VirtualFileSystem> fs = MountProgramFolder(folder);
    if (!fs)
        return 0;
    // The volatile sum keeps the reads from being optimised away.
    volatile uint32_t sum = ReadAll(fs->GetRoot());
    (void)sum;
    return 0;
}
