#pragma once
// The nodes of the file tree: folders, file entries and the owning lists that hold them.
// Paths are relative to the folder asked, with single backslashes between components, and are
// matched exactly (case included).
#include "foundation/WideString.h"
#include "platform/Reason.h"

#include <cstdint>
#include <functional>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>

class StreamReader;
class StreamWriter;
class VirtualFileSystem;
class VfsFolder;

// One file: a disk file or an entry of a mounted archive.
class VfsFile {
public:
    static constexpr uint32_t COMPRESSED = 0x80000000u; // archiveWord: data stored with zlib

    // An entry with every field given.
    VfsFile(VfsFolder* folder, uint32_t archiveWord, uint32_t offset, uint32_t storedSize, uint32_t size,
            WideString name);
    // An entry with a name and every other field 0.
    explicit VfsFile(const WideString& name);
    // An entry with an empty name.
    VfsFile() = default;

    // A copy of the name.
    WideString GetName() const { return name; }
    // The name itself.
    const WideString& Name() const { return name; }
    // Replaces the name (and renames the entry in its folder's list when it is listed there).
    void SetName(const WideString& newName);
    VfsFolder* GetFolder() const { return folder; }
    uint32_t GetArchiveWord() const { return archiveWord; }
    uint32_t GetOffset() const { return offset; }
    uint32_t GetStoredSize() const { return storedSize; }
    uint32_t GetSize() const { return size; }
    void SetStoredSize(uint32_t n) { storedSize = n; }
    // The number of the archive holding the data; 0 for a disk file.
    uint32_t GetArchiveNumber() const { return archiveWord & 0xFFFFu; }
    // True when the data is stored compressed.
    bool IsCompressed() const { return (archiveWord & 0xFFFF0000u) != 0; }
    // The entry's path relative to the root ("Replays\LastReplay.rep").
    WideString GetFullPath() const;

    VfsFolder* folder = nullptr;
    uint32_t archiveWord = 0;
    uint32_t offset = 0;
    uint32_t storedSize = 0;
    uint32_t size = 0;

private:
    WideString name;  // the lists index their items by name: changed through SetName alone
};

// A singly linked list that owns its items, with a cursor for iteration:
// Rewind, then Current until it gives null, calling Next after each item.
// Beside the list an index finds the first item of a name at once; it gives exactly what a walk
// along the list would (the first in list order among items of one name).
template <class T>
class OwnedList {
public:
    struct Node {
        T* item;
        Node* next;
    };

    OwnedList() = default;
    ~OwnedList() { Clear(); }
    OwnedList(const OwnedList&) = delete;
    OwnedList& operator=(const OwnedList&) = delete;

    // Deletes every node and its item.
    void Clear();
    // Appends an item and takes it; null (the item not taken) when no node can be allocated.
    T* Append(T* item);
    void Rewind() { cursor = head; }
    void SeekLast() { cursor = tail; }
    // The item at the cursor; null past the end.
    T* Current() const { return cursor ? cursor->item : nullptr; }
    // Moves the cursor on: 0, or 255 when it was already past the end.
    uint8_t Next();
    uint32_t Count() const { return count; }
    // Makes room in the index for n more names, so that adding them does not rebuild it; without
    // the memory for it, names are added as before.
    void Reserve(uint32_t n);
    // The first item named exactly name, or null.
    T* FindByName(std::u16string_view name) const;
    // Renames item through change (which gives it its new name), keeping the index true when the
    // item is in this list.
    template <class Change>
    void Rename(const T* item, Change change);

    Node* head = nullptr;
    Node* cursor = nullptr;
    Node* tail = nullptr;
    uint32_t count = 0;

protected:
    Node* FindNode(std::u16string_view name, Node** previous) const;
    void Unlink(Node* node, Node* previous);

private:
    // The nodes of one name: the first in list order, and how many there are.
    struct Named {
        Node* first;
        uint32_t count;
    };
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::u16string_view name) const { return std::hash<std::u16string_view>{}(name); }
    };

    static std::u16string_view NameOf(const Node* node) { return node->item->Name().View(); }
    // Enters a linked node under its name.
    void Index(Node* node);
    // Takes a node that is still linked out of the index.
    void Unindex(Node* node);
    // True when a comes before b in the list (both linked, a != b).
    bool Precedes(const Node* a, const Node* b) const;

    std::unordered_map<std::u16string, Named, NameHash, std::equal_to<>> index;
};

class FolderList : public OwnedList<VfsFolder> {};

class FileList : public OwnedList<VfsFile> {
public:
    // Puts entry in place of the entry of the same name, which is deleted; returns entry, or null
    // (nothing changes, entry not taken) when no entry has that name.
    VfsFile* Replace(VfsFile* entry);
    // Deletes the first entry of that name: 0, or IO_ERR_FAILED when there is none.
    int32_t RemoveByName(std::u16string_view name);
};

// A folder of the tree.
class VfsFolder {
public:
    // A folder of a file system.
    VfsFolder(const WideString& name, VirtualFileSystem* owner, VfsFolder* parent);
    // A folder belonging to no file system.
    explicit VfsFolder(const WideString& name);
    // Deletes everything below.
    ~VfsFolder();
    VfsFolder(const VfsFolder&) = delete;
    VfsFolder& operator=(const VfsFolder&) = delete;

    const WideString& GetName() const { return name; }
    const WideString& Name() const { return name; }
    VfsFolder* GetParent() const { return parent; }
    VirtualFileSystem* GetOwner() const { return owner; }
    FileList* GetFiles() const { return files; }
    FolderList* GetFolders() const { return folders; }

    // Appends a subfolder without a name test and takes it; null when it cannot.
    VfsFolder* AddFolder(VfsFolder* folder);
    // Appends an entry without a name test and takes it; null when it cannot.
    VfsFile* AddFile(VfsFile* entry);

    // When path holds a backslash: the text before the first one, and true.
    static bool SplitFirstComponent(const WideString& path, WideString& first);
    // The entry at path, or null.
    VfsFile* FindFile(const WideString& path) const;
    VfsFile* FindFileByPath(const WideString& path) const { return FindFile(path); }
    // The folder at path, or null.
    VfsFolder* FindFolder(const WideString& path) const;
    // The folder that holds the last component of path, created in the tree where missing (never
    // on disk); null when a component is not a safe name.
    VfsFolder* MakeFolders(const WideString& path);
    // This folder's path relative to the root ("Maps\Pack1"); empty for the root.
    WideString GetPath() const;

    // A reader (owning its stream) of the file at path, or null with why it cannot be opened in
    // why (when given): NotThere, System(EISDIR) for a folder at path, the system's refusal of
    // a disk file, or DamagedInArchive.
    StreamReader* OpenRead(const WideString& path, Reason* why = nullptr);
    // A writer (owning its stream) of the disk file at path, or null. Archives are never written:
    // writing an archive entry's path makes a disk file that replaces the entry.
    StreamWriter* OpenWrite(const WideString& path, int32_t mode);
    // Removes the entry at path (and a disk entry's file): 0, IO_ERR_FAILED when there is no such
    // entry, IO_ERR_IO_FAILED when its disk file could not be deleted (errno then says why).
    int32_t DeleteFile(const WideString& path);
    // Copies the file at source to target: 0, or IO_ERR_IO_FAILED with errno set to the reason (the
    // target is then unchanged). A target made anew gets no permission bit that a source on disk
    // lacks; one replaced keeps its own.
    int32_t CopyFile(const WideString& source, const WideString& target);
    // Replaces the disk file at path with the bytes, atomically: 0, or the errno of the failure
    // (EIO when the system gave none), and then the old file and the tree stay as they were.
    int ReplaceFile(const WideString& path, const uint8_t* bytes, size_t size);

private:
    WideString name;  // never changes: the parent's list indexes the folder by it

public:
    VirtualFileSystem* owner = nullptr;
    VfsFolder* parent = nullptr;
    FileList* files = nullptr;
    FolderList* folders = nullptr;

private:
    // Ends a failed write of path: the writer's file is dropped unwritten, and an entry the
    // write made for a file that was not listed before is taken out again (unless the file
    // replaced its target and only the folder sync failed).
    void AbandonWrite(StreamWriter* writer, const WideString& path, bool wasListed);
    // Walks every component before the last backslash; the folder reached and the last
    // component, or null.
    const VfsFolder* Walk(std::u16string_view path, std::u16string_view& last) const;
    // The path of a name in this folder relative to the root.
    WideString PathOf(const WideString& path) const;
};

template <class T>
void OwnedList<T>::Clear()
{
    index.clear();
    for (Node* node = head; node;) {
        Node* next = node->next;
        delete node->item;
        delete node;
        node = next;
    }
    head = cursor = tail = nullptr;
    count = 0;
}

template <class T>
T* OwnedList<T>::Append(T* item)
{
    Node* node = new (std::nothrow) Node{item, nullptr};
    if (!node)
        return nullptr;
    Node* before = tail;
    if (tail)
        tail->next = node;
    else
        head = node;
    tail = node;
    count++;
    try {
        Index(node);
    } catch (const std::bad_alloc&) {
        // The index has no room for the name: the list stays as it was, and the item the caller's.
        if (before)
            before->next = nullptr;
        else
            head = nullptr;
        tail = before;
        count--;
        delete node;
        return nullptr;
    }
    return item;
}

template <class T>
void OwnedList<T>::Reserve(uint32_t n)
{
    try {
        index.reserve(index.size() + n);
    } catch (const std::bad_alloc&) {
    }
}

template <class T>
uint8_t OwnedList<T>::Next()
{
    if (!cursor)
        return 255;
    cursor = cursor->next;
    return 0;
}

template <class T>
T* OwnedList<T>::FindByName(std::u16string_view name) const
{
    Node* node = FindNode(name, nullptr);
    return node ? node->item : nullptr;
}

template <class T>
typename OwnedList<T>::Node* OwnedList<T>::FindNode(std::u16string_view name, Node** previous) const
{
    auto named = index.find(name);
    if (named == index.end())
        return nullptr;
    Node* node = named->second.first;
    if (previous) {
        Node* before = nullptr;
        for (Node* walk = head; walk != node; walk = walk->next)
            before = walk;
        *previous = before;
    }
    return node;
}

template <class T>
void OwnedList<T>::Unlink(Node* node, Node* previous)
{
    Unindex(node);
    if (previous)
        previous->next = node->next;
    else
        head = node->next;
    if (tail == node)
        tail = previous;
    if (cursor == node)
        cursor = node->next; // keep an iteration in progress on a live node
    count--;
    delete node->item;
    delete node;
}

template <class T>
template <class Change>
void OwnedList<T>::Rename(const T* item, Change change)
{
    Node* node = nullptr;
    auto named = index.find(item->Name().View());
    for (Node* walk = named == index.end() ? nullptr : named->second.first; walk && !node; walk = walk->next)
        if (walk->item == item)
            node = walk;
    if (node)
        Unindex(node);
    change();
    if (node)
        Index(node);
}

template <class T>
void OwnedList<T>::Index(Node* node)
{
    auto [named, added] = index.try_emplace(std::u16string(NameOf(node)), Named{node, 1});
    if (added)
        return;
    named->second.count++;
    if (Precedes(node, named->second.first))
        named->second.first = node;
}

template <class T>
void OwnedList<T>::Unindex(Node* node)
{
    auto named = index.find(NameOf(node));
    if (named == index.end())
        return;
    if (--named->second.count == 0) {
        index.erase(named);
        return;
    }
    if (named->second.first != node)
        return;
    // The next node of the name follows this one.
    Node* next = node->next;
    while (next && NameOf(next) != NameOf(node))
        next = next->next;
    named->second.first = next;
}

template <class T>
bool OwnedList<T>::Precedes(const Node* a, const Node* b) const
{
    // Appending puts a node last, so only a renamed one can come first; a walk decides.
    if (a == tail)
        return false;
    for (const Node* walk = head; walk; walk = walk->next) {
        if (walk == a)
            return true;
        if (walk == b)
            return false;
    }
    return false;
}
