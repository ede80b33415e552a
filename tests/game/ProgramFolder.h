#pragma once
// A program folder on disk for one test, with the context's file system laid over it. The
// context is made afresh before and destroyed after the test.
#include "foundation/VirtualFileSystem.h"
#include "game/AppContext.h"
#include "tools/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

class ProgramFolder {
public:
    ProgramFolder() { AppContext::Instance(true); }
    ~ProgramFolder() { AppContext::Instance(true); }

    // Writes a file at a program path ('\' between components), making its folders.
    void Write(std::string relative, const std::vector<uint8_t>& bytes = {})
    {
        folder.Write(Native(relative), bytes);
    }
    // Removes a file or folder with everything below it.
    void Remove(std::string relative) { std::filesystem::remove_all(folder.Disk(Native(relative))); }

    // Scans the folder into the context's file system; returns the context.
    AppContext* Mount()
    {
        AppContext* context = AppContext::Instance();
        DestroyVirtualFileSystem(context->fileSystem);
        *context->fileSystem = MountProgramFolder(folder.disk.string()).release();
        EXPECT_NE(*context->fileSystem, nullptr);
        return context;
    }

    VfsFolder* Root() { return (*AppContext::Instance()->fileSystem)->GetRoot(); }

    TempFolder folder;

private:
    static std::string Native(std::string path)
    {
        for (char& c : path)
            if (c == '\\')
                c = '/';
        return path;
    }
};
