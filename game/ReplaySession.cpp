/*
 * Records one run of the bike into an in-memory replay and plays such a replay back by moving the
 * physics bodies. Recording starts in the constructor, which writes the magic and three names into
 * a growable MemoryStream. Each Update then adds sampled frames to the pending frames chunk, and
 * on each event it closes that chunk and writes one chunk per event. Close adds the last frame, an
 * end chunk and the trailer, seals the bytes with digests and replaces the file. Playback runs
 * OpenPlayback to check the whole file before it changes any game state, and UpdatePlayback then
 * takes chunks up to the race time and blends between the two frames around it. Both modes share
 * the one chunk buffer and free everything through Release.
 */
#include "game/ReplaySession.h"

#include "foundation/Md5.h"
#include "foundation/MemoryStream.h"
#include "foundation/StreamReader.h"
#include "foundation/StreamWriter.h"
#include "foundation/VirtualFileSystem.h"
#include "game/AppContext.h"
#include "game/GameSession.h"
#include "game/physics/BodyVertex.h"
#include "game/physics/RigidBody.h"
#include "game/SoundManager.h"
#include "platform/Files.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Three floats of the crash point at four bytes each, which is the fixed data size of an end
// chunk.
constexpr uint32_t CRASH_POINT_BYTES = 12;
// The sound chunk written for each sound event byte, in writing order.
constexpr struct {
    uint32_t eventByte;
    uint8_t sound;
} SOUND_EVENTS[] = {
    {REPLAY_EVENT_SPRING, SOUND_SPRING_1},
    {REPLAY_EVENT_BUTTON, SOUND_BUTTON},
    {REPLAY_EVENT_START, SOUND_START},
    {REPLAY_EVENT_TIRE, SOUND_TIRE},
};

// Both the playback open and the replacement in Close go through this folder; it is null when the
// context has no file system.
VfsFolder* Root()
{
    VirtualFileSystem* fileSystem = *AppContext::Instance()->fileSystem;
    return fileSystem ? fileSystem->GetRoot() : nullptr;
}

// memcpy copies the bits without a pointer cast. FloatBits and BitsFloat undo each other, so a
// float written by RecordFrame reads back bit for bit.
uint32_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

float BitsFloat(uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

// The data size a chunk type must have; -1 for any multiple of a frame, -2 for an unknown type.
int64_t ChunkDataSize(uint32_t type)
{
    // ReadNextChunk refuses a chunk whose rawSize differs from this. A take chunk must hold
    // exactly 4 bytes; a frames chunk of 72 bytes holds two 36-byte frames, while one of 40 bytes
    // is refused.
    switch (type) {
    case REPLAY_CHUNK_FRAMES:
        return -1;
    case REPLAY_CHUNK_TURN:
        return 0;
    case REPLAY_CHUNK_TAKE:
        return 4;
    case REPLAY_CHUNK_END:
        return CRASH_POINT_BYTES;
    case REPLAY_CHUNK_SOUND:
        return 1;
    default:
        return -2;
    }
}

// A safe file name, or (for the pack) empty.
bool IsReplayName(const std::u16string& name, bool mayBeEmpty)
{
    // An empty level name is refused and an empty pack is allowed. Any other name must pass
    // IsSafePathComponent, because OpenPlayback hands the names to the session as its level file
    // name and pack.
    if (name.empty())
        return mayBeEmpty;
    return IsSafePathComponent(name);
}

} // namespace

void ReplayFrame::ToFloats(float out[REPLAY_FRAME_FLOATS]) const
{
    // This order fixes where each of the nine floats sits in the file. FromFloats reads the same
    // indices, and Interpolate relies on both to blend field by field.
    const float values[REPLAY_FRAME_FLOATS] = {leftX, leftY, rightX, rightY, riderX, riderY, leftAngle, rightAngle, timeMs};
    std::memcpy(out, values, sizeof values);
}

void ReplayFrame::FromFloats(const float in[REPLAY_FRAME_FLOATS])
{
    leftX = in[0];
    leftY = in[1];
    rightX = in[2];
    rightY = in[3];
    riderX = in[4];
    riderY = in[5];
    leftAngle = in[6];
    rightAngle = in[7];
    timeMs = in[8];
}

ReplaySession::ReplaySession(const char16_t* replayPath, const char16_t* levelName, const char16_t* packName,
                             const char16_t* playerName, uint8_t replayMode, uint32_t interval, bool* ok)
    : mode(replayMode)
    , path(replayPath ? replayPath : u"")
    , frameInterval(interval)
    , reader(nullptr, DeleteStreamReader)
    , writer(nullptr, DeleteStreamWriter)
    , chunk(REPLAY_CHUNK_FRAMES, REPLAY_CHUNK_GROWTH)
{
    if (mode != 0) {
        VfsFolder* root = Root();
        // refusal starts as NotThere, so a missing root or a failed OpenRead reports that unless
        // OpenRead writes a reason of its own.
        refusal = Reason::NotThere;
        StreamReader* source = root ? root->OpenRead(WideString(path.c_str()), &refusal) : nullptr;
        // OpenPlayback takes source into reader even when it refuses it, so Release frees it on
        // failure.
        bool opened = source && OpenPlayback(source);
        if (!opened)
            Release();
        if (ok)
            *ok = opened;
        return;
    }
    // The whole recording stays in memory; no file is touched until Close.
    memory = std::make_unique<MemoryStream>();
    memory->AllocateGrowable();
    writer.reset(new StreamWriter(memory.get(), true));
    writer->Seek(0, STREAM_SEEK_BEGIN);
    // The header is the magic followed by the level, pack and player names, which is the layout
    // OpenPlayback reads back.
    for (uint8_t byte : REPLAY_MAGIC)
        writer->WriteU8(byte);
    writer->WriteString(levelName ? levelName : u"");
    writer->WriteString(packName ? packName : u"");
    writer->WriteString(playerName ? playerName : u"");
    if (ok)
        *ok = true;
}

// Playback from a reader that is already open: there is no path, so there is no file lookup.
ReplaySession::ReplaySession(StreamReader* source, uint32_t interval, bool* ok)
    : mode(1)
    , frameInterval(interval)
    , reader(nullptr, DeleteStreamReader)
    , writer(nullptr, DeleteStreamWriter)
    , chunk(REPLAY_CHUNK_FRAMES, REPLAY_CHUNK_GROWTH)
{
    bool opened = source && OpenPlayback(source);
    if (!opened)
        Release();
    if (ok)
        *ok = opened;
}

ReplaySession::~ReplaySession() { Release(); }

uint32_t ReplaySession::RecordedBytes() const
{
    // The writer writes in order from offset 0, so Tell gives the recorded length. During playback
    // memory is null and the result is 0.
    return memory ? uint32_t(memory->Tell()) : 0;
}

// Checks run in order: size, magic, trailer, names, then every chunk. AppContext and the session
// are written only after all of them pass, so a refused replay leaves the game state as it was.
// Each failed check stores its own reason in refusal.
bool ReplaySession::OpenPlayback(StreamReader* source)
{
    reader.reset(source);
    AppContext* ctx = AppContext::Instance();
    const int64_t size = reader->GetSize();
    // The magic, three empty names (a two-byte terminator each) and the trailer: 4 + 6 + 38 = 48
    // bytes.
    const int64_t smallest = int64_t(sizeof REPLAY_MAGIC) + 3 * 2 + REPLAY_TRAILER_BYTES;
    auto refuse = [&](Reason why) {
        refusal = why;
        return false;
    };
    if (size < 0)
        return refuse(Reason::ShortRead);
    if (size < smallest)
        return refuse(Reason::ReplayTooShort);
    // Seek and Tell work with int32_t offsets, so a larger file could not be addressed.
    if (size > INT32_MAX)
        return refuse(Reason::TooLarge);
    // Every later read of names and chunks is bounded by dataEnd, so the trailer is never read as
    // data. A 1000-byte file gives a dataEnd of 962.
    dataEnd = uint32_t(size) - REPLAY_TRAILER_BYTES;

    uint8_t magic[sizeof REPLAY_MAGIC];
    if (reader->Read(magic, sizeof magic) != int32_t(sizeof magic) || std::memcmp(magic, REPLAY_MAGIC, sizeof magic) != 0)
        return refuse(Reason::NotAReplay);

    uint32_t timeBits = 0;
    uint8_t crashed = 0, aborted = 0;
    // Reads the time, crashed and aborted bytes of the trailer. The two digests after them are not
    // read.
    if (reader->Seek(-int32_t(REPLAY_TRAILER_BYTES), STREAM_SEEK_END) < 0 || reader->ReadU32(&timeBits) != 0 ||
        reader->ReadU8(&crashed) != 0 || reader->ReadU8(&aborted) != 0)
        return refuse(Reason::ReplayEndUnreadable);
    const float finalTime = BitsFloat(timeBits);
    // Written as a negated test so that NaN is refused as well: both comparisons are false for it.
    if (!(finalTime >= 0.0f && finalTime <= REPLAY_MAX_RACE_MS))
        return refuse(Reason::ReplayTimeDamaged);

    std::u16string level, pack, player;
    // The player name is read only to step past it. Each capacity counts the terminator, so
    // SESSION_NAME_MAX + 1 allows SESSION_NAME_MAX units.
    if (reader->Seek(int32_t(sizeof REPLAY_MAGIC), STREAM_SEEK_BEGIN) < 0 || !ReadName(level, SESSION_NAME_MAX + 1) ||
        !ReadName(pack, SESSION_NAME_MAX + 1) || !ReadName(player, REPLAY_PLAYER_NAME_CAPACITY))
        return refuse(Reason::ReplayNamesDamaged);
    if (!IsReplayName(level, false) || !IsReplayName(pack, true))
        return refuse(Reason::ReplayNamesNoFiles);

    // This must be set before ChunksHold, because ReadFrame checks every frame's time against it.
    trailerTimeMs = finalTime;
    const int32_t chunksStart = reader->GetStream()->Tell();
    // ChunksHold reads every chunk once as a dry run and leaves the reader anywhere. The reader is
    // sent back to chunksStart for the real playback.
    if (chunksStart < 0 || !ChunksHold() || reader->Seek(chunksStart, STREAM_SEEK_BEGIN) < 0)
        return refuse(Reason::ReplayRecordingDamaged);
    ctx->finalTimeMs = finalTime;
    ctx->crashed = crashed;
    ctx->aborted = aborted;
    if (GameSession* session = ctx->session) {
        session->levelFileName = level;
        session->currentPack = pack;
    }
    // The first chunk; a replay without one plays nothing.
    ended = !ReadNextChunk();
    if (GameSession* session = ctx->session)
        session->SetPack(pack.c_str());
    return true;
}

// whole becomes true only when an end chunk finishes exactly at dataEnd. Any other chunk, or an
// end chunk that finishes earlier, lets the loop go on, and running out of valid chunks leaves
// whole false. framesRead is reset because ReadFrame's time-order check depends on it and playback
// must start from zero.
bool ReplaySession::ChunksHold()
{
    ReplayFrame frame;
    bool whole = false;
    while (!whole && ReadNextChunk()) {
        if (chunk.type == REPLAY_CHUNK_FRAMES) {
            while (!chunk.AtEnd())
                if (!ReadFrame(frame))
                    return false;
        }
        whole = chunk.type == REPLAY_CHUNK_END && reader->GetStream()->Tell() == int32_t(dataEnd);
    }
    // The dry run's last chunk is not played, so its buffer is freed.
    chunk.Free();
    framesRead = 0;
    return whole;
}

// Each unit must lie wholly before dataEnd. capacity counts the terminator: with a capacity of 3,
// "ab" plus NUL passes, while "abc" plus NUL fails.
bool ReplaySession::ReadName(std::u16string& out, uint32_t capacity)
{
    out.clear();
    for (uint32_t n = 0; n < capacity; n++) {
        uint16_t unit = 0;
        const int32_t at = reader->GetStream()->Tell();
        if (at < 0 || uint32_t(at) + 2 > dataEnd || reader->ReadU16(&unit) != 0)
            return false;
        if (unit == 0)
            return true;
        out.push_back(char16_t(unit));
    }
    return false; // no terminator within the capacity: too long
}

bool ReplaySession::ReadNextChunk()
{
    const int32_t at = reader ? reader->GetStream()->Tell() : -1;
    // Reaching dataEnd means there are no more chunks; the trailer is never parsed as one.
    if (at < 0 || uint32_t(at) >= dataEnd)
        return false;
    // The bytes left before the trailer cap the chunk, so a chunk cannot claim data that runs into
    // the trailer.
    if (!chunk.ReadFrom(*reader, dataEnd - uint32_t(at)))
        return false;
    const int64_t size = ChunkDataSize(chunk.type);
    // A size that does not fit the type frees the chunk and returns false, just as at the end of
    // the data, so callers see both cases the same way.
    if (size == -2 || (size >= 0 && chunk.rawSize != uint64_t(size)) ||
        (size == -1 && chunk.rawSize % REPLAY_FRAME_BYTES != 0)) {
        chunk.Free();
        return false;
    }
    return true;
}

// Decodes 36 bytes as nine little-endian floats, whatever the host byte order. The frame passed in
// is the last one accepted, used for the order check, and it is overwritten and counted only on
// success.
bool ReplaySession::ReadFrame(ReplayFrame& frame)
{
    uint8_t bytes[REPLAY_FRAME_BYTES];
    if (chunk.Read(bytes, sizeof bytes) != sizeof bytes)
        return false;
    float values[REPLAY_FRAME_FLOATS];
    for (uint32_t i = 0; i < REPLAY_FRAME_FLOATS; i++) {
        uint32_t bits = uint32_t(bytes[4 * i]) | uint32_t(bytes[4 * i + 1]) << 8 | uint32_t(bytes[4 * i + 2]) << 16 |
                        uint32_t(bytes[4 * i + 3]) << 24;
        values[i] = BitsFloat(bits);
        if (!std::isfinite(values[i]))
            return false;
    }
    ReplayFrame read;
    read.FromFloats(values);
    // Frames are taken in race-time order, none after the end of the run.
    if ((framesRead > 0 && read.timeMs < frame.timeMs) || read.timeMs < 0.0f || read.timeMs > trailerTimeMs)
        return false;
    frame = read;
    framesRead++;
    return true;
}

bool ReplaySession::Update(InputRecord* events)
{
    return mode == 0 ? UpdateRecording(events) : UpdatePlayback(events);
}

void ReplaySession::WriteEventChunk(uint32_t type, const void* bytes, uint32_t length)
{
    // Each event gets its own chunk of exactly its length, which is the form UpdatePlayback reads
    // back.
    ReplayChunk event(type, length);
    if (length)
        event.Append(bytes, length);
    event.WriteTo(*writer, false);
}

// On an event, a frame is taken at that moment and the pending frames chunk is flushed. Event
// chunks follow in a fixed order (turn, take, then sounds in SOUND_EVENTS order), and playback
// fires them in that file order. Always returns false.
bool ReplaySession::UpdateRecording(const InputRecord* events)
{
    AppContext* ctx = AppContext::Instance();
    if (!writer)
        return false;
    if (events && events->HasEvent()) {
        // The frame at the moment of the event closes the pending frames chunk.
        RecordFrame();
        chunk.WriteTo(*writer, false);
        if ((*events)[REPLAY_EVENT_TURN])
            WriteEventChunk(REPLAY_CHUNK_TURN, nullptr, 0);
        if ((*events)[REPLAY_EVENT_TAKE]) {
            const uint32_t index = uint32_t(events->ObjectIndex());
            // The object index is stored as four little-endian bytes, the size ChunkDataSize
            // requires for a take chunk.
            const uint8_t bytes[4] = {uint8_t(index), uint8_t(index >> 8), uint8_t(index >> 16), uint8_t(index >> 24)};
            WriteEventChunk(REPLAY_CHUNK_TAKE, bytes, 4);
        }
        for (const auto& sound : SOUND_EVENTS)
            if ((*events)[sound.eventByte])
                WriteEventChunk(REPLAY_CHUNK_SOUND, &sound.sound, 1);
        // A fresh frames chunk is opened so that later frames do not end up in an event chunk.
        chunk.Begin(REPLAY_CHUNK_FRAMES, REPLAY_CHUNK_GROWTH);
        // No periodic sample is taken in a step that had an event, because the event already
        // recorded a frame.
        return false;
    }
    // With an interval of 100 and the last frame at 200, the next frame is taken at the first step
    // past 300. A frame is also taken whenever lastReplayFrameMs is 0.
    if (ctx->raceTimeMs > ctx->lastReplayFrameMs + float(frameInterval) || ctx->lastReplayFrameMs == 0) {
        RecordFrame();
        ctx->lastReplayFrameMs = ctx->raceTimeMs;
    }
    return false;
}

void ReplaySession::RecordFrame()
{
    const AppContext* ctx = AppContext::Instance();
    const RigidBody* left = ctx->wheelBodyLeft;
    const RigidBody* right = ctx->wheelBodyRight;
    const RigidBody* frameBody = ctx->frameBody;
    const BodyVertex* anchor = ctx->riderAnchor;
    if (!left || !right || !frameBody || !anchor)
        return;
    Vec3 rider;
    // The rider point is the anchor's local offset added to the frame body's position. Apply
    // stores this sum back into frameBody and zeroes the anchor.
    Vec3::Add(anchor->position, rider, frameBody->position);
    ReplayFrame frame;
    frame.leftX = left->position.x;
    frame.leftY = left->position.y;
    frame.rightX = right->position.x;
    frame.rightY = right->position.y;
    frame.riderX = rider.x;
    frame.riderY = rider.y;
    frame.leftAngle = left->angle;
    frame.rightAngle = right->angle;
    frame.timeMs = ctx->raceTimeMs;
    float values[REPLAY_FRAME_FLOATS];
    frame.ToFloats(values);
    uint8_t bytes[REPLAY_FRAME_BYTES];
    // Each float goes out as four little-endian bytes, the order ReadFrame decodes.
    for (uint32_t i = 0; i < REPLAY_FRAME_FLOATS; i++) {
        const uint32_t bits = FloatBits(values[i]);
        for (uint32_t b = 0; b < 4; b++)
            bytes[4 * i + b] = uint8_t(bits >> (8 * b));
    }
    chunk.Append(bytes, sizeof bytes);
}

bool ReplaySession::UpdatePlayback(InputRecord* events)
{
    AppContext* ctx = AppContext::Instance();
    // Once ended, every call reports the end without touching the bodies.
    if (ended || !reader)
        return true;
    const float raceTime = ctx->raceTimeMs;
    // Every frame and event up to the race time is taken now, so the frames bracket it.
    for (;;) {
        switch (chunk.type) {
        case REPLAY_CHUNK_FRAMES:
            // Stops when the next frame is still ahead and at least one frame has been read. With
            // previous at 100, next at 200 and a race time of 150, the bodies are blended halfway.
            // Otherwise it moves on to the next frame or chunk.
            if (!(raceTime >= next.timeMs) && framesRead > 0) {
                Interpolate(raceTime);
                return false;
            }
            ctx->lastReplayFrameMs = raceTime;
            if (chunk.AtEnd()) {
                // End of data or a bad chunk ends playback without placing a last frame.
                if (!ReadNextChunk())
                    return Finish(false);
                continue;
            }
            // The current next frame becomes the earlier side of the new pair.
            previous = next;
            if (!ReadFrame(next))
                return Finish(false);
            continue;
        case REPLAY_CHUNK_TURN:
            if (events)
                (*events)[INPUT_TURN] = 1;
            break;
        case REPLAY_CHUNK_TAKE: {
            uint8_t bytes[4];
            chunk.Read(bytes, 4);
            // Decoded little-endian as UpdateRecording wrote it. The index goes into events and
            // also straight to the session's level event.
            const int32_t index = int32_t(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                                          uint32_t(bytes[3]) << 24);
            if (events)
                events->SetObjectIndex(index);
            if (ctx->session)
                ctx->session->TriggerLevelEvent(index);
            break;
        }
        case REPLAY_CHUNK_END: {
            uint8_t bytes[CRASH_POINT_BYTES];
            // The end chunk restores the crash point and is the only chunk that asks Finish to
            // place the last frame.
            chunk.Read(bytes, sizeof bytes);
            float point[3];
            for (uint32_t i = 0; i < 3; i++)
                point[i] = BitsFloat(uint32_t(bytes[4 * i]) | uint32_t(bytes[4 * i + 1]) << 8 |
                                     uint32_t(bytes[4 * i + 2]) << 16 | uint32_t(bytes[4 * i + 3]) << 24);
            ctx->crashPoint.Set(point[0], point[1], point[2]);
            return Finish(true);
        }
        case REPLAY_CHUNK_SOUND: {
            uint8_t id = 0;
            // The one byte is the sound id taken from SOUND_EVENTS; it plays only while
            // ctx->gameSound is set.
            chunk.Read(&id, 1);
            if (ctx->gameSound)
                PlayGameSound(id, false);
            break;
        }
        default:
            return Finish(false);
        }
        // Event chunks hold exactly one event.
        if (!ReadNextChunk())
            return Finish(false);
    }
}

// Always returns true, so UpdatePlayback reports the end. With showLastFrame, the last frame read
// is placed exactly.
bool ReplaySession::Finish(bool showLastFrame)
{
    if (showLastFrame && framesRead > 0) {
        previous = next;
        interpolated = next;
        Apply(interpolated);
    }
    ended = true;
    return true;
}

void ReplaySession::Interpolate(float raceTime)
{
    // Until two frames are read there is nothing to stand between.
    if (framesRead < 2)
        return;
    if (next.timeMs > 0.0f && next.timeMs - previous.timeMs > 0.0f) {
        // c is the fraction of the way from previous to next: at 100, 200 and a race time of 150,
        // c is 0.5. Every float is blended linearly, the time included. When the span is not
        // positive, or next's time is not above 0, interpolated keeps its last value and is
        // applied again.
        const float c = (raceTime - previous.timeMs) / (next.timeMs - previous.timeMs);
        float a[REPLAY_FRAME_FLOATS], b[REPLAY_FRAME_FLOATS], out[REPLAY_FRAME_FLOATS];
        previous.ToFloats(a);
        next.ToFloats(b);
        for (uint32_t i = 0; i < REPLAY_FRAME_FLOATS; i++)
            out[i] = a[i] + (b[i] - a[i]) * c;
        interpolated.FromFloats(out);
    }
    Apply(interpolated);
}

// Only x and y are set, and only when all four bodies exist. The anchor is zeroed because
// frameBody already receives the rider sum that RecordFrame stored.
void ReplaySession::Apply(const ReplayFrame& frame) const
{
    const AppContext* ctx = AppContext::Instance();
    RigidBody* left = ctx->wheelBodyLeft;
    RigidBody* right = ctx->wheelBodyRight;
    RigidBody* frameBody = ctx->frameBody;
    BodyVertex* anchor = ctx->riderAnchor;
    if (!left || !right || !frameBody || !anchor)
        return;
    left->position.x = frame.leftX;
    left->position.y = frame.leftY;
    right->position.x = frame.rightX;
    right->position.y = frame.rightY;
    frameBody->position.x = frame.riderX;
    frameBody->position.y = frame.riderY;
    anchor->position.x = 0;
    anchor->position.y = 0;
    left->angle = frame.leftAngle;
    right->angle = frame.rightAngle;
}

// Recording only: the closing frame, the flushed frames chunk and the end chunk holding the crash
// point come first, then the trailer. The trailer is the time, the crashed byte and the flag byte,
// then MD5 of MD5 of all bytes before them and the level digest: 6 + 16 + 16 = 38 bytes. In
// playback, error stays none.
Reason ReplaySession::Close(std::vector<uint8_t>* unsaved)
{
    Reason error;
    if (mode == 0 && writer) {
        const AppContext* ctx = AppContext::Instance();
        RecordFrame();
        chunk.WriteTo(*writer, false);
        const uint32_t point[3] = {FloatBits(ctx->crashPoint.x), FloatBits(ctx->crashPoint.y),
                                   FloatBits(ctx->crashPoint.z)};
        uint8_t bytes[CRASH_POINT_BYTES];
        for (uint32_t i = 0; i < 12; i++)
            bytes[i] = uint8_t(point[i / 4] >> (8 * (i % 4)));
        WriteEventChunk(REPLAY_CHUNK_END, bytes, sizeof bytes);
        writer->WriteU32(FloatBits(ctx->finalTimeMs));
        writer->WriteU8(ctx->crashed);
        // The flag byte holds practiceMode when it is nonzero, else aborted.
        writer->WriteU8(ctx->practiceMode ? ctx->practiceMode : ctx->aborted);

        // The length is taken after the first six trailer bytes are written, so the digest covers
        // them too.
        const uint32_t length = RecordedBytes();
        const uint8_t* content = memory->GetBuffer();
        uint8_t digest[REPLAY_DIGEST_BYTES], sealed[REPLAY_DIGEST_BYTES];
        Md5Context md5;
        Md5Init(&md5);
        Md5Update(&md5, content, length);
        Md5Final(&md5, digest);
        Md5Init(&md5);
        Md5Update(&md5, digest, sizeof digest);
        Md5Final(&md5, sealed);
        // Stays all zeros when there is no session or no level digest.
        uint8_t levelDigest[REPLAY_DIGEST_BYTES] = {};
        if (ctx->session)
            if (const LevelFile* level = ctx->session->LevelDigest())
                std::memcpy(levelDigest, level->digest, sizeof levelDigest);

        std::vector<uint8_t> file(content, content + length);
        file.insert(file.end(), sealed, sealed + sizeof sealed);
        file.insert(file.end(), levelDigest, levelDigest + sizeof levelDigest);
        VfsFolder* root = Root();
        // Without a root the write fails as ENOENT.
        error = Reason::OfError(root ? root->ReplaceFile(WideString(path.c_str()), file.data(), file.size()) : ENOENT);
        // On failure the bytes move into unsaved, so the caller can still keep the recording.
        if (error && unsaved)
            unsaved->swap(file);
    }
    Release();
    return error;
}

void ReplaySession::Discard() { Release(); }

// The writer wraps memory.get(), so it is freed before the MemoryStream it writes into. Once
// writer is null, a second Close writes nothing.
void ReplaySession::Release()
{
    path.clear();
    chunk.Free();
    reader.reset();
    writer.reset();
    memory.reset();
}
