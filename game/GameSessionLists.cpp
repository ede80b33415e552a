// The lists the menu pages show, level titles and the replay files.
#include "game/GameSession.h"

#include "foundation/FileComplaint.h"
#include "foundation/VirtualFileSystem.h"
#include "game/AppContext.h"
#include "game/BestTimes.h"
#include "game/RaceTime.h"
#include "game/RecordFile.h"
#include "game/UserList.h"
#include "platform/Files.h"

#include <algorithm>
#include <climits>
#include <cerrno>
#include <functional>
#include <tuple>

namespace {

constexpr std::u16string_view REPLAY_EXTENSION = u".rep";
constexpr std::u16string_view LEVEL_EXTENSION = u".lev";

VfsFolder* FindFolder(const char16_t* path)
{
    VfsFolder* root = ContextRootFolder();
    return root ? root->FindFolder(WideString(path)) : nullptr;
}

// Longer than the extension and ending in it, case included.
bool HasExtension(std::u16string_view name, std::u16string_view extension)
{
    return name.size() > extension.size() && name.substr(name.size() - extension.size()) == extension;
}

void AddSubfolders(const VfsFolder* folder, std::optional<NameList>& list)
{
    list.emplace();
    FolderList* folders = folder->GetFolders();
    for (FolderList::Node* node = folders ? folders->head : nullptr; node; node = node->next)
        if (GameSession::FitsName(node->item->GetName().View()))
            list->emplace_back(node->item->GetName().View());
}

// One entry per file with the extension (full paths from the root when asked) of at most longest
// units, except the one full path left out; the list is made by its first entry. A longer entry
// goes to tooLong, when given.
void AddFiles(const VfsFolder* folder, std::u16string_view extension, bool fullPaths, uint32_t longest,
              std::optional<NameList>& list, std::u16string_view leftOut = {},
              const std::function<void(const std::u16string&)>& tooLong = {})
{
    FileList* files = folder->GetFiles();
    for (FileList::Node* node = files ? files->head : nullptr; node; node = node->next) {
        const VfsFile* file = node->item;
        if (!HasExtension(file->Name().View(), extension))
            continue;
        std::u16string entry(fullPaths ? file->GetFullPath().View() : file->Name().View());
        if (entry.size() > longest) {
            if (tooLong)
                tooLong(entry);
            continue;
        }
        if (!leftOut.empty() && entry == leftOut)
            continue;
        if (!list)
            list.emplace();
        list->push_back(std::move(entry));
    }
}

} // namespace

void GameSession::ListPacks(std::optional<NameList>& list) const
{
    if (const VfsFolder* maps = FindFolder(u"Maps")) {
        AddSubfolders(maps, list);
        list->emplace_back(USER_LEVELS_PACK);
    }
}

void GameSession::ListImagePacks(std::optional<NameList>& list) const
{
    if (const VfsFolder* images = FindFolder(u"images"))
        if (const VfsFolder* packs = images->FindFolder(WideString(u"packs")))
            AddSubfolders(packs, list);
}

void GameSession::ListReplays(std::optional<NameList>& list) const
{
    // Only what can be watched is listed; a name too long for that is said once, so that its file
    // is not lost without a word.
    auto tooLong = [this](const std::u16string& name) {
        if (toldLongReplays.First(name))
            TellFileProblem("replay", std::u16string(REPLAY_FOLDER_PREFIX) + name, "is left off the replays list",
                            "its name is longer than " + std::to_string(REPLAY_FILE_NAME_MAX) + " characters");
    };
    if (const VfsFolder* replays = FindFolder(u"Replays"))
        AddFiles(replays, REPLAY_EXTENSION, false, REPLAY_FILE_NAME_MAX, list, {}, tooLong);
    if (!list)
        return;
    // By name whatever order the files came in: the last recording first, then the others with
    // letters compared without their case (and by their units where only case tells them apart).
    // Each name's key is made once, not at every comparison.
    const std::u16string_view last(LAST_REPLAY_PATH + (sizeof REPLAY_FOLDER_PREFIX / sizeof(char16_t) - 1));
    struct Keyed {
        bool other;  // not the last recording
        std::u16string folded;
        std::u16string* name;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(list->size());
    for (std::u16string& name : *list) {
        Keyed& k = keyed.emplace_back(Keyed{name != last, name, &name});
        for (char16_t& c : k.folded)
            if (c >= u'A' && c <= u'Z')
                c = char16_t(c - u'A' + u'a');
    }
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        return std::tie(a.other, a.folded, *a.name) < std::tie(b.other, b.folded, *b.name);
    });
    NameList sorted;
    sorted.reserve(keyed.size());
    for (Keyed& k : keyed)
        sorted.push_back(std::move(*k.name));
    *list = std::move(sorted);
}

int32_t GameSession::ListLevels(std::optional<NameList>& list, const char16_t* pack) const
{
    const std::u16string_view name(pack ? pack : u"");
    const bool loose = name == USER_LEVELS_PACK;
    const VfsFolder* maps = FindFolder(u"Maps");
    // A pack must be one folder of "Maps": a name from outside never walks elsewhere.
    const VfsFolder* folder = !maps ? nullptr : loose ? maps
                                : IsSafePathComponent(name) ? maps->FindFolder(WideString(name))
                                                            : nullptr;
    // The viewer's level is no user level: left out, it shifts no stored level number.
    if (folder)
        AddFiles(folder, LEVEL_EXTENSION, true, SESSION_NAME_MAX, list, loose ? std::u16string_view(VIEWER_LEVEL_PATH) : std::u16string_view());
    return loose ? 5 : int32_t(name.size()) + 6;
}

void GameSession::ListUsers(std::optional<NameList>& list) const
{
    const UserList* users = AppContext::Instance()->userList;
    list.emplace();
    for (uint32_t i = 0; users && i < users->Count(); i++) {
        const UserProfile* user = users->At(i);
        list->emplace_back(user && user->name.Text() ? user->name.Text() : u"");
    }
}

void GameSession::BestTimeRows(std::optional<std::vector<BestTimeRow>>& rows, const char16_t* level) const
{
    BestTimes* times = AppContext::Instance()->bestTimes;
    rows.emplace();
    if (!times)
        return;
    const std::u16string key = LevelKey(currentPack, level ? level : u"");
    times->Select(key.c_str());
    for (uint32_t i = 0; i < times->SelectionCount(); i++) {
        const BestTimeEntry* entry = times->SelectedAt(i);
        rows->push_back({entry->name.Text() ? entry->name.Text() : u"", FormatRaceTime(entry->timeMs)});
    }
}

std::u16string GameSession::LevelTitle(int32_t index)
{
    if (!IsLevelIndexValid(index))
        return {};
    std::u16string path = u"Maps\\";
    if (!currentPack.empty() && currentPack != USER_LEVELS_PACK) {
        path += currentPack;
        path += u'\\';
    }
    path += (*levelList)[uint32_t(index)];
    VfsFolder* root = ContextRootFolder();
    if (!root)
        return {};
    return titles.Title(path, root, titleReader);
}

Reason GameSession::DeleteReplay(const char16_t* name)
{
    if (!name || !IsSafePathComponent(name))
        return {};
    VfsFolder* replays = FindFolder(u"Replays");
    errno = 0;
    if (!replays || replays->DeleteFile(WideString(name)) != IO_ERR_IO_FAILED)
        return {};
    const Reason why = Reason::OfError(errno != 0 ? errno : EIO);
    TellFileProblem("replay", std::u16string(REPLAY_FOLDER_PREFIX) + name, "cannot be deleted", why);
    return why;
}

bool GameSession::IsReplayNameAccepted(const WideString& name)
{
    const std::u16string file = std::u16string(name.View()) + std::u16string(REPLAY_EXTENSION);
    // Not led by a space, as the name box says. It must also become a name of the disk: whole
    // characters, within the system's length.
    std::string disk;
    return !name.IsEmpty() && name.View()[0] != u' ' && IsSafePathComponent(file) && FitsReplayFile(file)
        && ToDiskPath(file, disk) && disk.size() <= NAME_MAX;
}

bool GameSession::SaveLastReplayAs(const WideString& name)
{
    if (!IsReplayNameAccepted(name))
        return false;
    const std::u16string target = REPLAY_FOLDER_PREFIX + std::u16string(name.View()) + std::u16string(REPLAY_EXTENSION);
    VfsFolder* root = ContextRootFolder();
    Reason failure(Reason::System, ENOENT); // nothing recorded to save
    if (root && !unsavedRun.empty()) {
        // The file holds an older run: this run's own bytes are saved, or the save fails.
        failure = Reason::OfError(root->ReplaceFile(WideString(target.c_str()), unsavedRun.data(), unsavedRun.size()));
        if (!failure && target == LAST_REPLAY_PATH)
            unsavedRun.clear();
        NoteReplaySave(target, failure, true);
        return !failure;
    }
    const bool recorded = root && root->FindFile(WideString(LAST_REPLAY_PATH));
    if (recorded && target == LAST_REPLAY_PATH)
        return true;
    if (recorded)
        failure = root->CopyFile(WideString(LAST_REPLAY_PATH), WideString(target.c_str())) == 0
            ? Reason()
            : Reason::OfError(errno != 0 ? errno : EIO);
    NoteReplaySave(target, failure, true);
    return !failure;
}
