#pragma once
// The recorder and player of one run. Recording samples the bike into frames at a fixed interval
// of race time and writes every event (turn-around, object taken, sound) as it happens, all into
// memory; closing writes the ".rep" file whole, sealed by a double MD5 digest and the level
// file's digest. Playback drives the bike's bodies from a ".rep" file, interpolating between the
// frames that bracket the race time and replaying the events as their time comes.
//
// File layout: "PZR" 0x11; the level file name, the pack name and the player name (UTF-16, each
// NUL-terminated); chunks (ReplayChunk); a 38-byte trailer: final race time (float), crashed
// (u8), practice-or-aborted (u8), MD5(MD5(every byte before)), the level file's MD5.
//
// Replay files are outside data. A file that does not hold throughout refuses the playback before
// it starts: the magic, the trailer, names that are too long or are not file names, a chunk that
// is malformed, does not fit the file or does not inflate, frames that go back in time or beyond
// the final time, or no end chunk right before the trailer.
#include "game/InputRecord.h"
#include "game/ReplayChunk.h"
#include "platform/Reason.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class MemoryStream;
class StreamReader;
class StreamWriter;

inline constexpr uint8_t REPLAY_MAGIC[4] = {'P', 'Z', 'R', 0x11};
constexpr uint32_t REPLAY_TRAILER_BYTES = 38;
constexpr uint32_t REPLAY_DIGEST_BYTES = 16;
constexpr uint32_t REPLAY_FRAME_FLOATS = 9;
constexpr uint32_t REPLAY_FRAME_BYTES = REPLAY_FRAME_FLOATS * 4;
constexpr uint32_t REPLAY_FRAME_INTERVAL_MS = 100;
// Capacity of the player name read from a replay (the name is discarded).
constexpr uint32_t REPLAY_PLAYER_NAME_CAPACITY = 1024;
// Longest final time a replay may claim: 1000 minutes.
constexpr float REPLAY_MAX_RACE_MS = 60000000.0f;

// One sample of the bike, nine floats in file order.
struct ReplayFrame {
    float leftX = 0, leftY = 0;    // wheelBodyLeft position
    float rightX = 0, rightY = 0;  // wheelBodyRight position
    float riderX = 0, riderY = 0;  // riderAnchor's local position + frameBody position
    float leftAngle = 0, rightAngle = 0;
    float timeMs = 0;  // race time when taken

    // The nine floats in file order.
    void ToFloats(float out[REPLAY_FRAME_FLOATS]) const;
    void FromFloats(const float in[REPLAY_FRAME_FLOATS]);
};

class ReplaySession {
public:
    // Mode 0 records into memory (ok is true); any other mode opens replayPath for playback from
    // the root folder, and ok is false when it is missing or refused. Playback replaces the
    // session's level file name and pack by the replay's and selects the pack.
    ReplaySession(const char16_t* replayPath, const char16_t* levelName, const char16_t* packName,
                  const char16_t* playerName, uint8_t mode, uint32_t frameInterval, bool* ok);
    // Playback of an open replay, taking the reader.
    ReplaySession(StreamReader* reader, uint32_t frameInterval, bool* ok);
    // Releases everything; nothing is written.
    ~ReplaySession();
    ReplaySession(const ReplaySession&) = delete;
    ReplaySession& operator=(const ReplaySession&) = delete;

    // One call per physics step. Recording: events (or none) are stored, and the periodic frame
    // is taken; false. Playback: the bodies move to the race time and the events due are
    // replayed into events (turn at byte 4, taken object at byte 8); true once the replay ended.
    bool Update(InputRecord* events);
    // Appends one frame of the bike to the current chunk (nothing without the whole bike).
    void RecordFrame();
    // Recording: the closing frame, the end chunk and the trailer are written to the replay path,
    // replacing its file atomically. Both modes: everything is released. No reason, or why the
    // write failed (the old file then stays as it was); the bytes of a recording that could not
    // be written go to unsaved when it is given.
    Reason Close(std::vector<uint8_t>* unsaved = nullptr);
    // Releases everything without writing.
    void Discard();
    // True while recording.
    bool IsRecording() const { return mode == 0; }
    // The bytes recorded so far while recording; 0 before the recording starts.
    uint32_t RecordedBytes() const;

    uint8_t mode = 0;
    std::u16string path;
    uint32_t frameInterval = REPLAY_FRAME_INTERVAL_MS;
    ReplayFrame previous;
    ReplayFrame next;
    ReplayFrame interpolated;
    std::unique_ptr<StreamReader, void (*)(StreamReader*)> reader;
    std::unique_ptr<StreamWriter, void (*)(StreamWriter*)> writer;
    ReplayChunk chunk;
    std::unique_ptr<MemoryStream> memory;
    // Why a playback was refused; None when it was not.
    Reason refusal;

private:
    bool OpenPlayback(StreamReader* source);
    bool ReadName(std::u16string& out, uint32_t capacity);
    // Reads every chunk from the reader's position: true when all are sound, their frames go
    // forward in time within the final time, and the end chunk comes last, right before the
    // trailer. The reader is left anywhere.
    bool ChunksHold();
    // The next chunk of the file, checked for its type's size; false at the end of the data.
    bool ReadNextChunk();
    bool ReadFrame(ReplayFrame& frame);
    bool UpdateRecording(const InputRecord* events);
    bool UpdatePlayback(InputRecord* events);
    // Playback is over; the last frame is shown when asked.
    bool Finish(bool showLastFrame);
    void Interpolate(float raceTimeMs);
    void Apply(const ReplayFrame& frame) const;
    void WriteEventChunk(uint32_t type, const void* bytes, uint32_t length);
    void Release();

    uint32_t dataEnd = 0;        // playback: file offset of the trailer
    uint32_t framesRead = 0;     // playback
    float trailerTimeMs = 0;     // playback: the final time the trailer gives
    bool ended = false;          // playback
};
