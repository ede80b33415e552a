// The online password and its key, in the whole program over a copy of the built program folder:
// a password remembered while its key cannot be used is told once, on screen and on stderr, with
// the key's path and why, in a box that stays on the screen; it is never stored in the clear, and
// stored at once when it is remembered again once the key serves. A stored password the key does
// not open is told once at the start on stderr and on the riders page, and a login or an upload
// of that rider sends nothing and says why.
#include "tests/frontend/JourneyFixture.h"

#include "frontend/MenuEntries.h"
#include "game/UserList.h"
#include "gui/MessageBox.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/Says.h"

#include <cstdlib>
#include <cstring>

namespace {

const TitledMessageBox* TitledBox() { return dynamic_cast<const TitledMessageBox*>(GuiManager::GetInstance()->Popup()); }

std::string PopupText()
{
    const MessageBox* box = GuiManager::GetInstance()->Popup();
    return box ? Utf8(box->text) : std::string("(none)");
}

// The text without its line breaks and blanks: a box's text broken to fit against its oracle.
std::string Unbroken(std::string text)
{
    std::erase_if(text, [](char c) { return c == '\n' || c == ' '; });
    return text;
}

// A box's body: the lead's lines, then the key's path and the reason broken to fit. Checks the
// lead and gives the rest unbroken.
std::string AfterLead(const std::string& body, const std::string& lead)
{
    EXPECT_EQ(body.rfind(lead + "\n", 0), 0u) << body;
    return Unbroken(body.substr(std::min(body.size(), lead.size() + 1)));
}

// The box lies on the 240 x 320 screen, so its frame is drawn whole.
void ExpectOnScreen(const MessageBox& box)
{
    EXPECT_GE(box.x, 0);
    EXPECT_GE(box.y, 0);
    EXPECT_LE(box.x + box.width, SCREEN_WIDTH);
    EXPECT_LE(box.y + box.height, SCREEN_HEIGHT);
}

std::string UnsealedLine(const std::string& key, const std::string& reason)
{
    return Says("key ") + key + " cannot be used, the password is not stored: " + reason + "\n";
}

// Where the key is looked for, and how it is made unusable: the reason told.
struct KeyLayout {
    const char* name;
    // Given the test's own folder, makes the layout there and sets XDG_DATA_HOME; the reason.
    std::string (*arrange)(const std::filesystem::path& own);
};

void PrintTo(const KeyLayout& layout, std::ostream* os) { *os << layout.name; }

void WriteBytes(const std::filesystem::path& file, size_t n)
{
    std::ofstream(file, std::ios::binary) << std::string(n, 'k');
}

// XDG_DATA_HOME at data: the key is data/brambleton/secret.key.
std::filesystem::path Data(const std::filesystem::path& data)
{
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    return data;
}

const std::string LINK = "it is a symbolic link; the key must be a plain file";

const KeyLayout LAYOUTS[] = {
    {"the data folder a file", [](const std::filesystem::path& own) {
         const auto data = Data(own / "data");
         WriteBytes(data, 1);
         return data.string() + " is a file, not a folder";
     }},
    {"the data folder a link loop", [](const std::filesystem::path& own) {
         const auto data = Data(own / "data");
         std::filesystem::create_symlink(data, data);
         return std::string(strerror(ELOOP));
     }},
    {"brambleton a file", [](const std::filesystem::path& own) {
         const auto data = Data(own / "data");
         std::filesystem::create_directories(data);
         WriteBytes(data / "brambleton", 1);
         return (data / "brambleton").string() + " is a file, not a folder";
     }},
    {"secret.key a folder", [](const std::filesystem::path& own) {
         std::filesystem::create_directories(Data(own / "data") / "brambleton" / "secret.key");
         return std::string(strerror(EISDIR));
     }},
    {"secret.key a link loop", [](const std::filesystem::path& own) {
         const auto key = Data(own / "data") / "brambleton" / "secret.key";
         std::filesystem::create_directories(key.parent_path());
         std::filesystem::create_symlink(key, key);
         return LINK;
     }},
    {"secret.key 5 bytes long", [](const std::filesystem::path& own) {
         const auto key = Data(own / "data") / "brambleton" / "secret.key";
         std::filesystem::create_directories(key.parent_path());
         WriteBytes(key, 5);
         return std::string("it holds 5 bytes, not a key's 32");
     }},
    {"secret.key a symbolic link to a good key", [](const std::filesystem::path& own) {
         const auto key = Data(own / "data") / "brambleton" / "secret.key";
         std::filesystem::create_directories(key.parent_path());
         WriteBytes(key.parent_path() / "plain.key", 32);
         std::filesystem::create_symlink("plain.key", key);
         return LINK;
     }},
    {"a part of the path longer than a line", [](const std::filesystem::path& own) {
         const auto data = Data(own / std::string(120, 'd'));
         WriteBytes(data, 1);
         return data.string() + " is a file, not a folder";
     }},
    {"a path through a file", [](const std::filesystem::path& own) {
         Data(own / "file" / "deeper" / "data");
         WriteBytes(own / "file", 1);
         return (own / "file").string() + " is a file, not a folder";
     }},
};

} // namespace

class UnusableKey : public MenuJourney, public ::testing::WithParamInterface<KeyLayout> {};

TEST_P(UnusableKey, APasswordItCannotSealIsToldOnceInABoxOnTheScreenAndNeverStoredInTheClear)
{
    WriteRiderWithATime();
    const std::string reason = GetParam().arrange(keys.disk);
    const std::string key = std::string(getenv("XDG_DATA_HOME")) + "/brambleton/secret.key";

    std::vector<std::pair<std::string, std::string>> told;
    std::string title, lead;
    auto remember = [&](const char16_t* password) {
        Menu()->passwordBox->SetText(WideString(password));
        TapWidget(Menu()->storeLoginButton);
    };
    Add("first start", [&] { return InMenu() && AppContext::Instance()->userList->Current(); },
        [&] { TapPageButton(ENTRY_USERS_BUTTON); });
    Add("riders page", [&] { return Showing(&MenuScreen::usersPage); }, [&] { remember(u"hunter"); });
    Add("told", [&] { return InMenu() && TitledBox(); }, [&] {
        title = Text(ENTRY_PASSWORD_NOT_KEPT);
        lead = Text(ENTRY_KEY_UNUSABLE);
        told.push_back({Utf8(TitledBox()->title), Utf8(TitledBox()->body)});
        ExpectOnScreen(*TitledBox());
        GuiManager::GetInstance()->Popup()->OnOk(nullptr);
    });
    int more = 0;
    Add("remembered again", [&] { return Showing(&MenuScreen::usersPage) && !GuiManager::GetInstance()->Popup(); },
        [&] { remember(u"hunterz"); });
    QuitAfterQuietFrames("no second box", more);
    const auto [stuck, said] = RunSaying();
    ASSERT_EQ(stuck, "");
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].first, title);
    EXPECT_EQ(AfterLead(told[0].second, lead), Unbroken(key + reason));
    EXPECT_EQ(more, 0);
    const std::string line = UnsealedLine(key, reason);
    EXPECT_NE(said.find(line), std::string::npos) << said;
    EXPECT_EQ(said.find(line), said.rfind(line)) << said;
    const std::vector<uint8_t> users = ReadFileBytes(folder.disk / "Users.dat");
    const std::string bytes(users.begin(), users.end());
    EXPECT_EQ(bytes.find(std::string("h\0u\0n\0t", 7)), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Layouts, UnusableKey, ::testing::ValuesIn(LAYOUTS));

// Remembered while the key cannot be used, then again with the same password once it can: the
// password reaches "Users.dat" at once, sealed with a new key, before the program ends.
TEST_F(MenuJourney, APasswordRememberedAgainOnceTheKeyServesIsStoredAtOnce)
{
    WriteRiderWithATime();
    const std::filesystem::path key = keys.disk / "brambleton" / "secret.key";
    std::filesystem::create_directories(key);
    auto remember = [&] {
        Menu()->passwordBox->SetText(WideString(u"hunter"));
        TapWidget(Menu()->storeLoginButton);
    };
    const std::string mark("\xD0\xFD\xD1\xFD", 4);
    auto stored = [&] {
        const std::vector<uint8_t> users = ReadFileBytes(folder.disk / "Users.dat");
        return std::string(users.begin(), users.end()).find(mark) != std::string::npos;
    };
    int frames = 0;
    Add("first start", [&] { return InMenu() && AppContext::Instance()->userList->Current(); },
        [&] { TapPageButton(ENTRY_USERS_BUTTON); });
    Add("riders page", [&] { return Showing(&MenuScreen::usersPage); }, [&] { remember(); });
    Add("told", [&] { return InMenu() && TitledBox(); }, [&] {
        GuiManager::GetInstance()->Popup()->OnOk(nullptr);
        EXPECT_FALSE(stored());
        std::filesystem::remove(key);  // the key can be made now
    });
    Add("remembered again", [&] { return Showing(&MenuScreen::usersPage) && !GuiManager::GetInstance()->Popup(); },
        [&] { remember(); });
    Add("stored before the end", [&] { return ++frames == 3; }, [&] {
        EXPECT_TRUE(stored());
        EXPECT_TRUE(std::filesystem::is_regular_file(key));
        app->Quit();
    });
    const auto [stuck, said] = RunSaying();
    ASSERT_EQ(stuck, "");
    UserList users;
    std::unique_ptr<VirtualFileSystem> fileSystem = MountProgramFolder(folder.disk.string());
    users.Load(fileSystem->GetRoot());
    ASSERT_EQ(users.Count(), 1u);
    users.SetCurrent(users.At(0));
    ASSERT_NE(users.OnlinePassword(), nullptr);
    EXPECT_EQ(std::u16string(users.OnlinePassword()), u"hunter");
}

// A rider "rider" with the login "rider1" and the password "hunter", sealed with the key of the
// test's XDG_DATA_HOME, and a replay to upload.
void WriteRiderWithASealedPassword(const std::filesystem::path& game)
{
    std::unique_ptr<VirtualFileSystem> fileSystem = MountProgramFolder(game.string());
    UserList users;
    users.SetCurrent(users.Add(UserList::NewUser(u"rider")));
    users.SetOnlineLogin(u"rider1");
    users.SetOnlinePassword(u"hunter");
    ASSERT_TRUE(users.Save(fileSystem->GetRoot()));
    const uint8_t replay[] = {'r', 'e', 'p', 'l', 'a', 'y'};
    ASSERT_EQ(fileSystem->GetRoot()->ReplaceFile(WideString(u"Replays\\ride.rep"), replay, sizeof replay), 0);
}

// How the key at the next start fails to open the stored password, and why it is told.
struct UnopenedCase {
    const char* name;
    std::string (*arrange)(const std::filesystem::path& key);
};

void PrintTo(const UnopenedCase& c, std::ostream* os) { *os << c.name; }

const UnopenedCase UNOPENED[] = {
    {"the key gone", [](const std::filesystem::path& key) {
         std::filesystem::remove(key);
         return std::string(strerror(ENOENT));
     }},
    {"the key cut to 16 bytes", [](const std::filesystem::path& key) {
         std::filesystem::resize_file(key, 16);
         return std::string("it holds 16 bytes, not a key's 32");
     }},
    {"32 other bytes", [](const std::filesystem::path& key) {
         std::filesystem::remove(key);
         WriteBytes(key, 32);
         return std::string("it is not the key that sealed it");
     }},
};

class UnopenedPassword : public MenuJourney, public ::testing::WithParamInterface<UnopenedCase> {};

TEST_P(UnopenedPassword, IsToldOnceAtTheStartAndOnTheRidersPageAndALoginOrUploadSendsNothing)
{
    WriteRiderWithASealedPassword(folder.disk);
    const std::vector<uint8_t> before = ReadFileBytes(folder.disk / "Users.dat");
    const std::string key = (keys.disk / "brambleton" / "secret.key").string();
    const std::string reason = GetParam().arrange(key);
    // Anything sent would reach no one: a connection refused shows "Connecting... Failed".
    AppContext::Instance()->online.port = UnusedLoopbackPort();

    std::string title, body, login, upload, expectedTitle, lead;
    int waited = 0;
    Add("menu", [&] { return InMenu() && AppContext::Instance()->userList->Current(); },
        [&] { TapPageButton(ENTRY_USERS_BUTTON); });
    Add("riders page", [&] { return Showing(&MenuScreen::usersPage) && TitledBox(); }, [&] {
        title = Utf8(TitledBox()->title);
        body = Utf8(TitledBox()->body);
        expectedTitle = Text(ENTRY_PASSWORD_NOT_OPENED);
        lead = Text(ENTRY_PASSWORD_UNOPENED);
        ExpectOnScreen(*TitledBox());
        EXPECT_EQ(Utf8(Menu()->passwordBox->text), "");
        GuiManager::GetInstance()->Popup()->OnOk(nullptr);
    });
    Add("login", [&] { return Showing(&MenuScreen::usersPage) && !GuiManager::GetInstance()->Popup(); },
        [&] { TapWidget(Menu()->loginButton); });
    Add("login refused", [&] { return ++waited == 40; }, [&] {
        login = PopupText();
        EXPECT_EQ(Menu()->exchange, nullptr);
        GuiManager::GetInstance()->Popup()->OnOk(nullptr);
        TapPageButton(ENTRY_REPLAYS_BUTTON);
    });
    Add("replays page", [&] { return Showing(&MenuScreen::replaysPage) && Menu()->replayList->selected >= 0; }, [&] {
        waited = 0;
        Menu()->OnUploadReplay(nullptr);
    });
    Add("upload refused", [&] { return ++waited == 40; }, [&] {
        upload = PopupText();
        EXPECT_EQ(Menu()->exchange, nullptr);
        GuiManager::GetInstance()->Popup()->OnOk(nullptr);
        Press(KEY_ESCAPE);
    });
    const auto [stuck, said] = RunSaying();
    ASSERT_EQ(stuck, "");
    const std::string line = Says("key ") + key + " cannot open the stored password of rider: " + reason + "\n";
    EXPECT_NE(said.find(line), std::string::npos) << said;
    EXPECT_EQ(said.find(line), said.rfind(line)) << said;
    EXPECT_EQ(said.find("cannot be used"), std::string::npos) << said;
    EXPECT_EQ(title, expectedTitle);
    EXPECT_EQ(AfterLead(body, lead), Unbroken(key + reason));
    EXPECT_EQ(login, body);
    EXPECT_EQ(upload, body);
    // The stored field is as it was, byte for byte.
    EXPECT_EQ(ReadFileBytes(folder.disk / "Users.dat"), before);
}

INSTANTIATE_TEST_SUITE_P(Keys, UnopenedPassword, ::testing::ValuesIn(UNOPENED));

// Once the key is back, the stored password opens at the next upload and is sent.
TEST_F(MenuJourney, AStoredPasswordTheKeyOpensAgainIsSentByTheNextUpload)
{
    WriteRiderWithASealedPassword(folder.disk);
    const std::filesystem::path key = keys.disk / "brambleton" / "secret.key";
    const std::vector<uint8_t> good = ReadFileBytes(key);
    std::filesystem::remove(key);
    LoopbackServer server({.readBytes = 1, .segments = {"HTTP/1.1 200 OK\nContent-Length: 1\n\n0"}});
    ASSERT_NE(server.Port(), 0);
    AppContext::Instance()->online.port = server.Port();
    Add("menu", [&] { return InMenu() && AppContext::Instance()->userList->Current(); },
        [&] { TapPageButton(ENTRY_REPLAYS_BUTTON); });
    Add("replays page", [&] { return Showing(&MenuScreen::replaysPage) && Menu()->replayList->selected >= 0; }, [&] {
        std::ofstream(key, std::ios::binary).write(reinterpret_cast<const char*>(good.data()), long(good.size()));
        Menu()->OnUploadReplay(nullptr);
    });
    Add("sent", [&] { return PopupText() == "Connecting... OK\nSending replay...OK"; }, [&] { Press(KEY_ESCAPE); });
    const auto [stuck, said] = RunSaying();
    ASSERT_EQ(stuck, "");
    const std::string received = server.Finish();
    EXPECT_NE(received.find(std::string("h\0u\0n\0t\0e\0r\0", 12)), std::string::npos);
}
