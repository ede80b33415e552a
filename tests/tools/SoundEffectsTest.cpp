// The synthesised effects: WAV files that Python's wave module reads as 16-bit mono PCM at the
// output rate, not clipped, and engine notes that loop without a jump.
#include "tests/tools/ToolTestSupport.h"
#include "tools/TempFolder.h"

#include "tools/SoundEffects.h"
#include "tools/Synth.h"
#include "tools/WavWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace {

using tool_test::Quote;
using tool_test::RunCommand;

std::string WavOracle(const std::vector<std::string>& files)
{
    std::string command = "/usr/bin/python3 " + Quote(std::string(BRAMBLETON_SOURCE_DIR) + "/tests/tools/wav_oracle.py");
    for (const std::string& f : files)
        command += " " + Quote(f);
    tool_test::RunResult result = RunCommand(command);
    EXPECT_EQ(result.status, 0);
    return result.output;
}

TEST(WavWriter, WritesTheHeaderFieldByField)
{
    const std::vector<int16_t> samples = {0, 1, -1, 32767, -32768, 1234};
    const std::vector<uint8_t> wav = EncodeWav(samples, 22050, 2);
    ASSERT_EQ(wav.size(), 44u + 12u);
    const uint8_t header[44] = {'R', 'I', 'F', 'F', 48, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                                16,  0,   0,   0,   1,  0, 2, 0, 0x22, 0x56, 0, 0, 0x88, 0x58, 1, 0,
                                4,   0,   16,  0,   'd', 'a', 't', 'a', 12, 0, 0, 0};
    EXPECT_TRUE(std::equal(header, header + 44, wav.begin()));
    EXPECT_EQ(wav[44 + 6], 0xFF); // 32767, low byte first
    EXPECT_EQ(wav[44 + 7], 0x7F);
    EXPECT_TRUE(EncodeWav(samples, 0, 1).empty());
    EXPECT_TRUE(EncodeWav(samples, 8000, 4).empty()); // not a whole number of frames
}

TEST(SoundEffects, TwelveFilesThatPythonReadsAsTheGameWantsThem)
{
    TempFolder folder;
    std::vector<std::string> files;
    const std::vector<SoundEffect>& effects = SoundEffects();
    ASSERT_EQ(effects.size(), 12u);
    for (const SoundEffect& effect : effects) {
        std::string name(effect.path.substr(effect.path.find('\\') + 1));
        folder.Write(name, RenderSoundEffect(effect));
        files.push_back(folder.Disk(name).string());
    }
    std::istringstream lines(WavOracle(files));
    for (const SoundEffect& effect : effects) {
        SCOPED_TRACE(std::string(effect.path));
        int channels = 0, width = 0, rate = 0, frames = 0, peak = 0, step = 0, wrap = 0;
        ASSERT_TRUE(lines >> channels >> width >> rate >> frames >> peak >> step >> wrap);
        EXPECT_EQ(channels, 1);
        EXPECT_EQ(width, 2);
        EXPECT_EQ(rate, 48000);
        EXPECT_GT(frames, 48000 / 20);
        EXPECT_LT(frames, 48000 * 4);
        EXPECT_GT(peak, 8000);  // audible
        EXPECT_LT(peak, 32767); // never clipped
        if (effect.loops) {
            EXPECT_EQ(frames, 48000);
            EXPECT_LE(wrap, step);
        } else {
            // One-shots start and end in silence, so they neither click on nor off.
            EXPECT_EQ(wrap, 0);
        }
    }
}

TEST(SoundEffects, TheSameRecipeGivesTheSameSamples)
{
    for (const SoundEffect& effect : SoundEffects())
        EXPECT_EQ(RenderSoundEffect(effect), RenderSoundEffect(effect)) << effect.path;
}

TEST(Synth, LoopFiltersLeaveNoSeam)
{
    // A loop of whole cycles, filtered as a loop, stays a loop: its wrap step is an ordinary
    // step. The same signal filtered from silence starts with a transient instead.
    Signal loop(4800);
    for (size_t i = 0; i < loop.size(); i++)
        loop[i] = (i % 480) < 240 ? 0.5 : -0.5; // a square wave of 100 Hz
    Signal once = loop;
    FilterLoop(loop, Biquad::LowPass(800, 0.7));
    Filter(once, Biquad::LowPass(800, 0.7));
    auto wrapStep = [](const Signal& s) { return std::fabs(s.front() - s.back()); };
    double largest = 0;
    for (size_t i = 1; i < loop.size(); i++)
        largest = std::max(largest, std::fabs(loop[i] - loop[i - 1]));
    EXPECT_LE(wrapStep(loop), largest);
    // Shifting a loop by whole periods changes nothing.
    for (size_t i = 0; i + 480 < loop.size(); i += 97)
        EXPECT_NEAR(loop[i], loop[i + 480], 1e-9);
    EXPECT_GT(std::fabs(once[480] - once[0]), 1e-3);
}

TEST(Synth, ConversionRoundsAndClamps)
{
    const std::vector<int16_t> pcm = ToPcm16({0.0, 0.5, -0.5, 1.0, -1.0, 2.0, -2.0, std::nan("")});
    EXPECT_EQ(pcm, (std::vector<int16_t>{0, 16384, -16384, 32767, -32767, 32767, -32768, 0}));
}

} // namespace
