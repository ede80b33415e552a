#pragma once
// What "Users.dat" and "Records.dat" share: a table kept in one file of records that follow one
// another to its end, loaded whole at start-up and saved whole at shut-down; bounded reading of
// the records' fields. Saving never leaves a damaged file behind: the file is replaced
// atomically, and a file that did not load whole is first copied beside itself, to the first of
// "Users.dat.bak", "Users.dat.bak2" ... at which nothing is yet (a link that leads nowhere takes
// its name too, so a copy never goes where a link leads); no copy is made when any of them holds
// its bytes already, past a free name too, and no earlier copy is ever replaced.
#include "game/CountedText.h"
#include "platform/Reason.h"

#include <cstdint>
#include <string>

class StreamReader;
class StreamWriter;
class VfsFolder;

// What reading one record came to.
enum class RecordRead {
    Kept,     // read whole and taken into the table
    Dropped,  // read whole, but the table would not take it
    Mended,   // read whole and taken, but changed to fit the table: the file counts as damaged
    Bad,      // cut short or not sound: the load ends before it
};

class RecordFile {
public:
    // A file larger than this is no table the game wrote: only the records before the limit are
    // read, and the file is kept as a backup at the next save. Far above what a long life of
    // play gives (a record of either file is well under a kilobyte), and within the 32-bit
    // sizes of the streams.
    static constexpr uint32_t MAX_FILE_SIZE = 16u << 20;

    // Empties the table, then loads its file of the context's program folder (at start-up).
    virtual void Init() = 0;
    // Saves the table to its file, then empties it (at shut-down): true when the file was written.
    virtual bool Shutdown() = 0;
    // Replaces the table with the records of the file in root (the context's file system when
    // null); no file gives an empty table.
    void Load(VfsFolder* root = nullptr);
    // Writes the table to the file in root (the context's file system when null): true when the
    // file was replaced. On any failure the old file stays as it was.
    bool Save(VfsFolder* root = nullptr);
    // Replaces the table with the records read from reader up to the end of its data or the
    // first bad record: true when every byte became part of the table. Load reads the file into
    // memory first and passes it here.
    bool LoadFrom(StreamReader& reader);
    // Writes every record in table order: false when a write fell short.
    bool SaveTo(StreamWriter& writer) const;
    // True when the last Load left part of the file behind, so the next Save keeps a backup.
    bool NeedsBackup() const { return needsBackup; }
    // Why the last Save failed (EIO when the system gave no reason); none after success.
    Reason SaveError() const { return saveError; }
    // The name of the copy of a file that did not load whole that the last Save kept beside it
    // ("Users.dat.bak"); empty when it kept none.
    const std::u16string& KeptCopy() const { return keptCopy; }
    // The file's name in the program folder.
    const char16_t* FileName() const { return fileName; }
    // Writes what the table holds, so that equal tables give equal bytes: SaveTo unless the file
    // holds parts that differ from save to save.
    virtual bool WriteContent(StreamWriter& writer) const { return SaveTo(writer); }
    // A number that changes with every change of what the table holds, or 0 when the table cannot
    // tell (its records are changed in place by their users).
    virtual uint64_t Revision() const { return 0; }
    // Empties the table.
    virtual void Clear() = 0;

protected:
    explicit RecordFile(const char16_t* name) : fileName(name) {}
    ~RecordFile() = default;
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    // Called before the first and after the last record of a load (LoadFrom, on the emptied
    // table), for the table's indexes and spare room that make loading many records fast.
    virtual void BeginLoad() {}
    virtual void EndLoad() {}
    // Called by Save before the records are written, for what the table makes ready for its file.
    virtual void BeforeSave() {}
    // Reads one record at the reader's position.
    virtual RecordRead ReadRecord(StreamReader& reader) = 0;
    // The number of records to write.
    virtual uint32_t RecordCount() const = 0;
    // Writes record at; false when a write fell short.
    virtual bool WriteRecord(StreamWriter& writer, uint32_t at) const = 0;

private:
    bool ReadRecords(StreamReader& reader);

    const char16_t* fileName;
    bool needsBackup = false;
    Reason saveError;
    std::u16string keptCopy;
};

// The root folder of the context's file system, or null.
VfsFolder* ContextRootFolder();

// The bytes between the reader's position and the end of its data; false when the stream cannot
// tell (no stream, or a file that could not be opened).
bool BytesLeft(StreamReader& reader, uint64_t& left);
// True when count records of at least recordSize bytes each can still follow.
bool CountFits(StreamReader& reader, uint64_t count, uint64_t recordSize);
// Reads a value; false when it falls short.
bool ReadField(StreamReader& reader, uint32_t& value);
bool ReadField(StreamReader& reader, int32_t& value);
bool ReadField(StreamReader& reader, uint8_t& value);
bool ReadField(StreamReader& reader, float& value);
// Reads a text of length units (0: no text). Refused when the units do not fit the bytes left or
// the last one is not the NUL.
bool ReadCountedText(StreamReader& reader, uint32_t length, CountedText& text);

// Writes a value; false when it falls short.
bool WriteField(StreamWriter& writer, uint32_t value);
bool WriteField(StreamWriter& writer, int32_t value);
bool WriteField(StreamWriter& writer, uint8_t value);
bool WriteField(StreamWriter& writer, float value);
// Writes every unit of the text (nothing for no text).
bool WriteCountedText(StreamWriter& writer, const CountedText& text);
