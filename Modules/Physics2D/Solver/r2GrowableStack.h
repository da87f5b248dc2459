#pragma once

#include <cstdint>
#include <cstring>

#include "Modules/Physics2D/Solver/r2Settings.h"

// The id stack of tree queries and ray casts: 256 ids in place, doubling onto
// the heap under "TempAlloc" (or the label given) for deeper trees.
class r2GrowableStack
{
public:
    static constexpr int32_t kInlineCapacity = 256;

    explicit r2GrowableStack(MemLabelId label = kMemTempAlloc) : m_Stack(m_Array), m_Count(0), m_Capacity(kInlineCapacity), m_Label(label) {}
    ~r2GrowableStack()
    {
        if (m_Stack != m_Array)
            r2Free(m_Stack, m_Label);
    }
    r2GrowableStack(const r2GrowableStack&) = delete;
    r2GrowableStack& operator=(const r2GrowableStack&) = delete;

    void Push(int32_t id)
    {
        if (m_Count == m_Capacity)
        {
            int32_t* old = m_Stack;
            m_Capacity *= 2;
            m_Stack = static_cast<int32_t*>(r2Alloc(size_t(m_Capacity) * sizeof(int32_t), m_Label));
            std::memcpy(m_Stack, old, size_t(m_Count) * sizeof(int32_t));
            if (old != m_Array)
                r2Free(old, m_Label);
        }
        m_Stack[m_Count++] = id;
    }
    // The stack must not be empty.
    int32_t Pop() { return m_Stack[--m_Count]; }
    int32_t GetCount() const { return m_Count; }
    int32_t GetCapacity() const { return m_Capacity; }

private:
    int32_t m_Array[kInlineCapacity];
    int32_t* m_Stack;
    int32_t m_Count;
    int32_t m_Capacity;
    MemLabelId m_Label;
};
