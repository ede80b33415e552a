#pragma once
// Whole disk files by operating-system path (UTF-8, '/' between components), for the
// command-line tools and their tests. Writing replaces the file atomically.
#include <cstdint>
#include <string_view>
#include <vector>

// The file's bytes; false when it cannot be read.
bool ReadDiskFile(std::string_view path, std::vector<uint8_t>& bytes);
// Replaces the file with the bytes; false unless the new file is complete.
bool WriteDiskFile(std::string_view path, const std::vector<uint8_t>& bytes);
