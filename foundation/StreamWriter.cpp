/*
 * Writes bytes, low-byte-first integers and UTF-16 strings through the held stream. WriteValue and
 * WriteString each hand their bytes to Write in one call, and anything short becomes
 * IO_ERR_SHORT_WRITE.
 */
#include "foundation/StreamWriter.h"

#include <vector>

int32_t StreamWriter::Write(const void* buffer, uint32_t n)
{
    return stream ? stream->Write(buffer, 0, n) : IO_ERR_FAILED;
}

int32_t StreamWriter::WriteByte(uint8_t value)
{
    return stream ? stream->WriteByte(value) : IO_ERR_NO_STREAM;
}

int32_t StreamWriter::WriteValue(uint32_t value, uint32_t width)
{
    if (!stream)
        return IO_ERR_NO_STREAM;
    uint8_t bytes[4];
    for (uint32_t i = 0; i < width; i++)
        bytes[i] = uint8_t(value >> (8 * i));
    return Write(bytes, width) == int32_t(width) ? 0 : IO_ERR_SHORT_WRITE;
}

// A signed value is cast to the unsigned type of its width, so WriteI16(-1) writes {0xFF, 0xFF}.
int32_t StreamWriter::WriteI8(int8_t value) { return WriteValue(uint8_t(value), 1); }
int32_t StreamWriter::WriteU8(uint8_t value) { return WriteValue(value, 1); }
int32_t StreamWriter::WriteI16(int16_t value) { return WriteValue(uint16_t(value), 2); }
int32_t StreamWriter::WriteU16(uint16_t value) { return WriteValue(value, 2); }
int32_t StreamWriter::WriteI32(int32_t value) { return WriteValue(uint32_t(value), 4); }
int32_t StreamWriter::WriteU32(uint32_t value) { return WriteValue(value, 4); }

int32_t StreamWriter::WriteString(const char16_t* text)
{
    if (!stream)
        return IO_ERR_NO_STREAM;
    // A null string writes only the terminator, two zero bytes.
    if (!text)
        text = u"";
    std::vector<uint8_t> bytes;
    // The terminator is appended before the loop stops, so u"hi" becomes six bytes.
    for (;; text++) {
        bytes.push_back(uint8_t(*text));
        bytes.push_back(uint8_t(*text >> 8));
        if (*text == 0)
            break;
    }
    return Write(bytes.data(), uint32_t(bytes.size())) == int32_t(bytes.size()) ? 0 : IO_ERR_SHORT_WRITE;
}

void DeleteStreamWriter(StreamWriter* writer) { delete writer; }
