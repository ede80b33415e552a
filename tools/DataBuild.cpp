#include "tools/DataBuild.h"

#include "foundation/Md5.h"
#include "tools/SoundEffects.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

namespace fs = std::filesystem;

bool ReadText(const fs::path& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Every regular file below dir, as paths relative to it, sorted so that builds do not depend on
// the order the disk lists them in.
std::vector<fs::path> FilesBelow(const fs::path& dir)
{
    std::vector<fs::path> files;
    std::error_code ec;
    if (!fs::is_directory(dir, ec))
        return files;
    for (const auto& entry : fs::recursive_directory_iterator(dir, ec)) {
        if (entry.is_regular_file())
            files.push_back(fs::relative(entry.path(), dir));
    }
    std::sort(files.begin(), files.end());
    return files;
}

// A relative disk path as a program path, with a new extension when one is given.
std::string ProgramPath(fs::path relative, const char* extension = nullptr)
{
    if (extension)
        relative.replace_extension(extension);
    std::string path;
    for (const auto& part : relative) {
        if (!path.empty())
            path += '\\';
        path += part.string();
    }
    return path;
}

// The non-empty lines of a list that are not comments, split into words.
std::vector<std::vector<std::string>> ListLines(const std::string& text)
{
    std::vector<std::vector<std::string>> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::vector<std::string> w;
        std::string word;
        while (words >> word)
            w.push_back(word);
        if (!w.empty() && w[0][0] != '#')
            lines.push_back(std::move(w));
    }
    return lines;
}

class Builder {
public:
    Builder(const fs::path& dataDir, ProgramFolder& folder, std::string& error)
        : data(dataDir), folder(folder), error(error)
    {
    }

    bool Run()
    {
        return ReadArchiveList() && Sounds();
    }

private:
    bool Fail(const std::string& what)
    {
        error = what;
        return false;
    }

    bool ReadArchiveList()
    {
        std::string text;
        if (!ReadText(data / "archive.txt", text))
            return true;
        for (const auto& words : ListLines(text))
            archived.push_back(words[0]);
        return true;
    }

    bool IsArchived(const std::string& path) const
    {
        return std::any_of(archived.begin(), archived.end(),
                           [&](const std::string& prefix) { return path.rfind(prefix, 0) == 0; });
    }

    bool Add(std::string path, std::vector<uint8_t> bytes)
    {
        if (folder.Has(path))
            return Fail(path + " is made twice");
        bool inArchive = IsArchived(path);
        if (!folder.Add(path, std::move(bytes), inArchive))
            return Fail(path + " is not a path mkdata may write");
        return true;
    }

    bool Sounds()
    {
        for (const SoundEffect& effect : SoundEffects()) {
            std::vector<uint8_t> wav = RenderSoundEffect(effect);
            if (wav.empty())
                return Fail("cannot make " + std::string(effect.path));
            if (!Add(std::string(effect.path), std::move(wav)))
                return false;
        }
        return true;
    }

    fs::path data;
    ProgramFolder& folder;
    std::string& error;
    std::vector<std::string> archived;
};

} // namespace

bool BuildProgramFolder(const fs::path& dataDir, ProgramFolder& folder, std::string& error)
{
    std::error_code ec;
    if (!fs::is_directory(dataDir, ec)) {
        error = dataDir.string() + " is not a folder";
        return false;
    }
    return Builder(dataDir, folder, error).Run();
}

std::string BuildInputDigest(const fs::path& dataDir, const std::vector<uint8_t>& builder)
{
    Md5Context context;
    Md5Init(&context);
    Md5Update(&context, builder.data(), builder.size());
    for (const fs::path& relative : FilesBelow(dataDir)) {
        std::string name = relative.generic_string();
        std::string bytes;
        ReadText(dataDir / relative, bytes);
        std::string sizes = std::to_string(name.size()) + ":" + std::to_string(bytes.size()) + ":";
        Md5Update(&context, sizes.data(), sizes.size());
        Md5Update(&context, name.data(), name.size());
        Md5Update(&context, bytes.data(), bytes.size());
    }
    uint8_t digest[16];
    Md5Final(&context, digest);
    return Md5Hex(digest, sizeof digest);
}
