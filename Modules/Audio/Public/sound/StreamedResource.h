#pragma once

#include <cstdint>

#include "Runtime/Utilities/CoreString.h"

// Where a sound's data lies: a path, an offset and a size in it. Equal when
// all three are.
struct StreamedResource
{
    core::string m_Source;
    uint64_t m_Offset = 0;
    uint64_t m_Size = 0;

    bool operator==(const StreamedResource& other) const
    {
        return m_Offset == other.m_Offset && m_Size == other.m_Size && m_Source == other.m_Source;
    }
};
