/*
 * Finds and opens the per-hash GI data files and moves their bytes through a one-page buffer.
 * Paths are built from the hash, joined to a base folder and, for bundles, retried in a
 * neighbouring folder. The stream uses its single page both for reading and for pending writes, so
 * a writer must call Flush before it reads elsewhere or closes the file. Small transfers stay in
 * the page and large ones go directly to the file.
 */
#include "Runtime/GI/GIDataFiles.h"

#include <algorithm>
#include <cstring>

#include "Runtime/File/FileEntry.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/PreloadManager/AssetBundleInterface.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/StringFormat.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// 536,870,912 bytes, the most that one file call is asked to move; longer transfers are split by
// the loops below.
constexpr uint64_t kMaxPiece = 0x20000000;
}

const char* GetGIPlatformName(int index)
{
    switch (index)
    {
    case 0:
        return "ref";
    case 1:
        return "sse";
    case -1:
    case 5:
        return "neo";
    default:
        return "nil";
    }
}

core::string MakeGIDataFilePath(const Hash128& hash, const char* extension)
{
    char text[kHash128StringLength + 1];
    Hash128ToString(hash, text);
    // The two-character folder spreads the files over up to 256 subfolders, given hexadecimal hash
    // text.
    const core::string folder(text, 2);
    return AppendPathNameExtension(AppendPathName(folder, text), extension);
}

// The file must already be open: its size is taken once here, and GetRemaining does not follow
// later growth.
VeltoGeoStream::VeltoGeoStream(FileAccessor& file) : m_File(file), m_FileSize(file.Size()) {}

core::string ResolveGIDataFilePath(const char* baseFolder, const char* relativePath)
{
    const core::string joined = AppendPathName(baseFolder, relativePath);
    if (FileSystemHandlesPath(baseFolder))
        return joined;
    return ResolvePathThroughFileSystem(joined.c_str());
}

bool OpenGIDataFile(FileAccessor& accessor, const char* baseFolder, const char* relativePath, bool quiet)
{
    // The options word 3 asks for a plain sequential read.
    constexpr uint32_t kReadOptions = 3;
    core::string path = ResolveGIDataFilePath(baseFolder, relativePath);
    if (accessor.Open(FileEntry(path), kFileModeRead, kReadOptions))
        return true;
    IAssetBundle* bundles = GetAssetBundleInterface();
    if (bundles != nullptr && StrBeginsWith(baseFolder, bundles->GetArchivePrefix()))
    {
        // Two levels up means that a base of "x/a/b" leads to "x/Lightmaps".
        const core::string lightmaps = AppendPathName(ParentPath(ParentPath(baseFolder)), "Lightmaps");
        path = ResolveGIDataFilePath(lightmaps.c_str(), relativePath);
        // Resets the accessor after the failed attempt before it is used for the second path.
        accessor.Close();
        if (accessor.Open(FileEntry(path), kFileModeRead, kReadOptions))
            return true;
    }
    if (!quiet)
        ErrorString(Format("Failed opening GI file at relative path: '%s'. Absolute path: '%s'.\n", relativePath, path.c_str()).c_str());
    return false;
}

size_t VeltoGeoStream::Read(void* destination, size_t elementSize, size_t count)
{
    const uint64_t size = static_cast<uint64_t>(elementSize) * count;
    // Dividing back detects a product that wrapped: element size 2 with count 2^63 + 1 gives size
    // 2, and 2 / count is 0, not 2.
    if (size == 0 || (count != 0 && size / count != elementSize))
        return 0;
    if (!InPage(m_Position, size))
    {
        // Pages are aligned to multiples of 4,096. A read of 100 bytes at 5,000 loads the page at
        // 4,096 and fits, but 200 bytes at 8,100 would cross 8,192, so no page is loaded for it.
        const uint64_t pageStart = m_Position - m_Position % kPageSize;
        if (pageStart + kPageSize >= m_Position + size)
        {
            uint64_t bytesRead = 0;
            if (!m_File.ReadAt(pageStart, kPageSize, m_Page, &bytesRead))
            {
                // The buffer may be partly overwritten by now, so its old contents are given up.
                m_PageLength = 0;
                m_Ok = false;
                return 0;
            }
            m_PageStart = pageStart;
            // Near the file's end the page comes back short. A request beyond it then misses the
            // page and fails in the direct loop.
            m_PageLength = bytesRead;
        }
    }
    if (InPage(m_Position, size))
    {
        std::memcpy(destination, m_Page + (m_Position - m_PageStart), size);
        m_Position += size;
        return count;
    }
    uint8_t* out = static_cast<uint8_t*>(destination);
    uint64_t left = size;
    while (left > 0)
    {
        uint64_t bytesRead = 0;
        // Short reads are continued, but zero bytes means the file has ended before the request
        // was met.
        if (!m_File.ReadAt(m_Position, std::min(left, kMaxPiece), out, &bytesRead) || bytesRead == 0)
        {
            m_Ok = false;
            return 0;
        }
        out += bytesRead;
        m_Position += bytesRead;
        left -= std::min(left, bytesRead);
    }
    m_End = true;
    return count;
}

bool VeltoGeoStream::Flush()
{
    if (m_PageLength == 0)
        return true;
    uint64_t written = 0;
    // A short write counts as failure and keeps the page, so the same bytes can be flushed again.
    const bool ok = m_File.WriteAt(m_PageStart, m_PageLength, m_Page, &written) && written == m_PageLength;
    if (ok)
        m_PageLength = 0;
    return ok;
}

size_t VeltoGeoStream::Write(const void* source, size_t elementSize, size_t count)
{
    const uint64_t size = static_cast<uint64_t>(elementSize) * count;
    if (count != 0 && size / count != elementSize)
        return 0;
    // The last condition forbids a gap after the buffered bytes, since Flush would write whatever
    // stale bytes lay in it.
    const auto fits = [&] {
        return m_Position >= m_PageStart && m_Position + size <= m_PageStart + kPageSize && m_Position <= m_PageStart + m_PageLength;
    };
    if (!fits())
    {
        if (!Flush())
        {
            m_Ok = false;
            return 0;
        }
        // Unlike a read page, a write page starts exactly at the position. It is empty after the
        // flush, so any write of up to 4,096 bytes now fits.
        m_PageStart = m_Position;
    }
    if (fits())
    {
        std::memcpy(m_Page + (m_Position - m_PageStart), source, size);
        // Rewriting earlier bytes must not shorten the page: with 100 bytes held, 4 bytes written
        // at offset 10 leave the length at 100.
        m_PageLength = std::max(m_PageLength, m_Position + size - m_PageStart);
        m_Position += size;
        return count;
    }
    const uint8_t* in = static_cast<const uint8_t*>(source);
    uint64_t left = size;
    while (left > 0)
    {
        uint64_t written = 0;
        if (!m_File.WriteAt(m_Position, std::min(left, kMaxPiece), in, &written) && written == 0)
        {
            m_Ok = false;
            return 0;
        }
        if (written == 0)
        {
            m_Ok = false;
            return 0;
        }
        in += written;
        m_Position += written;
        left -= std::min(left, written);
    }
    return count;
}
