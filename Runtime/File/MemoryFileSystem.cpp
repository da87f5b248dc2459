/*
 * Implements a file tree kept in memory: a map from lower-case relative path to node, where a node
 * without contents is a directory. Lookups first reduce a path to its key, so different spellings
 * and an optional root prefix reach the same node. Opening makes a MemoryFile on the node's
 * contents and stores it in the FileEntry; later transfers go straight to that file, and Close
 * deletes it and updates the node's state. Copies share contents until a side is opened for
 * writing. m_Mutex guards the map and its nodes, while the contents guard their own bytes.
 */
#include "Runtime/File/MemoryFileSystem.h"

#include <cstring>
#include <string_view>

#include "Runtime/File/FileEntry.h"
#include "Runtime/File/FileObjects.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// Only these listing flags mean something to memory files: nothing here is
// hidden, and entries are listed, never counted.
constexpr uint32_t kMemoryListingFlags =
    kListingSkipVisibleFiles | kListingSkipVisibleDirectories | kListingSkipDotCvsAndBackupNames | kListingSkipTmpFiles;

// The entry's key lies under the path key: it starts with the path key
// (ignoring ASCII case; a '/' in the entry's key matches any character) and
// ends there or continues with '/'.
bool MemoryKeyLiesUnder(const core::string& entryKey, const core::string& pathKey)
{
    if (entryKey.size() < pathKey.size())
        return false;
    for (size_t i = 0; i < pathKey.size(); ++i)
        if (entryKey[i] != '/' && ToLower(entryKey[i]) != ToLower(pathKey[i]))
            return false;
    // The character after the prefix decides: for path key "a/b", "a/b/c" lies under it and "a/bc"
    // does not.
    return entryKey.size() == pathKey.size() || entryKey[pathKey.size()] == '/';
}
} // namespace

MemoryFileSystem::MemoryFileSystem(const char* root) : m_Root(root != nullptr ? root : "", kMemFile)
{
    if (!m_Root.empty() && m_Root.back() == '/')
        m_Root.resize(m_Root.size() - 1);
    // The root is a directory node with the empty key, so looking up the bare root path finds a
    // node. Delete and Move refuse that key.
    GetOrCreateNode("", true);
}

MemoryFileSystem::~MemoryFileSystem()
{
    for (NodeMap::value_type& item : m_Nodes)
        ReleaseNode(item.second);
}

// Strips everything up to and including the root, then all leading slashes and one trailing slash.
// With root "mem:", "mem:/Foo/Bar/" becomes "Foo/Bar" and "mem:" becomes an empty string. A path
// without the root is taken as already relative.
core::string MemoryFileSystem::SpellingOfPath(const char* path) const
{
    const std::string_view text(path != nullptr ? path : "");
    size_t start = 0;
    const size_t root = m_Root.empty() ? std::string_view::npos : text.find(std::string_view(m_Root));
    if (root != std::string_view::npos)
        start = root + m_Root.size();
    while (start < text.size() && text[start] == '/')
        ++start;
    size_t end = text.size();
    if (end > start && text[end - 1] == '/')
        --end;
    return core::string(text.substr(start, end - start), kMemFile);
}

core::string MemoryFileSystem::KeyOfPath(const char* path) const
{
    return ToLower(SpellingOfPath(path));
}

MemoryFileSystem::Node* MemoryFileSystem::FindNode(const char* path)
{
    NodeMap::iterator it = m_Nodes.find(KeyOfPath(path));
    return it != m_Nodes.end() ? it->second : nullptr;
}

// An existing node is returned as it is, whatever the directory argument asks for, so callers that
// care must check its contents. Only this one node is made; missing parents are not.
MemoryFileSystem::Node* MemoryFileSystem::GetOrCreateNode(const char* path, bool directory)
{
    core::string spelling = SpellingOfPath(path);
    core::string key = ToLower(spelling);
    // A new key gets a null pointer here, and slot refers to that map entry, so filling slot fills
    // the map.
    Node*& slot = m_Nodes[key];
    if (slot != nullptr)
        return slot;
    slot = NewFileObject<Node>(kMemFile);
    slot->contents = directory ? nullptr : NewFileObject<MultiBlocksMemoryFileData>(kMemFile, kMemFile);
    slot->modificationTime = 0;
    slot->state = kNodeIdle;
    slot->attributes = 0;
    slot->shared = false;
    slot->spelling = core::string(kMemFile);
    // The spelling is stored only when it differs from the key; ListedName falls back to the key.
    if (spelling != key)
        slot->spelling = spelling;
    return slot;
}

// Drops the node's own reference only: a MemoryFile still open on the contents keeps them alive
// after the node is gone.
void MemoryFileSystem::ReleaseNode(Node* node)
{
    if (node == nullptr)
        return;
    if (node->contents != nullptr)
        node->contents->Release();
    DeleteFileObject(node, kMemFile);
}

void MemoryFileSystem::EraseNode(NodeMap::iterator it)
{
    ReleaseNode(it->second);
    m_Nodes.erase(it);
}

const core::string& MemoryFileSystem::ListedName(const NodeMap::value_type& item)
{
    return item.second->spelling.empty() ? item.first : item.second->spelling;
}

uint32_t MemoryFileSystem::GetNodeState(const char* path)
{
    Mutex::AutoUnlock lock(m_Mutex);
    Node* node = FindNode(path);
    return node != nullptr ? node->state : 0;
}

static MemoryFile* MemoryFileOf(FileEntry& entry, const FileAccessorHandler* handler)
{
    // The handler check makes the cast valid, since file data set under another handler need not
    // be a MemoryFile.
    return entry.GetAccessorHandler() == handler ? static_cast<MemoryFile*>(entry.GetFileData()) : nullptr;
}

// Call with m_Mutex held. Null means the open was refused; a file that comes back closed means
// that preparing it for the mode failed, which Open reports as an error.
MemoryFile* MemoryFileSystem::OpenFileLocked(const char* path, FileMode mode)
{
    if (mode == kFileModeRead)
    {
        Node* node = FindNode(path);
        if (node == nullptr || node->state == kNodeOpenForWriting)
            return nullptr;
        node->state = kNodeOpenForReading;
        return NewFileObject<MemoryFile>(kMemFile, kMemFile, node->contents, kFileModeRead);
    }
    if (mode != kFileModeWrite && mode != kFileModeReadWrite && mode != kFileModeAppend)
        return nullptr;

    Node* node = GetOrCreateNode(path, false);
    if (node->contents == nullptr || node->state == kNodeOpenForWriting)
        return nullptr;
    // Contents shared by Copy are cloned before writing, so the other node keeps its bytes, as do
    // files already open on the old contents. This must come before the MemoryFile takes its
    // reference and before SetLength(0), which would otherwise empty both nodes.
    if (node->shared)
    {
        MemoryFileData* clone = node->contents->Clone();
        node->contents->Release();
        node->contents = clone;
        node->shared = false;
    }
    node->state = kNodeOpenForWriting;
    MemoryFile* file = NewFileObject<MemoryFile>(kMemFile, kMemFile, node->contents, mode);
    if ((mode == kFileModeWrite && !file->SetLength(0)) || (mode == kFileModeAppend && !file->Seek(0, kSeekEnd)))
        file->Close();
    return file;
}

bool MemoryFileSystem::Open(FileEntry& entry, FileMode mode, uint32_t)
{
    // An entry that is still open is closed first; otherwise its own earlier open for writing
    // would make the node refuse.
    if (MemoryFileOf(entry, this) != nullptr)
        Close(entry);
    MemoryFile* file;
    {
        Mutex::AutoUnlock lock(m_Mutex);
        file = OpenFileLocked(entry.GetPath(), mode);
    }
    if (file == nullptr)
        return false;
    if (file->IsOpen())
    {
        entry.SetHandlers(this, this);
        entry.SetFileData(file);
        return true;
    }
    DeleteFileObject(file, kMemFile);
    entry.SetError(kFileErrorOther);
    return false;
}

bool MemoryFileSystem::ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    // Transfers do not take m_Mutex: the open file holds its own reference to the contents, which
    // do their own locking.
    MemoryFile* file = MemoryFileOf(entry, this);
    return file != nullptr && file->ReadAt(position, size, buffer, bytesRead);
}

bool MemoryFileSystem::Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    MemoryFile* file = MemoryFileOf(entry, this);
    return file != nullptr && file->Read(size, buffer, bytesRead);
}

bool MemoryFileSystem::WriteAt(FileEntry& entry, uint64_t position, uint64_t size, const void* data, uint64_t* bytesWritten)
{
    MemoryFile* file = MemoryFileOf(entry, this);
    return file != nullptr && file->WriteAt(position, size, data, bytesWritten);
}

bool MemoryFileSystem::Write(FileEntry& entry, uint64_t size, const void* data, uint64_t* bytesWritten)
{
    MemoryFile* file = MemoryFileOf(entry, this);
    return file != nullptr && file->Write(size, data, bytesWritten);
}

bool MemoryFileSystem::Close(FileEntry& entry)
{
    MemoryFile* file = MemoryFileOf(entry, this);
    if (file == nullptr)
        return true;
    // The file must go first, because its destructor drops a reference that the count test below
    // relies on. With one file open on unshared contents the count falls from 2 to 1, the node's
    // own, and the node becomes idle.
    DeleteFileObject(file, kMemFile);
    entry.SetError(kFileErrorNone);
    entry.SetFileData(nullptr);
    Mutex::AutoUnlock lock(m_Mutex);
    // The node is looked up again by path, since it may have been deleted or moved while the file
    // was open.
    Node* node = FindNode(entry.GetPath());
    if (node != nullptr && (node->contents == nullptr || node->contents->GetRefCount() == 1))
        node->state = kNodeIdle;
    return true;
}

bool MemoryFileSystem::Seek(FileEntry& entry, int64_t offset, SeekOrigin origin)
{
    MemoryFile* file = MemoryFileOf(entry, this);
    return file != nullptr && file->Seek(offset, origin);
}

int64_t MemoryFileSystem::Position(FileEntry& entry)
{
    MemoryFile* file = MemoryFileOf(entry, this);
    return file != nullptr ? file->Position() : 0;
}

bool MemoryFileSystem::SetLength(FileEntry& entry, uint64_t length)
{
    MemoryFile* file = MemoryFileOf(entry, this);
    return file != nullptr && file->SetLength(length);
}

uint64_t MemoryFileSystem::Size(FileEntry& entry)
{
    // An open file answers for its own contents, even if its path is gone. A closed entry is
    // looked up by path and gives 0 for a directory or a missing node.
    if (MemoryFile* file = MemoryFileOf(entry, this))
        return file->Size();
    Mutex::AutoUnlock lock(m_Mutex);
    Node* node = FindNode(entry.GetPath());
    return node != nullptr && node->contents != nullptr ? node->contents->GetSize() : 0;
}

bool MemoryFileSystem::CanHandle(const char* path)
{
    // The root may stand anywhere in the path, in keeping with SpellingOfPath; with an empty root
    // every non-null path is accepted.
    return path != nullptr && strstr(path, m_Root.c_str()) != nullptr;
}

core::string MemoryFileSystem::ToAbsolute(const char* path)
{
    return AppendPathName(m_Root, path != nullptr ? path : "");
}

bool MemoryFileSystem::IsAbsolute(const char* path)
{
    // Unlike in CanHandle, the root must stand at the start. Enumerate uses this to choose the
    // form of the names it lists.
    return path != nullptr && strncmp(path, m_Root.c_str(), m_Root.size()) == 0;
}

bool MemoryFileSystem::GetParentDirectory(const char* path, core::string& parent)
{
    const char* slash = path != nullptr ? strrchr(path, '/') : nullptr;
    if (slash == nullptr)
        return false;
    // parent is filled even when the result is false because no node has that path: "mem:/a/b"
    // gives "mem:/a".
    parent.assign(path, static_cast<size_t>(slash - path));
    Mutex::AutoUnlock lock(m_Mutex);
    return FindNode(parent.c_str()) != nullptr;
}

const char* MemoryFileSystem::GetLastComponent(const char* path)
{
    return LastPathComponentOf(path);
}

bool MemoryFileSystem::IsDirectory(FileEntry& entry)
{
    Mutex::AutoUnlock lock(m_Mutex);
    Node* node = FindNode(entry.GetPath());
    return node != nullptr && node->contents == nullptr;
}

bool MemoryFileSystem::IsAttributeSet(FileEntry& entry)
{
    Mutex::AutoUnlock lock(m_Mutex);
    Node* node = FindNode(entry.GetPath());
    return node != nullptr && (node->attributes & kFileAttributeTested) != 0;
}

uint64_t MemoryFileSystem::GetModificationTime(FileEntry& entry)
{
    Mutex::AutoUnlock lock(m_Mutex);
    Node* node = FindNode(entry.GetPath());
    return node != nullptr ? node->modificationTime : 0;
}

bool MemoryFileSystem::IsLocked(FileEntry& entry)
{
    Mutex::AutoUnlock lock(m_Mutex);
    Node* node = FindNode(entry.GetPath());
    return node != nullptr && node->contents != nullptr && node->state == kNodeOpenForWriting;
}

bool MemoryFileSystem::SetAttributes(FileEntry& entry, uint32_t mask, uint32_t value)
{
    Mutex::AutoUnlock lock(m_Mutex);
    Node* node = FindNode(entry.GetPath());
    if (node == nullptr)
        return false;
    // Bits in mask are cleared and value is added: attributes 6, mask 3 and value 1 give 4 | 1 =
    // 5. Bits of value outside the mask are set too.
    node->attributes = value | (node->attributes & ~mask);
    return true;
}

bool MemoryFileSystem::CreateAsFile(FileEntry& entry)
{
    Mutex::AutoUnlock lock(m_Mutex);
    // Either kind of node at the path, file or directory, blocks the creation.
    if (FindNode(entry.GetPath()) != nullptr)
        return false;
    return GetOrCreateNode(entry.GetPath(), false) != nullptr;
}

bool MemoryFileSystem::CreateAsDirectory(FileEntry& entry)
{
    Mutex::AutoUnlock lock(m_Mutex);
    if (FindNode(entry.GetPath()) != nullptr)
    {
        entry.SetError(kFileErrorAlreadyExists);
        return false;
    }
    GetOrCreateNode(entry.GetPath(), true);
    entry.SetError(kFileErrorNone);
    return true;
}

bool MemoryFileSystem::Delete(FileEntry& entry, bool recursive)
{
    const core::string key = KeyOfPath(entry.GetPath());
    if (key.empty())
        return false;
    Mutex::AutoUnlock lock(m_Mutex);
    NodeMap::iterator found = m_Nodes.find(key);
    if (found == m_Nodes.end())
        return false;
    if (found->second->contents == nullptr)
    {
        NodeMap::iterator it = std::next(found);
        bool hasChild = false;
        // Keys that begin with this key follow it in map order, but not all are children: for "a"
        // the run can be "a-b", "a/b", "ab". So the '/' is tested for each one, and the others are
        // stepped over.
        for (NodeMap::iterator scan = it; scan != m_Nodes.end() && StrBeginsWith(scan->first, key); ++scan)
            hasChild |= scan->first.size() > key.size() && scan->first[key.size()] == '/';
        // The refusal comes before anything is freed, so the tree stays whole.
        if (hasChild && !recursive)
            return false;
        while (it != m_Nodes.end() && StrBeginsWith(it->first, key))
        {
            if (it->first.size() > key.size() && it->first[key.size()] == '/')
            {
                ReleaseNode(it->second);
                it = m_Nodes.erase(it);
            }
            else
            {
                ++it;
            }
        }
    }
    // The node itself goes last; this relies on found staying valid while its descendants are
    // erased.
    EraseNode(found);
    return true;
}

bool MemoryFileSystem::Copy(FileEntry& from, FileEntry& to)
{
    Mutex::AutoUnlock lock(m_Mutex);
    Node* source = FindNode(from.GetPath());
    if (source == nullptr || source->contents == nullptr || source->state == kNodeOpenForWriting)
        return false;
    // A directory does not turn into a file, and a file open for writing does
    // not lose its writer's bytes to the copy.
    Node* existing = FindNode(to.GetPath());
    if (existing != nullptr && (existing->contents == nullptr || existing->state == kNodeOpenForWriting))
        return false;
    // Asking for a directory node avoids making a contents object that would be replaced at once.
    Node* destination = GetOrCreateNode(to.GetPath(), true);
    // AddRef comes before Release so that copying a file onto itself cannot drop the last
    // reference: the count goes 1, 2, 1 instead of reaching 0.
    source->contents->AddRef();
    if (destination->contents != nullptr)
        destination->contents->Release();
    destination->contents = source->contents;
    // No bytes are copied; the flags make OpenFileLocked clone the contents when either node is
    // next opened for writing.
    source->shared = true;
    destination->shared = true;
    return true;
}

bool MemoryFileSystem::Move(FileEntry& from, FileEntry& to)
{
    if (KeyOfPath(from.GetPath()).empty())
        return false;
    Mutex::AutoUnlock lock(m_Mutex);
    return MoveLocked(from.GetPath(), to.GetPath());
}

// Call with m_Mutex held. The refusals come before the first change, so a false result leaves the
// tree as it was. The source and its descendants are listed first and then moved one node at a
// time, because the moves alter the map that the listing walks.
bool MemoryFileSystem::MoveLocked(const char* fromPath, const char* toPath)
{
    Node* destination = FindNode(toPath);
    if (destination != nullptr && destination->contents == nullptr)
        return false;
    Node* source = FindNode(fromPath);
    if (source == nullptr)
        return false;
    if (destination != nullptr && (destination == source || destination->state == kNodeOpenForWriting))
        return false;

    const core::string sourceName = SpellingOfPath(fromPath);
    DirectoryListing names(kMemFile);
    names.Append(sourceName.c_str());
    if (source->contents == nullptr)
    {
        uint64_t unusedTotal = 0;
        // Enumerate appends, so names[0] stays the source itself. It locks m_Mutex again, so that
        // mutex has to be recursive.
        Enumerate(sourceName.c_str(), names, true, unusedTotal, 0);
        for (size_t i = 1; i < names.size(); ++i)
        {
            Node* node = FindNode(names[i].path);
            if (node != nullptr && node->contents != nullptr && node->state == kNodeOpenForWriting)
                return false;
        }
    }

    for (size_t i = 0; i < names.size(); ++i)
    {
        const char* oldName = names[i].path;
        // Cutting off the source name leaves the tail to put under the new path: when "a" moves to
        // "b", "a" leaves an empty tail and "a/x" leaves "/x".
        const core::string newName = AppendPathName(toPath, oldName + sourceName.size());
        NodeMap::iterator oldIt = m_Nodes.find(KeyOfPath(oldName));
        if (oldIt == m_Nodes.end())
            continue;
        Node* oldNode = oldIt->second;
        Node* newNode = GetOrCreateNode(newName.c_str(), true);
        if (newNode == oldNode)
            continue;
        if (newNode->contents != nullptr)
            newNode->contents->Release();
        newNode->contents = oldNode->contents;
        newNode->modificationTime = oldNode->modificationTime;
        newNode->attributes = oldNode->attributes;
        newNode->shared = oldNode->shared;
        // The reference has passed to newNode; if the pointer stayed, EraseNode would release
        // contents that newNode now holds.
        oldNode->contents = nullptr;
        EraseNode(oldIt);
    }
    return true;
}

// Appends what lies below path to the listing, in map order. Names carry the root when path begins
// with it and are relative otherwise. An empty key means the whole tree; any other key without a
// node fails.
bool MemoryFileSystem::Enumerate(const char* path, DirectoryListing& listing, bool recursive, uint64_t&, uint32_t flags)
{
    const bool absolute = IsAbsolute(path);
    const core::string key = KeyOfPath(path);
    flags &= kMemoryListingFlags;
    Mutex::AutoUnlock lock(m_Mutex);
    NodeMap::iterator it = m_Nodes.begin();
    if (!key.empty())
    {
        it = m_Nodes.find(key);
        if (it == m_Nodes.end())
            return false;
        ++it;
    }
    bool inside = false;
    for (; it != m_Nodes.end(); ++it)
    {
        const core::string& entryKey = it->first;
        if (!key.empty())
        {
            if (!MemoryKeyLiesUnder(entryKey, key))
            {
                // A sibling such as "a-b" can stand between "a" and "a/b" and is skipped. Once the
                // walk has been inside, the first key outside ends it.
                if (inside)
                    break;
                continue;
            }
            inside = true;
        }
        if (entryKey.empty())
            continue;
        // A further '/' after the direct child's name marks a deeper entry: for key "a" the search
        // starts at index 2, so "a/b" is kept and "a/b/c" is left out.
        if (!recursive && entryKey.find('/', key.empty() ? 0 : key.size() + 1) != core::string::npos)
            continue;

        const core::string& spelling = ListedName(*it);
        const core::string name = absolute ? m_Root + "/" + spelling : spelling;
        const bool isDirectory = it->second->contents == nullptr;
        if (flags != 0 && IsSkippedByListingFlags(LastPathComponentOf(name.c_str()), isDirectory, false, flags))
            continue;
        DirectoryListingEntry& entry = listing.Append(name.c_str());
        entry.isDirectory = isDirectory;
        entry.modificationTime = it->second->modificationTime;
    }
    return true;
}

bool MemoryFileSystem::Exists(FileEntry& entry)
{
    Mutex::AutoUnlock lock(m_Mutex);
    return FindNode(entry.GetPath()) != nullptr;
}

FileEntry MakeMemoryFileEntry(MemLabelId label, FileMode mode, void* bytes, uint64_t length, bool takeOwnership)
{
    SingleBlockMemoryFileData* contents = NewFileObject<SingleBlockMemoryFileData>(label, label, bytes, length, takeOwnership);
    MemoryFile* file = NewFileObject<MemoryFile>(label, label, contents, mode);
    // The count is 1 after creation and 2 once the file has added its own. Releasing here, after
    // the file exists, leaves it as the only holder, so the contents go when the file does.
    contents->Release();
    return MakeFileEntryForFile(label, file, true);
}
