/*
 * Tests MemoryStream over owned buffers, from Allocate and AllocateGrowable, and over caller
 * buffers attached with Attach, AttachWritable and AttachAtEx. Owned buffers grow on writes, while
 * attached ones cut writes at their end and cannot be resized. Close drops the buffer, so a new
 * one can be taken afterwards.
 */
#include "foundation/MemoryStream.h"

#include <gtest/gtest.h>

#include <vector>

TEST(MemoryStream, WithoutABufferReadsNothingAndRefusesWrites)
{
    MemoryStream s;
    uint8_t b = 0;
    // Without a buffer each call fails in its own way: reads give 0 or end of data, and Write and
    // WriteByte return different codes.
    EXPECT_EQ(s.Read(&b, 0, 1), 0);
    EXPECT_EQ(s.Write(&b, 0, 1), IO_ERR_FAILED);
    EXPECT_EQ(s.Remaining(), 0);
    EXPECT_EQ(s.ReadByte(&b), IO_ERR_END_OF_DATA);
    EXPECT_EQ(s.WriteByte(1), IO_ERR_NOT_WRITABLE);
    EXPECT_EQ(s.GetBuffer(), nullptr);
    EXPECT_EQ(s.Resize(10), IO_ERR_INVALID);
}

TEST(MemoryStream, GrowableBufferDoublesFrom1024)
{
    MemoryStream s;
    ASSERT_EQ(s.AllocateGrowable(), 0);
    std::vector<uint8_t> data(1500);
    for (size_t i = 0; i < data.size(); i++)
        data[i] = uint8_t(i * 7);
    EXPECT_EQ(s.Write(data.data(), 0, 1500), 1500);
    EXPECT_EQ(s.Tell(), 1500);
    // 1500 bytes grow the block from 1024 to 2048; GetSize reports the block, not the 1500 bytes
    // written.
    EXPECT_EQ(s.GetSize(), 2048u);
    // Remaining is -1 here, not the 548 bytes of the block that lie past the position.
    EXPECT_EQ(s.Remaining(), -1);
    EXPECT_EQ(std::vector<uint8_t>(s.GetBuffer(), s.GetBuffer() + 1500), data);
    EXPECT_EQ(s.Write(data.data(), 0, 1500), 1500); // 3000 bytes: 4096
    EXPECT_EQ(s.GetSize(), 4096u);
    EXPECT_EQ(s.AllocateGrowable(), IO_ERR_BUFFER_PRESENT);
}

TEST(MemoryStream, BufferOfSizeZeroStillGrows)
{
    MemoryStream s;
    // A zero-size owned buffer still grows on the first write, to the 1024 bytes that growth
    // starts from.
    ASSERT_EQ(s.Allocate(0), 0);
    EXPECT_EQ(s.WriteByte(9), 0);
    EXPECT_EQ(s.GetSize(), 1024u);
    MemoryStream t;
    ASSERT_EQ(t.Allocate(0), 0);
    uint8_t bytes[5] = {1, 2, 3, 4, 5};
    EXPECT_EQ(t.Write(bytes, 0, 5), 5);
}

TEST(MemoryStream, WriteFromItsOwnBufferSurvivesGrowth)
{
    MemoryStream s;
    ASSERT_EQ(s.Allocate(4), 0);
    const uint8_t abcd[4] = {'a', 'b', 'c', 'd'};
    ASSERT_EQ(s.Write(abcd, 0, 4), 4);
    // The source is the stream's own block, which this write must grow past 4 bytes; the expected
    // text shows the bytes arrive intact.
    EXPECT_EQ(s.Write(s.GetBuffer(), 0, 4), 4);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(s.GetBuffer()), 8), "abcdabcd");
}

TEST(MemoryStream, AttachedBufferCutsWritesAndCannotResize)
{
    uint8_t buffer[60] = {};
    MemoryStream s;
    ASSERT_EQ(s.AttachWritable(buffer, 60, true), 0);
    ASSERT_EQ(s.Seek(50, STREAM_SEEK_BEGIN), 0);
    uint8_t data[100];
    for (int i = 0; i < 100; i++)
        data[i] = uint8_t(i + 1);
    // From position 50 only 10 of the 100 bytes fit, so the write is cut rather than refused.
    EXPECT_EQ(s.Write(data, 0, 100), 10);
    EXPECT_EQ(buffer[50], 1);
    EXPECT_EQ(buffer[59], 10);
    EXPECT_EQ(s.WriteByte(0), IO_ERR_END_OF_DATA);
    EXPECT_EQ(s.Resize(100), IO_ERR_INVALID);
    EXPECT_EQ(s.GetBuffer(), nullptr); // not owned, not exposed
    EXPECT_EQ(s.Remaining(), 0);

    MemoryStream readOnly;
    ASSERT_EQ(readOnly.Attach(buffer, 60), 0);
    // Attach gives a read-only stream.
    EXPECT_EQ(readOnly.Write(data, 0, 1), IO_ERR_FAILED);
    EXPECT_EQ(readOnly.WriteByte(1), IO_ERR_NOT_WRITABLE);
    EXPECT_EQ(readOnly.Attach(buffer, 60), IO_ERR_BUFFER_PRESENT);

    MemoryStream exposed;
    ASSERT_EQ(exposed.AttachAtEx(buffer, 10, 20, false, true), 0);
    // With these arguments AttachAtEx exposes a 20-byte window starting 10 bytes into the buffer.
    EXPECT_EQ(exposed.GetBuffer(), buffer + 10);
    EXPECT_EQ(exposed.GetSize(), 20u);
}

TEST(MemoryStream, SeeksStayInsideTheBuffer)
{
    uint8_t buffer[16] = {};
    MemoryStream s;
    ASSERT_EQ(s.Attach(buffer, 16), 0);
    // The position carries over from case to case, and a refused seek leaves it where it was. From
    // 5, an offset of -6 would reach -1 and 12 would reach 17, one past the size of 16, so both
    // are refused.
    struct Case {
        int32_t offset, origin, result, position;
    } cases[] = {
        {16, STREAM_SEEK_BEGIN, 0, 16},
        {17, STREAM_SEEK_BEGIN, IO_ERR_SEEK_RANGE, 16},
        {-1, STREAM_SEEK_BEGIN, IO_ERR_SEEK_RANGE, 16},
        {0, STREAM_SEEK_END, 0, 16},
        {-16, STREAM_SEEK_END, 0, 0},
        {-17, STREAM_SEEK_END, IO_ERR_SEEK_RANGE, 0},
        {1, STREAM_SEEK_END, IO_ERR_SEEK_RANGE, 0},
        {5, STREAM_SEEK_CURRENT, 0, 5},
        {-6, STREAM_SEEK_CURRENT, IO_ERR_SEEK_RANGE, 5},
        {12, STREAM_SEEK_CURRENT, IO_ERR_SEEK_RANGE, 5},
        {INT32_MAX, STREAM_SEEK_CURRENT, IO_ERR_SEEK_RANGE, 5},
        {INT32_MIN, STREAM_SEEK_CURRENT, IO_ERR_SEEK_RANGE, 5},
        {3, 7, 0, 5}, // unknown origin: nothing moves
    };
    for (const Case& c : cases) {
        EXPECT_EQ(s.Seek(c.offset, c.origin), c.result) << c.offset << " " << c.origin;
        EXPECT_EQ(s.Tell(), c.position);
    }
    EXPECT_EQ(s.SetPosition(16), 0);
    EXPECT_TRUE(s.AtEnd());
    uint8_t b;
    EXPECT_EQ(s.Read(&b, 0, 1), 0);
    EXPECT_EQ(s.ReadByte(&b), IO_ERR_END_OF_DATA);
    EXPECT_EQ(s.ReadByte(nullptr), IO_ERR_NULL_ARGUMENT);
}

TEST(MemoryStream, ResizeKeepsContentsAndPosition)
{
    MemoryStream s;
    ASSERT_EQ(s.Allocate(8), 0);
    const uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    s.Write(data, 0, 8);
    s.Seek(4, STREAM_SEEK_BEGIN);
    // Shrinking below the position 4 is refused; shrinking to 6 keeps the position and the first
    // six bytes.
    EXPECT_EQ(s.Resize(3), IO_ERR_MISSING);
    ASSERT_EQ(s.Resize(6), 0);
    EXPECT_EQ(s.GetSize(), 6u);
    EXPECT_EQ(s.Tell(), 4);
    EXPECT_EQ(s.GetBuffer()[5], 6);
    // Flush succeeds and puts the position back to 0.
    EXPECT_EQ(s.Flush(), 0);
    EXPECT_EQ(s.Tell(), 0);
}

TEST(MemoryStream, NothingIsReachableAfterClose)
{
    MemoryStream s;
    ASSERT_EQ(s.Allocate(32), 0);
    s.Seek(10, STREAM_SEEK_BEGIN);
    EXPECT_EQ(s.Close(), 0);
    uint8_t out[8];
    EXPECT_EQ(s.Read(out, 0, 8), 0);
    EXPECT_EQ(s.ReadByte(out), IO_ERR_END_OF_DATA);
    EXPECT_EQ(s.Write(out, 0, 8), IO_ERR_FAILED);
    EXPECT_EQ(s.Tell(), 0);
    EXPECT_EQ(s.GetSize(), 0u);
    // After Close the size is 0, so even an offset of 5 from the start is out of range.
    EXPECT_EQ(s.Seek(5, STREAM_SEEK_BEGIN), IO_ERR_SEEK_RANGE);
    ASSERT_EQ(s.AllocateGrowable(), 0); // a closed stream takes a new buffer
}
