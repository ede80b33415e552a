/*
 * Tests WAV decoding against files written by Python's wave module and against hand-built byte
 * streams. The suite fixture runs the embedded script once into a temporary folder, each test
 * reads files from it, and the folder is removed after the suite. The first test decodes each of
 * the twenty files for 48 kHz stereo output and checks its frame count, and also its values when
 * no resampling happens. It then loads the same bytes into a SoundSystem over a null backend and
 * renders frames to check that a one-shot stops exactly at its length. Small builders assemble
 * RIFF chunks so that a table of cases can check which inputs DecodeWav refuses.
 */
#include "platform/SoundSystem.h"
#include "platform/SoundSample.h"
#include "platform/headless/NullSoundBackend.h"
#include "tests/platform/WavFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using wavfixture::MakeWav;
using wavfixture::PutTag;
using wavfixture::PutU16;
using wavfixture::PutU32;

namespace {

// The files written by Python's wave module; each holds rate / 10 frames.
// 16-bit value of frame i, channel c: (i * 37 + c * 1000) % 20000 - 10000; 8-bit: (i * 7 + c * 50) % 256.
const char* PYTHON_WRITER = R"(
import sys, wave, struct
out = sys.argv[1]
for bits in (8, 16):
    for ch in (1, 2):
        for rate in (8000, 11025, 22050, 44100, 48000):
            n = rate // 10
            if bits == 8:
                data = bytes((i * 7 + c * 50) % 256 for i in range(n) for c in range(ch))
            else:
                data = b''.join(struct.pack('<h', (i * 37 + c * 1000) % 20000 - 10000) for i in range(n) for c in range(ch))
            w = wave.open('%s/w%d_%d_%d.wav' % (out, bits, ch, rate), 'wb')
            w.setnchannels(ch)
            w.setsampwidth(bits // 8)
            w.setframerate(rate)
            w.writeframes(data)
            w.close()
)";

// The value Python wrote, as a fraction of full scale.
double ExpectedLevel(int32_t bits, uint32_t frame, int32_t channel)
{
    // 8-bit WAV data is unsigned with 128 as silence; e.g. frame 10, channel 1 gives (70 + 50) %
    // 256 = 120, so level (120 - 128) / 128 = -0.0625.
    if (bits == 8)
        return (int32_t((frame * 7 + uint32_t(channel) * 50) % 256) - 128) / 128.0;
    // Signed 16-bit, scaled by 32768; e.g. frame 1, channel 0 gives 37 - 10000 = -9963.
    return (int32_t((frame * 37 + uint32_t(channel) * 1000) % 20000) - 10000) / 32768.0;
}

// A missing file yields an empty vector, which DecodeWav refuses (see the "empty" case below).
std::vector<uint8_t> ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class PythonWavFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The process id in the name keeps concurrent runs from sharing one folder.
        folder = std::filesystem::temp_directory_path() / ("brambleton-wav-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        std::filesystem::path script = folder / "write.py";
        // The temporary stream is flushed and closed at the end of this statement, before the
        // interpreter reads the script.
        std::ofstream(script) << PYTHON_WRITER;
        // Requires python3 at this absolute path; a nonzero exit status fails the suite setup.
        std::string command = "/usr/bin/python3 " + script.string() + " " + folder.string();
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(folder); }

    // One path shared by every test of the suite, set in SetUpTestSuite and removed in
    // TearDownTestSuite.
    static inline std::filesystem::path folder;
};

} // namespace

// Every file decodes to the length its rate gives at 48 kHz, plays exactly that long, and at
// 48 kHz keeps the values Python wrote (mono on both output channels) to within the converter's
// rounding: it maps full scale to 32767.
TEST_F(PythonWavFiles, LoadAndPlayAtTheRightLength)
{
    for (int32_t bits : {8, 16}) {
        for (int32_t channels : {1, 2}) {
            for (int32_t rate : {8000, 11025, 22050, 44100, 48000}) {
                std::string name = "w" + std::to_string(bits) + "_" + std::to_string(channels) + "_" + std::to_string(rate) + ".wav";
                SCOPED_TRACE(name);
                std::vector<uint8_t> wav = ReadFile(folder / name);
                // Matches the script's rate // 10, e.g. 800 frames at 8000 Hz.
                uint32_t frames = uint32_t(rate / 10);
                std::unique_ptr<SoundSample> sample = DecodeWav(wav, {48000, 2});
                ASSERT_NE(sample, nullptr);
                // Widened so the product cannot overflow; e.g. 1102 frames at 11025 Hz give
                // 52896000 / 11025 = 4797.8, truncated to 4797, and the tolerance of one frame
                // allows rounding either way.
                uint32_t expected = uint32_t(uint64_t(frames) * 48000 / uint64_t(rate));
                EXPECT_NEAR(double(sample->FrameCount()), double(expected), 1.0);
                // Only at 48 kHz do source frames map one to one onto output frames.
                if (rate == 48000) {
                    for (uint32_t f = 0; f < frames; f++) {
                        // Output is interleaved stereo; a mono source is compared on channel 0 for
                        // both outputs. The tolerance of two steps covers scaling full scale to
                        // 32767 rather than 32768.
                        for (int32_t c = 0; c < 2; c++)
                            ASSERT_NEAR(sample->data[2 * f + uint32_t(c)] / 32767.0, ExpectedLevel(bits, f, channels == 2 ? c : 0), 2 / 32768.0) << f;
                    }
                }

                auto owned = std::make_unique<NullSoundBackend>();
                // Taken before ownership moves into the SoundSystem, so the test can still drive
                // Render while the system keeps the backend alive.
                NullSoundBackend& backend = *owned;
                SoundSystem system(std::move(owned));
                ASSERT_TRUE(system.Init(48000, 32));
                SampleId id = system.LoadSample(wav, SampleMode::Once);
                uint32_t length = system.SampleLength(id);
                // LoadSample must convert to the same length DecodeWav gives for 48 kHz stereo.
                EXPECT_EQ(length, sample->FrameCount());
                ChannelHandle channel = system.Play(id);
                // One frame short of the length leaves the one-shot playing; the final frame ends
                // it.
                backend.Render(length - 1);
                EXPECT_TRUE(system.IsPlaying(channel));
                backend.Render(1);
                EXPECT_FALSE(system.IsPlaying(channel));
            }
        }
    }
}

TEST_F(PythonWavFiles, OtherOutputFormats)
{
    // 22050 Hz stereo, holding 2205 frames.
    std::vector<uint8_t> wav = ReadFile(folder / "w16_2_22050.wav");
    // Covers downmixing to mono, upmixing to six channels and upsampling; e.g. at 96000 Hz the
    // expected count is 2205 * 96000 / 22050 = 9600.
    for (AudioFormat format : {AudioFormat{44100, 1}, AudioFormat{22050, 6}, AudioFormat{96000, 2}}) {
        std::unique_ptr<SoundSample> sample = DecodeWav(wav, format);
        ASSERT_NE(sample, nullptr);
        EXPECT_EQ(sample->channels, format.channels);
        EXPECT_NEAR(double(sample->FrameCount()), 2205.0 * format.rate / 22050.0, 1.0);
    }
    // A zero rate and nine channels are refused as output formats.
    EXPECT_EQ(DecodeWav(wav, {0, 2}), nullptr);
    EXPECT_EQ(DecodeWav(wav, {48000, 9}), nullptr);
}

namespace {

// A WAV file from its chunks, with the RIFF size its contents give.
std::vector<uint8_t> Riff(const std::vector<std::vector<uint8_t>>& chunks)
{
    std::vector<uint8_t> body;
    PutTag(body, "WAVE");
    for (const std::vector<uint8_t>& chunk : chunks)
        body.insert(body.end(), chunk.begin(), chunk.end());
    std::vector<uint8_t> out;
    PutTag(out, "RIFF");
    // The RIFF size counts everything from "WAVE" on, so it is taken from the body before the
    // header is put in front.
    PutU32(out, uint32_t(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// UINT32_MAX means "declare the true payload size"; any other value lets a case declare a size its
// bytes do not back.
std::vector<uint8_t> Chunk(const char* tag, const std::vector<uint8_t>& payload, uint32_t declared = UINT32_MAX)
{
    std::vector<uint8_t> out;
    PutTag(out, tag);
    PutU32(out, declared == UINT32_MAX ? uint32_t(payload.size()) : declared);
    out.insert(out.end(), payload.begin(), payload.end());
    // An odd payload of true size gets one zero pad byte, e.g. three bytes become four, so the
    // next chunk starts on an even offset; a declared size gets no pad.
    if (declared == UINT32_MAX && payload.size() % 2)
        out.push_back(0);
    return out;
}

// A 16-byte PCM format payload; e.g. 48000 Hz mono 16-bit gives a byte rate of 96000 and a block
// align of 2.
std::vector<uint8_t> Format(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits)
{
    std::vector<uint8_t> out;
    PutU16(out, tag);
    PutU16(out, channels);
    PutU32(out, rate);
    PutU32(out, rate * channels * bits / 8);
    PutU16(out, uint16_t(channels * bits / 8));
    PutU16(out, bits);
    return out;
}

// Four mono 16-bit little-endian frames with values 1 to 4.
const std::vector<uint8_t> FOUR_FRAMES{1, 0, 2, 0, 3, 0, 4, 0};

struct WavCase {
    const char* name;
    std::vector<uint8_t> bytes;
    bool loads;
};

} // namespace

TEST(DecodeWav, AcceptsAndRefuses)
{
    std::vector<uint8_t> good = MakeWav(48000, 1, std::vector<int16_t>{1, 2, 3, 4});
    // Dropping the last byte leaves the data chunk shorter than its declared size.
    std::vector<uint8_t> truncated(good.begin(), good.end() - 1);
    std::vector<uint8_t> wrongForm = good;
    // Offset 8 is the first byte of the form type "WAVE".
    wrongForm[8] = 'X';
    // 1000 frames at 100 Hz would grow past the sample limit at 48 kHz.
    std::vector<uint8_t> huge = MakeWav(100, 1, std::vector<int16_t>(20000, 5));
    const WavCase cases[] = {
        {"plain", good, true},
        {"an odd chunk with its pad byte before the data", Riff({Chunk("fmt ", Format(1, 1, 48000, 16)), Chunk("LIST", {1, 2, 3}), Chunk("data", FOUR_FRAMES)}), true},
        {"empty", {}, false},
        {"header only", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, false},
        {"not WAVE", wrongForm, false},
        {"data cut short", truncated, false},
        {"data longer than the file", Riff({Chunk("fmt ", Format(1, 1, 48000, 16)), Chunk("data", FOUR_FRAMES, 0x7FFFFFF0)}), false},
        {"format chunk longer than the file", Riff({Chunk("fmt ", Format(1, 1, 48000, 16), 0xFFFFFFFF)}), false},
        {"no format chunk", Riff({Chunk("data", FOUR_FRAMES)}), false},
        {"short format chunk", Riff({Chunk("fmt ", {1, 0, 1, 0}), Chunk("data", FOUR_FRAMES)}), false},
        {"no data chunk", Riff({Chunk("fmt ", Format(1, 1, 48000, 16))}), false},
        {"no frames", Riff({Chunk("fmt ", Format(1, 1, 48000, 16)), Chunk("data", {})}), false},
        {"zero channels", Riff({Chunk("fmt ", Format(1, 0, 48000, 16)), Chunk("data", FOUR_FRAMES)}), false},
        {"nine channels", Riff({Chunk("fmt ", Format(1, 9, 48000, 16)), Chunk("data", std::vector<uint8_t>(36, 1))}), false},
        {"zero rate", Riff({Chunk("fmt ", Format(1, 1, 0, 16)), Chunk("data", FOUR_FRAMES)}), false},
        {"unknown encoding", Riff({Chunk("fmt ", Format(0x55, 1, 48000, 16)), Chunk("data", FOUR_FRAMES)}), false},
        {"too large once converted", huge, false},
    };
    // Every case decodes for 48 kHz stereo output; the case name is streamed so that a failure
    // points at its case.
    for (const WavCase& c : cases) {
        std::unique_ptr<SoundSample> sample = DecodeWav(c.bytes, {48000, 2});
        EXPECT_EQ(sample != nullptr, c.loads) << c.name;
    }
}
