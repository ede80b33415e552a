/*
 * Checks the per-pack progress rules of UserProfile, the order kept in its progress array and in
 * UserList, profile defaults, volume clamping and the online login and password of the current
 * profile. Table cases stage one PackProgress entry, add it to a profile, run one CompleteLevel or
 * SkipLevel against TestLevels of a given count, then compare frontier, current level, skipped
 * list and result. Both arrays keep each element's index field equal to its position: moving one
 * first swaps it with place zero, and removing one moves the last element into the hole. Name
 * lookups are exact, case included.
 */
#include "game/UserList.h"
#include "platform/KeyCodes.h"
#include "tests/game/RecordTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <vector>

namespace {

// Removal moves the last skipped level into the gap, so skipped lists are compared in sorted
// order.
std::vector<int32_t> Sorted(std::vector<int32_t> levels)
{
    std::sort(levels.begin(), levels.end());
    return levels;
}

// The progress rules for finished and skipped levels, over a level count given by each case.
struct RuleCase {
    const char* what;
    uint32_t levelCount;
    // levelsDone is the frontier, the first level not yet passed; currentLevel is the level to
    // play next.
    uint32_t levelsDone, currentLevel;
    std::vector<int32_t> skipped;
    bool skip;  // SkipLevel, else CompleteLevel
    int32_t level;
    uint32_t wantDone, wantCurrent;
    std::vector<int32_t> wantSkipped;
    bool wantSkipResult;
};

// Read from the cases: finishing the frontier moves both counts to level + 1, finishing any other
// valid level only sets the current level to level + 1, and finishing the last level or one
// outside the list changes nothing. Finishing a skipped level also drops it from the list.
const RuleCase RULES[] = {
    {"skip at the frontier", 10, 3, 3, {}, true, 3, 4, 4, {3}, true},
    {"finishing a skipped level only sets the current level", 10, 4, 4, {3}, false, 3, 4, 4, {}, false},
    {"skipping the last level is refused", 10, 9, 9, {}, true, 9, 9, 9, {}, false},
    {"finishing the last level changes nothing", 10, 9, 9, {}, false, 9, 9, 9, {}, false},
    {"a sixth skip is refused", 10, 5, 5, {0, 1, 2, 3, 4}, true, 5, 5, 5, {0, 1, 2, 3, 4}, false},
    {"a fifth skip is allowed", 10, 5, 5, {0, 1, 2, 3}, true, 5, 6, 6, {0, 1, 2, 3, 5}, true},
    {"skip below the frontier only sets the current level", 10, 5, 5, {}, true, 2, 5, 3, {}, false},
    {"skip above the frontier only sets the current level", 10, 2, 2, {}, true, 7, 2, 8, {}, false},
    {"finish at the frontier advances it", 10, 5, 5, {}, false, 5, 6, 6, {}, false},
    {"finish below the frontier", 10, 5, 5, {}, false, 2, 5, 3, {}, false},
    {"finish above the frontier", 10, 2, 2, {}, false, 7, 2, 8, {}, false},
    {"finish a skipped level below the frontier", 10, 6, 6, {1, 3, 2}, false, 1, 6, 2, {2, 3}, false},
    {"finish past the list", 10, 5, 5, {}, false, 10, 5, 5, {}, false},
    {"finish a negative level", 10, 5, 5, {}, false, -1, 5, 5, {}, false},
    {"skip past the list", 10, 5, 5, {}, true, 10, 5, 5, {}, false},
    {"no level list", 0, 0, 0, {}, false, 0, 0, 0, {}, false},
    {"no level list, skip", 0, 0, 0, {}, true, 0, 0, 0, {}, false},
    {"one level: finishing it passes nothing", 1, 0, 0, {}, false, 0, 0, 0, {}, false},
    {"one level: it cannot be skipped", 1, 0, 0, {}, true, 0, 0, 0, {}, false},
    {"two levels: the first is skipped onto the last", 2, 0, 0, {}, true, 0, 1, 1, {0}, true},
    {"skipping an already skipped frontier is refused", 10, 4, 7, {4}, true, 4, 4, 7, {4}, false},
};

// A skip needs a level CanSkip accepts, inside the list, not the last, not already skipped, with
// fewer than five skipped; otherwise nothing changes. An accepted skip acts like a finish, adds
// the level to the list only at the frontier, and only then returns true.
TEST(ProgressRules, FinishedAndSkippedLevels)
{
    for (const RuleCase& c : RULES) {
        SCOPED_TRACE(c.what);
        TestLevels levels(c.levelCount);
        UserProfile profile;
        // The entry pointer is read after the call, so the test sees the entry the profile
        // changed; ProgressCount then confirms no second entry was made for the pack.
        PackProgress* entry = UserProfile::NewProgress(u"Pack");
        entry->levelsDone = c.levelsDone;
        entry->currentLevel = c.currentLevel;
        entry->skipped = c.skipped;
        profile.AddProgress(entry);
        bool result = false;
        if (c.skip)
            result = profile.SkipLevel(levels, u"Pack", c.level);
        else
            profile.CompleteLevel(levels, u"Pack", c.level);
        EXPECT_EQ(profile.ProgressCount(), 1u);
        EXPECT_EQ(entry->levelsDone, c.wantDone);
        EXPECT_EQ(entry->currentLevel, c.wantCurrent);
        EXPECT_EQ(Sorted(entry->skipped), Sorted(c.wantSkipped));
        EXPECT_EQ(result, c.wantSkipResult);
    }
}

TEST(ProgressRules, SkipThenFinishWalkthrough)
{
    TestLevels levels(10);
    UserProfile profile;
    // Finishing 0, 1 and 2 in order in the current pack leaves an entry with its frontier at 3.
    for (int32_t n = 0; n < 3; n++)
        profile.CompleteLevelInCurrentPack(levels, n);
    PackProgress* entry = profile.CurrentPackProgress(levels);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->levelsDone, 3u);
    EXPECT_TRUE(profile.SkipLevelInCurrentPack(levels, 3));
    EXPECT_EQ(entry->levelsDone, 4u);
    EXPECT_EQ(entry->currentLevel, 4u);
    EXPECT_EQ(entry->skipped, std::vector<int32_t>{3});
    // Finishing the skipped level 3 clears it from the list but, being below the frontier, leaves
    // both counts at 4.
    profile.CompleteLevelInCurrentPack(levels, 3);
    EXPECT_TRUE(entry->skipped.Get().empty());
    EXPECT_EQ(entry->levelsDone, 4u);
    EXPECT_EQ(entry->currentLevel, 4u);
}

TEST(ProgressRules, MissingProgressIsCreatedEvenForAnInvalidLevel)
{
    TestLevels levels(3);
    UserProfile profile;
    // An entry is made even for a level outside the list: A keeps 0 for level 7 of 3, while
    // skipping level 0 of 3 in B is valid and moves B's frontier to 1.
    profile.CompleteLevel(levels, u"A", 7);
    profile.SkipLevel(levels, u"B", 0);
    ASSERT_EQ(profile.ProgressCount(), 2u);
    EXPECT_TRUE(profile.ProgressAt(0)->packName.Equals(u"A"));
    EXPECT_EQ(profile.ProgressAt(0)->levelsDone, 0u);
    EXPECT_TRUE(profile.ProgressAt(1)->packName.Equals(u"B"));
    EXPECT_EQ(profile.ProgressAt(1)->levelsDone, 1u);
}

struct SkipCase {
    const char* what;
    uint32_t levelCount;
    std::vector<int32_t> skipped;
    int32_t level;
    bool canSkip;
    int32_t found;  // FindSkipped
};

// FindSkipped gives the position in the skipped list, so 4 in {2, 4} is 1, and -1 when absent or
// when the level lies outside the list even if it is stored there.
const SkipCase SKIPS[] = {
    {"a free level below the last", 10, {}, 4, true, -1},
    {"the last level", 10, {}, 9, false, -1},
    {"past the list", 10, {}, 10, false, -1},
    {"negative", 10, {}, -1, false, -1},
    {"already skipped", 10, {2, 4}, 4, false, 1},
    {"five skipped already", 10, {0, 1, 2, 3, 5}, 6, false, -1},
    {"four skipped", 10, {0, 1, 2, 3}, 6, true, -1},
    {"no list", 0, {}, 0, false, -1},
    {"a skipped level outside a shorter list is not found", 3, {5}, 5, false, -1},
};

TEST(ProgressRules, CanSkipAndFindSkipped)
{
    for (const SkipCase& c : SKIPS) {
        SCOPED_TRACE(c.what);
        TestLevels levels(c.levelCount);
        PackProgress entry;
        entry.skipped = c.skipped;
        EXPECT_EQ(entry.CanSkip(levels, c.level), c.canSkip);
        EXPECT_EQ(entry.FindSkipped(levels, c.level), c.found);
        // AddSkipped succeeds exactly when CanSkip does, and grows the list by one only then.
        EXPECT_EQ(entry.AddSkipped(levels, c.level), c.canSkip);
        EXPECT_EQ(entry.skipped.Get().size(), c.skipped.size() + (c.canSkip ? 1 : 0));
    }
}

TEST(ProgressRules, RemoveSkippedMovesTheLastIntoThePlace)
{
    TestLevels levels(10);
    PackProgress entry;
    entry.skipped = {1, 5, 3, 7};
    // 5 sits at position 1 and the last element, 7, moves into it, giving 1, 7, 3.
    entry.RemoveSkipped(levels, 5);
    EXPECT_EQ(entry.skipped, (std::vector<int32_t>{1, 7, 3}));
    entry.RemoveSkipped(levels, 8);  // not skipped
    entry.RemoveSkipped(levels, 12); // not valid
    EXPECT_EQ(entry.skipped, (std::vector<int32_t>{1, 7, 3}));
}

std::vector<std::u16string> PackOrder(const UserProfile& profile)
{
    std::vector<std::u16string> names;
    for (uint32_t i = 0; i < profile.ProgressCount(); i++) {
        // Each entry's index field must equal its position after every move and removal.
        EXPECT_EQ(profile.ProgressAt(i)->index, int32_t(i));
        names.emplace_back(profile.ProgressAt(i)->packName.Text());
    }
    return names;
}

TEST(ProgressOrder, MoveProgressFirstSwapsAndRemoveFillsTheHole)
{
    UserProfile profile;
    for (const char16_t* pack : {u"A", u"B", u"C", u"D"})
        profile.AddProgress(UserProfile::NewProgress(pack));
    // Adding an entry that is already in the array leaves the count at four.
    profile.AddProgress(profile.ProgressAt(1));  // already there: not added twice
    EXPECT_EQ(profile.ProgressCount(), 4u);

    // C at position 2 swaps with A at 0, leaving B and D in place; a pack with no entry, or one
    // already first, changes nothing.
    profile.MoveProgressFirst(TestLevels(5, u"C"));
    EXPECT_EQ(PackOrder(profile), (std::vector<std::u16string>{u"C", u"B", u"A", u"D"}));
    profile.MoveProgressFirst(TestLevels(5, u"Missing"));
    profile.MoveProgressFirst(TestLevels(5, u"C"));
    EXPECT_EQ(PackOrder(profile), (std::vector<std::u16string>{u"C", u"B", u"A", u"D"}));

    // B at 1 is replaced by the last entry D, so the array shrinks to C, D, A.
    profile.RemoveProgress(profile.FindProgress(u"B"));
    EXPECT_EQ(PackOrder(profile), (std::vector<std::u16string>{u"C", u"D", u"A"}));
    EXPECT_EQ(profile.FindProgressIndex(u"A"), 2);
    // Lookup is case-sensitive: a does not find A.
    EXPECT_EQ(profile.FindProgressIndex(u"a"), -1);
    EXPECT_EQ(profile.IndexOfProgress(profile.FindProgress(u"D")), 1);
    EXPECT_EQ(profile.ProgressAt(3), nullptr);

    PackProgress stray;
    profile.RemoveProgress(&stray);  // not in the array: nothing happens
    EXPECT_EQ(profile.ProgressCount(), 3u);
}

std::vector<std::u16string> UserOrder(const UserList& list)
{
    std::vector<std::u16string> names;
    for (uint32_t i = 0; i < list.Count(); i++) {
        EXPECT_EQ(list.At(i)->index, int32_t(i));
        names.emplace_back(list.At(i)->name.Text());
    }
    return names;
}

TEST(UserListOrder, MoveCurrentFirstSwapsIntoPlaceZero)
{
    UserList list;
    for (const char16_t* name : {u"Ann", u"Bob", u"Cy", u"Dee"})
        list.Add(UserList::NewUser(name));
    // With no current profile the order stays as it is.
    list.MoveCurrentFirst();  // none current
    EXPECT_EQ(UserOrder(list), (std::vector<std::u16string>{u"Ann", u"Bob", u"Cy", u"Dee"}));
    EXPECT_TRUE(list.SetCurrent(list.FindByName(u"Cy")));
    list.MoveCurrentFirst();
    EXPECT_EQ(UserOrder(list), (std::vector<std::u16string>{u"Cy", u"Bob", u"Ann", u"Dee"}));
    EXPECT_EQ(list.Current(), list.At(0));
    list.SetCurrent(list.FindByName(u"Dee"));
    // Dee at 3 swaps with Cy at 0, so Cy goes to the end rather than back to its old place.
    list.MoveCurrentFirst();
    EXPECT_EQ(UserOrder(list), (std::vector<std::u16string>{u"Dee", u"Bob", u"Ann", u"Cy"}));
    // SetCurrent(nullptr) returns false yet still clears the current profile.
    EXPECT_FALSE(list.SetCurrent(nullptr));
    EXPECT_EQ(list.Current(), nullptr);
}

TEST(UserListOrder, RemoveFillsTheHoleAndNeverLeavesACurrentDangling)
{
    UserList list;
    for (const char16_t* name : {u"Ann", u"Bob", u"Cy", u"Dee"})
        list.Add(UserList::NewUser(name));
    list.SetCurrent(list.FindByName(u"Ann"));
    // Removing Bob moves the last, Dee, into position 1; Ann stays current at 0.
    list.Remove(list.FindByName(u"Bob"));
    EXPECT_EQ(UserOrder(list), (std::vector<std::u16string>{u"Ann", u"Dee", u"Cy"}));
    EXPECT_EQ(list.Current(), list.At(0));
    // Removing the current profile clears the current pointer, and Cy, now last, fills place 0.
    list.Remove(list.Current());
    EXPECT_EQ(list.Current(), nullptr);
    EXPECT_EQ(UserOrder(list), (std::vector<std::u16string>{u"Cy", u"Dee"}));
    list.MoveCurrentFirst();
    list.SetOnlineLogin(u"nobody");  // no current profile: nothing
    EXPECT_EQ(list.OnlineLogin(), nullptr);

    // A different profile with an existing name is not removed, so Remove matches the pointer, not
    // the name; the stray was never added, so the test destroys it itself.
    UserProfile* stray = UserList::NewUser(u"Cy");
    list.Remove(stray);  // not in the list: nothing happens
    EXPECT_EQ(list.Count(), 2u);
    UserProfile::Destroy(stray, true);
}

TEST(UserListOrder, FindByNameIsExactAndSkipsNamelessProfiles)
{
    UserList list;
    // A profile built without a name sits at position 0; FindByName passes over it even for the
    // empty name, which only the profile at 3 has set.
    list.Add(new UserProfile());  // no name
    list.Add(UserList::NewUser(u"Ann"));
    list.Add(UserList::NewUser(u"ann"));
    list.Add(UserList::NewUser(u""));
    EXPECT_EQ(list.FindByName(u"Ann"), list.At(1));
    EXPECT_EQ(list.FindByName(u"ann"), list.At(2));
    EXPECT_EQ(list.FindByName(u""), list.At(3));
    EXPECT_EQ(list.FindByName(u"An"), nullptr);
    // A null name finds nothing, At past the end returns null, and Add(nullptr) returns null
    // without growing the list.
    EXPECT_EQ(list.FindByName(nullptr), nullptr);
    EXPECT_EQ(list.At(4), nullptr);
    EXPECT_EQ(list.Add(nullptr), nullptr);
    EXPECT_EQ(list.Count(), 4u);
}

TEST(UserProfileDefaults, NewProfilesAndNewUsers)
{
    UserProfile plain;
    // A plain profile has index 0, while NewUser below gives -1.
    EXPECT_EQ(plain.index, 0);
    EXPECT_EQ(plain.volume, 1.0f);
    EXPECT_FALSE(plain.name.IsSet());
    EXPECT_FALSE(plain.imagePack.IsSet());
    // Keys default to the four arrows, enter and the first button, in that order.
    const int32_t keys[6] = {KEY_LEFT, KEY_RIGHT, KEY_UP, KEY_DOWN, KEY_ENTER, KEY_BUTTON_1};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(plain.keys[i], keys[i]);
    EXPECT_EQ(plain.showSky, 1);
    EXPECT_EQ(plain.menuSounds, 1);
    EXPECT_EQ(plain.gameSound, 1);
    EXPECT_EQ(plain.thirtyDraws, 0);
    EXPECT_EQ(plain.showPictures, 1);
    EXPECT_EQ(plain.practiceMode, 0);

    UserProfile* user = UserList::NewUser(u"Zed");
    EXPECT_EQ(user->index, -1);
    EXPECT_TRUE(user->name.Equals(u"Zed"));
    // Length counts one more than the characters: Zed gives 4, as ann77 gives 6 and s3cret 7
    // below.
    EXPECT_EQ(user->name.Length(), 4u);
    // NewUser sets the image pack to default, which a plain profile leaves unset.
    EXPECT_TRUE(user->imagePack.Equals(u"default"));
    UserProfile::Destroy(user, true);
}

TEST(UserProfileDefaults, VolumeIsClampedAndNaNIsFull)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float in, out;
    } cases[] = {{0.5f, 0.5f}, {0.0f, 0.0f}, {1.0f, 1.0f}, {-0.25f, 0.0f}, {7.0f, 1.0f},
                 {nan, 1.0f},  {inf, 1.0f},  {-inf, 0.0f}};
    for (auto c : cases) {
        UserProfile profile;
        profile.SetVolume(c.in);
        EXPECT_EQ(profile.volume, c.out) << c.in;
    }
}

TEST(UserListLogin, LoginAndPasswordOfTheCurrentProfile)
{
    const ScratchFolder keyHome;  // a stored password is sealed with the key there
    UserList list;
    UserProfile* ann = list.Add(UserList::NewUser(u"Ann"));
    // With no current profile the password goes nowhere, so Ann's field stays unset.
    list.SetOnlinePassword(u"lost");  // no current profile yet
    EXPECT_FALSE(ann->password.IsSet());
    list.SetCurrent(ann);
    // A current profile with no login or password set reports null for both.
    EXPECT_EQ(list.OnlineLogin(), nullptr);
    EXPECT_EQ(list.OnlinePassword(), nullptr);
    list.SetOnlineLogin(u"ann77");
    list.SetOnlinePassword(u"s3cret");
    EXPECT_EQ(std::u16string(list.OnlineLogin()), u"ann77");
    EXPECT_EQ(ann->login.Length(), 6u);
    EXPECT_EQ(std::u16string(list.OnlinePassword()), u"s3cret");
    EXPECT_EQ(ann->password.Length(), 7u);
    ann->sealedPassword.Set(u"kept");
    list.SetOnlinePassword(u"new");
    // A field that did not open gives way to the new password, sealed in its place at once.
    EXPECT_TRUE(ann->sealedPassword.IsSet());
    EXPECT_FALSE(ann->sealedPassword.Equals(u"kept"));
    EXPECT_FALSE(ann->passwordUnsealed);
    EXPECT_EQ(std::u16string(list.OnlinePassword()), u"new");
}

}
