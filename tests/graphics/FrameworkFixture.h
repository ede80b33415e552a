#pragma once
// Runs framework tests over the headless back end and a virtual clock, in a folder of their own
// (the folder names the single instance, so parallel test processes never meet).
#include "TestApp.h"
#include "platform/Clock.h"
#include "platform/headless/HeadlessBackend.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

// A virtual clock that also keeps every sleep asked for: the milliseconds of each Sleep, the
// counter value of each SleepUntil.
class RecordingClock : public ManualClock {
public:
    void Sleep(uint32_t ms) override
    {
        sleepLog.push_back(ms);
        ManualClock::Sleep(ms);
    }
    void SleepUntil(uint64_t counter) override
    {
        deadlines.push_back(counter);
        ManualClock::SleepUntil(counter);
    }
    std::vector<uint32_t> sleepLog;
    std::vector<uint64_t> deadlines;
};

class FrameworkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previousBackend = SetWindowBackend(&headless);
        previousClock = SetClockSource(&clock);
        char pattern[] = "/tmp/brambleton-framework-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override
    {
        SetWindowBackend(previousBackend);
        SetClockSource(previousClock);
        rmdir(folder.c_str());
    }
    // Puts the application in this test's folder.
    void Prepare(TestApp& app) { app.programFolder = folder; }

    HeadlessBackend headless;
    RecordingClock clock;
    std::string folder;
    WindowBackend* previousBackend = nullptr;
    ClockSource* previousClock = nullptr;
};
