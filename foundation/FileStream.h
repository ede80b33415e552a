#pragma once
// A stream over one disk file. Written files replace their old contents atomically when closed,
// and only then: a written file that is destroyed without a successful Close leaves its target
// as it was.
#include "foundation/Stream.h"
#include "foundation/WideString.h"
#include "platform/Files.h"

#include <functional>
#include <memory>

class FileStream final : public Stream {
public:
    // A stream with no open file.
    FileStream() = default;
    // Drops the file: a written one that was not closed successfully is discarded.
    ~FileStream() override;

    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    // Opens or creates the file at a full disk path in one of the FILE_MODE_* modes: 0,
    // IO_ERR_FAILED (a file that must exist does not), IO_ERR_BAD_MODE or IO_ERR_OPEN_FAILED.
    int32_t Open(const WideString& path, int32_t mode);
    // True while a file is open.
    bool IsOpen() const { return handle != nullptr; }

    bool CanRead() override;
    bool CanWrite() override;
    int32_t Tell() override;
    int32_t SetPosition(int32_t offset) override;
    uint32_t GetSize() override;
    // Not supported for files.
    int32_t Resize(uint32_t size) override;
    int32_t Seek(int32_t offset, int32_t origin) override;
    int32_t Read(void* buffer, uint32_t offset, uint32_t count) override;
    int32_t ReadByte(uint8_t* out) override;
    int32_t Write(const void* buffer, uint32_t offset, uint32_t count) override;
    int32_t WriteByte(uint8_t value) override;
    int32_t Remaining() override;
    bool AtEnd() override;
    // Closes the file (a written one replaces its target now); on failure the file stays open.
    int32_t Close() override;
    int32_t Flush() override;
    void Release() override;
    // Drops the file without closing it properly: a written file leaves its target unchanged.
    void Abandon();
    // True once the file written last has replaced its target (a close may still have failed
    // after that, when the folder could not be synced).
    bool Published() const { return published; }

    std::unique_ptr<PlatformFile> handle;
    int32_t mode = FILE_MODE_READ;
    // Called once, when the written file has replaced its target.
    std::function<void()> onPublished;

private:
    int32_t Transfer(const void* buffer, uint32_t offset, uint32_t count, bool write);

    bool published = false;
};
