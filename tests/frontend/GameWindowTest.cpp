// The game executable itself: in a real window on Xvfb (checked by a script that drives it with
// xdotool and reads its pixels with xwd), and without any display.
#include "tests/frontend/FrontendSupport.h"
#include "tests/frontend/MenuFixture.h"

#include "gui/ListBox.h"
#include "tests/data/GameFolder.h"
#include "tools/ImageWriter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <sys/wait.h>

namespace {

const std::string GAME = std::string(BRAMBLETON_BINARY_DIR) + "/game/brambleton";

// A program folder with the room level, the test table, one profile and stand-ins for some
// menu images.
void WriteMenuFolder(const TempFolder& folder)
{
    WriteRoomLevel(folder, "Maps/Pack/01.lev");
    folder.Write("localizations/default.loc", MenuTable());
    for (const auto& [path, colour] : StandInColours()) {
        Reason found;
        std::unique_ptr<Surface> image = StandInImage(nullptr, WideString(path.c_str()), &found);
        std::string relative = WideString(path.c_str()).ToUtf8();
        std::replace(relative.begin(), relative.end(), '\\', '/');
        folder.Write(relative, EncodeImage(*image));
    }
    std::unique_ptr<VirtualFileSystem> fileSystem = MountProgramFolder(folder.disk.string());
    UserList users;
    users.Add(UserList::NewUser(u"Player"));
    ASSERT_TRUE(users.Save(fileSystem->GetRoot()));
}

// Builds the menu over the folder with a fresh context, lets look read it, and frees it all.
template <class Look>
void LookAtMenu(const TempFolder& folder, Look look)
{
    AppContext::Instance(true);
    AppContext* ctx = AppContext::Instance();
    *ctx->fileSystem = MountProgramFolder(folder.disk.string()).release();
    {
        MenuScreen menu;
        menu.Enter();
        look(menu);
        menu.Leave();
    }
    AppContext::Instance(true);
}

// Whether the menu built over the folder has a play button to start a run with.
bool MenuCanPlay(const TempFolder& folder)
{
    bool canPlay = false;
    LookAtMenu(folder, [&](MenuScreen& menu) { canPlay = menu.playButton != nullptr; });
    return canPlay;
}

std::string Point(int32_t x, int32_t y) { return " " + std::to_string(x) + "," + std::to_string(y); }

std::string Middle(const Widget* widget)
{
    return widget ? Point(widget->GetX() + widget->GetWidth() / 2, widget->GetY() + widget->GetHeight() / 2) : " none";
}

// A point a third across row n of the list (rows of 16 below a 2-pixel frame).
std::string Row(const ListBox* list, int32_t n)
{
    return list ? Point(list->GetX() + list->GetWidth() / 3, list->GetY() + 2 + 16 * n + 8) : " none";
}

// The middle of the page button of entry n.
std::string PageButton(const MenuScreen& menu, uint32_t n)
{
    const Rect rect = menu.EntryRect(n);
    return Point(rect.x + 115 / 2, rect.y + 14);
}

// Shows the page the way its button does and runs the menu's updates until no page slides.
void Open(MenuScreen& menu, int32_t (MenuScreen::*show)(WidgetEvent*))
{
    (menu.*show)(nullptr);
    for (int i = 0; i < 200 && GuiManager::GetInstance()->IsAnimating(); i++)
        menu.Update(nullptr);
}

// The points collect finds on a menu built over the folder (each " X,Y"), with step put before
// each in place of its space.
std::vector<std::string> MenuPoints(const TempFolder& folder, const std::string& step,
                                    const std::function<void(MenuScreen&, std::vector<std::string>&)>& collect)
{
    std::vector<std::string> points;
    LookAtMenu(folder, [&](MenuScreen& menu) { collect(menu, points); });
    for (std::string& point : points)
        point = step + point.substr(1);
    return points;
}

// The screen points that the keyboard journey goes to on the folder, as go: steps: the users page
// button, the new player button, the play page button, the first level's row and the play
// button, each where it shows once its page has slid in.
std::vector<std::string> JourneyPoints(const TempFolder& folder)
{
    return MenuPoints(folder, "go:", [](MenuScreen& menu, std::vector<std::string>& points) {
        points.push_back(PageButton(menu, 2));
        Open(menu, &MenuScreen::ShowUsersPage);
        points.push_back(Middle(menu.newUserButton));
        points.push_back(PageButton(menu, 0));
        Open(menu, &MenuScreen::ShowPlayPage);
        points.push_back(Row(menu.levelList, 0));
        points.push_back(Middle(menu.playButton));
    });
}

// Where the save-and-delete journey clicks on the folder, each where it shows once its page has
// slid in: the play page button, the first level's row, play, the complete page's save button,
// the save page's save button, the replays page button, the replay list's second row (a point
// and its rectangle, as X,Y,W,H) and the delete button.
std::vector<std::string> SaveAndDeletePoints(const TempFolder& folder)
{
    return MenuPoints(folder, "", [](MenuScreen& menu, std::vector<std::string>& points) {
        points.push_back(PageButton(menu, 0));
        Open(menu, &MenuScreen::ShowPlayPage);
        points.push_back(Row(menu.levelList, 0));
        points.push_back(Middle(menu.playButton));
        Open(menu, &MenuScreen::ShowLevelComplete);
        points.push_back(Middle(menu.saveReplayButton));
        Open(menu, &MenuScreen::ShowSaveReplayPage);
        points.push_back(Middle(menu.saveButton));
        points.push_back(PageButton(menu, 1));
        Open(menu, &MenuScreen::ShowReplaysPage);
        const ListBox* list = menu.replayList;
        points.push_back(Row(list, 1));
        points.push_back(list ? Point(list->GetX() + 4, list->GetY() + 2 + 16 + 2) + "," + std::to_string(list->GetWidth() - 24)
                                    + ",12"
                              : " none");
        points.push_back(Middle(menu.deleteReplayButton));
    });
}

// The riders page button and, once that page has slid in, the Log in button.
std::string LoginPoints(const TempFolder& folder)
{
    std::string points;
    LookAtMenu(folder, [&](MenuScreen& menu) {
        points += PageButton(menu, 2);
        Open(menu, &MenuScreen::ShowUsersPage);
        points += Middle(menu.loginButton);
    });
    return points;
}

// A copy of the built program folder without what a player makes.
void CopyGameFolder(const TempFolder& folder)
{
    std::filesystem::copy(GameFolder(), folder.disk, std::filesystem::copy_options::recursive);
    for (const char* made : {"Users.dat", "Records.dat", "Replays"})
        std::filesystem::remove_all(folder.disk / made);
}

// Runs window_check.py on the folder with the arguments (each led by a space) and returns what it
// printed; the check must end with status 0.
std::string WindowCheck(const TempFolder& folder, const std::string& arguments)
{
    int status = 0;
    const std::string output = Shell("/usr/bin/python3 " + std::string(BRAMBLETON_SOURCE_DIR) +
                                         "/tests/frontend/window_check.py " + GAME + " " + folder.disk.string() + arguments,
                                     &status);
    EXPECT_EQ(status, 0) << arguments;
    return output;
}

} // namespace

TEST(GameWindow, OpensPlaysAndQuitsInARealWindow)
{
    // The play page button, then the play button: both clicked, or the second only hovered and
    // tapped with Return where the pointer rests.
    const std::string points = Point(MenuLayout::BUTTON_X[BUTTON_PLAY] + 57, MenuLayout::BUTTON_Y[BUTTON_PLAY] + 14) +
               Point(MenuLayout::PLAY_X + 57, MenuLayout::PAGE_Y + MenuLayout::PLAY_Y + 14);
    for (const char* mode : {"", " hover"}) {
        SCOPED_TRACE(mode);
        TempFolder folder;
        WriteMenuFolder(folder);
        ASSERT_TRUE(MenuCanPlay(folder));
        EXPECT_EQ(WindowCheck(folder, mode + points), "ok\n");
    }
}

TEST(GameWindow, TheKeyboardAloneMakesARiderAndRidesWithThePointerFollowing)
{
    TempFolder folder;
    CopyGameFolder(folder);
    const std::vector<std::string> points = JourneyPoints(folder);
    ASSERT_EQ(points.size(), 5u);
    for (const std::string& point : points)
        ASSERT_EQ(point.find("none"), std::string::npos);
    // Users page, new player, the name typed and ended with Return (the profile is on disk at
    // once), play page, the first level, play, throttle, abort (the replay is written), quit.
    const std::string steps = " " + points[0] + " " + points[1] + " type:rider key:Return has:Users.dat " + points[2] +
                              " " + points[3] + " " + points[4] + " hold:Up:1.5 key:Escape has:Replays/LastReplay.rep" +
                              " key:Escape";
    EXPECT_EQ(WindowCheck(folder, " keys" + steps), "ok\n");
    const std::vector<uint8_t> users = ReadFileBytes(folder.disk / "Users.dat");
    // The one profile's name, at offset 54 in UTF-16 with its NUL (length 6 at offset 14).
    ASSERT_GE(users.size(), 66u);
    EXPECT_EQ(users[14], 6);
    EXPECT_EQ(std::string(users.begin() + 54, users.begin() + 66), std::string("r\0i\0d\0e\0r\0\0\0", 12));
}

TEST(GameWindow, LoggingInToASilentServiceLeavesTheWindowAnsweringAndItsCloseEndsTheGame)
{
    // A rider whose riders page shows Log in; the service on a free port, its place handed to the
    // game in the environment, then on the command line.
    TempFolder folder;
    CopyGameFolder(folder);
    std::unique_ptr<VirtualFileSystem> fileSystem = MountProgramFolder(folder.disk.string());
    UserList users;
    users.Add(UserList::NewUser(u"rider"));
    ASSERT_TRUE(users.Save(fileSystem->GetRoot()));
    const std::string points = LoginPoints(folder);
    ASSERT_EQ(points.find("none"), std::string::npos);
    for (const char* how : {" variables", " options"}) {
        SCOPED_TRACE(how);
        EXPECT_EQ(WindowCheck(folder, " online" + std::string(how) + points), "ok\n");
    }
}

TEST(GameWindow, ADoubleClickOnDeleteRemovesOneReplay)
{
    TempFolder folder;
    CopyGameFolder(folder);
    for (const char* name : {"Replays/a.rep", "Replays/b.rep", "Replays/c.rep"})
        folder.Write(name, std::vector<uint8_t>{1, 2, 3});
    // The replays page button, the second replay's row and the delete button, where they show.
    std::string points;
    LookAtMenu(folder, [&](MenuScreen& menu) {
        points = PageButton(menu, 1);
        Open(menu, &MenuScreen::ShowReplaysPage);
        points += Row(menu.replayList, 1);
        points += Middle(menu.deleteReplayButton);
    });
    ASSERT_EQ(points.find("none"), std::string::npos);
    EXPECT_EQ(WindowCheck(folder, " doubleclick" + points), "a.rep c.rep\n");
}

TEST(GameWindow, KeepsItsMinimumSizeAndShutsDownNormallyWhenAnotherClientDestroysIt)
{
    TempFolder folder;
    CopyGameFolder(folder);
    EXPECT_EQ(WindowCheck(folder, " close"), "ok\n");
}

// Another client destroying the window right after a burst of resizes: each of many runs ends
// as a close does, with its tables written and nothing on stderr, on either display path (the
// renderer's start, OpenGL's, costs a second: fewer runs); the GL libraries never ask for the
// size of the window once it is gone.
TEST(GameWindow, EndsAsACloseDoesWhenAnotherClientDestroysItDuringResizes)
{
    TempFolder folder;
    CopyGameFolder(folder);
    for (const char* runs : {" 20 surface", " 5 renderer"}) {
        SCOPED_TRACE(runs);
        EXPECT_EQ(WindowCheck(folder, std::string(" resizeclose") + runs), "ok\n");
    }
}

// The single-instance name held by what is not a running game of this user (a socket that binds
// it only, another user's that binds it only or whose queue is full) never keeps the game from
// starting, and says so once; a second start of the game itself still ends at once.
TEST(GameWindow, StartsWhateverElseHoldsItsInstanceNameButNotBesideItself)
{
    TempFolder folder;
    CopyGameFolder(folder);
    EXPECT_EQ(WindowCheck(folder, " squatted"), "ok\n");
}

// A replay saved after a finished run is on the replays page at once, and gone from it once
// deleted, in the real window.
TEST(GameWindow, ASavedReplayIsListedAtOnceAndADeletedOneIsGone)
{
    TempFolder folder;
    CopyGameFolder(folder);
    // The first level's exit lies at its start: the run is finished at once.
    std::vector<uint8_t> level;
    std::string error;
    ASSERT_TRUE(CompileLevelTextToBytes(RoomLevel("start 2 1.6\nexit 1.5 1.4\n"), &level, &error)) << error;
    folder.Write("Maps/Beginner/01.lev", level);
    {
        std::unique_ptr<VirtualFileSystem> fileSystem = MountProgramFolder(folder.disk.string());
        UserList users;
        users.Add(UserList::NewUser(u"rider"));
        ASSERT_TRUE(users.Save(fileSystem->GetRoot()));
    }
    const std::vector<std::string> p = SaveAndDeletePoints(folder);
    ASSERT_EQ(p.size(), 9u);
    for (const std::string& point : p)
        ASSERT_EQ(point.find("none"), std::string::npos);
    const std::string saved = "Replays/rider_Beginner_1.rep";
    const std::string steps = " click:" + p[0] + " click:" + p[1] + " click:" + p[2] + " wait:2 click:" + p[3] +
                              " click:" + p[4] + " has:" + saved + " click:" + p[5] + " filled:" + p[7] +
                              " click:" + p[6] + " click:" + p[8] + " hasnt:" + saved + " blank:" + p[7] +
                              " key:Escape";
    EXPECT_EQ(WindowCheck(folder, " clicks" + steps), "ok\n");
    EXPECT_TRUE(std::filesystem::exists(folder.disk / "Replays" / "LastReplay.rep"));
    EXPECT_FALSE(std::filesystem::exists(folder.disk / saved));
}

TEST(GameWindow, WithoutADisplayTheGameSaysSoAndExitsWithOne)
{
    TempFolder folder;
    int status = 0;
    std::string output = Shell("cp " + GAME + " " + folder.disk.string() + " && env -u DISPLAY -u WAYLAND_DISPLAY -u "
                                   "SDL_VIDEODRIVER " + folder.disk.string() + "/brambleton",
                               &status);
    EXPECT_THAT(output, ::testing::HasSubstr("needs a graphical display"));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

// The service's settings at start-up: the usage text lists them, and bad values are named in one
// line each before the game goes on (here to its missing display).
TEST(GameWindow, HelpListsTheSettingsAndBadValuesAreNamedAtStart)
{
    TempFolder folder;
    int status = 0;
    const std::string game = folder.disk.string() + "/brambleton";
    std::string output = Shell("cp " + GAME + " " + folder.disk.string() + " && " + game + " --help", &status);
    for (const char* word : {"--server ADDRESS[:PORT]", "--host NAME", "BRAMBLETON_SERVER", "BRAMBLETON_HOST",
             "BRAMBLETON_DISPLAY"})
        EXPECT_THAT(output, ::testing::HasSubstr(word));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Shell(game + " -h", &status), output);
    EXPECT_EQ(status, 0);

    // Usage errors: one line on the standard error, nothing on the standard output, status 2,
    // and no window is tried (the missing display is never mentioned).
    const std::string hint = " (--help lists the options)\n";
    for (auto [options, said] : {std::pair{" --verbose", "brambleton: unknown option \"--verbose\"" + hint},
             std::pair{" --server 127.0.0.1 --host", "brambleton: --host needs a value" + hint},
             std::pair{" -x --help", "brambleton: unknown option \"-x\"" + hint},
             std::pair{" extra", "brambleton: unexpected argument \"extra\"" + hint},
             std::pair{" -- --help", "brambleton: unexpected argument \"--help\"" + hint}}) {
        SCOPED_TRACE(options);
        const std::string run = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " + game + options;
        EXPECT_EQ(Shell("(" + run + " 2>&1 >/dev/null)", &status), said);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 2);
        EXPECT_EQ(Shell("(" + run + " 2>/dev/null)"), "");
    }

    const std::string badServer = "is not ADDRESS or ADDRESS:PORT (a dotted IPv4 address, a port 1-65535); "
                                  "using 127.0.0.1:80\n";
    const std::string badHost = "is not a host name the requests can carry (a name of letters, digits, "
                                "-._~!$&'()*+,;= and %XX escapes, an IPv4 address or a bracketed IPv6 address, each "
                                "with an optional :PORT; at most 33 bytes: a login of a name and a password of 8 "
                                "letters or digits each still fits the 100-byte request); using localhost\n";
    struct Run {
        std::string command; // variables, then the program with its options
        std::string said;
    };
    const Run runs[] = {
        {"BRAMBLETON_SERVER=127.0.0.1:99999 BRAMBLETON_HOST='a b' " + game,
            "brambleton: BRAMBLETON_SERVER: \"127.0.0.1:99999\" " + badServer +
                "brambleton: BRAMBLETON_HOST: \"a b\" " + badHost},
        {"BRAMBLETON_SERVER=127.0.0.1:8080 BRAMBLETON_HOST=h.test " + game + " --server 10.0.0 --host=",
            "brambleton: --server: \"10.0.0\" " + badServer + "brambleton: --host: \"\" " + badHost},
        {"BRAMBLETON_SERVER=127.0.0.1:8080 " + game + " --host h.test", ""},
        {"BRAMBLETON_HOST='x@y' " + game + " --", "brambleton: BRAMBLETON_HOST: \"x@y\" " + badHost},
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.command);
        output = Shell("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " + run.command, &status);
        EXPECT_EQ(output.substr(0, run.said.size()), run.said);
        // Then only what the missing display makes it say.
        EXPECT_THAT(output.substr(run.said.size()), ::testing::Not(::testing::HasSubstr(" is not ")));
        EXPECT_THAT(output.substr(run.said.size()), ::testing::HasSubstr("needs a graphical display"));
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
    }
}
