#pragma once
// A game session over a program folder of its own, on a virtual clock, with a sound layer that
// records which effects were asked to play.
#include "game/AppContext.h"
#include "game/GameSession.h"
#include "game/SoundManager.h"
#include "platform/Clock.h"
#include "tests/game/ProgramFolder.h"
#include "tests/support/SilentSoundOutput.h"
#include "tools/LevelText.h"
#include "tools/Scenario.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Sample ids are handed out in load order, which is sound id order when every file exists.
class RecordingSounds final : public SilentSoundOutput {
public:
    explicit RecordingSounds(std::vector<uint32_t>* played) : played(played) {}
    SampleId LoadSample(std::span<const uint8_t>, SampleMode) override { return nextSample++; }
    uint32_t SampleLength(SampleId) override { return 0; }
    ChannelHandle Play(SampleId sample) override
    {
        played->push_back(uint32_t(sample));
        return ChannelHandle{int32_t(sample), 1};
    }

private:
    std::vector<uint32_t>* played;
    SampleId nextSample = 0;
};

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override { previousClock = SetClockSource(&clock); }

    void TearDown() override
    {
        if (ctx) {
            ctx->session->Shutdown();
            ctx->soundManager = originalSounds;
        }
        sounds.reset();
        SetClockSource(previousClock);
    }

    // Compiles level text into a file of the program folder.
    void WriteLevel(const std::string& relative, const std::string& text)
    {
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(CompileLevelTextToBytes(text, &bytes, &error)) << error;
        folder.Write(relative, bytes);
    }

    // Mounts the folder, installs the recording sounds and initialises the session.
    void Start()
    {
        for (const SoundFile& file : SOUND_FILES)
            folder.Write(WideString(file.path).ToUtf8(), {1});
        StartWith(std::make_unique<RecordingSounds>(&played));
    }

    // The same with the sound manager playing through the output given, over the folder's own
    // sound files.
    void StartWith(std::unique_ptr<SoundOutput> output)
    {
        ctx = folder.Mount();
        originalSounds = ctx->soundManager;
        sounds = std::make_unique<SoundManager>(std::move(output));
        sounds->Init();
        ctx->soundManager = sounds.get();
        session = ctx->session;
        session->Init();
        session->SetInputRecord(&input);
    }

    void AdvanceMs(uint64_t ms) { clock.Advance(ms * 1000); }
    // Times a sound was asked to play.
    int Played(uint32_t id) const
    {
        int n = 0;
        for (uint32_t p : played)
            n += p == id;
        return n;
    }

    ProgramFolder folder;  // first: the context goes last
    ManualClock clock;
    ClockSource* previousClock = nullptr;
    AppContext* ctx = nullptr;
    GameSession* session = nullptr;
    SoundManager* originalSounds = nullptr;
    std::unique_ptr<SoundManager> sounds;
    std::vector<uint32_t> played;
    InputRecord input;
};
