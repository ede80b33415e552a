// The whole program over the headless back end: the menu starts the first level of the first
// pack, the game screen runs it, Escape ends it and returns to the menu, Escape there quits, and
// the run's replay, the new player and the pack progress are on disk afterwards.
#include "tests/frontend/AppFixture.h"
#include "tests/frontend/FrontendSupport.h"

#include "foundation/VirtualFileSystem.h"
#include "frontend/GameScreen.h"
#include "frontend/MenuScreen.h"
#include "game/GameSession.h"
#include "game/UserList.h"

#include <gmock/gmock.h>


TEST_F(AppTest, PlaysTheFirstLevelOfTheFirstPackAndQuits)
{
    WriteRoomLevel(folder, "Maps/Alpha/01.lev");
    WriteRoomLevel(folder, "Maps/Alpha/02.lev");
    WriteRoomLevel(folder, "Maps/Beta/01.lev");
    auto app = MakeApp(false);
    AppContext* ctx = AppContext::Instance();
    std::vector<std::string> seen;
    app->onFrame = [&](int frame) {
        ScreenSwitcher* switcher = app->Switcher();
        WindowInput& input = headless.Input();
        bool inGame = switcher->Current() == switcher->Game();
        if (frame == 1) {
            seen.push_back(inGame ? "game" : "menu");
            input.Key(13, true, false); // play
            input.Key(13, false, false);
        } else if (frame == 2) {
            seen.push_back(inGame ? "game" : "menu");
            seen.push_back(ctx->session->currentPack.empty() ? "no pack" : std::string("pack ") +
                           WideString(ctx->session->currentPack.c_str()).ToUtf8());
            seen.push_back(WideString(ctx->session->LevelName().c_str()).ToUtf8());
            seen.push_back(ctx->session->LoadedLevel() ? "loaded" : "not loaded");
            input.Key(38, true, false); // throttle
        } else if (frame == 10) {
            const auto* game = static_cast<GameScreen*>(switcher->Game());
            seen.push_back(game->Input()[INPUT_THROTTLE] ? "throttle" : "no throttle");
            input.Key(27, true, false); // abort
            input.Key(27, false, false);
            input.Key(38, false, false);
        } else if (frame == 11) {
            seen.push_back(inGame ? "game" : "menu");
            seen.push_back(ctx->aborted ? "aborted" : "not aborted");
            input.Key(27, true, false); // quit
        } else if (frame > 20) {
            app->Quit(); // should the quit not have come
        }
    };
    app->Run();
    EXPECT_EQ(app->ExitCode(), 0);
    EXPECT_EQ(app->frames, 12);
    EXPECT_THAT(seen, ::testing::ElementsAre("menu", "game", "pack Alpha", "01.lev", "loaded", "throttle", "menu",
                                             "aborted"));
    EXPECT_TRUE(folder.Exists("Replays/LastReplay.rep"));

    VirtualFileSystem fileSystem;
    fileSystem.Init(folder.Program().c_str());
    UserList users;
    users.Load(fileSystem.GetRoot());
    ASSERT_EQ(users.Count(), 1u);
    const UserProfile* player = users.At(0);
    EXPECT_EQ(std::u16string(player->name.Text()), u"Player");
    EXPECT_GE(player->FindProgressIndex(u"Alpha"), 0);
}
