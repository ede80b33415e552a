// Damaged replays chosen and watched on the replays page, in the whole program over a copy of
// the built program folder: each one gives the failed-run page, never the complete page, and
// leaves the player files and the other replays as they were, byte for byte.
#include "tests/frontend/JourneyFixture.h"

#include "foundation/VirtualFileSystem.h"
#include "frontend/MenuEntries.h"
#include "game/BestTimes.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/Says.h"

#include <cstring>
#include <random>

namespace {

struct Bytes {
    Bytes& U8(uint8_t v)
    {
        data.push_back(v);
        return *this;
    }
    Bytes& U32(uint32_t v)
    {
        for (int i = 0; i < 4; i++)
            U8(uint8_t(v >> (8 * i)));
        return *this;
    }
    Bytes& F32(float f)
    {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        return U32(bits);
    }
    Bytes& Name(const std::u16string& s)
    {
        for (char16_t c : s)
            U8(uint8_t(c)).U8(uint8_t(c >> 8));
        return U8(0).U8(0);
    }
    std::vector<uint8_t> data;
};

// A sound replay of "Beginner\01.lev" by the layout of the format: the header, a frames chunk
// of two frames, the end chunk and the trailer (digests left zero: playback does not read them).
Bytes Header()
{
    Bytes b;
    for (uint8_t m : {uint8_t('P'), uint8_t('Z'), uint8_t('R'), uint8_t(0x11)})
        b.U8(m);
    return b.Name(u"01.lev").Name(u"Beginner").Name(u"rider");
}
Bytes FramesChunk(Bytes b)
{
    b.U32(0).U32(2 * 36).U32(0);
    for (float t : {0.0f, 125.0f}) {
        for (float v : {40.0f, 150.0f, 70.0f, 150.0f, 55.0f, 130.0f, 0.0f, 0.0f})
            b.F32(v);
        b.F32(t);
    }
    return b;
}
std::vector<uint8_t> Whole()
{
    Bytes b = FramesChunk(Header());
    b.U32(3).U32(12).U32(0).F32(0).F32(0).F32(0);
    b.F32(125.0f).U8(0).U8(0);
    for (int i = 0; i < 32; i++)
        b.U8(0);
    return b.data;
}

struct Damaged {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* reason;  // what stderr says of it
};

std::vector<Damaged> DamagedReplays()
{
    const std::vector<uint8_t> whole = Whole();
    const std::vector<uint8_t> header = Header().data;
    std::vector<uint8_t> cut(whole.begin(), whole.begin() + long(header.size() + 12 + 36 + 10));
    std::vector<uint8_t> magic = whole;
    magic[3] = 0x12;
    std::mt19937 random(29);
    std::vector<uint8_t> noise(500);
    for (uint8_t& b : noise)
        b = uint8_t(random());
    return {{"0 bytes", {}, "it is too short to be a replay"},
            {"the header only", header, "its names are damaged or too long"},
            {"cut in the middle of a chunk", cut, "its recording is damaged"},
            {"a wrong magic", magic, "it is not a replay"},
            {"500 random bytes", noise, "it is not a replay"}};
}

} // namespace

TEST_F(MenuJourney, DamagedReplaysGiveTheFailedPageAndChangeNoFile)
{
    WriteRiderWithATime();
    {
        std::unique_ptr<VirtualFileSystem> fileSystem = MountProgramFolder(folder.disk.string());
        const std::vector<uint8_t> whole = Whole();
        ASSERT_EQ(fileSystem->GetRoot()->ReplaceFile(WideString(u"Replays\\LastReplay.rep"), whole.data(), whole.size()), 0);
        ASSERT_EQ(fileSystem->GetRoot()->ReplaceFile(WideString(u"Replays\\other.rep"), whole.data(), whole.size()), 0);
    }
    const std::vector<Damaged> cases = DamagedReplays();
    auto snapshot = [&] {
        std::vector<std::string> files;
        for (const char* name : {"Users.dat", "Records.dat", "Replays/LastReplay.rep", "Replays/other.rep"})
            files.push_back(folder.Read(name));
        return files;
    };
    std::vector<std::string> before;
    auto choose = [&](const char16_t* file) {
        const std::vector<WideString>& items = Menu()->replayList->items;
        for (size_t row = 0; row < items.size(); row++)
            if (items[row] == WideString(file))
                TapRow(Menu()->replayList, int32_t(row));
    };
    // The whole replay plays to its end: the complete page.
    Add("first start", [&] { return InMenu() && AppContext::Instance()->userList->Current(); }, [&] {
        before = snapshot();
        TapPageButton(1);
    });
    Add("whole replay chosen", [&] { return Showing(&MenuScreen::replaysPage); }, [&] { choose(u"other.rep"); });
    Add("whole replay played", [&] { return Showing(&MenuScreen::replaysPage) && Menu()->replayList->selected >= 0; },
        [&] { TapWidget(Menu()->playReplayButton); });
    Add("complete page", [&] { return Showing(&MenuScreen::levelCompletePage); }, [&] { TapPageButton(1); });

    for (const Damaged& damaged : cases) {
        Add(std::string("replays page for ") + damaged.name, [&] { return Showing(&MenuScreen::replaysPage); }, [&] {
            // Written through the game's own file tree, so the list shows it when filled again.
            VfsFolder* root = (*AppContext::Instance()->fileSystem)->GetRoot();
            ASSERT_EQ(root->ReplaceFile(WideString(u"Replays\\damaged.rep"), damaged.bytes.data(), damaged.bytes.size()), 0);
            TapPageButton(4);
        });
        Add(std::string("list filled for ") + damaged.name, [&] { return Showing(&MenuScreen::optionsPage); },
            [&] { TapPageButton(1); });
        Add(std::string("chosen: ") + damaged.name, [&] { return Showing(&MenuScreen::replaysPage); }, [&] {
            before = snapshot();
            choose(u"damaged.rep");
        });
        Add(std::string("played: ") + damaged.name,
            [&] {
                return Showing(&MenuScreen::replaysPage) && Menu()->replayList->selected >= 0
                    && Menu()->replayList->items[size_t(Menu()->replayList->selected)] == WideString(u"damaged.rep");
            },
            [&] { TapWidget(Menu()->playReplayButton); });
        Add(std::string("failed page for ") + damaged.name,
            [&] { return Showing(&MenuScreen::levelFailedPage) || Showing(&MenuScreen::levelCompletePage); }, [&] {
                EXPECT_EQ(Menu()->shownPage, Menu()->levelFailedPage) << damaged.name;
                // Said to be a replay that cannot be played, not a level that cannot load.
                EXPECT_EQ(Utf8(Menu()->failedReasonLabel->text), Text(ENTRY_REPLAY_CANNOT_PLAY)) << damaged.name;
                EXPECT_EQ(snapshot(), before) << damaged.name;
                TapPageButton(1);
            });
    }
    Add("done", [&] { return Showing(&MenuScreen::replaysPage); }, [&] { Press(KEY_ESCAPE); });

    std::string said;
    {
        StderrCapture err;
        EXPECT_EQ(Run(6000), "");
        said = err.Text();
    }
    EXPECT_EQ(snapshot(), before);
    // One line for each damaged replay, naming it and why.
    std::string expected;
    for (const Damaged& damaged : cases)
        expected += Says("replay Replays\\damaged.rep cannot be played: ") + damaged.reason + "\n";
    EXPECT_EQ(said, expected);
}
