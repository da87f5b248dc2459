/*
 * Wraps a file accessor with a position and an open flag, and repeats partial reads until the
 * request is filled or the data ends.
 */
#include "Runtime/File/File.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

File::~File()
{
    if (m_IsOpen)
        Close();
}

bool File::Open(const char* path, FileMode mode, uint32_t options)
{
    if (m_IsOpen)
        Close();
    m_Path = path != nullptr ? path : "";
    m_Position = 0;
    m_IsOpen = m_Accessor.Open(m_Path.c_str(), mode, options);
    if (!m_IsOpen)
        m_Accessor.Close();
    return m_IsOpen;
}

uint64_t File::Read(uint64_t position, void* buffer, uint64_t size)
{
    if (!m_IsOpen)
        return 0;
    m_Position = position;
    uint64_t total = 0;
    while (total < size)
    {
        uint64_t count = 0;
        // A partial read continues where it stopped; an error or a count of 0 ends the loop, and
        // the caller gets the number of bytes gathered so far.
        if (!m_Accessor.ReadAt(position + total, size - total, static_cast<char*>(buffer) + total, &count) || count == 0)
            break;
        total += count;
    }
    m_Position = position + total;
    return total;
}

uint64_t File::ReadCurrent(void* buffer, uint64_t size)
{
    return Read(m_Position, buffer, size);
}

uint64_t File::GetSize()
{
    return m_IsOpen ? m_Accessor.Size() : 0;
}

bool File::Close()
{
    if (!m_IsOpen)
        return true;
    // Cleared before the close, so a close that fails is not tried again by the destructor.
    m_IsOpen = false;
    if (m_Accessor.Close())
        return true;
    ErrorString(Format("Closing file %s failed (error %d)", m_Path.c_str(), static_cast<int>(m_Accessor.GetEntry().GetError())).c_str());
    return false;
}
