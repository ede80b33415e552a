#pragma once
// The start-up sweep of the temporaries that replacements of killed processes left behind.
#include <string_view>

// Deletes the replacement temporaries (".~<pid>-<n>.tmp") in a folder that processes which no
// longer run left behind when they were killed before a close, where they belong to this
// process's user; nothing else is touched. The number of files deleted.
int RemoveStaleReplacements(std::u16string_view path);
// When the file at path is a symbolic link: the same for the folder of the file its links end
// at, where a replacement of it makes its temporaries. 0 when path is no link.
int RemoveStaleReplacementsAtLinkTarget(std::u16string_view path);
