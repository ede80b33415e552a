#pragma once
// A program folder on disk for one test, with the context's file system laid over it.
#include "foundation/VirtualFileSystem.h"
#include "game/AppContext.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

class ProgramFolder {
public:
    ProgramFolder()
    {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        path = std::filesystem::path(::testing::TempDir()) /
               (std::string("brambleton_") + test->test_suite_name() + "_" + test->name());
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
        AppContext::Instance(true);
    }
    ~ProgramFolder()
    {
        AppContext::Instance(true);
        std::filesystem::remove_all(path);
    }

    // Writes a file at a path relative to the folder ('\' separated), making its folders.
    void Write(const std::string& relative, const std::vector<uint8_t>& bytes = {})
    {
        std::string native = relative;
        for (char& c : native)
            if (c == '\\')
                c = '/';
        const std::filesystem::path file = path / native;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    // Scans the folder into the context's file system; returns the context.
    AppContext* Mount()
    {
        AppContext* context = AppContext::Instance();
        DestroyVirtualFileSystem(context->fileSystem);
        *context->fileSystem = new VirtualFileSystem;
        WideString root = WideString::FromUtf8(path.string());
        EXPECT_EQ((*context->fileSystem)->Init(root.CStr()), 0);
        return context;
    }

    VfsFolder* Root() { return (*AppContext::Instance()->fileSystem)->GetRoot(); }

    std::filesystem::path path;
};
