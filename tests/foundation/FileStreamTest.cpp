/*
 * Exercises FileStream on files in a TempFolder: which open modes need an existing file, the error
 * each call returns on a stream that never opened, positioning, and how writes reach the disk.
 * Opening an existing file for writing leaves it as it was until a successful Close or Release
 * publishes the new contents. Abandon, a refused Close and plain destruction keep the old file,
 * and Names() shows that no temporary file stays behind.
 */
#include "foundation/FileStream.h"
#include "platform/FileFaults.h"

#include "tools/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

namespace {

// Builds the program path of a file inside the temporary folder, as the WideString that Open
// takes.
WideString PathIn(const TempFolder& folder, std::string_view name) { return WideString(folder.ProgramPath(name)); }

} // namespace

TEST(FileStream, ModesThatNeedAnExistingFileDoNotCreateOne)
{
    TempFolder folder;
    for (int32_t mode : {FILE_MODE_OVERWRITE, FILE_MODE_READ_WRITE}) {
        FileStream s;
        // Overwrite and read-write both fail with IO_ERR_FAILED on a missing file, unlike read,
        // which gives IO_ERR_OPEN_FAILED below.
        EXPECT_EQ(s.Open(PathIn(folder, "missing"), mode), IO_ERR_FAILED);
        EXPECT_FALSE(s.IsOpen());
    }
    FileStream bad;
    EXPECT_EQ(bad.Open(PathIn(folder, "x"), 4), IO_ERR_BAD_MODE);
    EXPECT_EQ(bad.Open(PathIn(folder, "x"), -1), IO_ERR_BAD_MODE);
    FileStream read;
    EXPECT_EQ(read.Open(PathIn(folder, "missing"), FILE_MODE_READ), IO_ERR_OPEN_FAILED);
    uint8_t b;
    // A stream whose open failed answers every call with IO_ERR_NO_STREAM, and Tell with -1.
    EXPECT_EQ(read.ReadByte(&b), IO_ERR_NO_STREAM);
    EXPECT_EQ(read.Read(&b, 0, 1), IO_ERR_NO_STREAM);
    EXPECT_EQ(read.Write(&b, 0, 1), IO_ERR_NO_STREAM);
    EXPECT_EQ(read.Seek(0, STREAM_SEEK_BEGIN), IO_ERR_NO_STREAM);
    EXPECT_EQ(read.Flush(), IO_ERR_NO_STREAM);
    EXPECT_EQ(read.Tell(), -1);
    EXPECT_EQ(read.Close(), IO_ERR_NO_STREAM);
    EXPECT_TRUE(folder.Names().empty());
}

TEST(FileStream, CreateWritesAFileThatReadsBack)
{
    TempFolder folder;
    {
        FileStream w;
        ASSERT_EQ(w.Open(PathIn(folder, "f.bin"), FILE_MODE_CREATE), 0);
        EXPECT_FALSE(w.CanRead());
        EXPECT_TRUE(w.CanWrite());
        EXPECT_EQ(w.Write("hello world", 0, 11), 11);
        EXPECT_EQ(w.WriteByte('!'), 0);
        // 11 bytes from Write plus one from WriteByte: the size counts what has been written so
        // far, before any Close.
        EXPECT_EQ(w.GetSize(), 12u);
        EXPECT_EQ(w.Resize(4), IO_ERR_NOT_SUPPORTED);
        EXPECT_EQ(w.Close(), 0);
        EXPECT_EQ(w.Close(), IO_ERR_NO_STREAM);
    }
    EXPECT_EQ(folder.Read("f.bin"), "hello world!");
    FileStream r;
    ASSERT_EQ(r.Open(PathIn(folder, "f.bin"), FILE_MODE_READ), 0);
    EXPECT_TRUE(r.CanRead());
    EXPECT_FALSE(r.CanWrite());
    EXPECT_EQ(r.GetSize(), 12u);
    // SetPosition is absolute, as for memory streams and every caller: not a move from here.
    EXPECT_EQ(r.SetPosition(6), 0);
    EXPECT_EQ(r.SetPosition(6), 0); // an absolute position, however often it is set
    char word[5];
    EXPECT_EQ(r.Read(word, 0, 5), 5);
    EXPECT_EQ(std::string(word, 5), "world");
    // Position 11 after reading 5 bytes from 6, so 1 of the 12 bytes is left.
    EXPECT_EQ(r.Remaining(), 1);
    EXPECT_FALSE(r.AtEnd());
    EXPECT_EQ(r.Seek(-12, STREAM_SEEK_END), 0);
    EXPECT_EQ(r.Tell(), 0);
    // Moving from position 0 to -1 fails with IO_ERR_IO_FAILED.
    EXPECT_EQ(r.Seek(-1, STREAM_SEEK_CURRENT), IO_ERR_IO_FAILED);
    EXPECT_EQ(r.Seek(0, STREAM_SEEK_END), 0);
    EXPECT_TRUE(r.AtEnd());
    uint8_t b;
    // At the end a byte read reports a short read while Read just returns 0, and a write to a
    // read-only stream reports a short write.
    EXPECT_EQ(r.ReadByte(&b), IO_ERR_SHORT_READ);
    EXPECT_EQ(r.Read(word, 0, 5), 0);
    EXPECT_EQ(r.WriteByte(1), IO_ERR_SHORT_WRITE);
}

TEST(FileStream, ReplacingModesKeepTheOldFileUntilClose)
{
    TempFolder folder;
    for (int32_t mode : {FILE_MODE_OVERWRITE, FILE_MODE_CREATE, FILE_MODE_READ_WRITE}) {
        folder.Write("f", "old contents");
        FileStream s;
        ASSERT_EQ(s.Open(PathIn(folder, "f"), mode), 0) << mode;
        // Each writing mode starts the stream at size 0, though the disk still holds the 12 old
        // bytes.
        EXPECT_EQ(s.GetSize(), 0u) << "the file starts empty";
        EXPECT_EQ(s.CanRead(), mode == FILE_MODE_READ_WRITE);
        EXPECT_EQ(s.Write("new", 0, 3), 3);
        EXPECT_EQ(folder.Read("f"), "old contents");
        if (mode == FILE_MODE_READ_WRITE) {
            char back[3];
            EXPECT_EQ(s.Seek(0, STREAM_SEEK_BEGIN), 0);
            EXPECT_EQ(s.Read(back, 0, 3), 3);
            EXPECT_EQ(std::string(back, 3), "new");
        }
        EXPECT_EQ(s.Close(), 0);
        EXPECT_EQ(folder.Read("f"), "new");
    }
}

TEST(FileStream, AbandonedOrDestroyedWritesNeverHalfReplace)
{
    TempFolder folder;
    folder.Write("f", "keep");
    {
        FileStream s;
        ASSERT_EQ(s.Open(PathIn(folder, "f"), FILE_MODE_CREATE), 0);
        s.Write("partial", 0, 7);
        s.Abandon();
        EXPECT_FALSE(s.IsOpen());
    }
    EXPECT_EQ(folder.Read("f"), "keep");
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"f"});
}

// Only a Close that succeeds publishes a written file: a stream destroyed without one, however
// it ends, leaves the old file untouched and no temporary behind.
TEST(FileStream, ADestroyedUnclosedStreamLeavesTheOldFileUntouched)
{
    // Each case ends a stream that has written "new" over "old" in its own way, and names the
    // contents the file must then have.
    struct Case {
        const char* name;
        std::function<void(FileStream*)> end; // ends (and deletes) the stream
        const char* expected;
    } cases[] = {
        {"deleted", [](FileStream* s) { delete s; }, "old"},
        {"deleted after a flush", [](FileStream* s) { EXPECT_EQ(s->Flush(), 0); delete s; }, "old"},
        {"deleted after a refused close",
         [](FileStream* s) {
             // Makes the next sync fail with EIO, so Close returns IO_ERR_IO_FAILED and the stream
             // stays open; deleting it afterwards must still not publish.
             InjectFileFault(FileCall::Sync, 1, EIO);
             EXPECT_EQ(s->Close(), IO_ERR_IO_FAILED);
             EXPECT_TRUE(s->IsOpen());
             delete s;
         },
         "old"},
        {"released", [](FileStream* s) { s->Release(); }, "new"},
        {"closed, then deleted", [](FileStream* s) { EXPECT_EQ(s->Close(), 0); delete s; }, "new"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        folder.Write("Users.dat", "old");
        auto* s = new FileStream;
        ASSERT_EQ(s->Open(PathIn(folder, "Users.dat"), FILE_MODE_CREATE), 0);
        EXPECT_EQ(s->Write("new", 0, 3), 3);
        c.end(s);
        // Cleared after every case so that a fault left unused cannot fail a later one.
        ResetFileFaults();
        EXPECT_EQ(folder.Read("Users.dat"), c.expected);
        EXPECT_EQ(folder.Names(), std::vector<std::string>{"Users.dat"});
    }
}
