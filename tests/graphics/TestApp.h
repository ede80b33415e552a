/*
 * Records every framework hook as a text entry in log and counts the initialize, shutdown and
 * frame calls, so a test can check which hooks ran and in what order. A test changes behaviour
 * through the three callbacks and initializeResult rather than by subclassing. OnFrame calls
 * onDraw only between a successful BeginFrame and its EndFrame, and then runs onFrame whether or
 * not a frame was begun.
 */
#pragma once
// An application over the framework that logs every hook, for the framework tests.
#include "graphics/AppFrameworkBase.h"

#include <functional>
#include <string>
#include <vector>

class TestApp : public AppFrameworkBase {
public:
    TestApp()
    {
        title = u"Brambleton test";
        targetFrameRate = 80;
    }

    bool OnInitialize() override
    {
        initializeCalls++;
        Log("initialize");
        // Setting initializeResult to false lets a test make initialization fail after the hook
        // has been logged and counted.
        return initializeResult;
    }
    void OnShutdown() override
    {
        shutdownCalls++;
        Log("shutdown");
        // onShutdown runs after the entry is logged, so a callback that inspects log already sees
        // "shutdown".
        if (onShutdown)
            onShutdown(*this);
    }
    void OnSuspend() override { Log("suspend"); }
    void OnResume() override { Log("resume"); }
    void OnKeyDown(int key) override { Log("down " + std::to_string(key)); }
    void OnKeyUp(int key) override { Log("up " + std::to_string(key)); }
    void OnStylusDown(int x, int y) override { Log("stylus down " + Point(x, y)); }
    void OnStylusMove(int x, int y) override { Log("stylus move " + Point(x, y)); }
    void OnStylusUp(int x, int y) override { Log("stylus up " + Point(x, y)); }
    void OnPointerHover(int x, int y) override { Log("hover " + Point(x, y)); }
    void OnStylusDoubleClick(int x, int y) override { Log("double click " + Point(x, y)); }
    void OnWheel(int x, int y, int notches) override { Log("wheel " + Point(x, y) + " " + std::to_string(notches)); }
    int OnFrame() override
    {
        frames++;
        if (display->BeginFrame()) {
            if (onDraw)
                onDraw(*this);
            display->EndFrame(DISPLAY_PRESENT_ALL);
        }
        // onFrame runs after EndFrame, or without any drawing when BeginFrame refused the frame.
        if (onFrame)
            onFrame(*this);
        return 1;
    }

    // Called for every entry of the log, as it is made.
    virtual void Log(const std::string& entry) { log.push_back(entry); }

    std::function<void(TestApp&)> onFrame;
    std::function<void(TestApp&)> onDraw;
    std::function<void(TestApp&)> onShutdown;
    bool initializeResult = true;
    int initializeCalls = 0;
    int shutdownCalls = 0;
    int frames = 0;
    std::vector<std::string> log;

private:
    // Formats a point as two numbers separated by a space, for example "3 7".
    static std::string Point(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }
};
