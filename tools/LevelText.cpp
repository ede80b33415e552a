/*
 * Turns level text into a LevelSource one line at a time, and records in LevelTextLines the line
 * that each ground, sky, polygon, vertex, object and picture came from. LevelTextCompiler works
 * through the level, error string and line table that CompileLevelText hands it. Run cuts the text
 * at '\n' and passes each line to Line, which splits it into words and dispatches on the first
 * word. An open polygon is shared state: between "polygon" and "end" every line goes to
 * PolygonLine. The first error stops the compile with "line N: what" in error, and the level keeps
 * whatever was read before it.
 */
#include "tools/LevelText.h"

#include "game/LevelFile.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// The largest file coordinate the game can build.
constexpr double MAX_TEXT_COORDINATE = 32767.0 / LEVEL_TEXT_GAME_SCALE;

class LevelTextCompiler {
public:
    // The compiler owns none of the three pointers and writes through them as it reads, so they
    // must outlive Run.
    LevelTextCompiler(LevelSource* level, std::string* error, LevelTextLines* lines)
        : level(level), error(error), lines(lines)
    {
    }

    bool Run(std::string_view text)
    {
        while (!text.empty()) {
            // A text ending in '\n' gives no extra empty line, because the loop stops once text is
            // empty, while a last line without '\n' is still read; the '\r' of CRLF endings stays
            // in the line and Split skips it as a blank.
            const size_t end = text.find('\n');
            std::string_view line = text.substr(0, end);
            text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
            // Counted before Line runs, so errors name lines from 1.
            lineNumber++;
            if (!Line(line))
                return false;
        }
        // A polygon still open when the text runs out is reported against the last line read.
        if (polygon)
            return Fail("polygon without \"end\"");
        return true;
    }

private:
    // Always returns false, so every check can end with "return Fail(...)".
    bool Fail(const std::string& what)
    {
        *error = "line " + std::to_string(lineNumber) + ": " + what;
        return false;
    }

    // Splits a line into words; a word starting with '"' runs to the next '"' and keeps no quotes.
    bool Split(std::string_view line, std::vector<std::string>* words)
    {
        size_t i = 0;
        while (i < line.size()) {
            const char c = line[i];
            // A '#' outside quotes ends the line even in the middle of a word, so "10#x" gives the
            // word "10"; inside quotes it is kept.
            if (c == '#')
                break;
            if (c == ' ' || c == '\t' || c == '\r') {
                i++;
                continue;
            }
            if (c == '"') {
                // A quoted word may hold spaces and '#', and "" gives an empty word, which Text
                // accepts as an empty value.
                const size_t close = line.find('"', i + 1);
                if (close == std::string_view::npos)
                    return Fail("unclosed quote");
                words->emplace_back(line.substr(i + 1, close - i - 1));
                i = close + 1;
                continue;
            }
            // A '"' met inside an unquoted word does not start a quoted one: a"b is a single word
            // that keeps its quote.
            const size_t start = i;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '#')
                i++;
            words->emplace_back(line.substr(start, i - start));
        }
        return true;
    }

    bool Number(const std::string& word, double* out)
    {
        char* end = nullptr;
        errno = 0;
        // The whole word must be used: "12abc" leaves end on 'a'. "inf" and "nan" parse, but they
        // fail the isfinite test.
        const double value = std::strtod(word.c_str(), &end);
        if (word.empty() || *end != 0 || errno == ERANGE || !std::isfinite(value))
            return Fail("\"" + word + "\" is not a number");
        *out = value;
        return true;
    }

    bool Coordinate(const std::string& word, double* out)
    {
        if (!Number(word, out))
            return false;
        // MAX_TEXT_COORDINATE is 32767 / 32 = 1023.96875, so 1023.96875 passes and 1024 is
        // refused; each coordinate is checked on its own.
        if (std::fabs(*out) > MAX_TEXT_COORDINATE) {
            char range[64];
            // %.10g prints the bounds in full, as "-1023.96875 to 1023.96875".
            std::snprintf(range, sizeof range, "%.10g to %.10g", -MAX_TEXT_COORDINATE, MAX_TEXT_COORDINATE);
            return Fail("coordinate " + word + " is out of range (" + range + ")");
        }
        return true;
    }

    bool Integer(const std::string& word, int32_t* out)
    {
        char* end = nullptr;
        errno = 0;
        // Base 10 only and the whole word, so "0x10" and "3.0" are refused; the explicit INT32
        // bounds matter where long is wider than 32 bits and strtol would not report 4294967296 as
        // ERANGE.
        const long value = std::strtol(word.c_str(), &end, 10);
        if (word.empty() || *end != 0 || errno == ERANGE || value < INT32_MIN || value > INT32_MAX)
            return Fail("\"" + word + "\" is not an integer");
        *out = int32_t(value);
        return true;
    }

    // Printable ASCII of at most limit bytes.
    bool Text(const std::string& word, size_t limit, const char* what, std::string* out)
    {
        // The limit counts the bytes of the word once its quotes are gone; an empty word passes
        // and stores an empty text.
        if (word.size() > limit)
            return Fail(std::string(what) + " longer than " + std::to_string(limit) + " bytes");
        for (unsigned char c : word)
            if (c < 0x20 || c > 0x7E)
                return Fail(std::string(what) + " is not printable ASCII");
        *out = word;
        return true;
    }

    bool Once(const char* key, bool* seen)
    {
        // Each caller runs Once before Text, so a repeated key fails as "second ..." even when its
        // value is bad as well. None of the four keys is required.
        if (*seen)
            return Fail(std::string("second \"") + key + "\"");
        *seen = true;
        return true;
    }

    bool Line(std::string_view line)
    {
        std::vector<std::string> w;
        if (!Split(line, &w))
            return false;
        // Blank and comment-only lines give no words and are skipped, even inside a polygon.
        if (w.empty())
            return true;
        // While a polygon is open, a keyword line is read as a vertex and fails as one.
        if (polygon)
            return PolygonLine(w);
        const std::string& key = w[0];
        if (key == "title" || key == "name" || key == "ground" || key == "sky") {
            if (w.size() != 2)
                return Fail("\"" + key + "\" takes one value");
            if (key == "title")
                return Once("title", &seenTitle) && Text(w[1], LEVEL_TITLE_BYTES, "title", &level->title);
            if (key == "name")
                return Once("name", &seenName) && Text(w[1], LEVEL_NAME_BYTES, "name", &level->name);
            if (key == "ground") {
                // Of the single-value keys, only ground and sky get their lines recorded; title
                // and name get none.
                lines->ground = lineNumber;
                return Once("ground", &seenGround) &&
                       Text(w[1], LEVEL_TEXTURE_NAME_BYTES, "ground texture", &level->groundTexture);
            }
            lines->sky = lineNumber;
            return Once("sky", &seenSky) && Text(w[1], LEVEL_TEXTURE_NAME_BYTES, "sky texture", &level->skyTexture);
        }
        if (key == "polygon")
            return PolygonStart(w);
        if (key == "start" || key == "exit" || key == "food" || key == "killer" || key == "object")
            return Object(w);
        if (key == "picture")
            return Picture(w);
        if (key == "end")
            return Fail("\"end\" outside a polygon");
        return Fail("unknown keyword \"" + key + "\"");
    }

    bool PolygonStart(const std::vector<std::string>& w)
    {
        LevelSourcePolygon p;
        // Options may come in any order and may repeat, and each one ORs its bits in: with grass
        // as 1, "grass flags 2" stores 3. A "flags" that is the last word, with no number after
        // it, falls through to the unknown-option error.
        for (size_t i = 1; i < w.size(); i++) {
            if (w[i] == "grass")
                p.flags |= POLYGON_GRASS;
            else if (w[i] == "outer")
                p.flags |= POLYGON_OUTER;
            else if (w[i] == "flags" && i + 1 < w.size()) {
                int32_t flags = 0;
                if (!Integer(w[++i], &flags))
                    return false;
                p.flags |= flags;
            } else
                return Fail("unknown polygon option \"" + w[i] + "\"");
        }
        level->polygons.push_back(std::move(p));
        // The pointer into polygons stays valid because nothing is pushed onto polygons until this
        // one's "end": Line sends every line to PolygonLine while it is set.
        polygon = &level->polygons.back();
        lines->polygons.push_back(lineNumber);
        // vertices grows together with polygons, so each polygon's vertex lines sit at that
        // polygon's index.
        lines->vertices.emplace_back();
        return true;
    }

    bool PolygonLine(const std::vector<std::string>& w)
    {
        // "end" must stand alone; "end 5" has two words, so it is read as a vertex and fails
        // because "end" is not a number.
        if (w.size() == 1 && w[0] == "end") {
            if (polygon->vertices.size() < 3)
                return Fail("a polygon needs at least three vertices");
            polygon = nullptr;
            return true;
        }
        if (w.size() != 2)
            return Fail("expected \"x y\" or \"end\"");
        LevelSourceVertex v;
        if (!Coordinate(w[0], &v.x) || !Coordinate(w[1], &v.y))
            return false;
        polygon->vertices.push_back(v);
        lines->vertices.back().push_back(lineNumber);
        return true;
    }

    bool Object(const std::vector<std::string>& w)
    {
        LevelSourceObject o;
        size_t i = 1;
        const std::string& key = w[0];
        // A kind given by number gets the same default as its keyword, because the default
        // parameter is chosen after the kind: "object 2 20 -3" is food with parameter -1.
        if (key == "object") {
            if (w.size() < 2)
                return Fail("\"object\" needs a kind");
            if (!Integer(w[1], &o.kind))
                return false;
            if (o.kind < OBJECT_EXIT || o.kind > OBJECT_START)
                return Fail("object kind " + w[1] + " is not stored in level files");
            i = 2;
        } else
            o.kind = key == "start" ? OBJECT_START : key == "exit" ? OBJECT_EXIT : key == "food" ? OBJECT_FOOD : OBJECT_KILLER;
        // Food keeps the gravity unless told otherwise (any parameter outside 0..4 does).
        o.parameter = o.kind == OBJECT_FOOD ? -1 : 0;
        if (w.size() < i + 2)
            return Fail("\"" + key + "\" needs x and y");
        if (!Coordinate(w[i], &o.x) || !Coordinate(w[i + 1], &o.y))
            return false;
        // Options come in name-value pairs after x and y and may repeat, with the last one
        // winning; "param" writes the same field as "gravity", so "gravity up param 7" stores 7.
        for (i += 2; i < w.size(); i += 2) {
            if (i + 1 >= w.size())
                return Fail("\"" + w[i] + "\" needs a value");
            const std::string& option = w[i];
            const std::string& value = w[i + 1];
            // "gravity" is known only for food; on any other kind it falls through to the
            // unknown-option error.
            if (option == "gravity" && o.kind == OBJECT_FOOD) {
                static const struct {
                    const char* word;
                    int32_t parameter;
                } gravities[] = {{"down", 0}, {"up", 1}, {"left", 3}, {"right", 4}, {"keep", -1}};
                // The table maps a word to its stored parameter: "up" gives 1 and "left" gives 3,
                // and no word gives 2.
                bool found = false;
                for (const auto& g : gravities)
                    if (value == g.word) {
                        o.parameter = g.parameter;
                        found = true;
                    }
                if (!found)
                    return Fail("gravity is down, up, left, right or keep, not \"" + value + "\"");
            } else if (option == "param") {
                if (!Integer(value, &o.parameter))
                    return false;
            } else if (option == "spare") {
                if (!Integer(value, &o.spare))
                    return false;
            } else
                return Fail("unknown object option \"" + option + "\"");
        }
        level->objects.push_back(o);
        lines->objects.push_back(lineNumber);
        return true;
    }

    bool Picture(const std::vector<std::string>& w)
    {
        LevelSourcePicture p;
        if (w.size() < 4)
            return Fail("\"picture\" needs a name, x and y");
        // The name, texture and mask all share the LEVEL_PICTURE_NAME_BYTES limit.
        if (!Text(w[1], LEVEL_PICTURE_NAME_BYTES, "picture name", &p.name) || !Coordinate(w[2], &p.x) ||
            !Coordinate(w[3], &p.y))
            return false;
        // Options are read in pairs as for objects, and a repeated option overwrites the earlier
        // value.
        for (size_t i = 4; i < w.size(); i += 2) {
            if (i + 1 >= w.size())
                return Fail("\"" + w[i] + "\" needs a value");
            const std::string& option = w[i];
            const std::string& value = w[i + 1];
            bool ok;
            if (option == "texture")
                ok = Text(value, LEVEL_PICTURE_NAME_BYTES, "picture texture", &p.textureName);
            else if (option == "mask")
                ok = Text(value, LEVEL_PICTURE_NAME_BYTES, "picture mask", &p.maskName);
            else if (option == "value")
                ok = Integer(value, &p.firstValue);
            else if (option == "value2")
                ok = Integer(value, &p.secondValue);
            else
                return Fail("unknown picture option \"" + option + "\"");
            if (!ok)
                return false;
        }
        level->pictures.push_back(std::move(p));
        lines->pictures.push_back(lineNumber);
        return true;
    }

    LevelSource* level;
    std::string* error;
    LevelTextLines* lines;
    LevelSourcePolygon* polygon = nullptr;  // the polygon being read, until its "end"
    // The 1-based number of the line being read, which Fail puts in front of each message.
    int lineNumber = 0;
    // These let Once refuse a second title, name, ground or sky.
    bool seenTitle = false;
    bool seenName = false;
    bool seenGround = false;
    bool seenSky = false;
};

} // namespace

bool CompileLevelText(std::string_view text, LevelSource* level, std::string* error, LevelTextLines* lines)
{
    *level = LevelSource();
    // Everything is reset first, so a failed compile leaves only what was read before the error
    // and nothing from an earlier level.
    error->clear();
    // When no table is given, a local one takes the records, so the compiler never has to test for
    // null.
    LevelTextLines unused;
    LevelTextLines* kept = lines ? lines : &unused;
    *kept = LevelTextLines();
    return LevelTextCompiler(level, error, kept).Run(text);
}

bool CompileLevelTextToBytes(std::string_view text, std::vector<uint8_t>* bytes, std::string* error)
{
    LevelSource level;
    // bytes is left untouched when the text fails to compile.
    if (!CompileLevelText(text, &level, error))
        return false;
    *bytes = WriteLevel(level);
    return true;
}
