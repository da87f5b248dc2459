/*
 * Serves a byte range of a file as if it were a whole source, and turns video URLs into paths that
 * can be opened. Init fixes the range's start and length; reads and seeks then add the start to
 * reach the file and clip against the length. The file's own position is the only cursor, so
 * GetPosition derives its answer from it.
 */
#include "PlatformDependent/rUderaVazuda/Video/VideoDataProvider.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>
#include <strings.h>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/File/File.h"
#include "Runtime/File/FileSystem.h"

VideoDataFileProvider::~VideoDataFileProvider()
{
    Close();
}

void VideoDataFileProvider::Close()
{
    if (m_File == nullptr)
        return;
    m_File->Close();
    // The file was built with placement new in Init, so it is destroyed by hand before its memory
    // goes back.
    m_File->~File();
    VELTO_FREE(kMemVideo, m_File);
    m_File = nullptr;
}

bool VideoDataFileProvider::Init(const char* path, uint64_t offset, uint64_t length)
{
    Close();
    m_Length = 0;
    m_Offset = 0;
    if (path == nullptr)
        return false;

    File* file = new (VELTO_MALLOC(kMemVideo, sizeof(File))) File();
    if (!file->Open(path, kFileModeRead))
    {
        file->~File();
        VELTO_FREE(kMemVideo, file);
        return false;
    }
    m_File = file;

    const uint64_t fileSize = m_File->GetSize();
    // Lowering the offset first keeps the subtraction below from wrapping, and comparing the
    // length with the rest avoids adding offset and length. With 100 bytes, offset 90 and length
    // 20, 10 bytes remain and the length becomes 10.
    m_Offset = std::min(offset, fileSize);
    const uint64_t remaining = fileSize - m_Offset;
    m_Length = (length != 0 && length <= remaining) ? length : remaining;
    m_Path = path;
    Seek(0);
    return true;
}

uint64_t VideoDataFileProvider::GetPosition() const
{
    if (m_File == nullptr)
        return 0;
    const uint64_t position = m_File->GetPosition();
    return position > m_Offset ? position - m_Offset : 0;
}

uint64_t VideoDataFileProvider::Read(uint64_t size, void* destination)
{
    if (m_File == nullptr)
        return 0;
    const uint64_t position = GetPosition();
    if (position >= m_Length)
        return 0;
    return m_File->ReadCurrent(destination, std::min(size, m_Length - position));
}

uint64_t VideoDataFileProvider::ReadAt(uint64_t position, uint64_t size, void* destination)
{
    if (m_File == nullptr || position >= m_Length)
        return 0;
    // This is the same File::Read that Seek uses to move the cursor, so don't count on the old
    // position in a Read that follows.
    return m_File->Read(m_Offset + position, destination, std::min(size, m_Length - position));
}

bool VideoDataFileProvider::Seek(uint64_t position)
{
    if (m_File == nullptr)
        return false;
    position = std::min(position, m_Length);
    // A read of zero bytes at an absolute position moves the file's cursor without touching a
    // buffer.
    m_File->Read(m_Offset + position, nullptr, 0);
    return true;
}

namespace
{
bool HasScheme(const char* text)
{
    const char* c = text;
    while (std::isalpha(static_cast<unsigned char>(*c)))
        ++c;
    // At least one letter is required, and "C:/a" fails because "://" does not follow the letter.
    return c != text && std::strncmp(c, "://", 3) == 0;
}
}

core::string VideoOpenablePathFromURL(const char* url)
{
    if (url == nullptr)
        return core::string();
    if (strncasecmp(url, "file://", 7) == 0)
        return ResolvePathThroughFileSystem(url + 7);
    if (HasScheme(url))
        return core::string(url);
    return ResolvePathThroughFileSystem(url);
}
