#pragma once
// What the player or the level maker has been told, so that each trouble is told once: a subject
// (a file, a key) is told again only when what is to be said of it differs from what was said of
// it last, or once it was forgotten because its trouble went away.
#include <map>
#include <string>
#include <string_view>

class ToldOnce {
public:
    // True, and what noted for subject, when what is not what subject was told last; false when
    // it is (nothing is to be said).
    bool First(std::u16string_view subject, std::string_view what = {});
    // Whether subject was told anything and not forgotten since.
    bool Knows(std::u16string_view subject) const { return told.find(subject) != told.end(); }
    // Forgets subject: its next trouble is told, whatever it is.
    void Forget(std::u16string_view subject);

private:
    std::map<std::u16string, std::string, std::less<>> told;
};
