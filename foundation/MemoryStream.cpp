/*
 * Keeps a buffer, a position within it and a capacity, and every read, write and seek moves the
 * position between begin and begin + size. Allocate hands a malloc'd buffer to Take as owned and
 * writable, while the Attach calls point at caller memory that is never grown or freed. Both
 * refuse when a buffer is already present, so Close must come first. Owned buffers grow through
 * Grow, which doubles the capacity, and Reallocate, which copies the old bytes and keeps the
 * position's offset.
 */
#include "foundation/MemoryStream.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

MemoryStream::~MemoryStream() { Close(); }

int32_t MemoryStream::Take(uint8_t* buffer, uint32_t n, bool own, bool canWrite, bool expose)
{
    begin = buffer;
    position = buffer;
    size = n;
    owned = own;
    writable = canWrite;
    exposed = expose;
    return 0;
}

int32_t MemoryStream::AllocateGrowable()
{
    return Allocate(1024);
}

int32_t MemoryStream::Allocate(uint32_t n)
{
    if (begin)
        return IO_ERR_BUFFER_PRESENT;
    // A request for 0 bytes still allocates one, so begin is non-null and later calls see a buffer
    // present.
    auto* buffer = static_cast<uint8_t*>(std::malloc(n ? n : 1));
    if (!buffer)
        return IO_ERR_NO_MEMORY;
    return Take(buffer, n, true, true, true);
}

int32_t MemoryStream::Attach(const void* buffer, uint32_t n)
{
    return AttachAtEx(const_cast<void*>(buffer), 0, n, false, false);
}

int32_t MemoryStream::AttachWritable(void* buffer, uint32_t n, bool canWrite)
{
    return AttachAtEx(buffer, 0, n, canWrite, false);
}

int32_t MemoryStream::AttachAt(const void* base, uint32_t offset, uint32_t n)
{
    return AttachAtEx(const_cast<void*>(base), offset, n, false, false);
}

int32_t MemoryStream::AttachAtEx(void* base, uint32_t offset, uint32_t n, bool canWrite, bool expose)
{
    if (begin)
        return IO_ERR_BUFFER_PRESENT;
    if (!base)
        return IO_ERR_NULL_ARGUMENT;
    return Take(static_cast<uint8_t*>(base) + offset, n, false, canWrite, expose);
}

uint8_t* MemoryStream::GetBuffer()
{
    return (owned || exposed) ? begin : nullptr;
}

bool MemoryStream::CanRead() { return true; }

bool MemoryStream::CanWrite() { return writable != 0; }

int32_t MemoryStream::Tell() { return int32_t(Offset()); }

int32_t MemoryStream::SetPosition(int32_t offset) { return Seek(offset, STREAM_SEEK_BEGIN); }

uint32_t MemoryStream::GetSize() { return size; }

int32_t MemoryStream::Resize(uint32_t newSize)
{
    if (!owned)
        return IO_ERR_INVALID;
    // Shrinking below the position would leave it past the end, so that is refused.
    if (Offset() > newSize)
        return IO_ERR_MISSING;
    return Reallocate(newSize) ? 0 : IO_ERR_NO_MEMORY;
}

int32_t MemoryStream::Seek(int32_t offset, int32_t origin)
{
    int64_t base;
    switch (origin) {
    case STREAM_SEEK_BEGIN:
        base = 0;
        break;
    case STREAM_SEEK_CURRENT:
        base = Offset();
        break;
    case STREAM_SEEK_END:
        // From the end only zero or negative offsets are allowed, and the target is checked
        // against 0 to size in 64 bits so no 32-bit sum can wrap.
        if (offset > 0)
            return IO_ERR_SEEK_RANGE;
        base = size;
        break;
    default:
        // An unknown origin leaves the position as it is and reports success.
        return 0;
    }
    int64_t target = base + offset;
    if (target < 0 || target > int64_t(size))
        return IO_ERR_SEEK_RANGE;
    position = begin + target;
    return 0;
}

int32_t MemoryStream::Read(void* buffer, uint32_t offset, uint32_t count)
{
    if (!CanRead())
        return IO_ERR_FAILED;
    // Reads are cut to what lies between the position and size, so at the end this gives 0 without
    // touching buffer.
    uint32_t available = size - Offset();
    if (count > available)
        count = available;
    if (count > INT32_MAX)
        count = INT32_MAX;
    if (count == 0)
        return 0;
    if (!buffer)
        return IO_ERR_FAILED;
    std::memmove(static_cast<uint8_t*>(buffer) + offset, position, count);
    position += count;
    return int32_t(count);
}

int32_t MemoryStream::ReadByte(uint8_t* out)
{
    if (!CanRead())
        return IO_ERR_NOT_READABLE;
    if (!out)
        return IO_ERR_NULL_ARGUMENT;
    if (Offset() == size)
        return IO_ERR_END_OF_DATA;
    *out = *position++;
    return 0;
}

int32_t MemoryStream::Write(const void* buffer, uint32_t offset, uint32_t count)
{
    if (!CanWrite() || !buffer)
        return IO_ERR_FAILED;
    if (count > INT32_MAX)
        count = INT32_MAX;
    const uint8_t* source = static_cast<const uint8_t*>(buffer) + offset;
    uint32_t room = size - Offset();
    // Only owned buffers grow; an attached one keeps its size and the write is cut to the room
    // left.
    if (room < count && owned) {
        // The source may lie in the buffer that growing replaces.
        uintptr_t sourceOffset = uintptr_t(source) - uintptr_t(begin);
        // Remembering the source as an offset lets a write that copies from the stream's own bytes
        // still find them after Reallocate frees the old block.
        bool inside = begin && sourceOffset < size;
        if (Grow(count)) {
            room = size - Offset();
            if (inside)
                source = begin + sourceOffset;
        }
    }
    if (room < count)
        count = room;
    if (count == 0)
        return 0;
    std::memmove(position, source, count);
    position += count;
    return int32_t(count);
}

int32_t MemoryStream::WriteByte(uint8_t value)
{
    if (!CanWrite())
        return IO_ERR_NOT_WRITABLE;
    // At the end an owned buffer grows by at least one byte, while an attached one reports end of
    // data.
    if (Offset() == size && !(owned && Grow(1)))
        return IO_ERR_END_OF_DATA;
    *position++ = value;
    return 0;
}

int32_t MemoryStream::Remaining()
{
    if (!begin)
        return 0;
    if (owned)
        return -1;
    uint32_t left = size - Offset();
    return left > INT32_MAX ? INT32_MAX : int32_t(left);
}

bool MemoryStream::AtEnd() { return Offset() == size; }

int32_t MemoryStream::Close()
{
    if (owned)
        std::free(begin);
    // Forget the buffer entirely so nothing can reach it after it is gone.
    begin = nullptr;
    position = nullptr;
    size = 0;
    exposed = 0;
    owned = 0;
    writable = 0;
    return 0;
}

int32_t MemoryStream::Flush()
{
    position = begin;
    return 0;
}

void MemoryStream::Release() { delete this; }

bool MemoryStream::Grow(uint64_t needed)
{
    uint64_t want = uint64_t(Offset()) + needed;
    if (want > UINT32_MAX)
        return false;
    // A buffer of size 0 starts at 1024 so doubling can reach the size needed.
    uint64_t newSize = size ? size : 1024;
    // For example, size 1024, position 1000 and needed 100 give want 1100, which is doubled once
    // to 2048.
    while (newSize < want)
        newSize *= 2;
    if (newSize > UINT32_MAX)
        newSize = UINT32_MAX;
    return Reallocate(uint32_t(newSize));
}

bool MemoryStream::Reallocate(uint32_t newSize)
{
    auto* buffer = static_cast<uint8_t*>(std::malloc(newSize ? newSize : 1));
    if (!buffer)
        return false;
    uint32_t at = Offset();
    if (begin)
        std::memcpy(buffer, begin, newSize < size ? newSize : size);
    std::free(begin);
    begin = buffer;
    position = buffer + at;
    size = newSize;
    return true;
}
