#pragma once
// Failed saves waiting to be told to the player. A file that fails to save is told once; it is
// told again only after a save of it has succeeded in between.
#include <deque>
#include <set>
#include <string>
#include <string_view>

// Prints the line of a failed save on stderr: the program, the file and the reason (an errno value).
void PrintSaveFailure(std::u16string_view file, int error);

class SaveNotices {
public:
    // Notes how a save of file ended (error: 0 for success, else an errno value). A failure
    // queues a notice unless the file's failure was told already since its last success; with
    // always it is queued in any case (a save the player asked for just now).
    void Note(const std::u16string& file, int error, bool always = false);
    // Takes the oldest waiting notice into file and error; false when none waits.
    bool Take(std::u16string& file, int& error);
    // True while a notice waits.
    bool Pending() const { return !waiting.empty(); }

private:
    struct Notice {
        std::u16string file;
        int error = 0;
    };
    std::deque<Notice> waiting;
    std::set<std::u16string> told; // files whose failure was queued since their last success
};
