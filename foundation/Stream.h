#pragma once
// The byte stream every file and buffer is read and written through, with the result codes,
// file modes and seek origins of the stream and file layer. Operations return 0 (or a byte
// count) on success and one of the negative IO_ERR_* codes on failure.
#include <cstdint>

enum : int32_t {
    IO_ERR_FAILED = -1,
    IO_ERR_NOT_READABLE = -3,
    IO_ERR_NOT_WRITABLE = -4,
    IO_ERR_NOT_SUPPORTED = -5,
    IO_ERR_BAD_MODE = -6,
    IO_ERR_INVALID = -7,
    IO_ERR_MISSING = -9,
    IO_ERR_SEEK_RANGE = -10,
    IO_ERR_END_OF_DATA = -11,
    IO_ERR_NULL_ARGUMENT = -12,
    IO_ERR_BUFFER_PRESENT = -13,
    IO_ERR_NO_MEMORY = -14,
    IO_ERR_NO_STREAM = -16,
    IO_ERR_IO_FAILED = -17,
    IO_ERR_SHORT_WRITE = -18,
    IO_ERR_SHORT_READ = -19,
    IO_ERR_OPEN_FAILED = -23,
    IO_ERR_ALREADY_INITIALISED = -24,
};

enum : int32_t {
    FILE_MODE_READ = 0,       // an existing file, for reading
    FILE_MODE_OVERWRITE = 1,  // an existing file, replaced by a new empty one for writing
    FILE_MODE_CREATE = 2,     // a new empty file for writing, replacing any old one
    FILE_MODE_READ_WRITE = 3, // an existing file, replaced by a new empty one for reading and writing
};

enum : int32_t {
    STREAM_SEEK_BEGIN = 0,
    STREAM_SEEK_CURRENT = 1,
    STREAM_SEEK_END = 2, // offset zero or negative
};

class Stream {
public:
    virtual ~Stream() = default;
    // True when the stream may be read.
    virtual bool CanRead() = 0;
    // True when the stream may be written.
    virtual bool CanWrite() = 0;
    // The current position in bytes.
    virtual int32_t Tell() = 0;
    // Moves to an offset from the start.
    virtual int32_t SetPosition(int32_t offset) = 0;
    // The size in bytes.
    virtual uint32_t GetSize() = 0;
    // Changes the size of the stream's buffer.
    virtual int32_t Resize(uint32_t size) = 0;
    // Moves by offset from origin (STREAM_SEEK_*).
    virtual int32_t Seek(int32_t offset, int32_t origin) = 0;
    // Reads up to count bytes into buffer + offset: the bytes read, or a code.
    virtual int32_t Read(void* buffer, uint32_t offset, uint32_t count) = 0;
    // Reads one byte.
    virtual int32_t ReadByte(uint8_t* out) = 0;
    // Writes count bytes from buffer + offset: the bytes written, or a code.
    virtual int32_t Write(const void* buffer, uint32_t offset, uint32_t count) = 0;
    // Writes one byte.
    virtual int32_t WriteByte(uint8_t value) = 0;
    // Bytes left after the position.
    virtual int32_t Remaining() = 0;
    // True when the position is at the end.
    virtual bool AtEnd() = 0;
    // Gives up the buffer or the file.
    virtual int32_t Close() = 0;
    // Flushes (a memory stream moves back to its start).
    virtual int32_t Flush() = 0;
    // Closes the stream and deletes the object.
    virtual void Release() = 0;
};
