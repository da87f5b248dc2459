/*
 * Serves files packed inside mounted archives as read-only files. Mounting opens an archive
 * through a reader and enters its nodes in one sorted map; a path is then cut down to a map key,
 * and the node found gives the offset and size to read. Open hangs a per-file object on the entry,
 * and reads, seeks and Close go through that object. The file system keeps its mounted readers
 * referenced until it is destroyed, because the map points into their node lists.
 */
#include "Runtime/Archive/ArchiveFileSystem.h"

#include <cstring>

#include "Runtime/File/FileObjects.h"
#include "Runtime/Utilities/PathNameUtility.h"

ArchiveReadFile::ArchiveReadFile(ArchiveStorageReader* reader, const ArchiveNode* node) : m_Reader(reader), m_Node(node)
{
    // Taken here and dropped in Close, so the reader, and the node list m_Node points into, stay
    // alive while this file is open.
    m_Reader->AddRef();
}

bool ArchiveReadFile::Close()
{
    // The destructor calls Close too, so a cleared m_Reader marks the work as done and a second
    // call releases nothing.
    if (m_Reader != nullptr)
    {
        m_Reader->ReleaseFile();
        m_Reader->Release();
        m_Reader = nullptr;
    }
    return true;
}

bool ArchiveReadFile::ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    *bytesRead = 0;
    const uint64_t nodeSize = static_cast<uint64_t>(m_Node->size);
    if (m_Reader == nullptr || position > nodeSize)
        return false;
    // The subtraction cannot wrap, as position is at most nodeSize here. In a node of 100 bytes, a
    // request for 50 at position 90 is cut to 10.
    const uint64_t count = size < nodeSize - position ? size : nodeSize - position;
    if (count == 0)
        return true;
    const bool ok = m_Reader->Read(static_cast<uint64_t>(m_Node->offset) + position, count, buffer, bytesRead);
    // Read is ReadAt at m_Position, so this step is what advances sequential reads; a failed read
    // leaves the position at the requested start.
    m_Position = position + (ok ? *bytesRead : 0);
    return ok;
}

bool ArchiveReadFile::Seek(int64_t offset, SeekOrigin origin)
{
    const uint64_t nodeSize = static_cast<uint64_t>(m_Node->size);
    uint64_t target;
    if (!ComputeSeekTarget(offset, origin, m_Position, nodeSize, target) || target >= nodeSize)
        return false;
    m_Position = target;
    return true;
}

ArchiveFileSystem::ArchiveFileSystem(const char* mountPoint) : m_MountPoint(mountPoint, kMemFile)
{
    // Without the slash, cutting the mount point off a path leaves the separator for NodeKeyOf to
    // skip: with "arc:/" kept as "arc:", the path "arc:/a/b" gives the key "a/b".
    if (!m_MountPoint.empty() && m_MountPoint[m_MountPoint.size() - 1] == '/')
        m_MountPoint.resize(m_MountPoint.size() - 1);
}

ArchiveFileSystem::~ArchiveFileSystem()
{
    for (ArchiveStorageReader* reader : m_Readers)
        reader->Release();
}

bool ArchiveFileSystem::MountArchive(const char* archivePath, const char* namePrefix)
{
    ArchiveStorageReader* reader = NewFileObject<ArchiveStorageReader>(kMemFile, kMemFile);
    if (reader->Open(FileEntry(archivePath), 0, true, true) != kArchiveReadOk)
    {
        reader->Release();
        return false;
    }
    reader->SetNamePrefix(namePrefix);
    bool mounted;
    {
        Mutex::AutoUnlock lock(m_Mutex);
        // emplace leaves an existing entry alone, so a path mounted before keeps its first reader
        // and the new one is dropped below.
        mounted = m_Mounted.emplace(core::string(archivePath, kMemFile), reader).second;
        if (mounted)
        {
            reader->SetArchiveFolder(ParentPath(archivePath));
            m_Readers.push_back(reader);
            for (const ArchiveNode& node : reader->GetNodes())
            {
                core::string key(reader->GetNamePrefix());
                key += node.path;
                // Points into the reader's own node list, so the entry holds only while the reader
                // is kept in m_Readers.
                m_Nodes[key] = NodeRef{reader, &node};
            }
        }
    }
    // The nodes are indexed by now; Open asks the reader for its file again when one of them is
    // opened.
    reader->ReleaseFile();
    if (!mounted)
        reader->Release();
    return mounted;
}

core::string ArchiveFileSystem::NodeKeyOf(const char* path)
{
    Mutex::AutoUnlock lock(m_Mutex);
    const char* rest = path;
    // The mount point is tried first, then the archive folders in mount order; if nothing matches,
    // the path itself becomes the key.
    if (strncmp(path, m_MountPoint.c_str(), m_MountPoint.size()) == 0)
        rest = path + m_MountPoint.size();
    else
    {
        for (ArchiveStorageReader* reader : m_Readers)
        {
            const core::string& folder = reader->GetArchiveFolder();
            if (strncmp(path, folder.c_str(), folder.size()) == 0)
            {
                rest = path + folder.size();
                break;
            }
        }
    }
    if (*rest == '/')
        ++rest;
    return core::string(rest, kMemFile);
}

bool ArchiveFileSystem::FindNode(const char* path, NodeRef& found)
{
    const core::string key = NodeKeyOf(path);
    Mutex::AutoUnlock lock(m_Mutex);
    auto it = m_Nodes.find(key);
    if (it == m_Nodes.end())
        return false;
    found = it->second;
    return true;
}

bool ArchiveFileSystem::Open(FileEntry& entry, FileMode mode, uint32_t)
{
    NodeRef found;
    if (mode != kFileModeRead || !FindNode(entry.GetPath(), found))
        return false;
    ArchiveReadFile* file = NewFileObject<ArchiveReadFile>(kMemFile, found.reader, found.node);
    // The file's Close balances this open whether or not it succeeded.
    if (!found.reader->OpenFile(true))
    {
        DeleteFileObject(file, kMemFile);
        return false;
    }
    entry.SetHandlers(this, this);
    // Cast to IFile* before it is stored, because OpenFileOf casts the pointer back to exactly
    // that type.
    entry.SetFileData(static_cast<IFile*>(file));
    return true;
}

bool ArchiveFileSystem::ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    IFile* file = OpenFileOf(entry);
    if (file == nullptr)
    {
        *bytesRead = 0;
        return false;
    }
    return file->ReadAt(position, size, buffer, bytesRead);
}

bool ArchiveFileSystem::Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    IFile* file = OpenFileOf(entry);
    if (file == nullptr)
    {
        *bytesRead = 0;
        return false;
    }
    return file->Read(size, buffer, bytesRead);
}

bool ArchiveFileSystem::Close(FileEntry& entry)
{
    IFile* file = OpenFileOf(entry);
    if (file == nullptr)
        return false;
    DeleteFileObject(file, kMemFile);
    entry.SetError(kFileErrorNone);
    // With the data cleared, OpenFileOf returns null, so a second Close or a late read fails
    // instead of reaching the deleted file.
    entry.SetFileData(nullptr);
    return true;
}

bool ArchiveFileSystem::Seek(FileEntry& entry, int64_t offset, SeekOrigin origin)
{
    IFile* file = OpenFileOf(entry);
    return file != nullptr && file->Seek(offset, origin);
}

int64_t ArchiveFileSystem::Position(FileEntry& entry)
{
    IFile* file = OpenFileOf(entry);
    return file != nullptr ? file->Position() : 0;
}

uint64_t ArchiveFileSystem::Size(FileEntry& entry)
{
    if (IFile* file = OpenFileOf(entry))
        return file->Size();
    NodeRef found;
    return FindNode(entry.GetPath(), found) ? static_cast<uint64_t>(found.node->size) : 0;
}

bool ArchiveFileSystem::CanHandle(const char* path)
{
    Mutex::AutoUnlock lock(m_Mutex);
    if (strncmp(path, m_MountPoint.c_str(), m_MountPoint.size()) == 0)
        return true;
    for (ArchiveStorageReader* reader : m_Readers)
    {
        const core::string& folder = reader->GetArchiveFolder();
        if (strncmp(path, folder.c_str(), folder.size()) == 0)
            return true;
    }
    return false;
}

core::string ArchiveFileSystem::ToAbsolute(const char* path)
{
    return AppendPathName(m_MountPoint.c_str(), path);
}

bool ArchiveFileSystem::GetParentDirectory(const char* path, core::string& parent)
{
    parent = ParentPath(path);
    const core::string key = NodeKeyOf(parent.c_str());
    Mutex::AutoUnlock lock(m_Mutex);
    return m_Nodes.find(key) != m_Nodes.end();
}

bool ArchiveFileSystem::IsDirectory(FileEntry& entry)
{
    NodeRef found;
    return FindNode(entry.GetPath(), found) && (found.node->flags & kArchiveNodeDirectory) != 0;
}

bool ArchiveFileSystem::Exists(FileEntry& entry)
{
    NodeRef found;
    return FindNode(entry.GetPath(), found);
}

bool ArchiveFileSystem::GetBackingFile(FileEntry& entry, core::string& path, uint64_t& offset, uint64_t& size)
{
    NodeRef found;
    if (!FindNode(entry.GetPath(), found))
        return false;
    FileEntry archive(found.reader->GetEntry());
    uint64_t backingOffset = 0;
    uint64_t backingSize = 0;
    if (!archive.GetBackingFile(path, backingOffset, backingSize))
        return false;
    const ArchiveNode& node = *found.node;
    const uint64_t first = static_cast<uint64_t>(node.offset);
    // Offset of the last byte, not one past it, which could fall in the next block: offset 100 and
    // size 50 give 149.
    const uint64_t last = node.size > 0 ? first + static_cast<uint64_t>(node.size) - 1 : first;
    uint32_t firstBlock, lastBlock;
    if (!found.reader->FindBlock(first, firstBlock) || !found.reader->FindBlock(last, lastBlock))
        return false;
    // Bytes of a compressed block cannot be used straight from the backing file, so one such block
    // rules out the whole node.
    for (uint32_t block = firstBlock; block <= lastBlock; ++block)
        if (found.reader->GetBlocks()[block].CompressionType() != kArchiveCompressionNone)
            return false;
    // The difference of the two block offsets is the shift caused by earlier compressed blocks. If
    // the first block starts at 200 unpacked but 80 stored, the data at 50 and the node at 210,
    // the result is 50 + 210 - 120 = 140, ten bytes into the block. A negative shift wraps in
    // unsigned arithmetic and still sums correctly.
    offset = backingOffset + static_cast<uint64_t>(found.reader->GetDataStart()) + first +
             static_cast<uint64_t>(found.reader->GetCompressedOffsets()[firstBlock] - found.reader->GetUncompressedOffsets()[firstBlock]);
    size = static_cast<uint64_t>(node.size);
    return true;
}

bool ArchiveFileSystem::Enumerate(const char* path, DirectoryListing& listing, bool recursive, uint64_t&, uint32_t flags)
{
    core::string key = NodeKeyOf(path);
    if (!key.empty() && key[key.size() - 1] == '/')
        key.resize(key.size() - 1);
    // IsAbsolute locks the mutex through CanHandle, so it is called before the lock here.
    const bool absolute = IsAbsolute(path);
    Mutex::AutoUnlock lock(m_Mutex);
    auto it = m_Nodes.begin();
    // An empty key lists from the first node; any other key must itself be a node, and the listing
    // starts after it.
    if (!key.empty())
    {
        it = m_Nodes.find(key);
        if (it == m_Nodes.end())
            return false;
        ++it;
    }
    else if (it == m_Nodes.end())
        return false;
    for (; it != m_Nodes.end(); ++it)
    {
        const core::string& name = it->first;
        // The map is sorted, so keys with this prefix lie together and the first mismatch ends the
        // listing.
        if (!key.empty() && strncmp(name.c_str(), key.c_str(), key.size()) != 0)
            break;
        // Drops deeper levels: under "a", the name "a/b" is kept, while "a/b/c" has a further
        // slash and is skipped.
        if (!recursive && name.size() > key.size() + 1 && strchr(name.c_str() + key.size() + 1, '/') != nullptr)
            continue;
        const bool isDirectory = (it->second.node->flags & kArchiveNodeDirectory) != 0;
        const core::string listed = absolute ? it->second.reader->GetArchiveFolder() + "/" + name : name;
        if (IsSkippedByListingFlags(LastPathComponentOf(listed.c_str()), isDirectory, false, flags))
            continue;
        DirectoryListingEntry& record = listing.Append(listed.c_str());
        record.isDirectory = isDirectory;
    }
    return true;
}

namespace
{
ArchiveHandler* CreateArchiveFileSystem(const char* mountPoint)
{
    return NewFileObject<ArchiveFileSystem>(kMemFile, mountPoint);
}
} // namespace

void InstallArchiveFileSystemFactory()
{
    // Static, so the installed pointer stays valid after this function returns.
    static const ArchiveHandlerServices kArchives{&CreateArchiveFileSystem};
    Seam<ArchiveHandlerServices>::Install(&kArchives);
}
