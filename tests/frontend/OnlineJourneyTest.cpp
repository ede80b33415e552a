// The whole program logging in against loopback services: with one that accepts and never
// answers the menu goes on at its pace while the exchange waits, and closing the window ends the
// program at once through the normal shut-down; with one that answers late, taps made meanwhile
// reach only the popup and none of them lands on the result.
#include "tests/frontend/JourneyFixture.h"

#include "frontend/ProgramOptions.h"
#include "gui/MessageBox.h"
#include "tests/support/LoopbackServer.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

class SilentService : public MenuJourney {
protected:
    // Logs in against the silent service, checks the menu over 2 s of its clock, then ends the
    // program with end and checks that it ended at once through the normal shut-down.
    void LogInThenEnd(const std::function<void()>& end);
};

void SilentService::LogInThenEnd(const std::function<void()>& end)
{
    WriteProfile(u"rider");
    // It reads the login frame and says nothing; it waits 5 s for the client to close, half the
    // client's time-out, so only an abandoned exchange closes first.
    LoopbackServer server({.readBytes = 100, .end = ServerScript::End::Hold, .holdMs = 5000});
    ASSERT_NE(server.Port(), 0);
    AppContext* ctx = AppContext::Instance();
    ctx->online.port = server.Port();
    ASSERT_EQ(ctx->online.timeoutMs, 10000u);

    const std::u16string stage = u"Connecting... OK\nLogging in...";
    auto popupText = [] {
        GuiManager* gui = GuiManager::GetInstance();
        MessageBox* box = gui ? gui->Popup() : nullptr;
        return box ? std::u16string(box->text.View()) : std::u16string(u"(none)");
    };
    const uint16_t MARK = 0x0821;
    uint64_t countFrom = 0;
    int framesFrom = 0;
    int redrawn = 0;
    int steady = 0;
    std::vector<uint16_t> shown;
    auto backBuffer = [&] {
        uint16_t* pixels = ctx->screenSurface ? ctx->screenSurface->Pixels() : nullptr;
        return std::span<uint16_t>(pixels, pixels ? size_t(240 * 320) : 0);
    };
    std::chrono::steady_clock::time_point closedAt;

    Add("menu", [&] { return InMenu(); }, [&] { TapPageButton(2); });
    Add("users page", [&] { return Showing(&MenuScreen::usersPage) && Shown(Menu()->loginButton); },
        [&] { TapWidget(Menu()->loginButton); });
    Add("connected", [&] { return popupText() == stage; }, [&] {
        EXPECT_NE(Menu()->exchange, nullptr);
        countFrom = clock.now;
        framesFrom = app->frames;
        std::fill(backBuffer().begin(), backBuffer().end(), MARK);
    });
    // Every frame of the next 2 s of the program's clock: was the menu drawn over the mark, and
    // the same picture (the popup with the stage text) as in the first of them?
    Add("two seconds later", [&] {
        std::span<uint16_t> pixels = backBuffer();
        if (shown.empty())
            shown.assign(pixels.begin(), pixels.end());
        if (std::any_of(pixels.begin(), pixels.end(), [&](uint16_t p) { return p != MARK; }))
            redrawn++;
        if (std::equal(shown.begin(), shown.end(), pixels.begin(), pixels.end()))
            steady++;
        if (clock.now < countFrom + 2 * clock.frequency) {
            std::fill(pixels.begin(), pixels.end(), MARK);
            return false;
        }
        return true;
    }, [&] {
        const int frames = app->frames - framesFrom;
        // 80 frames a second.
        EXPECT_GE(frames, 150);
        EXPECT_LE(frames, 170);
        EXPECT_EQ(redrawn, frames);
        EXPECT_EQ(steady, frames);
        EXPECT_EQ(popupText(), stage);
        EXPECT_NE(Menu()->exchange, nullptr);
        closedAt = std::chrono::steady_clock::now();
        end();
    });

    EXPECT_EQ(Run(), "");
    const auto closing = std::chrono::steady_clock::now() - closedAt;
    EXPECT_LT(closing, std::chrono::seconds(1));
    EXPECT_EQ(app->ExitCode(), 0);
    // Shut down as always: the tables were written.
    EXPECT_TRUE(folder.Exists("Users.dat"));
    EXPECT_TRUE(folder.Exists("Records.dat"));
    server.Finish();
    EXPECT_TRUE(server.Accepted());
    EXPECT_TRUE(server.ClientClosedFirst());
}

TEST_F(SilentService, TheMenuRunsOnAndClosingTheWindowEndsTheProgramAtOnce)
{
    LogInThenEnd([&] { headless.Input().Close(); });
}

TEST_F(SilentService, TheMenuRunsOnAndQuittingWithEscapeEndsTheProgramAtOnce)
{
    LogInThenEnd([&] { Press(KEY_ESCAPE); });
}

TEST_F(MenuJourney, TapsDuringAnExchangeReachOnlyThePopupAndNothingIsReplayedOntoItsResult)
{
    WriteProfile(u"rider");
    // The answer comes a second after the request (empty pieces 50 ms apart), then stays whole.
    ServerScript script{.readBytes = 100};
    script.segments.assign(20, "");
    script.segments.push_back("HTTP/1.1 200 OK\nContent-Length: 1\n\n1");
    LoopbackServer server(script);
    ASSERT_NE(server.Port(), 0);
    AppContext::Instance()->online.port = server.Port();
    auto popupText = [] {
        GuiManager* gui = GuiManager::GetInstance();
        MessageBox* box = gui ? gui->Popup() : nullptr;
        return box ? Utf8(box->text) : std::string("(none)");
    };
    int resultFrames = 0;

    Add("menu", [&] { return InMenu(); }, [&] { TapPageButton(2); });
    Add("users page", [&] { return Showing(&MenuScreen::usersPage) && Shown(Menu()->loginButton); },
        [&] { TapWidget(Menu()->loginButton); });
    Add("connected", [&] { return popupText() == "Connecting... OK\nLogging in..."; }, [&] {
        // Behind the popup: the play page button, the new rider button, the Log in button.
        TapPageButton(0);
        TapWidget(Menu()->newUserButton);
        TapWidget(Menu()->loginButton);
        Press(KEY_ENTER);
    });
    Add("answered", [&] { return popupText() == "Connecting... OK\nLogging in...OK"; }, [&] {});
    // A hundred frames later the result is still there, over the same page.
    Add("read", [&] { return ++resultFrames == 100; }, [&] {
        EXPECT_EQ(popupText(), "Connecting... OK\nLogging in...OK");
        EXPECT_EQ(Menu()->shownPage, Menu()->usersPage);
        EXPECT_TRUE(Menu()->userSpinBox->edit->readOnly); // no new rider begun
        EXPECT_EQ(Menu()->exchange, nullptr);
        Press(KEY_ESCAPE);
    });

    EXPECT_EQ(Run(100000), "");
    EXPECT_EQ(app->ExitCode(), 0);
    EXPECT_THAT(server.Finish(), ::testing::StartsWith("GET /LoginTest.ashx?MUser="));
}

// The service's place given at start-up, in the environment or on the command line (which wins),
// carries the login to that port with that host name; a bad value leaves the default.
struct StartUpCase {
    const char* name;
    bool options;         // on the command line, with variables that point elsewhere
    const char* host;     // the host name given
    const char* sentHost; // the host name the service receives
};

void PrintTo(const StartUpCase& c, std::ostream* os) { *os << c.name; }

class StartUpService : public MenuJourney, public ::testing::WithParamInterface<StartUpCase> {};

TEST_P(StartUpService, ReceivesTheLoginWithItsHostName)
{
    const StartUpCase& c = GetParam();
    WriteProfile(u"rider");
    LoopbackServer server({.readBytes = 100, .segments = {"HTTP/1.1 200 OK\nContent-Length: 1\n\n1"}});
    ASSERT_NE(server.Port(), 0);
    const std::string where = "127.0.0.1:" + std::to_string(server.Port());
    std::map<std::string, std::string> variables = {
        {"BRAMBLETON_SERVER", c.options ? "127.0.0.1:" + std::to_string(UnusedLoopbackPort()) : where},
        {"BRAMBLETON_HOST", c.options ? "variable.test" : c.host}};
    std::vector<const char*> args;
    if (c.options)
        args = {"--server", where.c_str(), "--host", c.host};
    const ProgramOptions options(args, [&](const char* name) -> const char* {
        auto found = variables.find(name);
        return found == variables.end() ? nullptr : found->second.c_str();
    });
    EXPECT_EQ(options.Complaints().size(), std::string_view(c.host) == c.sentHost ? 0u : 1u);
    online = options.Online();
    ASSERT_EQ(AppContext::Instance()->online.port, 80); // the context alone knows nothing of it

    Add("menu", [&] { return InMenu(); }, [&] { TapPageButton(2); });
    Add("users page", [&] { return Showing(&MenuScreen::usersPage) && Shown(Menu()->loginButton); },
        [&] { TapWidget(Menu()->loginButton); });
    Add("answered", [&] {
        GuiManager* gui = GuiManager::GetInstance();
        MessageBox* box = gui ? gui->Popup() : nullptr;
        return box && Utf8(box->text) == "Connecting... OK\nLogging in...OK";
    }, [&] { Press(KEY_ESCAPE); });
    EXPECT_EQ(Run(100000), "");
    EXPECT_EQ(app->ExitCode(), 0);
    EXPECT_EQ(AppContext::Instance()->online.port, server.Port());
    const std::string sent = server.Finish();
    EXPECT_THAT(sent, ::testing::StartsWith("GET /LoginTest.ashx?MUser="));
    EXPECT_THAT(sent, ::testing::HasSubstr(" HTTP/1.1\nHost: " + std::string(c.sentHost) + "\n\n"));
    // The profiles keep nothing of it, in either encoding.
    const std::string users = folder.Read("Users.dat");
    ASSERT_FALSE(users.empty());
    const std::string host(c.sentHost);
    std::string wide;
    for (char ch : host)
        wide += std::string{ch, '\0'};
    EXPECT_EQ(users.find(host), std::string::npos);
    EXPECT_EQ(users.find(wide), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(OnlineJourney, StartUpService,
    ::testing::Values(StartUpCase{"Variables", false, "variable.test", "variable.test"},
        StartUpCase{"Options", true, "option.test", "option.test"},
        StartUpCase{"BadHostInTheVariable", false, "bad host", "localhost"},
        StartUpCase{"BadHostOnTheCommandLine", true, "bad\thost", "localhost"}),
    [](const ::testing::TestParamInfo<StartUpCase>& info) { return std::string(info.param.name); });
