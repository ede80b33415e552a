#pragma once
// Typed little-endian writing over a stream that the writer owns or borrows.
#include "foundation/StreamHolder.h"

class StreamWriter final : public StreamHolder {
public:
    // Writes stream (may be null); releases it when destroyed unless borrowed.
    StreamWriter(Stream* stream, bool borrowed) : StreamHolder(stream, borrowed) {}

    // n bytes from buffer: the count the stream returns, or IO_ERR_FAILED without a stream.
    int32_t Write(const void* buffer, uint32_t n);
    // One byte.
    int32_t WriteByte(uint8_t value);
    // Fixed-width values: 0, IO_ERR_SHORT_WRITE or IO_ERR_NO_STREAM.
    int32_t WriteI8(int8_t value);
    int32_t WriteU8(uint8_t value);
    int32_t WriteI16(int16_t value);
    int32_t WriteU16(uint16_t value);
    int32_t WriteI32(int32_t value);
    int32_t WriteU32(uint32_t value);
    // The units of a NUL-terminated UTF-16 string and its terminator.
    int32_t WriteString(const char16_t* text);

private:
    int32_t WriteValue(uint32_t value, uint32_t width);
};

// Destroys a writer made with new; null is allowed.
void DeleteStreamWriter(StreamWriter* writer);
