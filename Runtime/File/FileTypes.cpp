#include "Runtime/File/FileTypes.h"

#include <cstring>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Utilities/Word.h"

bool ComputeSeekTarget(int64_t offset, SeekOrigin origin, uint64_t position, uint64_t size, uint64_t& target)
{
    switch (origin)
    {
    case kSeekBegin:
        target = static_cast<uint64_t>(offset);
        return true;
    case kSeekCurrent:
        target = position + static_cast<uint64_t>(offset);
        return true;
    case kSeekEnd:
        target = size - static_cast<uint64_t>(offset);
        return true;
    default:
        return false;
    }
}

bool IsSkippedByListingFlags(const char* name, bool isDirectory, bool isHidden, uint32_t flags)
{
    if (flags == 0)
        return false;
    if (isDirectory)
    {
        if ((flags & kListingSkipHiddenDirectories) && isHidden)
            return true;
        if ((flags & kListingSkipVisibleDirectories) && !isHidden)
            return true;
    }
    else
    {
        if ((flags & kListingSkipHiddenFiles) && isHidden)
            return true;
        if ((flags & kListingSkipVisibleFiles) && !isHidden)
            return true;
    }
    const size_t length = strlen(name);
    if (flags & kListingSkipDotCvsAndBackupNames)
    {
        if (name[0] == '.' || StrICmp(name, "cvs") == 0 || (length != 0 && name[length - 1] == '~'))
            return true;
    }
    if ((flags & kListingSkipTmpFiles) && !isDirectory && EndsWith(name, length, ".tmp", 4))
        return true;
    return false;
}

DirectoryListing::DirectoryListing(MemLabelId label) : m_Blocks(label), m_Label(label)
{
}

DirectoryListing::~DirectoryListing()
{
    clear();
}

DirectoryListingEntry& DirectoryListing::Append(const char* path)
{
    if (m_Count == m_Blocks.size() * kBlockSize)
    {
        void* block = AllocateMemory(sizeof(DirectoryListingEntry) * kBlockSize, alignof(DirectoryListingEntry), m_Label,
                                     kAllocateOptionNone, __FILE__, __LINE__);
        m_Blocks.push_back(static_cast<DirectoryListingEntry*>(block));
    }
    DirectoryListingEntry& entry = m_Blocks[m_Count / kBlockSize][m_Count % kBlockSize];
    ++m_Count;
    memset(&entry, 0, sizeof(entry));
    CopyStringTruncated(entry.path, path, sizeof(entry.path), strlen(path));
    return entry;
}

void DirectoryListing::clear()
{
    for (DirectoryListingEntry* block : m_Blocks)
        FreeMemory(block, m_Label, __FILE__, __LINE__);
    m_Blocks.clear();
    m_Count = 0;
}
