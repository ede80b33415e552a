// A password remembered on the riders page while the key to seal it cannot be used, in the whole
// program over a copy of the built program folder: the menu and stderr tell it once, with the
// key's path and why, and "Users.dat" never holds the password in the clear.
#include "tests/frontend/JourneyFixture.h"

#include "frontend/MenuEntries.h"
#include "gui/MessageBox.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/Says.h"

#include <cstring>

TEST_F(MenuJourney, APasswordItsKeyCannotSealIsToldOnceAndNeverStoredInTheClear)
{
    WriteRiderWithATime();
    // The key's folder is a file.
    std::ofstream(keys.disk / "brambleton") << "x";
    const std::string key = (keys.disk / "brambleton" / "secret.key").string();
    const std::string reason = strerror(ENOTDIR);

    auto box = [] { return dynamic_cast<const TitledMessageBox*>(GuiManager::GetInstance()->Popup()); };
    std::vector<std::pair<std::string, std::string>> told;
    std::string title, lead;
    auto remember = [&](const char16_t* password) {
        Menu()->passwordBox->SetText(WideString(password));
        TapWidget(Menu()->storeLoginButton);
    };
    Add("first start", [&] { return InMenu() && AppContext::Instance()->userList->Current(); },
        [&] { TapPageButton(ENTRY_USERS_BUTTON); });
    Add("riders page", [&] { return Showing(&MenuScreen::usersPage); }, [&] { remember(u"hunter"); });
    Add("told", [&] { return InMenu() && box(); }, [&] {
        title = Text(ENTRY_PASSWORD_NOT_KEPT);
        lead = Text(ENTRY_KEY_UNUSABLE);
        told.push_back({Utf8(box()->title), Utf8(box()->body)});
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
    // The path is broken after a '/' where it would not fit the box.
    std::string body = told[0].second;
    EXPECT_EQ(body.rfind(lead + "\n", 0), 0u) << body;
    body.erase(0, lead.size() + 1);
    std::string path = body.substr(0, body.rfind('\n'));
    for (size_t at; (at = path.find("/\n")) != std::string::npos;)
        path.erase(at + 1, 1);
    EXPECT_EQ(path, key);
    EXPECT_EQ(body.substr(body.rfind('\n') + 1), reason);
    EXPECT_EQ(more, 0);
    const std::string line = Says("key ") + key + " cannot be used, the password is not stored: " + reason + "\n";
    EXPECT_NE(said.find(line), std::string::npos) << said;
    EXPECT_EQ(said.find(line), said.rfind(line)) << said;
    const std::vector<uint8_t> users = ReadFileBytes(folder.disk / "Users.dat");
    const std::string bytes(users.begin(), users.end());
    EXPECT_EQ(bytes.find(std::string("h\0u\0n\0t", 7)), std::string::npos);
}
