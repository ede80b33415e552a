#pragma once
// The game as an application of the framework: the start hook brings up every manager of the
// game in a fixed order and creates the screen switcher, the frame hook draws and updates the
// current screen, input and activation go to the current screen, and the stop hook tears it all
// down in a fixed order. The application context outlives it.
#include "frontend/TableKeeper.h"
#include "game/AppContext.h"
#include "graphics/AppFrameworkBase.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class ScreenSwitcher;

// The id the window class name and the single-instance name are made from.
constexpr uint32_t APP_INSTANCE_ID = 0x0BF3465F;

class GameApplication : public AppFrameworkBase {
public:
    // Title "Brambleton", 240 x 320, at most 80 frames per second.
    GameApplication();
    ~GameApplication() override;

    // Context, file system over the program folder, loading picture, fonts and menu images,
    // trigonometry tables, sound, session, profiles, best times, then the switcher (which builds
    // the menu): always true.
    bool OnInitialize() override;
    // Switcher (leaving the current screen), best times and profiles saved (a failure is
    // reported), session, images, trigonometry tables, sound and file system shut down, in this
    // order.
    void OnShutdown() override;
    // Draws the current screen when the display gives a frame, then updates it, then writes the
    // profiles and the best times when that changed them: always 1.
    int OnFrame() override;

    void OnSuspend() override;
    void OnResume() override;
    void OnKeyDown(int key) override;
    void OnKeyUp(int key) override;
    void OnStylusDown(int x, int y) override;
    void OnStylusMove(int x, int y) override;
    void OnStylusUp(int x, int y) override;
    void OnPointerHover(int x, int y) override;
    void OnStylusDoubleClick(int x, int y) override;
    void OnWheel(int x, int y, int notches) override;

    // Settings of the online service given at start-up; the start hook puts them in the context.
    // None keeps the context's own.
    std::optional<OnlineSettings> online;

    // The switcher, from the end of the start hook to the start of the stop hook; else null.
    ScreenSwitcher* Switcher() const { return switcher.get(); }
    // True between a stylus press and its release.
    bool StylusHeld() const { return stylusHeld; }
    // Where the mouse pointer was last seen on the screen, once it was.
    bool PointerKnown() const { return pointerKnown; }
    int PointerX() const { return pointerX; }
    int PointerY() const { return pointerY; }
    // Moves the system pointer to screen pixel (x, y), where it can be moved, and keeps it there.
    void MovePointerTo(int x, int y)
    {
        SeePointer(x, y);
        MovePointer(x, y);
    }

protected:
    // The switcher with the program's two screens.
    virtual std::unique_ptr<ScreenSwitcher> CreateSwitcher();

private:
    // Builds the context's file system over the program folder.
    void CreateFileSystem();
    // Writes the profiles and the best times when they changed.
    void KeepTables();

    std::unique_ptr<ScreenSwitcher> switcher;
    // Each saved table with the keeper of its file, in the list's order, from the start hook to
    // the stop hook.
    std::vector<TableKeeper> keptTables;
    // Keeps where the pointer is.
    void SeePointer(int x, int y);

    bool stylusHeld = false;
    bool pointerKnown = false;
    int pointerX = 0;
    int pointerY = 0;
};
