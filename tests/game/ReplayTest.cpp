// Replays: chunks, the recording's layout (read by the independent reader), the trailer flags,
// compression, and playback of hostile files through the session.
#include "tests/game/ReplayReader.h"
#include "tests/game/SessionFixture.h"

#include "foundation/MemoryStream.h"
#include "foundation/StreamReader.h"
#include "foundation/Stream.h"
#include "foundation/StreamWriter.h"
#include "game/LevelScene.h"
#include "game/ReplayChunk.h"
#include "game/ReplaySession.h"
#include "game/physics/RigidBody.h"
#include "platform/FileFaults.h"
#include "tests/support/FileSizeLimit.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <filesystem>
#include <gmock/gmock.h>
#include <limits>

namespace {

// The level every fixture run uses: one start and one food, so a played-back take chunk shows as
// that food gone.
const std::string ROOM = RoomLevel("start 2 1.6\nfood 5 1.4\n");

// Replay files laid out by hand, field by field.
class ReplayBytes {
public:
    // Each method appends to the same byte vector and returns *this, so a whole file is built as
    // one chain of calls in file order.
    ReplayBytes& Raw(const std::vector<uint8_t>& more)
    {
        bytes.insert(bytes.end(), more.begin(), more.end());
        return *this;
    }
    // Little-endian, low byte first: U32(0x11223344) appends 44 33 22 11.
    ReplayBytes& U32(uint32_t v)
    {
        for (int i = 0; i < 4; i++)
            bytes.push_back(uint8_t(v >> (8 * i)));
        return *this;
    }
    ReplayBytes& F32(float f) { return U32(Bits(f)); }
    // UTF-16LE with a zero code unit appended, so "ab" becomes a 0 b 0 0 0; the terminator is what
    // the names-without-a-terminator case leaves out.
    ReplayBytes& Name(const std::u16string& name)
    {
        for (char16_t c : name + u'\0') {
            bytes.push_back(uint8_t(c));
            bytes.push_back(uint8_t(c >> 8));
        }
        return *this;
    }
    // Four magic bytes, then the level, pack and player names in that order; the wrong-magic case
    // changes only the fourth byte.
    ReplayBytes& Header(const std::u16string& level = u"01.lev", const std::u16string& pack = u"Pack")
    {
        return Raw({'P', 'Z', 'R', 0x11}).Name(level).Name(pack).Name(u"player");
    }
    // A chunk header is three u32s (type, raw size, stored size) followed by the data. Raw
    // defaults to the data's length; passing raw or stored lets a case claim sizes the data does
    // not have.
    ReplayBytes& Chunk(uint32_t type, const std::vector<uint8_t>& data, uint32_t raw = UINT32_MAX, uint32_t stored = 0)
    {
        U32(type).U32(raw == UINT32_MAX ? uint32_t(data.size()) : raw).U32(stored);
        return Raw(data);
    }
    // The trailer is 4 + 1 + 1 + 32 = 38 bytes: final time, crashed byte, flag byte and zeros. The
    // short-file cases are sized against this length.
    ReplayBytes& Trailer(float finalMs, uint8_t crashed = 0, uint8_t flag = 0)
    {
        F32(finalMs);
        bytes.push_back(crashed);
        bytes.push_back(flag);
        return Raw(std::vector<uint8_t>(32, 0));
    }
    std::vector<uint8_t> bytes;
};

// Frames at the given times, the wheels a little apart on the floor.
std::vector<uint8_t> Frames(std::initializer_list<float> times)
{
    ReplayBytes out;
    for (float t : times)
        out.F32(70 + t * 0.01f).F32(52).F32(120 + t * 0.01f).F32(52).F32(95).F32(20).F32(t * 0.001f).F32(0).F32(t);
    return out.bytes;
}

// One u32 as a chunk's data, as take chunks carry it.
std::vector<uint8_t> Le32(uint32_t v) { return ReplayBytes().U32(v).bytes; }

// A sound replay: frames, a take, a sound, more frames and the end.
ReplayBytes Sound(float finalMs = 300)
{
    ReplayBytes r;
    // Frames end at 150 and the next chunk starts again at 150, so the times never go back across
    // the take and sound; the end chunk's 7 and 8 come back as the crash point.
    r.Header()
        .Chunk(REPLAY_CHUNK_FRAMES, Frames({0, 25, 150}))
        .Chunk(REPLAY_CHUNK_TAKE, Le32(1))
        .Chunk(REPLAY_CHUNK_SOUND, {SOUND_TIRE})
        .Chunk(REPLAY_CHUNK_FRAMES, Frames({150, 275, 300}))
        .Chunk(REPLAY_CHUNK_END, ReplayBytes().F32(7).F32(8).F32(0).bytes)
        .Trailer(finalMs);
    return r;
}

TEST(ReplayChunkTest, GrowsInStepsOf96)
{
    // The chunk grows from REPLAY_CHUNK_GROWTH; the expected steps below are multiples of 96.
    ReplayChunk chunk(REPLAY_CHUNK_FRAMES, REPLAY_CHUNK_GROWTH);
    const uint8_t frame[REPLAY_FRAME_BYTES] = {};
    for (uint32_t used = REPLAY_FRAME_BYTES; used <= 720; used += REPLAY_FRAME_BYTES) {
        chunk.Append(frame, sizeof frame);
        // Steps rounds the overflow past 96 up to whole steps: at used = 720, (720 - 96 + 95) / 96
        // = 7, so the capacity is 96 + 7 * 96 = 768, as checked after the loop.
        const uint32_t steps = used <= 96 ? 0 : (used - 96 + 95) / 96;
        EXPECT_EQ(chunk.capacity, 96 + 96 * steps) << used;
    }
    EXPECT_EQ(chunk.capacity, 768u);
    EXPECT_EQ(chunk.Used(), 720u);
    // Free drops the buffer, so the next Append sizes from nothing rather than from 768.
    chunk.Free();
    chunk.Append(frame, 4); // a chunk without data begins at 8
    EXPECT_EQ(chunk.capacity, 8u);
}

// Writes a chunk into memory and reads it back.
struct ChunkBytes {
    MemoryStream memory;
    // The bytes returned are copied up to Tell(), the chunk header plus whatever WriteTo stored,
    // so they stay valid after memory goes.
    std::vector<uint8_t> Write(ReplayChunk& chunk, bool compress)
    {
        memory.AllocateGrowable();
        StreamWriter writer(&memory, true);
        EXPECT_TRUE(chunk.WriteTo(writer, compress));
        const uint8_t* b = memory.GetBuffer();
        return std::vector<uint8_t>(b, b + memory.Tell());
    }
};

bool ReadChunk(const std::vector<uint8_t>& bytes, ReplayChunk& chunk)
{
    MemoryStream memory;
    memory.Attach(bytes.data(), uint32_t(bytes.size()));
    StreamReader reader(&memory, true);
    // The whole vector's length is the limit, which is what makes a stored size one past the bytes
    // fail.
    return chunk.ReadFrom(reader, uint32_t(bytes.size()));
}

TEST(ReplayChunkTest, CompressedChunksInflateBackAndBadOnesAreRefused)
{
    ReplayChunk chunk(REPLAY_CHUNK_FRAMES, REPLAY_CHUNK_GROWTH);
    std::vector<uint8_t> data = Frames({0, 25, 150, 275, 400, 525});
    chunk.Append(data.data(), uint32_t(data.size()));
    ChunkBytes out;
    std::vector<uint8_t> bytes = out.Write(chunk, true);
    uint32_t stored;
    // The stored size is the third u32 of the header, at offset 8; offset 4 holds the raw size
    // that the bad cases below rewrite.
    std::memcpy(&stored, bytes.data() + 8, 4);
    ASSERT_NE(stored, 0u);
    EXPECT_EQ(bytes.size(), REPLAY_CHUNK_HEADER_BYTES + stored);

    ReplayChunk back(0, 0);
    // A fresh chunk of type 0 and no growth: ReadFrom has to size it from the header alone.
    ASSERT_TRUE(ReadChunk(bytes, back));
    EXPECT_EQ(back.rawSize, data.size());
    EXPECT_EQ(std::vector<uint8_t>(back.Data(), back.Data() + back.rawSize), data);

    struct Bad {
        const char* name;
        size_t at;        // byte to change
        uint32_t value;   // as a u32 at that offset (4 bytes) or a byte past the header
    } bads[] = {
        {"raw size above the inflated size", 4, uint32_t(data.size()) + 1},
        {"raw size below the inflated size", 4, uint32_t(data.size()) - 1},
        {"stored size beyond the bytes", 8, stored + 1},
        {"raw size beyond any inflation", 4, 0x7fffffff},
    };
    for (const Bad& b : bads) {
        // Each bad case starts from an untouched copy, so one change is tested at a time.
        std::vector<uint8_t> copy = bytes;
        std::memcpy(copy.data() + b.at, &b.value, 4);
        EXPECT_FALSE(ReadChunk(copy, back)) << b.name;
    }
    std::vector<uint8_t> garbled = bytes;
    // Two payload bytes flipped while every size stays right, so only the inflation itself can
    // notice.
    garbled[REPLAY_CHUNK_HEADER_BYTES + 2] ^= 0x5a;
    garbled[REPLAY_CHUNK_HEADER_BYTES + 3] ^= 0xa5;
    EXPECT_FALSE(ReadChunk(garbled, back)) << "garbled data";
}

class ReplayFiles : public SessionTest {
protected:
    void SetUp() override
    {
        // Each test then begins inside a live run that records to the last replay, so
        // session->replay is open.
        SessionTest::SetUp();
        WriteLevel("Maps\\Pack\\01.lev", ROOM);
        Start();
        session->SetPack(u"Pack");
        session->SelectLevel(0);
        session->UseLastReplay();
        session->StartLevel();
        ASSERT_FALSE(ctx->stopFlag);
    }

    // Records steps at 25 ms from race time 0 up to (not including) endMs, calling event at its time.
    void Record(ReplaySession& r, float endMs, float eventMs = -1, uint32_t eventByte = 0)
    {
        // Without this reset the first step could be skipped as too soon after the previous run's
        // last frame.
        ctx->lastReplayFrameMs = 0; // as at the start of a run
        for (float t = 0; t < endMs; t += 25) {
            ctx->raceTimeMs = t;
            r.Update(nullptr);
            // The event comes after the periodic update of the same time, so the event frame
            // follows it in the file.
            if (t == eventMs) {
                ReplayEvents e = ReplayEvents::Event(eventByte);
                r.Update(&e);
            }
        }
        // Race and final time at endMs are what Close writes as the closing frame, as "frame
        // closing 1000" shows.
        ctx->raceTimeMs = endMs;
        ctx->finalTimeMs = endMs;
    }

    ParsedReplay Read(const char* name)
    {
        int status = 0;
        // An empty level argument, so the reader checks no level digest; status 0 means it found
        // no fault.
        ParsedReplay parsed = ReadWithPython((folder.folder.disk / "Replays" / name).string(), "", &status);
        EXPECT_EQ(status, 0);
        return parsed;
    }

    // Plays a replay file back through the session; the number of frames until it stopped.
    int PlayBack(const std::vector<uint8_t>& bytes, int limit)
    {
        // The file goes through the tree, so the session finds it by name as it would a listed
        // replay.
        StreamWriter* file = folder.Root()->OpenWrite(WideString(u"Replays\\hostile.rep"), FILE_MODE_CREATE);
        EXPECT_EQ(file->Write(bytes.data(), uint32_t(bytes.size())), int32_t(bytes.size()));
        file->Close();
        DeleteStreamWriter(file);
        session->UseNamedReplay(u"hostile.rep");
        session->StartLevel();
        int frames = 0;
        // Each tick advances 25 ms; the loop stops at the limit or when the playback sets
        // stopFlag.
        for (; frames < limit && !ctx->stopFlag; frames++) {
            AdvanceMs(25);
            session->Tick();
        }
        // EndLevel after every playback, so the next call starts from a closed session.
        session->EndLevel();
        return frames;
    }
};

TEST_F(ReplayFiles, ARunWithoutEventsHoldsItsFramesInOneChunk)
{
    bool ok = false;
    // The 0 and the three names open the session for recording; the tests below open with 1 and
    // null names to play back.
    ReplaySession r(u"Replays\\plain.rep", u"01.lev", u"Pack", u"rider", 0, REPLAY_FRAME_INTERVAL_MS, &ok);
    ASSERT_TRUE(ok);
    Record(r, 1000);
    r.Close();
    const ParsedReplay parsed = Read("plain.rep");
    EXPECT_EQ(parsed.names, "01.lev Pack rider");
    // Frames come at 0 and 25, then every 125 ms, and the closing frame at the end, with no chunk
    // break between them.
    EXPECT_EQ(parsed.sequence,
              (std::vector<std::string>{"frame periodic 0", "frame periodic 25", "frame periodic 150", "frame periodic 275",
                                        "frame periodic 400", "frame periodic 525", "frame periodic 650",
                                        "frame periodic 775", "frame periodic 900", "frame closing 1000", "end"}));
}

// A recording the disk refuses leaves the last one whole and no temporary behind; the failure
// is said on stderr with the failing call's reason and waits to be told in the menu once; the
// next recording that can be written is.
TEST_F(ReplayFiles, ARefusedRecordingKeepsTheLastOneWholeAndIsTold)
{
    Record(*session->replay, 500);
    session->EndLevel();
    const std::string good = folder.folder.Read("Replays/LastReplay.rep");
    // Over 100 bytes, so the 100-byte size limit below really cuts the next save.
    ASSERT_GT(good.size(), 100u);

    for (int attempt = 0; attempt < 2; attempt++) {
        session->StartLevel();
        // 2000 ms of frames, so this recording is larger than the limit too.
        Record(*session->replay, 2000);
        std::string said;
        {
            // The limit lasts only for this block, so the save at the end of the test is unlimited
            // and must succeed.
            FileSizeLimit limit(100);
            StderrCapture err;
            session->EndLevel();
            said = err.Text();
        }
        EXPECT_THAT(said, ::testing::HasSubstr("cannot save Replays\\LastReplay.rep: File too large"));
        EXPECT_EQ(folder.folder.Read("Replays/LastReplay.rep"), good);
        EXPECT_EQ(folder.folder.Names("Replays"), std::vector<std::string>{"LastReplay.rep"});
        std::u16string file;
        Reason error;
        // Told once: the second failure of the same file waits for no second box.
        EXPECT_EQ(session->saveNotices.Take(file, error), attempt == 0);
        if (attempt == 0) {
            EXPECT_EQ(file, u"Replays\\LastReplay.rep");
            EXPECT_EQ(error, Reason(Reason::System, EFBIG));
        }
    }
    session->StartLevel();
    Record(*session->replay, 1000);
    session->EndLevel();
    // It differs from the first recording, showing the refused attempts did not stop later saves.
    const std::string next = folder.folder.Read("Replays/LastReplay.rep");
    EXPECT_NE(next, good);
    EXPECT_EQ(Read("LastReplay.rep").sequence.back(), "end");
    EXPECT_FALSE(session->saveNotices.Pending());
}

TEST_F(ReplayFiles, ATurnClosesTheFramesChunkWithTheFrameAtTheTurn)
{
    bool ok = false;
    ReplaySession r(u"Replays\\turn.rep", u"01.lev", u"Pack", u"rider", 0, REPLAY_FRAME_INTERVAL_MS, &ok);
    // A turn event at 500 ms, after 500 is recorded and before 525.
    Record(r, 700, 500, REPLAY_EVENT_TURN);
    r.Close();
    const ParsedReplay parsed = Read("turn.rep");
    EXPECT_EQ(parsed.sequence,
              (std::vector<std::string>{"frame periodic 0", "frame periodic 25", "frame periodic 150", "frame periodic 275",
                                        "frame periodic 400", "frame event 500", "turn", "frame periodic 525",
                                        "frame periodic 650", "frame closing 700", "end"}));
}

TEST_F(ReplayFiles, PracticeRunsAreMarkedAndTheirPlaybackCountsAsAborted)
{
    struct Case {
        uint8_t practice, aborted, crashed;
        const char* trailer;
    } cases[] = {{0, 0, 0, " 0 0"}, {1, 0, 0, " 0 1"}, {0, 1, 0, " 0 1"}, {0, 0, 1, " 1 0"}};
    for (const Case& c : cases) {
        bool ok = false;
        ReplaySession r(u"Replays\\flags.rep", u"01.lev", u"Pack", u"rider", 0, REPLAY_FRAME_INTERVAL_MS, &ok);
        Record(r, 100);
        ctx->practiceMode = c.practice;
        ctx->aborted = c.aborted;
        ctx->crashed = c.crashed;
        r.Close();
        const ParsedReplay parsed = Read("flags.rep");
        // The first eight characters of the reader's trailer text are skipped, leaving the two
        // flag numbers.
        EXPECT_EQ(parsed.trailer.substr(8), c.trailer);

        // Cleared so that what playback sets comes only from the file.
        ctx->aborted = ctx->crashed = 0;
        // Opening for playback reads the trailer at once: the flag makes the run aborted, and the
        // final time is the 100 ms recorded.
        ReplaySession back(u"Replays\\flags.rep", nullptr, nullptr, nullptr, 1, REPLAY_FRAME_INTERVAL_MS, &ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(ctx->aborted, c.practice || c.aborted);
        EXPECT_EQ(ctx->crashed, c.crashed);
        EXPECT_EQ(ctx->finalTimeMs, 100.0f);
    }
    ctx->practiceMode = 0;
}

// A sound replay whose level cannot start fails as that level, not as a replay that cannot be
// played.
TEST_F(ReplayFiles, AWatchedReplayWhoseLevelCannotStartIsNoRefusedReplay)
{
    Record(*session->replay, 500);
    session->EndLevel();
    // Eight bytes that do not load as the level, while the replay stays whole.
    folder.Write("Maps\\Pack\\01.lev", {'P', 'O', 'T', '1', '4', 1, 2, 3});
    ASSERT_TRUE(session->UseNamedReplay(u"LastReplay.rep"));
    {
        StderrCapture err;
        session->StartLevel();
    }
    EXPECT_EQ(ctx->stopFlag, 1);
    EXPECT_EQ(ctx->finalTimeMs, 0.0f);
    // The failure is the level's: levelFailed is set and replayRefused is not.
    EXPECT_EQ(session->levelFailed, 1);
    EXPECT_EQ(session->replayRefused, 0);
    session->EndLevel();

    // The same replay damaged is a refused one.
    folder.Write("Replays\\LastReplay.rep", {'P', 'Z', 'R', 0x11});
    folder.Mount();
    {
        StderrCapture err;
        session->StartLevel();
    }
    EXPECT_EQ(session->replayRefused, 1);
}

// A stream that claims more bytes than a replay may have; it reads nothing.
class OversizedStream final : public Stream {
public:
    bool CanRead() override { return true; }
    bool CanWrite() override { return false; }
    int32_t Tell() override { return 0; }
    int32_t SetPosition(int32_t) override { return 0; }
    // One past INT32_MAX, 2147483648, so the size alone refuses it.
    uint32_t GetSize() override { return uint32_t(INT32_MAX) + 1u; }
    int32_t Resize(uint32_t) override { return -1; }
    int32_t Seek(int32_t, int32_t) override { return 0; }
    int32_t Read(void*, uint32_t, uint32_t) override { return 0; }
    int32_t ReadByte(uint8_t*) override { return -1; }
    int32_t Write(const void*, uint32_t, uint32_t) override { return -1; }
    int32_t WriteByte(uint8_t) override { return -1; }
    int32_t Remaining() override { return 0; }
    bool AtEnd() override { return true; }
    int32_t Close() override { return 0; }
    int32_t Flush() override { return 0; }
    // Deletes itself, so the stream is created with new.
    void Release() override { delete this; }
};

// Replays refused before a byte of them is read: one that cannot be read at all (no stream, or a
// listed file that will not open as one) and one larger than a replay may be.
TEST_F(ReplayFiles, UnreadableAndOversizedReplaysAreRefused)
{
    bool ok = true;
    // A reader with no stream behind it.
    ReplaySession unread(new StreamReader(nullptr, false), REPLAY_FRAME_INTERVAL_MS, &ok);
    EXPECT_FALSE(ok);
    EXPECT_STREQ(ReasonText(unread.refusal), "it cannot be read");
    ok = true;
    ReplaySession oversized(new StreamReader(new OversizedStream, false), REPLAY_FRAME_INTERVAL_MS, &ok);
    EXPECT_FALSE(ok);
    EXPECT_STREQ(ReasonText(oversized.refusal), "it is too large");

    // Listed, then made a folder on the disk: it is there, but cannot be opened as a file.
    folder.Write("Replays\\gone.rep", {1});
    folder.Mount();
    // The tree still lists gone.rep after the Mount; on disk it becomes a folder, so the open
    // fails with the system's EISDIR text.
    std::filesystem::remove(folder.folder.disk / "Replays" / "gone.rep");
    std::filesystem::create_directory(folder.folder.disk / "Replays" / "gone.rep");
    ok = true;
    ReplaySession folderly(u"Replays\\gone.rep", nullptr, nullptr, nullptr, 1, REPLAY_FRAME_INTERVAL_MS, &ok);
    EXPECT_FALSE(ok);
    EXPECT_STREQ(ReasonText(folderly.refusal), "Is a directory");
}

TEST_F(ReplayFiles, AMissingPlaybackFileDoesNotOpen)
{
    bool ok = true;
    ReplaySession r(u"Replays\\none.rep", nullptr, nullptr, nullptr, 1, REPLAY_FRAME_INTERVAL_MS, &ok);
    EXPECT_FALSE(ok);
    // Update on a session that did not open is still callable and returns true.
    EXPECT_TRUE(r.Update(nullptr));
}

// A playback that does not open says why as its reader found it: nothing there, a folder in the
// replay's place, or the system's refusal (a permission, refused through the read-open seam as
// root reads every file).
TEST_F(ReplayFiles, APlaybackThatCannotOpenSaysWhy)
{
    std::filesystem::create_directories(folder.folder.Disk("Replays/folder.rep"));
    folder.Write("Replays\\locked.rep", {1, 2, 3});
    folder.Mount();
    const struct {
        const char16_t* path;
        int refused;
        Reason why;
    } cases[] = {
        {u"Replays\\none.rep", 0, Reason::NotThere},
        {u"Replays\\folder.rep", 0, Reason(Reason::System, EISDIR)},
        {u"Replays\\locked.rep", EACCES, Reason(Reason::System, EACCES)},
        {u"Replays\\locked.rep", 0, Reason::ReplayTooShort},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(WideString(c.path).ToUtf8());
        if (c.refused)
            InjectFileFault(FileCall::ReadOpen, 0, c.refused);
        bool ok = true;
        ReplaySession r(c.path, nullptr, nullptr, nullptr, 1, REPLAY_FRAME_INTERVAL_MS, &ok);
        ResetFileFaults();
        EXPECT_FALSE(ok);
        EXPECT_STREQ(ReasonText(r.refusal), ReasonText(c.why));
    }
}

TEST_F(ReplayFiles, PlaybackReplaysTakesAndSoundsAndEndsAtTheEndChunk)
{
    // The last frame is at 300 ms and each tick is 25 ms, so the playback must stop long before
    // 100 ticks.
    const int frames = PlayBack(Sound().bytes, 100);
    EXPECT_LT(frames, 20);
    // No food remains, so the take chunk was applied.
    EXPECT_EQ(session->LoadedLevel()->CountObjectsOfType(OBJECT_FOOD), 0);
    EXPECT_EQ(Played(SOUND_TIRE), 1);
    EXPECT_EQ(ctx->crashPoint.x, 7.0f);
    EXPECT_EQ(ctx->crashPoint.y, 8.0f);
    // The bike ends where the last frame put it.
    EXPECT_EQ(ctx->wheelBodyLeft->position.x, 73.0f);
    EXPECT_EQ(ctx->wheelBodyLeft->angle, 0.3f);
}

struct Hostile {
    const char* name;
    std::vector<uint8_t> bytes;
    bool refused;  // the run fails before its first step
};

std::vector<Hostile> HostileReplays()
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // An end chunk of 12 zero bytes, the size the end chunk needs.
    const std::vector<uint8_t> end = ReplayBytes().F32(0).F32(0).F32(0).bytes;
    std::vector<Hostile> cases;
    auto add = [&](const char* name, const ReplayBytes& r, bool refused) { cases.push_back({name, r.bytes, refused}); };

    // The control must play: if it were refused, the other cases would show nothing.
    add("sound replay (control)", Sound(), false);
    add("no end chunk", ReplayBytes().Header().Chunk(REPLAY_CHUNK_FRAMES, Frames({0, 25, 150})).Trailer(150), true);
    add("no chunk at all", ReplayBytes().Header().Trailer(0), true);
    add("chunk larger than the bytes left",
        ReplayBytes().Header().Chunk(REPLAY_CHUNK_FRAMES, Frames({0, 25}), 72 * 1000).Trailer(25), true);
    add("chunk running into the trailer",
        ReplayBytes().Header().Chunk(REPLAY_CHUNK_FRAMES, Frames({0, 25}), 72 + 20).Trailer(25), true);
    add("stored bytes that do not inflate",
        ReplayBytes().Header().Chunk(REPLAY_CHUNK_FRAMES, std::vector<uint8_t>(40, 0x33), 72, 40).Trailer(25), true);
    {
        // Real zlib data of one frame claimed to inflate to two.
        ReplayChunk one(REPLAY_CHUNK_FRAMES, REPLAY_CHUNK_GROWTH);
        std::vector<uint8_t> frame = Frames({0});
        one.Append(frame.data(), uint32_t(frame.size()));
        ChunkBytes out;
        std::vector<uint8_t> packed = out.Write(one, true);
        uint32_t stored;
        std::memcpy(&stored, packed.data() + 8, 4);
        // The chunk header is dropped so that Chunk writes a new one claiming 72 raw bytes with
        // the real stored size.
        packed.erase(packed.begin(), packed.begin() + REPLAY_CHUNK_HEADER_BYTES);
        add("short decompression", ReplayBytes().Header().Chunk(REPLAY_CHUNK_FRAMES, packed, 72, stored).Trailer(25), true);
    }
    // Six bytes, shorter than the 38-byte trailer alone.
    add("file shorter than its trailer", ReplayBytes().Raw({'P', 'Z', 'R', 0x11, 0, 0}), true);
    add("empty file", ReplayBytes(), true);
    add("wrong magic", ReplayBytes().Raw({'P', 'Z', 'R', 0x12}).Name(u"01.lev").Name(u"Pack").Name(u"p").Trailer(0), true);
    // Take indexes 0x7fffffff and 0xffffffff, yet the file is not refused: it must play at least
    // one step and still end.
    add("object index out of range",
        ReplayBytes()
            .Header()
            .Chunk(REPLAY_CHUNK_FRAMES, Frames({0, 25}))
            .Chunk(REPLAY_CHUNK_TAKE, Le32(0x7fffffff))
            .Chunk(REPLAY_CHUNK_TAKE, Le32(0xffffffff))
            .Chunk(REPLAY_CHUNK_FRAMES, Frames({25, 50}))
            .Chunk(REPLAY_CHUNK_END, end)
            .Trailer(50),
        false);
    add("level name longer than the session holds", ReplayBytes().Header(std::u16string(150, u'a') + u".lev").Trailer(0), true);
    add("pack name longer than the session holds", ReplayBytes().Header(u"01.lev", std::u16string(100, u'p')).Trailer(0), true);
    add("level name that walks out of its folder", ReplayBytes().Header(u"..\\01.lev").Trailer(0), true);
    // No zero unit anywhere, and 38 more bytes so the file is still long enough for a trailer.
    add("names without a terminator", ReplayBytes().Raw({'P', 'Z', 'R', 0x11, 'a', 0, 'b', 0}).Raw(std::vector<uint8_t>(38, 'x')), true);
    add("final time that is not a number", ReplayBytes().Header().Chunk(REPLAY_CHUNK_FRAMES, Frames({0})).Trailer(nan), true);
    add("negative final time", ReplayBytes().Header().Chunk(REPLAY_CHUNK_FRAMES, Frames({0})).Trailer(-25), true);
    add("final time of days", ReplayBytes().Header().Chunk(REPLAY_CHUNK_FRAMES, Frames({0})).Trailer(1e12f), true);
    add("frame time that is not a number",
        ReplayBytes().Header().Chunk(REPLAY_CHUNK_FRAMES, Frames({0, 25, nan, 50})).Chunk(REPLAY_CHUNK_END, end).Trailer(50), true);
    add("frame time going back",
        ReplayBytes().Header().Chunk(REPLAY_CHUNK_FRAMES, Frames({0, 100, 50, 150})).Chunk(REPLAY_CHUNK_END, end).Trailer(150), true);
    add("frame after the final time",
        ReplayBytes().Header().Chunk(REPLAY_CHUNK_FRAMES, Frames({0, 25, 1e9f})).Chunk(REPLAY_CHUNK_END, end).Trailer(25), true);
    add("unknown chunk type",
        ReplayBytes().Header().Chunk(REPLAY_CHUNK_FRAMES, Frames({0, 25})).Chunk(9, {}).Chunk(REPLAY_CHUNK_END, end).Trailer(25), true);
    add("turn chunk with data",
        ReplayBytes().Header().Chunk(REPLAY_CHUNK_FRAMES, Frames({0, 25})).Chunk(REPLAY_CHUNK_TURN, Le32(1)).Chunk(REPLAY_CHUNK_END, end).Trailer(25),
        true);
    // 40 bytes is not a whole number of 36-byte frames.
    add("frames chunk of a part frame",
        ReplayBytes().Header().Chunk(REPLAY_CHUNK_FRAMES, std::vector<uint8_t>(40, 0)).Chunk(REPLAY_CHUNK_END, end).Trailer(25), true);
    // Three bytes where the end chunk needs 12.
    add("end chunk cut short",
        ReplayBytes().Header().Chunk(REPLAY_CHUNK_FRAMES, Frames({0, 25})).Chunk(REPLAY_CHUNK_END, {1, 2, 3}).Trailer(25), true);
    // A chunk type of 0 and half a raw size, with the trailer straight after.
    add("chunk header cut by the trailer", ReplayBytes().Header().Raw({0, 0, 0, 0, 36, 0}).Trailer(25), true);
    add("thousands of empty chunks", [&] {
        ReplayBytes r;
        r.Header();
        // 5000 headers of 12 bytes each with no frames in any of them.
        for (int i = 0; i < 5000; i++)
            r.Chunk(REPLAY_CHUNK_FRAMES, {});
        return r.Trailer(0);
    }(), true);
    return cases;
}

TEST_F(ReplayFiles, HostileReplaysEndThePlaybackCleanly)
{
    for (const Hostile& h : HostileReplays()) {
        SCOPED_TRACE(h.name);
        // The sound counts are cleared, so each case counts only its own.
        played.clear();
        const int frames = PlayBack(h.bytes, 400);
        // Every case, refused or not, must stop within 50 ticks of the 400 allowed.
        EXPECT_LT(frames, 50);
        if (h.refused) {
            // A failed run, never a finished one.
            EXPECT_EQ(frames, 0);
            // A refused replay ends as a crashed run with final time 0, never as a finished one.
            EXPECT_EQ(ctx->crashed, 1);
            EXPECT_EQ(ctx->finalTimeMs, 0.0f);
        } else {
            EXPECT_GT(frames, 0);
        }
    }
    // The session is still good for a live run.
    session->UseLastReplay();
    session->SetPack(u"Pack");
    session->SelectLevel(0);
    session->StartLevel();
    EXPECT_FALSE(ctx->stopFlag);
}

} // namespace
