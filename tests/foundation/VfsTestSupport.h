#pragma once
// Helpers for tests of the file tree: reading entries whole and listing a tree.
#include "foundation/StreamReader.h"
#include "foundation/VirtualFileSystem.h"

#include <map>
#include <optional>
#include <string>

// The whole contents of the file at path, or nothing when it cannot be opened.
inline std::optional<std::string> ReadEntry(VfsFolder* folder, const std::u16string& path)
{
    StreamReader* reader = folder->OpenRead(WideString(path));
    if (!reader)
        return std::nullopt;
    std::string out;
    char buffer[4096];
    for (int32_t n; (n = reader->Read(buffer, sizeof buffer)) > 0;)
        out.append(buffer, size_t(n));
    DeleteStreamReader(reader);
    return out;
}

// Every file below folder by its path, with its contents ("<unreadable>" when it fails to open),
// and every folder by its path with a trailing backslash and no contents.
inline std::map<std::u16string, std::string> ListTree(VfsFolder* folder, const std::u16string& prefix = u"")
{
    std::map<std::u16string, std::string> out;
    FileList* files = folder->GetFiles();
    for (files->Rewind(); VfsFile* f = files->Current(); files->Next()) {
        std::u16string path = prefix + std::u16string(f->Name().View());
        out[path] = ReadEntry(folder, std::u16string(f->Name().View())).value_or("<unreadable>");
    }
    FolderList* folders = folder->GetFolders();
    for (folders->Rewind(); VfsFolder* sub = folders->Current(); folders->Next()) {
        std::u16string path = prefix + std::u16string(sub->Name().View()) + u"\\";
        out[path] = "";
        out.merge(ListTree(sub, path));
    }
    return out;
}

inline std::string Narrow(const std::u16string& s) { return WideString(s).ToUtf8(); }
