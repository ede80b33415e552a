/*
 * Queues three kinds of notices for the player: failed saves, files that could not be read whole,
 * and passwords that could not be sealed. It also prints the stderr lines for the first two. Each
 * kind has its own deque, taken oldest first. Save failures pass through told, so a file that
 * keeps failing is queued again only after a success has cleared it or when always is set.
 */
#include "game/SaveNotices.h"

#include "foundation/WideString.h"

#include <cerrno>
#include <cstdio>
#include <optional>
#include <utility>

void PrintSaveFailure(std::u16string_view file, Reason why)
{
    // The program name comes from glibc's program_invocation_short_name. Names are converted to
    // UTF-8 for the narrow stream.
    fprintf(stderr, "%s: cannot save %s: %s\n", program_invocation_short_name, WideString(file).ToUtf8().c_str(),
            ReasonText(why));
}

void PrintDamagedFile(std::u16string_view file, std::u16string_view kept)
{
    if (kept.empty()) {
        fprintf(stderr, "%s: %s could not be read whole; no copy of it is kept\n", program_invocation_short_name,
                WideString(file).ToUtf8().c_str());
        return;
    }
    fprintf(stderr, "%s: %s could not be read whole; what it held is kept in %s\n", program_invocation_short_name,
            WideString(file).ToUtf8().c_str(), WideString(kept).ToUtf8().c_str());
}

void SaveNotices::Note(const std::u16string& file, Reason why, bool always)
{
    // A success forgets the file, so its next failure counts as new and is queued.
    if (!why) {
        told.Forget(file);
        return;
    }
    // Skipped when told says this file's failure was already queued, unless always is set.
    if (!told.First(file) && !always)
        return;
    waiting.push_back({file, why});
}

namespace {

// The oldest item of a queue, taken out of it; nothing when it is empty.
template <class Item>
std::optional<Item> TakeOldest(std::deque<Item>& queue)
{
    if (queue.empty())
        return std::nullopt;
    // The front is moved out before pop_front destroys it.
    Item item = std::move(queue.front());
    queue.pop_front();
    return item;
}

} // namespace

bool SaveNotices::Take(std::u16string& file, Reason& why)
{
    const std::optional<Notice> notice = TakeOldest(waiting);
    if (notice) {
        file = notice->file;
        why = notice->why;
    }
    return notice.has_value();
}

void SaveNotices::NoteDamaged(const std::u16string& file, const std::u16string& kept)
{
    damaged.push_back({file, kept});
}

bool SaveNotices::TakeDamaged(std::u16string& file, std::u16string& kept) { return TakePair(damaged, file, kept); }

void SaveNotices::NoteUnkeptPassword(std::u16string_view key, std::u16string_view reason)
{
    unkept.push_back({std::u16string(key), std::u16string(reason)});
}

bool SaveNotices::TakeUnkeptPassword(std::u16string& key, std::u16string& reason)
{
    return TakePair(unkept, key, reason);
}

// Shared by the damaged and unkept queues, which hold the same pair shape.
bool SaveNotices::TakePair(std::deque<TextPair>& queue, std::u16string& first, std::u16string& second)
{
    const std::optional<TextPair> pair = TakeOldest(queue);
    if (pair) {
        first = pair->first;
        second = pair->second;
    }
    return pair.has_value();
}
