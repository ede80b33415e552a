#pragma once
// Why a file, or what it holds, cannot be used: one code from one list, each with one text, and
// the errno of the system call that refused it where that call is the cause. The reader that
// refuses a file gives the reason; whoever tells the player or the level maker prints its text
// and adds nothing but the file's name (and, where the reader knows one, a place in it).
#include <cstdint>
#include <string>
#include <string_view>

struct Reason {
    enum Code : uint8_t {
        None,
        // Any file.
        NotThere,         // nothing of that name is there
        System,           // a system call refused it: error is the errno
        NotRegularFile,   // a device, a pipe or a socket lies there
        TooLarge,         // over the reader's limit
        Empty,
        ShortRead,        // fewer bytes came than the file holds
        DamagedInArchive, // its bytes in its archive do not unpack
        // Archives.
        NoMoreArchives,
        NotAnArchive,
        UnsafeEntryName,  // an entry's name could lead outside its folder
        // Tables of texts, and the player's tables.
        NotATable,
        EntriesCut,       // fewer entries are whole than the table announces (its detail: "<announced> <whole>")
        NameCut,          // a rider's name is longer than a player's (its detail: "<its length> <the length kept>")
        // Images and fonts.
        NotAnImage,
        ImageCut,         // the file ends inside its pixels
        NoGlyphs,
        FontTablesCut,    // a table's count runs past the file's end
        SpanBackwards,    // a glyph's right edge lies left of its left edge
        GlyphPastStrip,   // a glyph's span or the glyph top does not fit the strip
        GlyphPastSpans,   // a character range names glyphs the spans do not hold
        KerningPastPairs, // a glyph's kerning run names pairs the file does not hold
        // Sounds.
        NotASound,
        // Replays.
        ReplayTooShort,
        NotAReplay,
        ReplayEndUnreadable,
        ReplayTimeDamaged,
        ReplayNamesDamaged,
        ReplayNamesNoFiles,
        ReplayRecordingDamaged,
        // Levels.
        LevelDamaged,
        LevelTooLarge,    // over LEVEL_MAX_FILE_BYTES
        OutsideWorld,     // a point beyond the scene's extent
        TooDeep,          // over SCENE_MAX_SPAN_WORK
        TooLong,          // over SCENE_MAX_GRID_WORK
        GridTooBig,       // over SCENE_MAX_GRID_BYTES
        TooCrowded,       // over SCENE_MAX_STEP_ENTRIES
        OutOfMemory,
        // The key that seals a password, and what it seals.
        KeyWrongSize,     // the key file's size is no key's (its detail: the bytes it holds)
        KeyReadShort,
        KeyIsLink,        // a symbolic link lies where the key file is looked for
        PathPartIsFile,   // a part of the key's path is a file (its detail: that part)
        PathPartNotFolder, // a part of the key's path is neither a file nor a folder (its detail: that part)
        CipherUnavailable,
        NoHomeFolder,
        WrongKey,         // the key does not open it: another key sealed it, or it was changed
        SealedCut,        // too short to hold a sealed form
        NotAPassword,     // what it opens is an odd number of bytes
        CodeCount
    };

    constexpr Reason() = default;
    constexpr Reason(Code c, int e = 0) : code(c), error(c == System ? e : 0) {}
    // The reason of a failed system call: its errno, or ERROR_NOT_REGULAR_FILE (NotRegularFile);
    // none for 0.
    static Reason OfError(int error);
    // The reason a file to be read did not open: NotThere for ENOENT, else OfError (EIO when the
    // call gave no errno).
    static Reason OfOpen(int error);

    // True when there is a reason (the code is not None).
    constexpr explicit operator bool() const { return code != None; }
    friend constexpr bool operator==(const Reason&, const Reason&) = default;

    Code code = None;
    int error = 0; // the errno when code is System, else 0
};

// The reason in a few words, for the end of a line on stderr (the system's text for System).
const char* ReasonText(Reason reason);
// The same with the detail its code names, which the reader gives beside the reason: the part of
// a path before the words, a count of bytes in them; the words alone for no detail or a code that
// names none.
std::string ReasonText(Reason reason, std::string_view detail);
// What a reader's reason makes of its file, for the line that tells it: "is damaged" when what was
// read of it is used all the same (a cut, or a fault past its start), else "cannot be read".
const char* ReadProblem(Reason reason);
