/*
 * Turns a failed call's errno into a reason, and a reason into the words printed after a file's
 * name. OfOpen and OfError classify the failure. ReasonText gives each code its fixed words, or
 * strerror's for System, and its detail overload fills in the counts or path part that a few codes
 * carry. ReadProblem picks the verb for the line: whether what was read is used all the same.
 */
#include "platform/Reason.h"

#include "platform/FileReplacement.h"

#include <cerrno>
#include <cstring>

Reason Reason::OfError(int error)
{
    // 0 means the call reported no error, so there is no reason. ERROR_NOT_REGULAR_FILE becomes
    // NotRegularFile, and every other value is kept as System with that errno.
    if (error == 0)
        return Reason();
    return error == ERROR_NOT_REGULAR_FILE ? Reason(NotRegularFile) : Reason(System, error);
}

Reason Reason::OfOpen(int error)
{
    // errno 0 is turned into EIO, so a failed open never yields None.
    return error == ENOENT ? Reason(NotThere) : OfError(error != 0 ? error : EIO);
}

const char* ReasonText(Reason reason)
{
    switch (reason.code) {
    case Reason::None:
        return "none";
    case Reason::NotThere:
        return "the file is not there";
    case Reason::System:
        // System is the only code whose words come from the system, through the errno kept in the
        // reason.
        return strerror(reason.error);
    case Reason::NotRegularFile:
        return "Not a regular file";
    case Reason::TooLarge:
        return "it is too large";
    case Reason::Empty:
        return "it is empty";
    case Reason::ShortRead:
        return "it cannot be read";
    case Reason::DamagedInArchive:
        return "its bytes in its archive are damaged";
    case Reason::NoMoreArchives:
        return "the game reads no more archives";
    case Reason::NotAnArchive:
        return "it is not an archive, or it is damaged";
    case Reason::UnsafeEntryName:
        return "an entry's name is no file name";
    case Reason::NotATable:
        return "it is no localisation table (its magic differs, or it is too large)";
    case Reason::EntriesCut:
        return "not every entry it announces is whole";
    case Reason::NameCut:
        return "a rider's name is cut to a player's length";
    case Reason::NotAnImage:
        return "it is not an image the game reads";
    case Reason::ImageCut:
        return "it ends inside its pixels";
    case Reason::NoGlyphs:
        return "it holds no glyphs";
    case Reason::FontTablesCut:
        return "its tables run past its end";
    case Reason::SpanBackwards:
        return "a glyph's span runs backwards";
    case Reason::GlyphPastStrip:
        return "a glyph lies outside its strip";
    case Reason::GlyphPastSpans:
        return "a character's glyph lies past the spans";
    case Reason::KerningPastPairs:
        return "a kerning run lies past the pairs";
    case Reason::NotASound:
        return "it is not a sound the game plays";
    case Reason::ReplayTooShort:
        return "it is too short to be a replay";
    case Reason::NotAReplay:
        return "it is not a replay";
    case Reason::ReplayEndUnreadable:
        return "its end cannot be read";
    case Reason::ReplayTimeDamaged:
        return "its final time is damaged";
    case Reason::ReplayNamesDamaged:
        return "its names are damaged or too long";
    case Reason::ReplayNamesNoFiles:
        return "its level or pack is no file name";
    case Reason::ReplayRecordingDamaged:
        return "its recording is damaged";
    case Reason::LevelDamaged:
        return "the file is damaged";
    case Reason::LevelTooLarge:
        return "the file is over 2 MB";
    case Reason::OutsideWorld:
        return "a point lies outside the world";
    case Reason::TooDeep:
        return "the ground is too deep to build";
    case Reason::TooLong:
        return "the ground's edges would take too long to enter into the collision grid";
    case Reason::GridTooBig:
        return "the collision grid would be over its memory";
    case Reason::TooCrowded:
        return "too many vertices for one step to meet";
    case Reason::OutOfMemory:
        return "out of memory";
    case Reason::KeyWrongSize:
        return "it does not hold one key of 32 bytes";
    case Reason::KeyReadShort:
        return "it could not be read whole";
    case Reason::KeyIsLink:
        return "it is a symbolic link; the key must be a plain file";
    case Reason::PathPartIsFile:
        return "is a file, not a folder";
    case Reason::PathPartNotFolder:
        return "is not a folder";
    case Reason::CipherUnavailable:
        return "the cipher library does not start";
    case Reason::NoHomeFolder:
        return "neither XDG_DATA_HOME nor a home folder is known";
    case Reason::WrongKey:
        return "it is not the key that sealed it";
    case Reason::SealedCut:
        return "what was sealed is cut short";
    case Reason::NotAPassword:
        return "what it opens is no password";
    // CodeCount is no reason; it falls through to "unknown", as any value outside the list does.
    case Reason::CodeCount:
        break;
    }
    return "unknown";
}

std::string ReasonText(Reason reason, std::string_view detail)
{
    if (detail.empty())
        return ReasonText(reason);
    // The two numbers of a detail that holds two, split at the space.
    const size_t space = detail.find(' ');
    const std::string first(detail.substr(0, space));
    const std::string second(space == std::string_view::npos ? std::string_view() : detail.substr(space + 1));
    switch (reason.code) {
    case Reason::EntriesCut:
        return first + " entries announced, " + second + " read whole";
    case Reason::NameCut:
        return "a rider's name of " + first + " characters is cut to " + second;
    // KeyWrongSize uses the whole detail, a single count of bytes.
    case Reason::KeyWrongSize:
        return "it holds " + std::string(detail) + " bytes, not a key's 32";
    case Reason::PathPartIsFile:
    case Reason::PathPartNotFolder:
        // The path part goes before the code's own words, so detail "keys" reads "keys is a file,
        // not a folder".
        return std::string(detail) + " " + ReasonText(reason);
    // Every other code ignores the detail.
    default:
        return ReasonText(reason);
    }
}

const char* ReadProblem(Reason reason)
{
    // The listed codes are those whose reader keeps what it read, and each comment says what
    // stays. Every other reason, None included, reads "cannot be read".
    switch (reason.code) {
    case Reason::UnsafeEntryName: // the other entries are mounted
    case Reason::EntriesCut:      // the whole entries are shown
    case Reason::NameCut:         // the rider stays, with the cut name
    case Reason::ImageCut:        // the rest of the image stays black
    case Reason::FontTablesCut:   // the glyphs outside show as missing ones
    case Reason::SpanBackwards:
    case Reason::GlyphPastStrip:
    case Reason::GlyphPastSpans:
    case Reason::KerningPastPairs:
        return "is damaged";
    default:
        return "cannot be read";
    }
}
