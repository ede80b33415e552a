// Loading large and crowded record files: the tables loaded and the bytes saved match a plain
// reference loader (tests/game/record_reload.py) on seeded files full of duplicates, ties and
// crowded levels; files beyond the size limit keep the records before it.
#include "game/AppContext.h"
#include "game/BestTimes.h"
#include "game/GameSession.h"
#include "game/UserList.h"
#include "tests/game/RecordTestSupport.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/Says.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <sstream>

namespace {

struct Writer {
    void U32(uint32_t v)
    {
        for (int i = 0; i < 4; i++)
            bytes.push_back(uint8_t(v >> (8 * i)));
    }
    void U8(uint8_t v) { bytes.push_back(v); }
    void Units(const std::u16string& s)  // exactly these units
    {
        Bytes b = Utf16Bytes(s);
        bytes.insert(bytes.end(), b.begin(), b.end());
    }
    Bytes bytes;
};

// A text with its NUL, as stored.
std::u16string Stored(std::u16string s) { return s + u'\0'; }

// Level keys that differ only in case, or only after an early NUL, are among them.
const std::u16string KEYS[] = {
    Stored(u"Pack\\L01.lev"), Stored(u"pack\\l01.lev"), Stored(u"Pack\\L02.lev"), Stored(u"Pack\\L03.lev"),
    Stored(u"Maps\\x.lev"),   Stored(u"K"),             Stored(u"k"),             Stored(u""),
    std::u16string(u"K\0tail\0", 7), Stored(u"Pack\\L04.lev"),
};
const std::u16string NAMES[] = {Stored(u"Ann"), Stored(u"ann"), Stored(u"Bj\u00f6rn"), Stored(u""),
                                std::u16string(u"Ann\0x\0", 6), Stored(u"Cy")};

// Seeded best-time records: few levels, few distinct times (ties), far more than ten per level.
Bytes CrowdedRecords(uint32_t seed, int records)
{
    std::mt19937 random(seed);
    Writer w;
    for (int i = 0; i < records; i++) {
        const std::u16string& key = KEYS[random() % std::size(KEYS)];
        const std::u16string& name = NAMES[random() % std::size(NAMES)];
        float time = float(random() % 24) * 250.0f;
        if (i % 97 == 13)
            time = std::numeric_limits<float>::infinity();
        if (i % 101 == 50)
            time = std::numeric_limits<float>::quiet_NaN();
        w.U32(random());
        for (int r = 0; r < 16; r++)
            w.U8(uint8_t(random()));
        w.U32(std::bit_cast<uint32_t>(time));
        w.U32(uint32_t(name.size()));
        w.U32(uint32_t(key.size()));
        w.Units(name);
        w.Units(key);
    }
    return w.bytes;
}

// Seeded profiles without passwords: names repeat, some profiles have none, progress varies.
Bytes CrowdedUsers(uint32_t seed, int profiles)
{
    std::mt19937 random(seed);
    Writer w;
    for (int i = 0; i < profiles; i++) {
        const bool named = random() % 8 != 0;
        const std::u16string name = named ? NAMES[random() % std::size(NAMES)] : std::u16string();
        std::u16string shown = name;
        if (named && random() % 2)
            shown = Stored(name.substr(0, name.find(u'\0')) + char16_t(u'0' + random() % 10));
        const std::u16string pack = random() % 3 ? Stored(u"default") : std::u16string();
        const std::u16string login = random() % 4 ? std::u16string() : Stored(u"rider");
        w.U32(random());
        w.U32(std::bit_cast<uint32_t>(float(random() % 5) * 0.25f));
        for (int k = 0; k < 6; k++)
            w.U8(uint8_t(random() % 3));
        w.U32(uint32_t(shown.size()));
        w.U32(uint32_t(pack.size()));
        w.U32(uint32_t(login.size()));
        w.U32(0);
        for (int k = 0; k < 6; k++)
            w.U32(random() % 256);
        w.Units(shown);
        w.Units(pack);
        w.Units(login);
        const uint32_t progress = random() % 6;
        w.U32(progress);
        for (uint32_t p = 0; p < progress; p++) {
            const std::u16string packName = Stored(u"Pack" + std::u16string(1, char16_t(u'A' + p)));
            w.U32(uint32_t(packName.size()));
            w.Units(packName);
            w.U32(random() % 30);
            w.U32(random() % 30);
            const uint32_t skipped = random() % 4;
            w.U32(skipped);
            for (uint32_t s = 0; s < skipped; s++)
                w.U32(random() % 30);
        }
    }
    return w.bytes;
}

std::string ReadText(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The selection of every level, one line per level in the order its first entry is stored.
std::string Selections(BestTimes& table)
{
    std::string lines;
    std::vector<std::u16string> seen;
    for (uint32_t i = 0; i < table.Count(); i++) {
        const std::u16string key = table.At(i)->key.Text();
        if (std::find(seen.begin(), seen.end(), key) != seen.end())
            continue;
        seen.push_back(key);
        table.Select(key.c_str());
        for (uint32_t s = 0; s < table.SelectionCount(); s++) {
            if (s > 0)
                lines += ' ';
            lines += std::to_string(table.SelectedAt(s)->index);
        }
        lines += '\n';
    }
    return lines;
}

struct RecordLoad : ::testing::Test {
    void SetUp() override { AppContext::Instance(true); }
    void TearDown() override { AppContext::Instance(true); }
    ScratchFolder scratch;
};

}  // namespace

TEST_F(RecordLoad, CrowdedBestTimesLoadAsThePlainRulesLoadThem)
{
    for (uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        const Bytes fixture = CrowdedRecords(seed, 900);
        WriteFileBytes(scratch.GameFile("Records.dat"), fixture);
        const auto expected = scratch.path / "expected.dat", selections = scratch.path / "selections.txt";
        ASSERT_TRUE(RunOracle("records " + scratch.GameFile("Records.dat").string() + " " + expected.string()
                                  + " " + selections.string(),
                                  "record_reload.py"));
        const Bytes saved = ReadFileBytes(expected);

        // From memory and from the program folder, as the game loads it.
        BestTimes fromMemory;
        LoadBytes(fixture, [&](StreamReader& r) { return fromMemory.LoadFrom(r); });
        BestTimes fromDisk;
        auto tree = scratch.Tree();
        fromDisk.Load(tree->GetRoot());
        for (BestTimes* table : {&fromMemory, &fromDisk}) {
            for (uint32_t i = 0; i < table->Count(); i++)
                ASSERT_EQ(table->At(i)->index, int32_t(i));
            EXPECT_EQ(SaveBytes([&](StreamWriter& w) { return table->SaveTo(w); }), saved);
            EXPECT_EQ(Selections(*table), ReadText(selections));
        }
        // Saved and loaded again, the table is the same.
        BestTimes again;
        EXPECT_TRUE(LoadBytes(saved, [&](StreamReader& r) { return again.LoadFrom(r); }));
        EXPECT_EQ(SaveBytes([&](StreamWriter& w) { return again.SaveTo(w); }), saved);
    }
}

TEST_F(RecordLoad, LaterInsertsAndRemovalsSelectAsAScanWould)
{
    BestTimes table;
    LoadBytes(CrowdedRecords(7, 400), [&](StreamReader& r) { return table.LoadFrom(r); });
    std::mt19937 random(7);
    for (int step = 0; step < 300; step++) {
        const std::u16string key = KEYS[random() % std::size(KEYS)];
        if (random() % 3 == 0 && table.Count() > 0)
            table.Remove(table.At(random() % table.Count()));
        else
            table.Insert(BestTimes::NewEntry(u"x", key.c_str(), float(random() % 24) * 250.0f));
        // The selection of the level against a scan of the table and the exchange sort.
        table.Select(key.c_str());
        std::vector<uint32_t> scan;
        for (uint32_t i = 0; i < table.Count(); i++)
            if (table.At(i)->key.Equals(key.c_str()))
                scan.push_back(i);
        for (size_t i = 0; i + 1 < scan.size(); i++)
            for (size_t j = i + 1; j < scan.size(); j++)
                if (table.At(scan[i])->timeMs > table.At(scan[j])->timeMs)
                    std::swap(scan[i], scan[j]);
        ASSERT_EQ(table.SelectionCount(), scan.size()) << step;
        for (uint32_t s = 0; s < table.SelectionCount(); s++)
            ASSERT_EQ(uint32_t(table.SelectedAt(s)->index), scan[s]) << step;
    }
}

TEST_F(RecordLoad, CrowdedProfilesLoadAsThePlainRulesLoadThem)
{
    for (uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        const Bytes fixture = CrowdedUsers(seed, 400);
        WriteFileBytes(scratch.GameFile("Users.dat"), fixture);
        const auto expected = scratch.path / "expected.dat";
        ASSERT_TRUE(RunOracle("users " + scratch.GameFile("Users.dat").string() + " " + expected.string(), "record_reload.py"));
        const Bytes saved = ReadFileBytes(expected);

        UserList fromMemory;
        LoadBytes(fixture, [&](StreamReader& r) { return fromMemory.LoadFrom(r); });
        UserList fromDisk;
        auto tree = scratch.Tree();
        fromDisk.Load(tree->GetRoot());
        for (UserList* list : {&fromMemory, &fromDisk}) {
            for (uint32_t i = 0; i < list->Count(); i++) {
                ASSERT_EQ(list->At(i)->index, int32_t(i));
                for (uint32_t p = 0; p < list->At(i)->ProgressCount(); p++)
                    ASSERT_EQ(list->At(i)->IndexOfProgress(list->At(i)->ProgressAt(p)), int32_t(p));
            }
            EXPECT_EQ(SaveBytes([&](StreamWriter& w) { return list->SaveTo(w); }), saved);
        }
    }
}

// Profiles of a million bytes each (an image pack name of half a million units), named "RA",
// "RB", ...
Bytes MillionByteProfiles(int profiles)
{
    constexpr uint32_t PACK_UNITS = (1000000 - 54 - 6 - 4) / 2;
    Writer w;
    w.U32(0);
    w.U32(std::bit_cast<uint32_t>(1.0f));
    for (int k = 0; k < 6; k++)
        w.U8(1);
    w.U32(3);
    w.U32(PACK_UNITS);
    w.U32(0);
    w.U32(0);
    for (int k = 0; k < 6; k++)
        w.U32(37);
    w.Units(Stored(u"R?"));
    const size_t packAt = w.bytes.size();
    w.bytes.resize(packAt + 2 * PACK_UNITS, 0);
    std::fill(w.bytes.begin() + long(packAt), w.bytes.end() - 2, uint8_t('p'));
    w.U32(0);
    const Bytes one = w.bytes;
    Bytes all(one.size() * size_t(profiles));
    for (int i = 0; i < profiles; i++) {
        std::copy(one.begin(), one.end(), all.begin() + long(one.size() * size_t(i)));
        all[one.size() * size_t(i)] = uint8_t(i);             // the index, as a save writes it
        all[one.size() * size_t(i) + 56] = uint8_t('A' + i);  // the name's second unit
    }
    return all;
}

// Files beyond the limit are read up to it, reported, and kept as a backup at the next save;
// a file just below it loads as any other.
TEST_F(RecordLoad, FilesBeyondTheSizeLimitKeepTheRecordsBeforeIt)
{
    static_assert(RecordFile::MAX_FILE_SIZE == 16u << 20);
    struct Case {
        const char* what;
        int written;
        uint32_t kept;
        bool damaged;
    } cases[] = {
        {"one profile across the limit", 17, 16, true},
        {"far beyond the limit", 24, 16, true},
        {"whole profiles below the limit", 16, 16, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(scratch.GameFile("Users.dat.bak"));
        const Bytes fixture = MillionByteProfiles(c.written);
        WriteFileBytes(scratch.GameFile("Users.dat"), fixture);
        auto tree = scratch.Tree();
        UserList list;
        testing::internal::CaptureStderr();
        list.Load(tree->GetRoot());
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(list.Count(), c.kept);
        EXPECT_EQ(list.NeedsBackup(), c.damaged);
        EXPECT_EQ(said.find("Users.dat") != std::string::npos, c.damaged) << said;
        if (c.damaged) {
            EXPECT_EQ(said, Says("table Users.dat is read in part: it is too large; the records before 16777216 bytes are kept\n"));
        }
        ASSERT_TRUE(list.Save(tree->GetRoot()));
        EXPECT_EQ(std::filesystem::exists(scratch.GameFile("Users.dat.bak")), c.damaged);
        if (c.damaged) {
            EXPECT_TRUE(ReadFileBytes(scratch.GameFile("Users.dat.bak")) == fixture);
        }
        EXPECT_TRUE(ReadFileBytes(scratch.GameFile("Users.dat")) == Bytes(fixture.begin(), fixture.begin() + 16000000));
    }
}

// A stored rider name longer than a player's is damage: the rider stays with the name cut to the
// longest a player may have (so the rider can play), it is said on stderr, and the next save
// keeps the old file beside the new one.
TEST_F(RecordLoad, ARiderNameLongerThanAPlayersIsCutAndTheOldFileKept)
{
    const std::u16string longest(SESSION_NAME_MAX, u'n');
    UserList original;
    original.Add(UserList::NewUser((longest + std::u16string(5000 - SESSION_NAME_MAX, u'x')).c_str()));
    original.Add(UserList::NewUser(u"ann"));
    auto tree = scratch.Tree();
    ASSERT_TRUE(original.Save(tree->GetRoot()));
    const Bytes stored = ReadFileBytes(scratch.GameFile("Users.dat"));

    UserList loaded;
    StderrCapture err;
    loaded.Load(tree->GetRoot());
    EXPECT_THAT(err.Text(), ::testing::HasSubstr(Says("table Users.dat is damaged: a rider's name of 5000 characters is cut to 99\n")));
    ASSERT_EQ(loaded.Count(), 2u);
    EXPECT_EQ(std::u16string(loaded.At(0)->name.Text()), longest);
    EXPECT_TRUE(GameSession::FitsName(loaded.At(0)->name.Text()));
    EXPECT_TRUE(loaded.At(1)->name.Equals(u"ann"));
    EXPECT_TRUE(loaded.NeedsBackup());
    ASSERT_TRUE(loaded.Save(tree->GetRoot()));
    EXPECT_EQ(ReadFileBytes(scratch.GameFile("Users.dat.bak")), stored);
}
