/*
 * Converts the UTF-8 disk path with FromDiskPath and does the whole-file work through
 * PlatformFile. Reading takes 64 KiB chunks until a zero-length read.
 */
#include "tools/DiskFile.h"

#include "platform/Files.h"

#include <string>

bool ReadDiskFile(std::string_view path, std::vector<uint8_t>& bytes)
{
    std::u16string programPath;
    if (!FromDiskPath(path, programPath))
        return false;
    std::unique_ptr<PlatformFile> file = PlatformFile::OpenRead(programPath);
    if (!file)
        return false;
    bytes.clear();
    uint8_t buffer[65536];
    for (;;) {
        int64_t n = file->Read(buffer, sizeof buffer);
        // A negative count is a read error; it returns false and leaves bytes partly filled.
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
}

bool WriteDiskFile(std::string_view path, const std::vector<uint8_t>& bytes)
{
    std::u16string programPath;
    if (!FromDiskPath(path, programPath))
        return false;
    std::unique_ptr<PlatformFile> file = PlatformFile::Create(programPath, false);
    // The write counts only if every byte was written and Close succeeds.
    return file && file->Write(bytes.data(), bytes.size()) == int64_t(bytes.size()) && file->Close();
}
