#pragma once
// A fresh temporary folder for one test or benchmark, removed with everything in it afterwards.
// Files are made and read with std::filesystem, independently of the code under test.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

// The whole content of a file as a byte container (std::string or a vector of bytes); empty when
// it cannot be read. Read in large pieces: the sanitizer build takes seconds over a byte-wise copy
// of the largest files the tests make.
template <class Bytes>
Bytes ReadWholeFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    Bytes bytes;
    std::vector<char> piece(1 << 16);
    while (in.read(piece.data(), std::streamsize(piece.size())) || in.gcount() > 0)
        bytes.insert(bytes.end(), piece.data(), piece.data() + in.gcount());
    return bytes;
}

// The whole content of a file; empty when it cannot be read.
inline std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& file)
{
    return ReadWholeFile<std::vector<uint8_t>>(file);
}

class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "brambleton-XXXXXX").string();
        disk = mkdtemp(pattern.data());
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(disk, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder as a program path: backslashes, ending with one.
    std::u16string Program() const { return ProgramPath(""); }
    // A path below the folder ('/' or '\' between components) as a program path.
    std::u16string ProgramPath(std::string_view relative) const
    {
        std::string full = disk.string() + "/" + std::string(relative);
        std::u16string out;
        for (size_t i = 0; i < full.size();) {
            // Enough UTF-8 decoding for the names the tests use.
            unsigned char c = static_cast<unsigned char>(full[i]);
            uint32_t cp;
            int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            cp = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
            for (int k = 1; k < n; k++)
                cp = (cp << 6) | (static_cast<unsigned char>(full[i + k]) & 0x3F);
            i += size_t(n);
            if (cp == '/')
                cp = '\\';
            if (cp >= 0x10000) {
                out += char16_t(0xD800 + ((cp - 0x10000) >> 10));
                out += char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
            } else {
                out += char16_t(cp);
            }
        }
        return out;
    }
    std::filesystem::path Disk(std::string_view relative) const { return disk / std::filesystem::path(relative); }

    void Write(std::string_view relative, std::string_view bytes) const
    {
        std::filesystem::path path = Disk(relative);
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }
    void Write(std::string_view relative, const std::vector<uint8_t>& bytes) const
    {
        Write(relative, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    std::string Read(std::string_view relative) const { return ReadWholeFile<std::string>(Disk(relative)); }
    bool Exists(std::string_view relative) const { return std::filesystem::exists(Disk(relative)); }
    // Sets a file's modification time to seconds after 2020-01-01.
    void SetTime(std::string_view relative, int seconds) const
    {
        using namespace std::chrono;
        auto when = file_clock::from_sys(sys_days(year(2020) / 1 / 1) + std::chrono::seconds(seconds));
        std::filesystem::last_write_time(Disk(relative), when);
    }
    // Names in the folder (not below), sorted.
    std::vector<std::string> Names(std::string_view relative = "") const
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(Disk(relative)))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::filesystem::path disk;
};
