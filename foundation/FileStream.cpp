/*
 * FileStream forwards each Stream call to the PlatformFile in handle and turns its negative
 * results into IO_ERR_* codes. The field mode decides CanRead and CanWrite. Open resets the state
 * first. Close passes the closing to the platform file and runs onPublished once, when that file
 * first reports itself published. Abandon and the destructor drop the handle without closing it.
 */
#include "foundation/FileStream.h"

#include <cerrno>
#include <climits>

FileStream::~FileStream() { Abandon(); }

int32_t FileStream::Open(const WideString& path, int32_t newMode)
{
    if (newMode < FILE_MODE_READ || newMode > FILE_MODE_READ_WRITE)
        return IO_ERR_BAD_MODE;
    if (handle)
        Close();
    // If that Close failed, the handle is still set. The reset drops the file unclosed anyway, so
    // a written one leaves its target as it was.
    handle.reset();
    // The state is reset before anything can fail, so a failed Open leaves a closed read-mode
    // stream with no hook.
    mode = FILE_MODE_READ;
    published = false;
    onPublished = nullptr;
    std::u16string_view disk = path.View();
    if (newMode == FILE_MODE_OVERWRITE || newMode == FILE_MODE_READ_WRITE) {
        FileInfo info;
        if (!GetFileInfo(disk, info) || info.kind != FileKind::File)
            return IO_ERR_FAILED; // these modes replace a file that must already exist
    }
    std::unique_ptr<PlatformFile> file = newMode == FILE_MODE_READ
        ? PlatformFile::OpenRead(disk)
        : PlatformFile::Create(disk, newMode == FILE_MODE_READ_WRITE);
    if (!file)
        return IO_ERR_OPEN_FAILED;
    handle = std::move(file);
    mode = newMode;
    return 0;
}

bool FileStream::CanRead() { return mode == FILE_MODE_READ || mode == FILE_MODE_READ_WRITE; }

bool FileStream::CanWrite() { return mode != FILE_MODE_READ; }

int32_t FileStream::Tell()
{
    if (!handle)
        return -1;
    int64_t at = handle->Tell();
    // The platform position is cut to its low 32 bits, read as signed. A platform failure gives
    // -1.
    return at < 0 ? -1 : int32_t(uint32_t(at));
}

// Absolute, as its name, MemoryStream and every caller take it; never a move from the current position.
int32_t FileStream::SetPosition(int32_t offset) { return Seek(offset, STREAM_SEEK_BEGIN); }

uint32_t FileStream::GetSize()
{
    if (!handle)
        return 0;
    int64_t size = handle->Size();
    return size < 0 ? 0 : uint32_t(size);
}

int32_t FileStream::Resize(uint32_t) { return IO_ERR_NOT_SUPPORTED; }

int32_t FileStream::Seek(int32_t offset, int32_t origin)
{
    if (!handle)
        return IO_ERR_NO_STREAM;
    // Origins outside BEGIN ... END are refused before the value is cast to FileOrigin.
    if (origin < STREAM_SEEK_BEGIN || origin > STREAM_SEEK_END)
        return IO_ERR_IO_FAILED;
    return handle->Seek(offset, FileOrigin(origin)) < 0 ? IO_ERR_IO_FAILED : 0;
}

// Moves count bytes between buffer + offset and the file, in the direction asked.
int32_t FileStream::Transfer(const void* buffer, uint32_t offset, uint32_t count, bool write)
{
    if (!handle)
        return IO_ERR_NO_STREAM;
    // A zero count succeeds before the buffer is checked, so a null buffer with count 0 returns 0.
    if (count == 0)
        return 0;
    if (!buffer)
        return IO_ERR_FAILED;
    // The cap keeps the count of bytes moved within the int32_t return. A caller sees a short
    // transfer and has to go on from there.
    if (count > INT32_MAX)
        count = INT32_MAX;
    auto* at = const_cast<uint8_t*>(static_cast<const uint8_t*>(buffer)) + offset;
    int64_t done = write ? handle->Write(at, count) : handle->Read(at, count);
    if (done < 0)
        return write ? IO_ERR_SHORT_WRITE : IO_ERR_SHORT_READ;
    return int32_t(done);
}

int32_t FileStream::Read(void* buffer, uint32_t offset, uint32_t count)
{
    return Transfer(buffer, offset, count, false);
}

int32_t FileStream::ReadByte(uint8_t* out)
{
    if (!handle)
        return IO_ERR_NO_STREAM;
    if (!out)
        return IO_ERR_NULL_ARGUMENT;
    return handle->Read(out, 1) == 1 ? 0 : IO_ERR_SHORT_READ;
}

int32_t FileStream::Write(const void* buffer, uint32_t offset, uint32_t count)
{
    return Transfer(buffer, offset, count, true);
}

int32_t FileStream::WriteByte(uint8_t value)
{
    if (!handle)
        return IO_ERR_NO_STREAM;
    return handle->Write(&value, 1) == 1 ? 0 : IO_ERR_SHORT_WRITE;
}

int32_t FileStream::Remaining()
{
    if (!handle)
        return IO_ERR_NO_STREAM;
    // The size minus the position.
    return int32_t(GetSize() - uint32_t(Tell()));
}

bool FileStream::AtEnd()
{
    // A stream with no file counts as being at its end.
    return !handle || uint32_t(Tell()) == GetSize();
}

int32_t FileStream::Close()
{
    if (!handle)
        return IO_ERR_NO_STREAM;
    const bool closed = handle->Close();
    // This is checked even when the close failed, because the file can replace its target before a
    // later step fails. The published flag keeps the hook to one call per stream.
    if (handle->Published() && !published) {
        published = true;
        // errno is kept across the hook, so the caller still sees the close's own errno.
        const int error = errno;
        if (std::function<void()> hook = std::move(onPublished)) {
            onPublished = nullptr;
            hook();
        }
        errno = error;
    }
    // On failure the handle and mode stay, so the caller can try Close again or Abandon.
    if (!closed)
        return IO_ERR_IO_FAILED;
    handle.reset();
    mode = FILE_MODE_READ;
    return 0;
}

int32_t FileStream::Flush()
{
    if (!handle)
        return IO_ERR_NO_STREAM;
    return handle->Flush() ? 0 : IO_ERR_IO_FAILED;
}

// The close result is not checked. If the close failed, the destructor's Abandon discards a
// written file. The object must have come from new.
void FileStream::Release()
{
    Close();
    delete this;
}

// published and onPublished are left as they are. Open resets them.
void FileStream::Abandon()
{
    handle.reset();
    mode = FILE_MODE_READ;
}
