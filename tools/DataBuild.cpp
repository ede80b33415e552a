/*
 * Turns the sources of a data folder into a FolderBuild. A Builder runs its steps in a fixed
 * chain: archive list, sounds, images, fonts, levels, then localisations. It stops at the first
 * step that fails and leaves the message in the caller's error string. Every produced file passes
 * through Add, which refuses a path made twice and marks a file archived when its path starts with
 * a prefix from archive.txt, so the archive list must be read before any file is added.
 * BuildInputDigest hashes the builder's bytes and every file below the data folder in sorted
 * order, so the disk's listing order cannot change the digest.
 */
#include "tools/DataBuild.h"

#include "foundation/Md5.h"
#include "tools/FontBuilder.h"
#include "tools/FontWriter.h"
#include "tools/ImageOps.h"
#include "tools/ImageWriter.h"
#include "tools/LevelText.h"
#include "tools/LocalizationFile.h"
#include "tools/PngImage.h"
#include "tools/SoundEffects.h"
#include "tools/SvgRender.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <iterator>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Where fonts-dejavu-core puts the fonts that fonts.txt names.
const fs::path FONT_FOLDER = "/usr/share/fonts/truetype/dejavu";
// The folders of data/ whose SVG art becomes images.
const char* const IMAGE_FOLDERS[] = {"images", "_menu"};

bool ReadText(const fs::path& path, std::string& text)
{
    // Binary mode keeps the bytes as they are. An empty file gives true with empty text, and false
    // comes only when the file cannot be opened or a read fails badly.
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
    // A source subfolder that is absent gives an empty list, so each step treats it as nothing to
    // build.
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
    // Joins the components with '\', e.g. Maps/Beginner/01.txt with ".lev" gives
    // Maps\Beginner\01.lev.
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
        // A word read by >> always has at least one character, so w[0][0] exists. Only a '#' at
        // the start of the first word makes a comment line; a '#' later on the line stays as a
        // word.
        if (!w.empty() && w[0][0] != '#')
            lines.push_back(std::move(w));
    }
    return lines;
}

// Holds what the build steps share: the data folder, the caller's FolderBuild and error string
// (both held by reference and owned by the caller), and the archive prefixes.
class Builder {
public:
    Builder(const fs::path& dataDir, FolderBuild& folder, std::string& error)
        : data(dataDir), folder(folder), error(error)
    {
    }

    bool Run()
    {
        // The && chain runs the steps left to right and stops at the first false. ReadArchiveList
        // must come first because Add consults the prefixes it fills. Files added by earlier steps
        // stay in the FolderBuild when a later step fails.
        return ReadArchiveList() && Sounds() && Images() && Fonts() && Levels() && Localizations();
    }

private:
    // Lets each step end with `return Fail(...)` while leaving the message for the caller.
    bool Fail(const std::string& what)
    {
        error = what;
        return false;
    }

    bool ReadArchiveList()
    {
        std::string text;
        // Without archive.txt every file stays loose.
        if (!ReadText(data / "archive.txt", text))
            return true;
        for (const auto& words : ListLines(text))
            archived.push_back(words[0]);
        return true;
    }

    bool IsArchived(const std::string& path) const
    {
        // A plain string-prefix test, not a component test: prefix "music" also matches
        // "musicbox\a.wav". Prefixes are compared with program paths, so a prefix written with '/'
        // matches nothing below a folder.
        return std::any_of(archived.begin(), archived.end(),
                           [&](const std::string& prefix) { return path.rfind(prefix, 0) == 0; });
    }

    bool Add(std::string path, std::vector<uint8_t> bytes)
    {
        // Checked here because FolderBuild::Add replaces an entry without complaint, so two steps
        // making one path would otherwise lose a file silently.
        if (folder.Has(path))
            return Fail(path + " is made twice");
        bool inArchive = IsArchived(path);
        // FolderBuild::Add refuses malformed paths, player paths and the names of the archive and
        // manifest.
        if (!folder.Add(path, std::move(bytes), inArchive))
            return Fail(path + " is not a path mkdata may write");
        return true;
    }

    bool Sounds()
    {
        for (const SoundEffect& effect : SoundEffects()) {
            std::vector<uint8_t> wav = RenderSoundEffect(effect);
            // An empty WAV is taken as a failed render.
            if (wav.empty())
                return Fail("cannot make " + std::string(effect.path));
            if (!Add(std::string(effect.path), std::move(wav)))
                return false;
        }
        return true;
    }

    // Every SVG below the image folders, and the images derived from them, as ".pzi".
    bool Images()
    {
        std::vector<fs::path> files;
        std::vector<std::string> paths;
        for (const char* top : IMAGE_FOLDERS) {
            for (const fs::path& relative : FilesBelow(data / top)) {
                if (relative.extension() == ".svg") {
                    files.push_back(fs::path(top) / relative);
                    // files and paths stay parallel: files[i] is relative to the data folder (e.g.
                    // images/ui/a.svg) and paths[i] is the full disk path given to the renderer.
                    paths.push_back((data / files.back()).string());
                }
            }
        }
        std::vector<std::vector<uint8_t>> pngs;
        std::string why;
        // All SVGs are rendered in one call. The loop below reads pngs[i] for each files[i], so it
        // relies on the results coming back in the same order and number.
        if (!RenderSvgsToPng(paths, pngs, why))
            return Fail(why);
        // Grouping by relative folder lets a folder's derived.txt name images by stem alone;
        // images/ and images/ui/ are separate groups.
        std::map<fs::path, std::map<std::string, RgbaImage>> byFolder; // relative folder -> name -> image
        for (size_t i = 0; i < files.size(); i++) {
            RgbaImage image;
            if (!DecodePng(pngs[i], image, why))
                return Fail(files[i].string() + ": " + why);
            byFolder[files[i].parent_path()][files[i].stem().string()] = std::move(image);
        }
        // Each folder's images are derived before they are stored, so derived images are stored
        // alongside the rendered ones, in the map's name order.
        for (auto& [dir, images] : byFolder) {
            if (!DeriveImages(dir, images))
                return false;
            for (const auto& [name, image] : images) {
                std::unique_ptr<Surface> surface = SurfaceFromRgba(image);
                // A null surface and a failed encode both give an empty vector and are reported as
                // one error.
                std::vector<uint8_t> pzi = surface ? EncodeImage(*surface) : std::vector<uint8_t>();
                std::string path = ProgramPath(dir / (name + ".pzi"));
                if (pzi.empty())
                    return Fail("cannot store " + path);
                if (!Add(path, std::move(pzi)))
                    return false;
            }
        }
        return true;
    }

    // The images that derived.txt of a folder makes from the folder's other images.
    bool DeriveImages(const fs::path& dir, std::map<std::string, RgbaImage>& images)
    {
        std::string text;
        if (!ReadText(data / dir / "derived.txt", text))
            return true;
        for (const auto& w : ListLines(text)) {
            std::string where = (dir / "derived.txt").string() + ": " + w[0];
            // A name already in the map is refused, so a derived image never overwrites a rendered
            // or earlier derived one. Derived images join the same map, so later lines can use
            // them as sources.
            if (w.size() < 3 || images.count(w[0]))
                return Fail(where + ": needs a new name, an operation and a source");
            auto source = images.find(w[2]);
            if (source == images.end())
                return Fail(where + ": no image " + w[2]);
            // mirror takes exactly three words and crop exactly seven (name, crop, source and four
            // numbers). Any other word count falls to "unknown operation".
            if (w[1] == "mirror" && w.size() == 3) {
                images[w[0]] = MirrorImage(source->second);
            } else if (w[1] == "crop" && w.size() == 7) {
                int32_t box[4];
                for (int i = 0; i < 4; i++)
                    box[i] = int32_t(std::strtol(w[3 + i].c_str(), nullptr, 10));
                RgbaImage cut;
                if (!CropImage(source->second, box[0], box[1], box[2], box[3], cut))
                    return Fail(where + ": the rectangle is not inside " + w[2]);
                images[w[0]] = std::move(cut);
            } else {
                return Fail(where + ": unknown operation");
            }
        }
        return true;
    }

    // The fonts of fonts.txt, each a ".fnt" and its ".pzi" strip.
    bool Fonts()
    {
        std::string text;
        if (!ReadText(data / "fonts.txt", text))
            return true;
        for (const auto& w : ListLines(text)) {
            // w[0] exists for the message because ListLines never yields an empty line.
            if (w.size() != 4)
                return Fail("fonts.txt: " + w[0] + ": needs a path, a font file, a size and a colour");
            FontBuildOptions options;
            options.fontPath = (FONT_FOLDER / w[1]).string();
            // A size word that is not a number reads as 0, which BuildFont rejects as out of
            // range.
            options.pixelSize = int32_t(std::strtol(w[2].c_str(), nullptr, 10));
            unsigned long rgb = std::strtoul(w[3].c_str(), nullptr, 16);
            // The colour word is read as hexadecimal RRGGBB, e.g. ff8000 gives red 255, green 128
            // and blue 0; strtoul with base 16 also accepts a leading 0x.
            options.color = Color(int(rgb >> 16) & 255, int(rgb >> 8) & 255, int(rgb) & 255);
            BuiltFont font;
            std::string why;
            if (!BuildFont(options, font, why))
                return Fail("fonts.txt: " + w[0] + ": " + why);
            std::vector<uint8_t> metrics = EncodeFontMetrics(font.metrics);
            std::vector<uint8_t> strip = EncodeImage(*font.strip);
            if (metrics.empty() || strip.empty())
                return Fail("fonts.txt: " + w[0] + ": cannot store the font");
            // The .fnt is added before the .pzi. If the second Add fails, the first file stays in
            // the build, but the build as a whole has failed.
            if (!Add(w[0] + ".fnt", std::move(metrics)) || !Add(w[0] + ".pzi", std::move(strip)))
                return false;
        }
        return true;
    }

    // The level sources below Maps, compiled; the packs' "need.index" markers as they are.
    bool Levels()
    {
        // Every file below Maps must be a .txt source or named need.index; anything else stops the
        // build.
        for (const fs::path& relative : FilesBelow(data / "Maps")) {
            fs::path file = fs::path("Maps") / relative;
            std::string text;
            if (!ReadText(data / file, text))
                return Fail("cannot read " + file.string());
            if (relative.filename() == "need.index") {
                // need.index is stored byte for byte under its own name, loose or archived by the
                // usual prefix rule.
                if (!Add(ProgramPath(file), std::vector<uint8_t>(text.begin(), text.end())))
                    return false;
                continue;
            }
            if (relative.extension() != ".txt")
                return Fail(file.string() + ": not a level source (.txt) or need.index");
            std::vector<uint8_t> bytes;
            std::string why;
            if (!CompileLevelTextToBytes(text, &bytes, &why))
                return Fail(file.string() + ": " + why);
            // e.g. Maps/Beginner/01.txt is stored as Maps\Beginner\01.lev.
            if (!Add(ProgramPath(file, ".lev"), std::move(bytes)))
                return false;
        }
        return true;
    }

    // The localisation sources below localizations, compiled to ".loc" tables.
    bool Localizations()
    {
        for (const fs::path& relative : FilesBelow(data / "localizations")) {
            fs::path file = fs::path("localizations") / relative;
            // The extension is checked before reading, so a stray file fails without being read.
            if (relative.extension() != ".txt")
                return Fail(file.string() + ": not a localisation source (.txt)");
            std::string text;
            if (!ReadText(data / file, text))
                return Fail("cannot read " + file.string());
            LocalizationSource table;
            std::string why;
            if (!ParseLocalizationSource(text, table, why))
                return Fail(file.string() + ": " + why);
            std::vector<uint8_t> bytes = BuildLocalizationFile(table);
            // An empty table is reported as a text holding a NUL.
            if (bytes.empty())
                return Fail(file.string() + ": a text holds a NUL");
            if (!Add(ProgramPath(file, ".loc"), std::move(bytes)))
                return false;
        }
        return true;
    }

    // data is a copy. folder and error refer to the caller's objects, which must outlive the
    // Builder.
    fs::path data;
    FolderBuild& folder;
    std::string& error;
    // Path prefixes from archive.txt, in file order.
    std::vector<std::string> archived;
};

} // namespace

bool BuildProgramFolder(const fs::path& dataDir, FolderBuild& folder, std::string& error)
{
    std::error_code ec;
    // Checked here because each step treats missing sources as nothing to build, so a wrong folder
    // would otherwise not be reported.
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
        // generic_string uses '/' between components, so the hashed names do not depend on the
        // native separator.
        std::string name = relative.generic_string();
        std::string bytes;
        ReadText(dataDir / relative, bytes);
        // Each file's name length and size go in before its name and bytes, so different splits of
        // the same bytes differ: name "ab" with content "c" adds "2:1:", and name "a" with content
        // "bc" adds "1:2:".
        std::string sizes = std::to_string(name.size()) + ":" + std::to_string(bytes.size()) + ":";
        Md5Update(&context, sizes.data(), sizes.size());
        Md5Update(&context, name.data(), name.size());
        Md5Update(&context, bytes.data(), bytes.size());
    }
    uint8_t digest[16];
    Md5Final(&context, digest);
    return Md5Hex(digest, sizeof digest);
}
