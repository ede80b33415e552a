#pragma once
// Failed saves, and player files that could not be read whole, waiting to be told to the player.
// A file that fails to save is told once; it is told again only after a save of it has
// succeeded in between.
#include "foundation/ToldOnce.h"
#include "platform/Reason.h"

#include <deque>
#include <string>
#include <string_view>

// Prints the line of a failed save on stderr: the program, the file and the reason.
void PrintSaveFailure(std::u16string_view file, Reason why);
// Prints the line of a file that could not be read whole on stderr: the program, the file and the
// name of the copy of it that is kept (empty: that none is).
void PrintDamagedFile(std::u16string_view file, std::u16string_view kept);

class SaveNotices {
public:
    // Notes how a save of file ended (why: none for success, else why it failed). A failure
    // queues a notice unless the file's failure was told already since its last success; with
    // always it is queued in any case (a save the player asked for just now).
    void Note(const std::u16string& file, Reason why, bool always = false);
    // Takes the oldest waiting notice into file and why; false when none waits.
    bool Take(std::u16string& file, Reason& why);
    // Queues the notice of a file that could not be read whole, with the name of the copy of it
    // that is kept (empty: none is).
    void NoteDamaged(const std::u16string& file, const std::u16string& kept);
    // Takes the oldest waiting notice of a damaged file; false when none waits.
    bool TakeDamaged(std::u16string& file, std::u16string& kept);
    // Queues the notice of a password that could not be sealed: the key's path and why.
    void NoteUnkeptPassword(std::u16string_view key, std::u16string_view reason);
    // Takes the oldest waiting notice of a password not kept; false when none waits.
    bool TakeUnkeptPassword(std::u16string& key, std::u16string& reason);
    // True while a notice of any kind waits.
    bool Pending() const { return !waiting.empty() || !damaged.empty() || !unkept.empty(); }

private:
    struct Notice {
        std::u16string file;
        Reason why;
    };
    // A notice of two texts: a damaged file and where what it held is kept, or a key and why it
    // cannot be used.
    struct TextPair {
        std::u16string first;
        std::u16string second;
    };
    // Takes the oldest pair of queue into first and second; false when there is none.
    static bool TakePair(std::deque<TextPair>& queue, std::u16string& first, std::u16string& second);

    std::deque<Notice> waiting;
    std::deque<TextPair> damaged;
    std::deque<TextPair> unkept;
    ToldOnce told; // files whose failure was queued since their last success
};
