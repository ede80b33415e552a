/*
 * Exercises StreamReader and StreamWriter over MemoryStream. It covers little-endian typed values
 * and UTF-16 strings ending at a zero unit. It also covers the error codes for short data, a
 * missing stream or a zero capacity, and whether Close and delete leave a borrowed stream alone or
 * release an owned one.
 */
#include "foundation/MemoryStream.h"
#include "foundation/StreamReader.h"
#include "foundation/StreamWriter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A reader over bytes; the stream is borrowed so the test keeps it.
struct Bytes {
    // data is declared before stream and reader, so the vector already holds the bytes when Attach
    // points the stream at them. The reader's true flag marks the stream as borrowed, as the
    // ownership test shows.
    explicit Bytes(std::vector<uint8_t> b) : data(std::move(b)) { stream.Attach(data.data(), uint32_t(data.size())); }
    std::vector<uint8_t> data;
    MemoryStream stream;
    StreamReader reader{&stream, true};
};

// Copies only what was written so far, up to Tell, not the whole buffer.
std::vector<uint8_t> Written(MemoryStream& s) { return {s.GetBuffer(), s.GetBuffer() + s.Tell()}; }

} // namespace

TEST(StreamReader, TypedValuesAreLittleEndian)
{
    // Consumed in order: 01 02 gives 0x0201, FF gives -1 signed and 255 unsigned, 78 56 34 12
    // gives 0x12345678, FE FF FF FF gives -2, and 80 00 gives 0x80.
    Bytes b({0x01, 0x02, 0xFF, 0xFF, 0x78, 0x56, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 0x80, 0x00});
    uint16_t u16;
    int8_t i8;
    uint8_t u8;
    uint32_t u32;
    int32_t i32;
    int16_t i16;
    EXPECT_EQ(b.reader.ReadU16(&u16), 0);
    EXPECT_EQ(u16, 0x0201);
    EXPECT_EQ(b.reader.ReadI8(&i8), 0);
    EXPECT_EQ(i8, -1);
    EXPECT_EQ(b.reader.ReadU8(&u8), 0);
    EXPECT_EQ(u8, 255);
    EXPECT_EQ(b.reader.ReadU32(&u32), 0);
    EXPECT_EQ(u32, 0x12345678u);
    EXPECT_EQ(b.reader.ReadI32(&i32), 0);
    EXPECT_EQ(i32, -2);
    EXPECT_EQ(b.reader.ReadI16(&i16), 0);
    EXPECT_EQ(i16, 0x80);
    // GetSize is the stream's whole length, 14, not what is left to read.
    EXPECT_EQ(b.reader.GetSize(), 14);
}

TEST(StreamReader, ShortReadsLeaveTheValueAlone)
{
    Bytes b({1, 2, 3});
    uint32_t value = 0xAAAAAAAA;
    EXPECT_EQ(b.reader.ReadU32(&value), IO_ERR_SHORT_READ);
    EXPECT_EQ(value, 0xAAAAAAAAu);
    Bytes c({1, 2, 3});
    uint8_t four[4];
    // The raw Read returns the count it got, 3, rather than an error code.
    EXPECT_EQ(c.reader.Read(four, 4), 3);
}

TEST(StreamReader, StringsEndAtTheirTerminator)
{
    // 'a',0 is u"a" and the next two zero bytes end it, so Tell is 4, just past the terminator.
    Bytes b({'a', 0, 0, 0, 'z', 0});
    char16_t text[8];
    EXPECT_EQ(b.reader.ReadString(text, 8), 0);
    EXPECT_EQ(std::u16string(text), u"a");
    EXPECT_EQ(b.stream.Tell(), 4);

    Bytes cut({'a', 0, 'b'});
    EXPECT_EQ(cut.reader.ReadString(text, 8), IO_ERR_SHORT_READ);

    // A longer string than the buffer is cut, and the reader moves past its end.
    Bytes longer({'a', 0, 'b', 0, 'c', 0, 'd', 0, 0, 0, 'n', 0});
    // A capacity of 3 holds "ab" and its terminator. The reader still consumes c, d and the
    // terminator at bytes 8 and 9, so Tell is 10.
    EXPECT_EQ(longer.reader.ReadString(text, 3), 0);
    EXPECT_EQ(std::u16string(text), u"ab");
    EXPECT_EQ(longer.stream.Tell(), 10);
    EXPECT_EQ(longer.reader.ReadString(text, 0), IO_ERR_NULL_ARGUMENT);
}

TEST(StreamWriter, WritesLittleEndianValuesAndTerminatedStrings)
{
    MemoryStream s;
    ASSERT_EQ(s.AllocateGrowable(), 0);
    StreamWriter w(&s, true);
    EXPECT_EQ(w.WriteU16(0x0201), 0);
    EXPECT_EQ(w.WriteI32(-2), 0);
    EXPECT_EQ(w.WriteI8(-1), 0);
    EXPECT_EQ(w.WriteString(u""), 0);
    EXPECT_EQ(w.WriteString(u"ab"), 0);
    // The empty string writes only its 0,0 terminator, and "ab" writes 61 00 62 00 00 00.
    EXPECT_EQ(Written(s), (std::vector<uint8_t>{0x01, 0x02, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0x61, 0, 0x62, 0, 0, 0}));
}

TEST(StreamWriter, ShortWritesAreReported)
{
    uint8_t buffer[3];
    MemoryStream s;
    ASSERT_EQ(s.AttachWritable(buffer, 3, true), 0);
    StreamWriter w(&s, true);
    // A 4-byte value does not fit the 3-byte buffer, and neither do the 6 bytes of "ab" and its
    // terminator.
    EXPECT_EQ(w.WriteU32(1), IO_ERR_SHORT_WRITE);
    EXPECT_EQ(w.WriteString(u"ab"), IO_ERR_SHORT_WRITE);
}

TEST(StreamReaderWriter, WithoutAStreamEveryOperationSaysSo)
{
    StreamReader r(nullptr, false);
    uint32_t v;
    char16_t text[4];
    uint8_t b;
    EXPECT_EQ(r.ReadU32(&v), IO_ERR_NO_STREAM);
    EXPECT_EQ(r.ReadString(text, 4), IO_ERR_NO_STREAM);
    EXPECT_EQ(r.ReadByte(&b), IO_ERR_NO_STREAM);
    // Typed calls report IO_ERR_NO_STREAM, but the raw Read and Write report IO_ERR_FAILED and
    // GetSize reports -1.
    EXPECT_EQ(r.Read(&b, 1), IO_ERR_FAILED);
    EXPECT_EQ(r.Seek(0, STREAM_SEEK_BEGIN), IO_ERR_NO_STREAM);
    EXPECT_EQ(r.GetSize(), -1);
    StreamWriter w(nullptr, false);
    EXPECT_EQ(w.WriteU32(1), IO_ERR_NO_STREAM);
    EXPECT_EQ(w.WriteString(u"a"), IO_ERR_NO_STREAM);
    EXPECT_EQ(w.WriteByte(1), IO_ERR_NO_STREAM);
    EXPECT_EQ(w.Write(&b, 1), IO_ERR_FAILED);
    DeleteStreamReader(nullptr);
    DeleteStreamWriter(nullptr);
}

TEST(StreamReaderWriter, OwnershipFollowsTheBorrowedFlag)
{
    MemoryStream kept;
    ASSERT_EQ(kept.AllocateGrowable(), 0);
    {
        auto* w = new StreamWriter(&kept, true);
        w->WriteU8(7);
        w->Close(); // a borrowed stream is only forgotten
        EXPECT_EQ(w->GetStream(), nullptr);
        DeleteStreamWriter(w);
    }
    EXPECT_EQ(kept.Tell(), 1);
    EXPECT_EQ(kept.WriteByte(8), 0);

    auto* owned = new MemoryStream;
    ASSERT_EQ(owned->AllocateGrowable(), 0);
    auto* r = new StreamReader(owned, false);
    r->Close(); // an owned stream is closed but stays until the reader goes
    EXPECT_EQ(r->GetStream(), owned);
    // The owned stream reads as size 0 after Close, yet the reader still holds it.
    EXPECT_EQ(owned->GetSize(), 0u);
    DeleteStreamReader(r); // releases it; the sanitizer build checks nothing leaks
}
