#pragma once
// The program folder that the build made with mkdata (build/game), its sources (data/), and a
// context with the folder mounted, for the tests that check the game's own data.
#include "foundation/VirtualFileSystem.h"
#include "game/AppContext.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

inline std::filesystem::path GameFolder()
{
    return std::filesystem::path(BRAMBLETON_BINARY_DIR) / "game";
}

inline std::filesystem::path DataFolder()
{
    return std::filesystem::path(BRAMBLETON_SOURCE_DIR) / "data";
}

// A fresh context whose file system is the built program folder, for one test.
class MountedGameFolder {
public:
    MountedGameFolder()
    {
        AppContext::Instance(true);
        context = AppContext::Instance();
        *context->fileSystem = MountProgramFolder(GameFolder().string()).release();
        mounted = *context->fileSystem != nullptr;
    }
    ~MountedGameFolder() { AppContext::Instance(true); }
    MountedGameFolder(const MountedGameFolder&) = delete;
    MountedGameFolder& operator=(const MountedGameFolder&) = delete;

    VfsFolder* Root() const { return (*context->fileSystem)->GetRoot(); }

    AppContext* context = nullptr;
    bool mounted = false;
};

// Every file below a folder of the tree, with its path from the root.
inline void ForEachFile(VfsFolder* folder, const std::function<void(VfsFile*)>& visit)
{
    if (!folder)
        return;
    FileList* files = folder->GetFiles();
    for (files->Rewind(); files->Current(); files->Next())
        visit(files->Current());
    FolderList* folders = folder->GetFolders();
    for (folders->Rewind(); folders->Current(); folders->Next())
        ForEachFile(folders->Current(), visit);
}

inline bool EndsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}
