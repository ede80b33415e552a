/*
 * Reads bytes, little-endian integers and UTF-16 strings through the held stream. The typed reads
 * all pass through ReadValue and then Read, so a missing stream or a short read is caught in one
 * place.
 */
#include "foundation/StreamReader.h"

#include <cstring>

int32_t StreamReader::Read(void* buffer, uint32_t n)
{
    return stream ? stream->Read(buffer, 0, n) : IO_ERR_FAILED;
}

int32_t StreamReader::ReadByte(uint8_t* out)
{
    return stream ? stream->ReadByte(out) : IO_ERR_NO_STREAM;
}

// Reads width bytes and stores them, assembled little-endian, only when all arrived.
int32_t StreamReader::ReadValue(void* value, uint32_t width)
{
    if (!stream)
        return IO_ERR_NO_STREAM;
    uint8_t bytes[4];
    // Any count other than width fails before value is touched, negative codes included.
    if (Read(bytes, width) != int32_t(width))
        return IO_ERR_SHORT_READ;
    uint32_t v = 0;
    // Bytes are taken from the last to the first, so {0x34, 0x12} with width 2 gives 0x1234.
    for (uint32_t i = width; i-- > 0;)
        v = (v << 8) | bytes[i];
    // Only width bytes are copied, so a one- or two-byte target is not overrun.
    if (width == 1) {
        uint8_t b = uint8_t(v);
        std::memcpy(value, &b, 1);
    } else if (width == 2) {
        uint16_t h = uint16_t(v);
        std::memcpy(value, &h, 2);
    } else {
        std::memcpy(value, &v, 4);
    }
    return 0;
}

int32_t StreamReader::ReadI8(int8_t* out) { return ReadValue(out, 1); }
int32_t StreamReader::ReadU8(uint8_t* out) { return ReadValue(out, 1); }
int32_t StreamReader::ReadI16(int16_t* out) { return ReadValue(out, 2); }
int32_t StreamReader::ReadU16(uint16_t* out) { return ReadValue(out, 2); }
int32_t StreamReader::ReadI32(int32_t* out) { return ReadValue(out, 4); }
int32_t StreamReader::ReadU32(uint32_t* out) { return ReadValue(out, 4); }

int32_t StreamReader::ReadString(char16_t* buffer, uint32_t capacity)
{
    if (!stream)
        return IO_ERR_NO_STREAM;
    if (!buffer || capacity == 0)
        return IO_ERR_NULL_ARGUMENT;
    uint32_t stored = 0;
    for (;;) {
        uint16_t unit;
        if (ReadU16(&unit) != 0) {
            // stored stays below capacity, so the terminator always fits, even after a short read.
            buffer[stored] = 0;
            return IO_ERR_SHORT_READ;
        }
        if (unit == 0) {
            buffer[stored] = 0;
            return 0;
        }
        // Units past capacity - 1 are read but dropped. With capacity 3, "abcd" stores "ab" and
        // puts its terminator at index 2.
        if (stored + 1 < capacity)
            buffer[stored++] = char16_t(unit);
    }
}

int64_t StreamReader::GetSize()
{
    return stream ? int64_t(stream->GetSize()) : -1;
}

void DeleteStreamReader(StreamReader* reader) { delete reader; }
