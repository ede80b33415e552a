// The whole program on a copy of the built program folder (its own texts, images, levels and
// solutions), over the headless back end: a first start without players, a new player typed on
// the keyboard panel, the play page, a run aborted and the failed page, a retry ridden to the
// exit by the level's solution, the complete page, the replay saved under its default name, the
// replays page and the replay watched, the run's best time on the records page, the options
// page; and the result pages' next and skip buttons and the play page's skip moving on.
#include "tests/frontend/JourneyFixture.h"

#include "foundation/VirtualFileSystem.h"
#include "game/UserList.h"

#include <gmock/gmock.h>

// Each Add names a step, the state it waits for and what it checks and taps there; the steps run
// as one journey through a single program run, so later steps rely on the player, progress and
// replays made by earlier ones.
TEST_F(MenuJourney, FirstStartNewPlayerAbortRetryFinishSaveAndWatchTheReplay)
{
    AppContext* ctx = AppContext::Instance();
    // Keeps the time text of the live finish, so the replay's complete page and the records table
    // can be compared against the very same string.
    std::string liveTime;

    Add("first start", [&] { return InMenu(); }, [&] {
        MenuScreen* menu = Menu();
        EXPECT_EQ(ctx->userList->Count(), 0u);
        EXPECT_EQ(menu->shownPage, nullptr);
        // With no player yet, only some page buttons show, and the greeting holds a single space
        // rather than an empty text.
        EXPECT_FALSE(menu->playPageButton->visible);
        EXPECT_FALSE(menu->recordsPageButton->visible);
        EXPECT_FALSE(menu->optionsPageButton->visible);
        EXPECT_EQ(Utf8(menu->greetingLabel->text), " ");
        // The folder's own table: the page buttons have their captions.
        EXPECT_NE(Text(0), "Undefined");
        // Entry 121 is checked as well as entry 0, so the folder's table reaches at least that far
        // and is not the fallback.
        EXPECT_NE(Text(121), "Undefined");
        // Page button 2 leads to the users page, which the next step waits for.
        TapPageButton(2);
    });
    Add("users page", [&] { return Showing(&MenuScreen::usersPage); }, [&] {
        EXPECT_EQ(Menu()->activeSpinBox, Menu()->userSpinBox);
        TapWidget(Menu()->newUserButton);
    });
    // Typing starts only once the keyboard panel has finished sliding in, since keys tapped during
    // the slide could miss.
    Add("typing", [&] { return Showing(&MenuScreen::usersPage) && !GuiManager::GetInstance()->IsAnimating(); }, [&] {
        MenuScreen* menu = Menu();
        EXPECT_FALSE(menu->userSpinBox->edit->readOnly);
        EXPECT_EQ(GuiManager::GetInstance()->Focused(), menu->userSpinBox->edit);
        EXPECT_EQ(menu->keyboardPanel->GetY(), MenuScreen::KEYBOARD_PANEL_IN_Y);
        // Typed on the keyboard panel, ended with its Enter.
        for (int key : {int('R'), int('I'), int('D'), int('E'), int('R'), KEY_ENTER})
            TapKey(menu->keyboard, key);
    });
    Add("player made", [&] { return Showing(&MenuScreen::usersPage); }, [&] {
        MenuScreen* menu = Menu();
        ASSERT_NE(ctx->userList->Current(), nullptr);
        EXPECT_EQ(std::u16string(ctx->userList->Current()->name.Text()), u"rider");
        // The greeting is entry 75's text with the current player's name appended.
        EXPECT_EQ(Utf8(menu->greetingLabel->text), Text(75) + "rider");
        EXPECT_TRUE(menu->playPageButton->visible);
        EXPECT_TRUE(menu->optionsPageButton->visible);
        EXPECT_TRUE(menu->loginBox->visible);
        // Enter took the name, so the name field is read-only again.
        EXPECT_TRUE(menu->userSpinBox->edit->readOnly);
        TapWidget(menu->playPageButton);
    });
    Add("play page", [&] { return Showing(&MenuScreen::playPage); }, [&] {
        MenuScreen* menu = Menu();
        EXPECT_EQ(Utf8(ctx->session->currentPack), "Beginner");
        // Only the first level is open; the pack is numbered.
        ASSERT_EQ(menu->levelList->ItemCount(), 1u);
        EXPECT_EQ(Utf8(menu->levelList->GetItem(0)).substr(0, 3), "01 ");
        EXPECT_EQ(menu->levelList->selected, 0);
        EXPECT_EQ(GuiManager::GetInstance()->Focused(), menu->levelList);
        // The skip button shows for the first level, which the player has not done.
        EXPECT_TRUE(Shown(menu->skipButton));
        TapWidget(menu->playButton);
    });
    // The first run is aborted on 01.lev, which leads to the failed page below.
    AbortLiveRun("first run", "01.lev");
    Add("failed page", [&] { return Showing(&MenuScreen::levelFailedPage); }, [&] {
        MenuScreen* menu = Menu();
        EXPECT_TRUE(ctx->aborted);
        // An aborted run shows entry 59's text as its reason.
        EXPECT_EQ(Utf8(menu->failedReasonLabel->text), Text(59));
        EXPECT_TRUE(menu->failedRetryButton->visible);
        EXPECT_TRUE(menu->failedTimeLabel->visible);
        EXPECT_FALSE(menu->failedNextButton->visible); // the level is not done
        EXPECT_TRUE(menu->failedSkipButton->visible);
        // The help button does nothing on a result page.
        EXPECT_TRUE(menu->playPageButton->visible);
        TapWidget(menu->failedRetryButton);
    });
    Add("retry", [&] { return Playing(); }, [&] {
        EXPECT_EQ(Utf8(ctx->session->LevelName()), "01.lev");
        // The level's solution file drives the retried run to the exit.
        Ride(Solution("Beginner", "01.txt"));
    });
    Add("complete page", [&] { return Showing(&MenuScreen::levelCompletePage); }, [&] {
        MenuScreen* menu = Menu();
        EXPECT_FALSE(ctx->aborted);
        EXPECT_FALSE(ctx->crashed);
        // A finished run records a time above zero, and its text is kept for later comparison.
        EXPECT_NE(ctx->finalTimeMs, 0.0f);
        liveTime = Utf8(menu->completeTimeLabel->text);
        EXPECT_FALSE(liveTime.empty());
        EXPECT_EQ(Utf8(menu->completeTextLabel->text), Text(58));
        EXPECT_TRUE(menu->saveReplayButton->visible);
        EXPECT_TRUE(menu->completeRetryButton->visible);
        EXPECT_TRUE(menu->completeNextButton->visible);
        ASSERT_NE(Progress(), nullptr);
        // The finish counts one level done in the player's progress for this pack.
        EXPECT_EQ(Progress()->levelsDone, 1u);
        TapWidget(menu->saveReplayButton);
    });
    Add("save replay page", [&] { return Showing(&MenuScreen::saveReplayPage); }, [&] {
        MenuScreen* menu = Menu();
        // The default replay name joins player, pack and level number with underscores: "rider",
        // "Beginner" and 1 give "rider_Beginner_1".
        EXPECT_EQ(Utf8(menu->replayNameBox->GetText()), "rider_Beginner_1");
        EXPECT_EQ(GuiManager::GetInstance()->Focused(), menu->replayNameBox);
        // The keyboard's Return ends the typing; the panel goes down again.
        Press(KEY_ENTER);
    });
    // Saving waits until the keyboard panel is hidden again.
    Add("name typed", [&] { return Showing(&MenuScreen::saveReplayPage) && !Menu()->keyboardPanel->visible; },
        [&] { TapWidget(Menu()->saveButton); });
    Add("play page after saving", [&] { return Showing(&MenuScreen::playPage); }, [&] {
        // Saving writes the named replay alongside LastReplay.rep, and the finish has opened a
        // second level in the play list.
        EXPECT_TRUE(folder.Exists("Replays/rider_Beginner_1.rep"));
        EXPECT_TRUE(folder.Exists("Replays/LastReplay.rep"));
        EXPECT_EQ(Menu()->levelList->ItemCount(), 2u);
        TapPageButton(1);
    });
    Add("replays page", [&] { return Showing(&MenuScreen::replaysPage); }, [&] {
        MenuScreen* menu = Menu();
        // The list holds LastReplay.rep first with it selected, so row 1 is tapped to pick the
        // saved replay.
        ASSERT_THAT(menu->replayList->items,
                    ::testing::ElementsAre(WideString(u"LastReplay.rep"), WideString(u"rider_Beginner_1.rep")));
        EXPECT_EQ(menu->replayList->selected, 0);
        TapRow(menu->replayList, 1);
    });
    Add("replay chosen", [&] { return Showing(&MenuScreen::replaysPage); }, [&] {
        EXPECT_EQ(Menu()->replayList->selected, 1);
        TapWidget(Menu()->playReplayButton);
    });
    Add("watching", [&] { return Playing(); }, [&] {
        // Watching runs in playback mode on the same level.
        EXPECT_TRUE(ctx->session->IsPlaybackMode());
        EXPECT_EQ(Utf8(ctx->session->LevelName()), "01.lev");
    });
    Add("complete page after the replay", [&] { return Showing(&MenuScreen::levelCompletePage); }, [&] {
        MenuScreen* menu = Menu();
        // The replay reproduces the live run's time text; save and next are hidden after a replay,
        // retry stays.
        EXPECT_EQ(Utf8(menu->completeTimeLabel->text), liveTime);
        EXPECT_FALSE(menu->saveReplayButton->visible);
        EXPECT_FALSE(menu->completeNextButton->visible);
        EXPECT_TRUE(menu->completeRetryButton->visible);
        TapWidget(menu->recordsPageButton);
    });
    Add("records page", [&] { return Showing(&MenuScreen::recordsPage); }, [&] {
        MenuScreen* menu = Menu();
        // Leaving for the records page ends playback mode.
        EXPECT_FALSE(ctx->session->IsPlaybackMode());
        EXPECT_EQ(Utf8(menu->recordsPackSpinBox->GetItem(menu->recordsPackSpinBox->current)), "Beginner");
        EXPECT_EQ(menu->recordsLevelList->ItemCount(), 2u);
        // The finish moved the player on to the next level.
        EXPECT_EQ(menu->recordsLevelList->selected, 1);
        EXPECT_EQ(GuiManager::GetInstance()->Focused(), menu->recordsLevelList);
        // Choosing row 0 makes 01.lev the session's level, as the next step checks.
        TapRow(menu->recordsLevelList, 0);
    });
    Add("records level chosen", [&] { return Showing(&MenuScreen::recordsPage); }, [&] {
        EXPECT_EQ(Menu()->recordsLevelList->selected, 0);
        EXPECT_EQ(Utf8(ctx->session->LevelName()), "01.lev");
        TapWidget(Menu()->showRecordsButton);
    });
    Add("records table", [&] { return Showing(&MenuScreen::recordsTablePage); }, [&] {
        const TableModel& model = Menu()->recordsTable->model;
        // Row 0 holds entry 41's text in its first column; row 1 is the player with the live run's
        // time.
        ASSERT_EQ(model.RowCount(), 2u);
        EXPECT_EQ(Utf8(model.GetCell(0, 0)), Text(41));
        EXPECT_EQ(Utf8(model.GetCell(1, 0)), "rider");
        EXPECT_EQ(Utf8(model.GetCell(1, 1)), liveTime);
        TapWidget(Menu()->optionsPageButton);
    });
    Add("options page", [&] { return Showing(&MenuScreen::optionsPage); }, [&] {
        MenuScreen* menu = Menu();
        const UserProfile* profile = ctx->userList->Current();
        ASSERT_NE(profile, nullptr);
        // The folder's image packs, the profile's one shown; the switches show its options.
        EXPECT_GE(menu->imagePackSpinBox->ItemCount(), 1u);
        EXPECT_EQ(Utf8(menu->imagePackSpinBox->GetItem(menu->imagePackSpinBox->current)),
                  Utf8(std::u16string(profile->imagePack.Text())));
        EXPECT_EQ(menu->levelImagesCheck->IsChecked(), profile->showPictures != 0);
        EXPECT_EQ(menu->menuSoundCheck->IsChecked(), profile->menuSounds != 0);
        EXPECT_EQ(menu->frameRateCheck->IsChecked(), profile->thirtyDraws != 0);
        // Escape is the last step; Run then returns an empty string and the program exits with
        // code 0.
        Press(KEY_ESCAPE);
    });

    EXPECT_EQ(Run(), "");
    EXPECT_EQ(app->ExitCode(), 0);

    // The saved user list is read back from the folder on disk, so the progress checked is what
    // the run stored, not what stayed in memory.
    std::unique_ptr<VirtualFileSystem> fileSystem = MountProgramFolder(folder.disk.string());
    UserList users;
    users.Load(fileSystem->GetRoot());
    ASSERT_EQ(users.Count(), 1u);
    const int32_t at = users.At(0)->FindProgressIndex(u"Beginner");
    // A negative index means the profile has no progress for the pack.
    ASSERT_GE(at, 0);
    EXPECT_EQ(users.At(0)->ProgressAt(uint32_t(at))->levelsDone, 1u);
}

TEST_F(MenuJourney, NextAndSkipOnTheResultPagesStartTheFollowingLevels)
{
    AppContext* ctx = AppContext::Instance();
    {
        std::unique_ptr<VirtualFileSystem> fileSystem = MountProgramFolder(folder.disk.string());
        UserList users;
        users.Add(UserList::NewUser(u"rider"));
        ASSERT_TRUE(users.Save(fileSystem->GetRoot()));
    }

    Add("menu with a player", [&] { return InMenu(); }, [&] {
        // Profile 0 becomes the player.
        EXPECT_EQ(Utf8(Menu()->greetingLabel->text), Text(75) + "rider");
        EXPECT_TRUE(Menu()->playPageButton->visible);
        TapWidget(Menu()->playPageButton);
    });
    Add("play page", [&] { return Showing(&MenuScreen::playPage); }, [&] { TapWidget(Menu()->playButton); });
    Add("first level", [&] { return Playing(); }, [&] { Ride(Solution("Beginner", "01.txt")); });
    Add("complete page", [&] { return Showing(&MenuScreen::levelCompletePage); }, [&] {
        EXPECT_TRUE(Menu()->completeNextButton->visible);
        // Next on the complete page starts level 02 straight away.
        TapWidget(Menu()->completeNextButton);
    });
    AbortLiveRun("second level", "02.lev");
    Add("failed page", [&] { return Showing(&MenuScreen::levelFailedPage); }, [&] {
        MenuScreen* menu = Menu();
        // Level 02 is not done, so its failed page offers skip but not next.
        EXPECT_FALSE(menu->failedNextButton->visible);
        ASSERT_TRUE(menu->failedSkipButton->visible);
        TapWidget(menu->failedSkipButton);
    });
    Add("third level", [&] { return Playing(); }, [&] {
        EXPECT_EQ(Utf8(ctx->session->LevelName()), "03.lev");
        ASSERT_NE(Progress(), nullptr);
        // Skipping counts as a level done: 01 finished plus 02 skipped make two, and level index 1
        // is recorded as skipped.
        EXPECT_EQ(Progress()->levelsDone, 2u);
        EXPECT_NE(Progress()->FindSkipped(*ctx->session, 1), -1);
        // Escape during the run of level 03 leads to its failed page.
        Press(KEY_ESCAPE);
    });
    Add("failed page of the third", [&] { return Showing(&MenuScreen::levelFailedPage); }, [&] {
        // Page button 0 returns to the play page.
        TapPageButton(0);
    });
    Add("play page with a skipped level", [&] { return Showing(&MenuScreen::playPage); }, [&] {
        MenuScreen* menu = Menu();
        ASSERT_EQ(menu->levelList->ItemCount(), 3u);
        const std::string second = Utf8(menu->levelList->GetItem(1));
        EXPECT_EQ(second.substr(0, 3), "02 ");
        // A skipped level's row ends in "(X)", and the selection sits on the frontier level at
        // index 2.
        EXPECT_EQ(second.substr(second.size() - 3), "(X)");
        EXPECT_EQ(menu->levelList->selected, 2);
        // The frontier level offers the skip here too.
        TapWidget(menu->skipButton);
    });
    Add("skipped on the play page", [&] { return Showing(&MenuScreen::playPage); }, [&] {
        MenuScreen* menu = Menu();
        ASSERT_EQ(menu->levelList->ItemCount(), 4u);
        const std::string third = Utf8(menu->levelList->GetItem(2));
        EXPECT_EQ(third.substr(third.size() - 3), "(X)");
        // The play page's skip moves the selection, and the session, on to level index 3, marking
        // level 03 as skipped.
        EXPECT_EQ(menu->levelList->selected, 3);
        EXPECT_EQ(ctx->session->CurrentLevelIndex(), 3);
        // Back to a skipped level: the failed page then offers its skip again, not next.
        TapRow(menu->levelList, 1);
    });
    Add("skipped level chosen", [&] { return Showing(&MenuScreen::playPage); }, [&] {
        EXPECT_EQ(ctx->session->CurrentLevelIndex(), 1);
        // A level already skipped shows no skip button on the play page.
        EXPECT_FALSE(Menu()->skipButton->visible);
        TapWidget(Menu()->playButton);
    });
    AbortLiveRun("skipped level", "02.lev");
    Add("failed page of the skipped level", [&] { return Showing(&MenuScreen::levelFailedPage); }, [&] {
        // Failing a skipped level offers skip again and still not next, as it is not done.
        EXPECT_FALSE(Menu()->failedNextButton->visible);
        EXPECT_TRUE(Menu()->failedSkipButton->visible);
        Press(KEY_ESCAPE);
    });

    EXPECT_EQ(Run(), "");
    EXPECT_EQ(app->ExitCode(), 0);
}
