#pragma once
// A stream over one memory buffer: either owned (allocated here, writable, growing by doubling)
// or attached (the caller's memory, read and optionally written in place, never grown or freed).
#include "foundation/Stream.h"

class MemoryStream final : public Stream {
public:
    // A stream without a buffer.
    MemoryStream() = default;
    // Frees an owned buffer.
    ~MemoryStream() override;

    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    // An owned, writable buffer of 1024 bytes that grows as it is written.
    int32_t AllocateGrowable();
    // An owned, writable buffer of n bytes.
    int32_t Allocate(uint32_t n);
    // Reads the caller's n bytes in place.
    int32_t Attach(const void* buffer, uint32_t n);
    // As Attach; writes go into the caller's bytes when writable is set.
    int32_t AttachWritable(void* buffer, uint32_t n, bool writable);
    // As Attach over the n bytes at base + offset.
    int32_t AttachAt(const void* base, uint32_t offset, uint32_t n);
    // As AttachAt, with the writable and exposed flags given.
    int32_t AttachAtEx(void* base, uint32_t offset, uint32_t n, bool writable, bool exposed);
    // The buffer when the stream owns it or was told to expose it; else null.
    uint8_t* GetBuffer();

    bool CanRead() override;
    bool CanWrite() override;
    int32_t Tell() override;
    int32_t SetPosition(int32_t offset) override;
    // The capacity of the buffer, not the bytes written.
    uint32_t GetSize() override;
    int32_t Resize(uint32_t size) override;
    int32_t Seek(int32_t offset, int32_t origin) override;
    int32_t Read(void* buffer, uint32_t offset, uint32_t count) override;
    int32_t ReadByte(uint8_t* out) override;
    // Writes what fits; an owned buffer grows first.
    int32_t Write(const void* buffer, uint32_t offset, uint32_t count) override;
    int32_t WriteByte(uint8_t value) override;
    // -1 for an owned buffer, which grows.
    int32_t Remaining() override;
    bool AtEnd() override;
    int32_t Close() override;
    // Moves the position back to the start.
    int32_t Flush() override;
    void Release() override;

    uint8_t* begin = nullptr;
    uint8_t* position = nullptr;
    uint32_t size = 0;
    uint32_t exposed = 0;
    uint32_t owned = 0;
    uint8_t writable = 0;

private:
    uint32_t Offset() const { return uint32_t(position - begin); }
    int32_t Take(uint8_t* buffer, uint32_t n, bool own, bool canWrite, bool expose);
    // Doubles the buffer until at least needed bytes follow the position; false when it cannot.
    bool Grow(uint64_t needed);
    bool Reallocate(uint32_t newSize);
};
