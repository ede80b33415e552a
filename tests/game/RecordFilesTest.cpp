// "Users.dat" and "Records.dat" on disk and in memory: the layout against an independent writer,
// damaged and absurd files, backups of files that did not load whole.
#include "game/AppContext.h"
#include "game/BestTimes.h"
#include "game/UserList.h"
#include "platform/KeyCodes.h"
#include "tests/game/RecordTestSupport.h"
#include "tests/support/Unprivileged.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::string_view_literals;

namespace {

// Little-endian record bytes written plainly, for damaged and absurd files.
struct ByteBuilder {
    // Writes the low byte first: 0x01020304 gives 04 03 02 01.
    ByteBuilder& U32(uint32_t v)
    {
        for (int i = 0; i < 4; i++)
            bytes.push_back(uint8_t(v >> (8 * i)));
        return *this;
    }
    ByteBuilder& U8(uint8_t v)
    {
        bytes.push_back(v);
        return *this;
    }
    // Stores the float's bit pattern, so NaN, infinity and -0 land in the bytes exactly.
    ByteBuilder& F32(float v) { return U32(std::bit_cast<uint32_t>(v)); }
    ByteBuilder& Units(std::u16string_view s)  // exactly these units
    {
        // Appends no length and no terminator. Records write those separately, so a test can make
        // them disagree with the units.
        Bytes b = Utf16Bytes(s);
        bytes.insert(bytes.end(), b.begin(), b.end());
        return *this;
    }
    ByteBuilder& Append(const Bytes& b)
    {
        bytes.insert(bytes.end(), b.begin(), b.end());
        return *this;
    }
    Bytes bytes;
};

// One profile record: name given as its units (with or without NUL) and its length field.
Bytes ProfileRecord(std::u16string_view name, uint32_t nameLength, float volume = 0.5f, uint32_t progressCount = 0,
                    const Bytes& progress = {})
{
    // Profile layout as built here: a zero word, the volume, six option bytes of 1, the name
    // length, three zero words, six key words 37 to 42, the name units, then the progress count
    // and the progress bytes.
    ByteBuilder b;
    b.U32(0).F32(volume);
    for (int i = 0; i < 6; i++)
        b.U8(1);
    b.U32(nameLength).U32(0).U32(0).U32(0);
    for (int i = 0; i < 6; i++)
        b.U32(37 + i);
    // The length field and the units are written apart, so 'Bob' with its NUL and length 7 claims
    // three units more than it carries.
    b.Units(name).U32(progressCount).Append(progress);
    return b.bytes;
}

Bytes ProgressRecord(std::u16string_view pack, uint32_t packLength, uint32_t skippedCount,
                     std::vector<int32_t> skipped = {})
{
    ByteBuilder b;
    // Progress layout: pack-name length, its units, two words of 1, the skipped count, then one
    // word per skipped value.
    b.U32(packLength).Units(pack).U32(1).U32(1).U32(skippedCount);
    // The count is written as given, not taken from skipped.size(), so it can claim values past
    // the data.
    for (int32_t s : skipped)
        b.U32(uint32_t(s));
    return b.bytes;
}

Bytes TimeRecord(std::u16string_view name, uint32_t nameLength, std::u16string_view key, uint32_t keyLength,
                 float time = 100)
{
    ByteBuilder b;
    // Time layout: a leading word left 0, sixteen zero reserved bytes, the time, the name and key
    // lengths, then the name units and the key units.
    b.U32(0);
    for (int i = 0; i < 16; i++)
        b.U8(0);
    b.F32(time).U32(nameLength).U32(keyLength).Units(name).Units(key);
    return b.bytes;
}

// Concatenation: the left side is taken by value and extended.
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct LoadResult {
    bool whole;
    uint32_t count;
};

template <class Table>
LoadResult LoadTable(const Bytes& bytes, Table& table)
{
    // whole is LoadFrom's result. The count is read from the table afterwards, so a load that
    // stopped early still reports the records it kept.
    bool whole = LoadBytes(bytes, [&](StreamReader& r) { return table.LoadFrom(r); });
    return {whole, table.Count()};
}

struct LoadCase {
    const char* what;
    Bytes bytes;
    uint32_t count;  // records loaded
    bool whole;      // LoadFrom's result
};

template <class Table>
void CheckLoads(const std::vector<LoadCase>& cases)
{
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh table per case, so no case sees another's records.
        Table table;
        LoadResult got = LoadTable(c.bytes, table);
        EXPECT_EQ(got.count, c.count);
        EXPECT_EQ(got.whole, c.whole);
    }
}

struct RecordFiles : ::testing::Test {
    // A fresh context before and after each test, so no state carries between tests.
    void SetUp() override { AppContext::Instance(true); }
    void TearDown() override { AppContext::Instance(true); }

    Bytes Oracle(const char* what, const char* extra = "")
    {
        // The writer gets its kind, an output path named after that kind in the scratch folder,
        // and any extra arguments; the file it wrote is returned.
        std::string out = (scratch.path / what).string();
        EXPECT_TRUE(RunOracle(std::string(what) + " " + out + " " + extra));
        return ReadFileBytes(out);
    }

    ScratchFolder scratch;
};

TEST_F(RecordFiles, UsersFixtureReadsAsWrittenAndSavesBackWithSealedPasswords)
{
    Bytes fixture = Oracle("users");
    WriteFileBytes(scratch.GameFile("Users.dat"), fixture);
    // The tree is scanned after the file is written, so it sees Users.dat.
    auto tree = scratch.Tree();
    UserList list;
    list.Load(tree->GetRoot());
    // The file loaded whole, so no backup copy is due.
    EXPECT_FALSE(list.NeedsBackup());
    ASSERT_EQ(list.Count(), 4u);

    UserProfile* ann = list.At(0);
    EXPECT_TRUE(ann->name.Equals(u"Ann"));
    EXPECT_EQ(ann->volume, 0.75f);
    EXPECT_EQ(ann->gameSound, 1);
    EXPECT_EQ(ann->menuSounds, 0);
    EXPECT_EQ(ann->showSky, 1);
    EXPECT_EQ(ann->showPictures, 0);
    EXPECT_EQ(ann->practiceMode, 1);
    EXPECT_EQ(ann->thirtyDraws, 1);
    EXPECT_TRUE(ann->imagePack.Equals(u"default"));
    EXPECT_TRUE(ann->login.Equals(u"ann77"));
    EXPECT_TRUE(ann->password.Equals(u"s3cret"));
    ASSERT_EQ(ann->ProgressCount(), 2u);
    EXPECT_TRUE(ann->ProgressAt(0)->packName.Equals(u"Pack1"));
    EXPECT_EQ(ann->ProgressAt(0)->levelsDone, 4u);
    EXPECT_EQ(ann->ProgressAt(0)->currentLevel, 2u);
    EXPECT_EQ(ann->ProgressAt(0)->skipped, (std::vector<int32_t>{3, 1}));
    EXPECT_TRUE(ann->ProgressAt(1)->packName.Equals(u"Maps\\Extra"));

    UserProfile* bjorn = list.At(1);
    EXPECT_TRUE(bjorn->name.Equals(u"Bj\u00f6rn \u2713"));
    EXPECT_FALSE(bjorn->imagePack.IsSet());  // written with no image pack, read back with none
    EXPECT_FALSE(bjorn->login.IsSet());
    EXPECT_EQ(bjorn->volume, 0.0f);
    EXPECT_EQ(bjorn->keys[5], KEY_PERIOD);

    UserProfile* nameless = list.At(2);
    EXPECT_FALSE(nameless->name.IsSet());
    EXPECT_TRUE(nameless->password.Equals(u"pw \u00e9"));
    ASSERT_EQ(nameless->ProgressCount(), 1u);
    EXPECT_FALSE(nameless->ProgressAt(0)->packName.IsSet());
    EXPECT_EQ(nameless->ProgressAt(0)->skipped.Get().size(), 5u);

    UserProfile* small = list.At(3);
    EXPECT_TRUE(small->name.Equals(u"ann"));  // another case is another name
    EXPECT_EQ(small->gameSound, 2);            // option bytes are kept as they are
    EXPECT_EQ(small->login.Length(), 1u);      // the empty login differs from none
    EXPECT_EQ(small->keys[0], -1);

    // The saved file is checked by the writer's own comparison rather than byte for byte; the
    // byte-for-byte check is made on the fixture without passwords.
    ASSERT_TRUE(list.Save(tree->GetRoot()));
    std::string fixturePath = (scratch.path / "users").string();
    std::string savedPath = scratch.GameFile("Users.dat").string();
    EXPECT_TRUE(RunOracle("users-compare " + fixturePath + " " + savedPath));

    // The sealed passwords open again, and a second save seals them again.
    auto again = scratch.Tree();
    UserList reread;
    reread.Load(again->GetRoot());
    ASSERT_EQ(reread.Count(), 4u);
    EXPECT_TRUE(reread.At(0)->password.Equals(u"s3cret"));
    EXPECT_TRUE(reread.At(2)->password.Equals(u"pw \u00e9"));
    // Björn, written without a password, still has none after the round trip.
    EXPECT_FALSE(reread.At(1)->password.IsSet());
    ASSERT_TRUE(reread.Save(again->GetRoot()));
    EXPECT_TRUE(RunOracle("users-compare " + fixturePath + " " + savedPath));
}

TEST_F(RecordFiles, UsersFixtureWithoutPasswordsSavesBackByteForByte)
{
    // Without passwords, the save must equal the fixture exactly.
    Bytes fixture = Oracle("users", "--no-passwords");
    UserList list;
    EXPECT_TRUE(LoadTable(fixture, list).whole);
    EXPECT_EQ(SaveBytes([&](StreamWriter& w) { return list.SaveTo(w); }), fixture);
}

TEST_F(RecordFiles, RecordsFixtureReadsAsWrittenAndSavesBackByteForByte)
{
    Bytes fixture = Oracle("records");
    WriteFileBytes(scratch.GameFile("Records.dat"), fixture);
    auto tree = scratch.Tree();
    BestTimes table;
    table.Load(tree->GetRoot());
    EXPECT_FALSE(table.NeedsBackup());
    ASSERT_EQ(table.Count(), 6u);
    // 12345.5 is exact in a float, so exact equality holds.
    EXPECT_EQ(table.At(0)->timeMs, 12345.5f);
    EXPECT_EQ(table.At(0)->reserved[0], 1);
    EXPECT_EQ(table.At(0)->reserved[15], 16);
    EXPECT_TRUE(table.At(4)->name.Equals(u"Dee \u2713"));
    EXPECT_EQ(table.At(5)->name.Length(), 1u);

    // Three entries for this level, in the order the table keeps them.
    table.Select(u"Pack1\\level01.lev");
    ASSERT_EQ(table.SelectionCount(), 3u);
    EXPECT_TRUE(table.SelectedAt(0)->name.Equals(u"Bob"));
    EXPECT_TRUE(table.SelectedAt(1)->name.Equals(u"Cy"));
    EXPECT_TRUE(table.SelectedAt(2)->name.Equals(u"Ann"));
    // The same key in another letter case selects a different set, one entry here, so keys are
    // compared with their case.
    table.Select(u"pack1\\LEVEL01.lev");
    EXPECT_EQ(table.SelectionCount(), 1u);

    ASSERT_TRUE(table.Save(tree->GetRoot()));
    // Loading and then saving without changes gives back the fixture's bytes.
    EXPECT_EQ(ReadFileBytes(scratch.GameFile("Records.dat")), fixture);

    // A new entry is written with zero reserved bytes after the ones read.
    table.Insert(BestTimes::NewEntry(u"Eve", u"K", 1));
    Bytes withNew = SaveBytes([&](StreamWriter& w) { return table.SaveTo(w); });
    // The new record: 'Eve' with its NUL is 4 units, 'K' with its NUL is 2, the time is 1, and the
    // sixteen reserved bytes are zero.
    Bytes expected = fixture + TimeRecord(u"Eve\0"sv, 4, u"K\0"sv, 2, 1);
    // It follows six records indexed 0 to 5, so its index is 6. The word is little-endian, so only
    // its first byte changes from 0.
    expected[fixture.size()] = 6;  // its index
    EXPECT_EQ(withNew, expected);
}

// Every prefix of a file loads the records that lie wholly inside it, and reports the rest.
template <class Table, class Load, class Save>
void CheckEveryPrefix(const Bytes& fixture, Load load, Save save)
{
    Table full;
    ASSERT_TRUE(load(fixture, full).whole);
    std::vector<size_t> ends;  // end of record k at ends[k]
    // Each turn saves the table, records the length, then removes the last record, so the save of
    // k records gives the end of record k-1. Inserting at the front keeps the ends ascending.
    while (full.Count() > 0) {
        ends.insert(ends.begin(), SaveBytes([&](StreamWriter& w) { return full.SaveTo(w); }).size());
        save(full);
    }
    // The full save is as long as the fixture, so these ends are offsets into the fixture.
    ASSERT_EQ(ends.back(), fixture.size());
    for (size_t n = 0; n <= fixture.size(); n++) {
        Table part;
        LoadResult got = load(Bytes(fixture.begin(), fixture.begin() + n), part);
        // The records wholly inside n bytes are those ending at or before n. With ends {10, 25}, n
        // = 25 gives 2 and n = 24 gives 1.
        uint32_t whole = uint32_t(std::upper_bound(ends.begin(), ends.end(), n) - ends.begin());
        // The load counts as whole only when the cut falls on a record end or the prefix is empty.
        bool atBoundary = n == 0 || std::find(ends.begin(), ends.end(), n) != ends.end();
        EXPECT_EQ(got.count, whole) << "prefix " << n;
        EXPECT_EQ(got.whole, atBoundary) << "prefix " << n;
    }
}

TEST_F(RecordFiles, EveryTruncationKeepsTheWholeRecordsBeforeIt)
{
    CheckEveryPrefix<UserList>(Oracle("users", "--no-passwords"), LoadTable<UserList>,
                               [](UserList& l) { l.Remove(l.At(l.Count() - 1)); });
    CheckEveryPrefix<BestTimes>(Oracle("records"), LoadTable<BestTimes>,
                                [](BestTimes& t) { t.Remove(t.At(t.Count() - 1)); });
}

TEST_F(RecordFiles, AbsurdProfileFieldsEndTheLoadWithWhatCameBefore)
{
    // One whole record: 'Ann' with its NUL, 4 units.
    const Bytes good = ProfileRecord(u"Ann\0"sv, 4);
    // A second profile carrying one progress record, so the progress cases damage only that second
    // record.
    auto withProgress = [](const Bytes& progress) { return ProfileRecord(u"Bob\0"sv, 4, 0.5f, 1, progress); };
    // In the absurd cases the load keeps what came before and reports not whole. 'Bob' with length
    // 7 wants 14 bytes where only its 8 name bytes and the 4-byte progress count remain.
    // 0x40000000 skipped words would be 2^32 bytes, which is 0 in 32 bits. A dropped duplicate
    // lets the load go on yet still reports not whole. An empty file loads whole with no records.
    CheckLoads<UserList>({
        {"two whole records", good + ProfileRecord(u"Bob\0"sv, 4), 2, true},
        {"huge name length", good + ProfileRecord(u"Bob\0"sv, 0xFFFFFFFF), 1, false},
        {"name length one past the end", good + ProfileRecord(u"Bob\0"sv, 7), 1, false},
        {"name without its NUL", good + ProfileRecord(u"Bobb", 4) + good, 1, false},
        {"name of one unit that is not a NUL", ProfileRecord(u"B", 1), 0, false},
        {"huge progress count", good + ProfileRecord(u"Bob\0"sv, 4, 0.5f, 0xFFFFFFFF), 1, false},
        {"progress count past the data",
         good + ProfileRecord(u"Bob\0"sv, 4, 0.5f, 3, ProgressRecord(u"P\0"sv, 2, 0)), 1, false},
        {"huge skipped count", good + withProgress(ProgressRecord(u"P\0"sv, 2, 0x40000000)), 1, false},
        {"huge pack name length", good + withProgress(ProgressRecord(u"P\0"sv, 0x80000000, 0)), 1, false},
        {"pack name without its NUL", good + withProgress(ProgressRecord(u"PQ", 2, 0)), 1, false},
        {"whole progress", good + withProgress(ProgressRecord(u"P\0"sv, 2, 2, {4, 9})), 2, true},
        {"three stray bytes", good + Bytes{1, 2, 3}, 1, false},
        {"a duplicate name is dropped, the load goes on",
         good + ProfileRecord(u"Ann\0"sv, 4) + ProfileRecord(u"Cy\0"sv, 3), 2, false},
        {"nameless profiles are never duplicates", ProfileRecord(u"", 0) + ProfileRecord(u"", 0), 2, true},
        {"empty file", {}, 0, true},
    });
}

// A load replaces what the table held: the same bytes loaded twice give the same table, and the
// records read are never taken for duplicates of those held before.
TEST_F(RecordFiles, ALoadReplacesWhatTheTableHeld)
{
    // Two profiles in the bytes, while the list already holds Cid, who is not among them.
    const Bytes users = ProfileRecord(u"Ann\0"sv, 4) + ProfileRecord(u"Bob\0"sv, 4);
    UserList list;
    list.Add(UserList::NewUser(u"Cid"));
    const Bytes times = TimeRecord(u"Ann\0"sv, 4, u"K\0"sv, 2, 100) + TimeRecord(u"Bob\0"sv, 4, u"K\0"sv, 2, 90);
    BestTimes table;
    // The times table likewise holds an entry the bytes lack.
    table.Insert(BestTimes::NewEntry(u"Cid", u"K", 80));
    // Two rounds, and each LoadTable call below loads again, so the bytes are loaded over a
    // foreign table and over themselves; the count stays 2 every time.
    for (int load = 1; load <= 2; load++) {
        SCOPED_TRACE(load);
        EXPECT_EQ(LoadTable(users, list).count, 2u);
        EXPECT_TRUE(LoadTable(users, list).whole);
        EXPECT_TRUE(list.At(0)->name.Equals(u"Ann"));
        EXPECT_TRUE(list.At(1)->name.Equals(u"Bob"));
        EXPECT_EQ(LoadTable(times, table).count, 2u);
        EXPECT_TRUE(table.At(0)->name.Equals(u"Ann"));
    }
}

TEST_F(RecordFiles, VolumesAreClampedWhenRead)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    UserList list;
    // Four profiles with volumes NaN, 5, -1 and infinity.
    LoadTable(ProfileRecord(u"A\0"sv, 2, nan) + ProfileRecord(u"B\0"sv, 2, 5.0f) + ProfileRecord(u"C\0"sv, 2, -1.0f)
                  + ProfileRecord(u"D\0"sv, 2, std::numeric_limits<float>::infinity()),
              list);
    ASSERT_EQ(list.Count(), 4u);
    // Clamped into 0 to 1: NaN and infinity read as 1, 5 as 1, and -1 as 0.
    EXPECT_EQ(list.At(0)->volume, 1.0f);
    EXPECT_EQ(list.At(1)->volume, 1.0f);
    EXPECT_EQ(list.At(2)->volume, 0.0f);
    EXPECT_EQ(list.At(3)->volume, 1.0f);
}

TEST_F(RecordFiles, AbsurdTimeRecordsEndTheLoadWithWhatCameBefore)
{
    const Bytes good = TimeRecord(u"Ann\0"sv, 4, u"K\0"sv, 2);
    // Eleven records for the same name and level, with times 0 to 10.
    Bytes eleven;
    for (int i = 0; i < 11; i++)
        eleven = eleven + TimeRecord(u"Ann\0"sv, 4, u"K\0"sv, 2, float(i));
    // As before, the load keeps what came before the bad record, and a key length of 0 stops it
    // before the good record after. Lengths of 0x80000001 each sum to 0x100000002, which is 2 in
    // 32 bits. Ten bytes are too few for the leading word and sixteen reserved bytes. A NaN time
    // and the eleventh time of a level are dropped: the load goes on but reports not whole.
    CheckLoads<BestTimes>({
        {"two whole records", good + good, 2, true},
        {"name length 0", good + TimeRecord(u"", 0, u"K\0"sv, 2), 1, false},
        {"key length 0", good + TimeRecord(u"A\0"sv, 2, u"", 0) + good, 1, false},
        {"huge name length", good + TimeRecord(u"A\0"sv, 0xFFFFFFFF, u"K\0"sv, 2), 1, false},
        {"lengths that overflow together", good + TimeRecord(u"A\0"sv, 0x80000001, u"K\0"sv, 0x80000001), 1, false},
        {"key one unit past the end", good + TimeRecord(u"A\0"sv, 2, u"K\0"sv, 3), 1, false},
        {"name without its NUL", good + TimeRecord(u"AB", 2, u"K\0"sv, 2), 1, false},
        {"key without its NUL", good + TimeRecord(u"A\0"sv, 2, u"KK", 2), 1, false},
        {"a NaN time is dropped, the load goes on",
         good + TimeRecord(u"A\0"sv, 2, u"K\0"sv, 2, std::numeric_limits<float>::quiet_NaN()) + good, 2, false},
        {"eleven times of one level keep ten", eleven, 10, false},
        {"a record cut inside its reserved bytes", good + Bytes(10, 0), 1, false},
    });
}

TEST_F(RecordFiles, AFileThatDidNotLoadWholeIsKeptAsABackupBeforeTheSave)
{
    // The second round's files are damaged otherwise: a copy of the same bytes is not made twice.
    const Bytes damagedUsers[2] = {ProfileRecord(u"Ann\0"sv, 4) + ProfileRecord(u"Bob", 3),
                                   ProfileRecord(u"Ann\0"sv, 4) + ProfileRecord(u"Cy", 2)};
    // Each round's Records.dat has one whole record then stray bytes, two in the first round and
    // one in the second, so the two copies differ.
    const Bytes damagedTimes[2] = {TimeRecord(u"Ann\0"sv, 4, u"K\0"sv, 2) + Bytes{9, 9},
                                   TimeRecord(u"Ann\0"sv, 4, u"K\0"sv, 2) + Bytes{8}};
    for (int round = 0; round < 2; round++) {
        // The first round takes Users.dat.bak; the second round's other damaged bytes must go to
        // the next name, .bak2.
        const char* second = round == 0 ? "Users.dat.bak" : "Users.dat.bak2";
        WriteFileBytes(scratch.GameFile("Users.dat"), damagedUsers[round]);
        WriteFileBytes(scratch.GameFile("Records.dat"), damagedTimes[round]);
        auto tree = scratch.Tree();
        UserList list;
        list.Load(tree->GetRoot());
        BestTimes table;
        table.Load(tree->GetRoot());
        // Both files stopped after one record, so both need a backup.
        EXPECT_TRUE(list.NeedsBackup());
        EXPECT_TRUE(table.NeedsBackup());
        ASSERT_EQ(list.Count(), 1u);
        ASSERT_EQ(table.Count(), 1u);
        ASSERT_TRUE(list.Save(tree->GetRoot()));
        ASSERT_TRUE(table.Save(tree->GetRoot()));
        // The save made the copy, which clears the need.
        EXPECT_FALSE(list.NeedsBackup());
        EXPECT_EQ(ReadFileBytes(scratch.GameFile(second)), damagedUsers[round]);
        EXPECT_EQ(ReadFileBytes(scratch.GameFile("Users.dat")), ProfileRecord(u"Ann\0"sv, 4));
        EXPECT_EQ(ReadFileBytes(scratch.GameFile("Records.dat")), TimeRecord(u"Ann\0"sv, 4, u"K\0"sv, 2));
        // A second save keeps no second backup: the file now holds everything.
        ASSERT_TRUE(list.Save(tree->GetRoot()));
    }
    // After both rounds, each file's first copy is .bak and its second is .bak2, and the extra
    // save in each round left no third copy.
    EXPECT_EQ(ReadFileBytes(scratch.GameFile("Users.dat.bak")), damagedUsers[0]);
    EXPECT_EQ(ReadFileBytes(scratch.GameFile("Records.dat.bak")), damagedTimes[0]);
    EXPECT_EQ(ReadFileBytes(scratch.GameFile("Records.dat.bak2")), damagedTimes[1]);
    EXPECT_FALSE(std::filesystem::exists(scratch.GameFile("Users.dat.bak3")));
}

namespace {

// The regular files of a folder with their bytes.
std::map<std::string, Bytes> FilesIn(const std::filesystem::path& folder)
{
    std::map<std::string, Bytes> files;
    // is_regular_file follows links, so a link to Users.dat is listed with the bytes it leads to,
    // while a folder or a dangling link is left out.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file())
            files[entry.path().filename().string()] = ReadFileBytes(entry.path());
    return files;
}

// The inode of each regular file in a folder, by name: a file written again has a new one.
std::map<std::string, ino_t> InodesIn(const std::filesystem::path& folder)
{
    std::map<std::string, ino_t> inodes;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        struct stat st{};
        // lstat does not follow links, so only real files are listed; a hard link shares the inode
        // of Users.dat.
        if (lstat(entry.path().c_str(), &st) == 0 && S_ISREG(st.st_mode))
            inodes[entry.path().filename().string()] = st.st_ino;
    }
    return inodes;
}

} // namespace

// Whatever copies earlier saves kept, the copy of a damaged file never fails the save and no
// copy is replaced: one that holds the same bytes already is named, else the next free name
// takes a new one, with no limit on the names.
TEST_F(RecordFiles, TheCopyOfADamagedFileNeverFailsTheSaveNorReplacesAnEarlierOne)
{
    const Bytes whole = ProfileRecord(u"Ann\0"sv, 4);
    const Bytes damaged = whole + Bytes{1, 2, 3};
    Bytes sameSize = damaged;
    // One bit is flipped in the last byte: the same size, but other bytes.
    sameSize.back() ^= 0x40;
    // A folder beside the game folder, for links that lead outside it.
    const std::filesystem::path outside = scratch.GameDir().parent_path() / "outside";
    // Fills .bak and .bak2 to .bak100 (the first has no number), each with its own trailing byte,
    // except the one numbered same, which gets the damaged bytes.
    const auto hundred = [&](std::optional<int> same) {
        for (int n = 1; n <= 100; n++) {
            const std::string name = "Users.dat.bak" + (n > 1 ? std::to_string(n) : "");
            WriteFileBytes(scratch.GameFile(name.c_str()), n == same ? damaged : whole + Bytes{uint8_t(n)});
        }
    };
    struct Case {
        const char* name;
        std::function<void()> place; // the copies there before the save
        const char* kept;
        bool made;                  // a new copy
        const char* link = nullptr; // a name that leads to Users.dat itself
    } cases[] = {
        {".bak a link that leads nowhere outside the folder",
         [&] { std::filesystem::create_symlink(outside / "stolen", scratch.GameFile("Users.dat.bak")); },
         "Users.dat.bak2", true},
        {".bak a link into a missing folder outside",
         [&] { std::filesystem::create_symlink(outside / "none" / "stolen", scratch.GameFile("Users.dat.bak")); },
         "Users.dat.bak2", true},
        {".bak free, .bak2 holds the bytes", [&] { WriteFileBytes(scratch.GameFile("Users.dat.bak2"), damaged); },
         "Users.dat.bak2", false},
        {".bak and .bak3 free, .bak2 other bytes, .bak4 the bytes",
         [&] {
             WriteFileBytes(scratch.GameFile("Users.dat.bak2"), sameSize);
             WriteFileBytes(scratch.GameFile("Users.dat.bak4"), damaged);
         },
         "Users.dat.bak4", false},
        {".bak free, .bak02 and .bak1 the bytes, no copies by name",
         [&] {
             WriteFileBytes(scratch.GameFile("Users.dat.bak02"), damaged);
             WriteFileBytes(scratch.GameFile("Users.dat.bak1"), damaged);
         },
         "Users.dat.bak", true},
        {"no copy yet", [] {}, "Users.dat.bak", true},
        {".bak to .bak100 all taken", [&] { hundred(std::nullopt); }, "Users.dat.bak101", true},
        {".bak57 of the 100 holds the bytes", [&] { hundred(57); }, "Users.dat.bak57", false},
        {".bak holds the bytes", [&] { WriteFileBytes(scratch.GameFile("Users.dat.bak"), damaged); },
         "Users.dat.bak", false},
        {".bak of the same size, other bytes",
         [&] { WriteFileBytes(scratch.GameFile("Users.dat.bak"), sameSize); }, "Users.dat.bak2", true},
        {".bak the bytes and one more",
         [&] { WriteFileBytes(scratch.GameFile("Users.dat.bak"), damaged + Bytes{0}); }, "Users.dat.bak2", true},
        {".bak a folder", [&] { std::filesystem::create_directory(scratch.GameFile("Users.dat.bak")); },
         "Users.dat.bak2", true},
        {".bak a link to the file itself",
         [&] { std::filesystem::create_symlink("Users.dat", scratch.GameFile("Users.dat.bak")); }, "Users.dat.bak2",
         true, "Users.dat.bak"},
        {".bak a hard link of the file",
         [&] { std::filesystem::create_hard_link(scratch.GameFile("Users.dat"), scratch.GameFile("Users.dat.bak")); },
         "Users.dat.bak2", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty game folder and an empty outside folder.
        for (const auto& entry : std::filesystem::directory_iterator(scratch.GameDir()))
            std::filesystem::remove_all(entry.path());
        std::filesystem::remove_all(outside);
        std::filesystem::create_directory(outside);
        // One whole record then three stray bytes, so the load keeps one record and needs a
        // backup.
        WriteFileBytes(scratch.GameFile("Users.dat"), damaged);
        c.place();
        // Snapshot taken before the save; the expected state below is derived from it.
        std::map<std::string, Bytes> before = FilesIn(scratch.GameDir());
        const std::map<std::string, ino_t> inodesBefore = InodesIn(scratch.GameDir());
        auto tree = scratch.Tree();
        UserList list;
        list.Load(tree->GetRoot());
        ASSERT_TRUE(list.NeedsBackup());
        EXPECT_TRUE(list.Save(tree->GetRoot())) << ReasonText(list.SaveError());
        // KeptCopy names the copy that holds the damaged bytes, whether new or found.
        EXPECT_EQ(WideString(list.KeptCopy()).ToUtf8(), c.kept);
        EXPECT_EQ(ReadFileBytes(scratch.GameFile(c.kept)), damaged);
        // Expected state: Users.dat holds the whole record alone, a link to it reads the same, a
        // new copy adds its name, and all other files keep their names and bytes.
        before["Users.dat"] = whole;
        if (c.link)
            before[c.link] = whole;
        if (c.made)
            before[c.kept] = damaged;
        const std::map<std::string, Bytes> after = FilesIn(scratch.GameDir());
        std::vector<std::string> namesBefore, namesAfter;
        for (const auto& [file, bytes] : before)
            namesBefore.push_back(file);
        for (const auto& [file, bytes] : after)
            namesAfter.push_back(file);
        // Map order sorts both name lists, so any extra or missing file fails here.
        EXPECT_EQ(namesAfter, namesBefore);
        for (const auto& [file, bytes] : before)
            EXPECT_TRUE(after.count(file) && after.at(file) == bytes) << file;
        // No copy there before is written again, not even with the bytes it holds.
        const std::map<std::string, ino_t> inodesAfter = InodesIn(scratch.GameDir());
        for (const auto& [file, inode] : inodesBefore) {
            // Users.dat and a link to it are skipped, since the save rewrites them. In the
            // hard-link case .bak must keep its inode and its damaged bytes, so Users.dat is
            // replaced by a new file, not written in place.
            if (file != "Users.dat" && (!c.link || file != c.link)) {
                EXPECT_TRUE(inodesAfter.count(file) && inodesAfter.at(file) == inode) << file << " written again";
            }
        }
        // Nothing is ever written where a link leads out of the folder.
        EXPECT_TRUE(std::filesystem::is_empty(outside));
    }
    std::filesystem::remove_all(outside);
}

TEST_F(RecordFiles, MissingFilesGiveEmptyTablesAndASaveCreatesThem)
{
    auto tree = scratch.Tree();
    UserList list;
    list.Load(tree->GetRoot());
    BestTimes table;
    table.Load(tree->GetRoot());
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(table.Count(), 0u);
    // A missing file is not damage, so no backup is due.
    EXPECT_FALSE(list.NeedsBackup());
    list.Add(UserList::NewUser(u"Ann"));
    EXPECT_TRUE(list.Save(tree->GetRoot()));
    EXPECT_TRUE(table.Save(tree->GetRoot()));
    EXPECT_TRUE(std::filesystem::exists(scratch.GameFile("Users.dat")));
    // An empty times table still creates its file, zero bytes long.
    EXPECT_EQ(std::filesystem::file_size(scratch.GameFile("Records.dat")), 0u);
}

TEST_F(RecordFiles, ASaveThatCannotWriteReportsItAndLeavesTheOldFile)
{
    std::filesystem::create_directory(scratch.GameFile("Users.dat"));  // a folder in the file's place
    auto tree = scratch.Tree();
    UserList list;
    list.Add(UserList::NewUser(u"Ann"));
    // A folder where Users.dat belongs makes the save fail, and the folder is left as it was.
    EXPECT_FALSE(list.Save(tree->GetRoot()));
    EXPECT_TRUE(std::filesystem::is_directory(scratch.GameFile("Users.dat")));
    EXPECT_FALSE(list.Save(nullptr));  // no file system at all
}

TEST_F(RecordFiles, AnUnreadableFileIsNeverReplaced)
{
    using std::filesystem::perms;
    const Bytes users = ProfileRecord(u"Ann\0"sv, 4);
    const auto file = scratch.GameFile("Users.dat");
    WriteFileBytes(file, users);
    // With no permissions at all, the file cannot be opened.
    std::filesystem::permissions(file, perms::none);
    // 0 when the load reports what it left behind and the save refuses to replace the file.
    auto check = [&] {
        auto tree = scratch.Tree();
        UserList list;
        list.Load(tree->GetRoot());
        list.Add(UserList::NewUser(u"Bob"));
        // Bit 0 is set if the list is not Bob alone, bit 1 if no backup is flagged, and bit 2 if
        // the save went through; a save that replaced the file yields 4.
        return (list.Count() != 1) | (!list.NeedsBackup() << 1) | (list.Save(tree->GetRoot()) << 2);
    };
    // The unprivileged user may write the folder.
    std::filesystem::permissions(scratch.path, perms::all);
    std::filesystem::permissions(scratch.GameDir(), perms::all);
    // The check runs through AsUnprivileged and its whole mask is compared, so any failing part
    // shows as a nonzero value.
    EXPECT_EQ(AsUnprivileged(check), 0);
    // Permissions are restored so the test can read the file back.
    std::filesystem::permissions(file, perms::owner_all);
    // The file still holds Ann's record.
    EXPECT_EQ(ReadFileBytes(file), users);
}

TEST_F(RecordFiles, InitAndShutdownGoThroughTheContextsFileSystem)
{
    auto tree = scratch.Tree();
    AppContext* context = AppContext::Instance();
    *context->fileSystem = tree.get();
    {
        UserList list;
        // Init loads through the context's file system, set just above.
        list.Init();
        list.Add(UserList::NewUser(u"Ann"));
        list.Add(UserList::NewUser(u"Bob"));
        BestTimes table;
        table.Init();
        table.Insert(BestTimes::NewEntry(u"Ann", u"P\\a.lev", 5));
        // Shutdown writes the tables to the tree, as the second Init reading them back shows, and
        // empties them.
        table.Shutdown();
        list.Shutdown();
        EXPECT_EQ(list.Count(), 0u);
    }
    UserList list;
    list.Init();
    BestTimes table;
    table.Init();
    *context->fileSystem = nullptr;
    ASSERT_EQ(list.Count(), 2u);  // both, in the same order
    EXPECT_TRUE(list.At(0)->name.Equals(u"Ann"));
    EXPECT_TRUE(list.At(1)->name.Equals(u"Bob"));
    EXPECT_EQ(list.Current(), nullptr);  // the session chooses the player
    // Without any Select call, the times table has its one entry selected after Init.
    EXPECT_EQ(table.SelectionCount(), 1u);
}

}
