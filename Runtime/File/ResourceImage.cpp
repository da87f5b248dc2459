/*
 * Loads a whole file into one buffer sized beforehand and frees it on destruction.
 */
#include "Runtime/File/ResourceImage.h"

#include <cstring>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/File/File.h"
#include "Runtime/File/FileUtilities.h"
#include "Runtime/Logging/LogAssert.h"

ResourceImage::ResourceImage(const char* path)
{
    m_Size = static_cast<uint32_t>(GetFileSizeAtPath(path));
    m_Data = static_cast<uint8_t*>(AllocateMemory(m_Size, 16, kMemResource, kAllocateOptionNone, __FILE__, __LINE__));
    uint64_t read = 0;
    File file;
    const bool opened = file.Open(path, kFileModeRead);
    if (opened)
    {
        read = file.Read(0, m_Data, m_Size);
        file.Close();
    }
    if (!opened || read != m_Size)
    {
        // A failed open leaves read at 0, so the whole buffer is zeroed. If 600 of 1000 bytes
        // arrive, the last 400 become zero.
        std::memset(m_Data + read, 0, m_Size - read);
        ErrorString("Resource image couldn't be loaded completely");
    }
}

ResourceImage::~ResourceImage()
{
    FreeMemory(m_Data, kMemResource, __FILE__, __LINE__);
}
