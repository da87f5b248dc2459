#include "Runtime/Utilities/CallbackArray.h"

#include "Runtime/Logging/LogAssert.h"

bool CallbackArrayBase::RegisterErased(ErasedFunction plainFunction, ErasedFunction functionWithUserData, void* userData)
{
    // A null function would only take a slot that Invoke always skips.
    if (plainFunction == nullptr && functionWithUserData == nullptr)
        return false;

    if (m_Count >= kMaxCallback)
    {
        EmitLog("Callback registration failed. Increase kMaxCallback.", kLogModeError, __FILE__, __LINE__);
        return false;
    }

    Entry& entry = m_Entries[m_Count];
    if (plainFunction != nullptr)
    {
        entry.function = plainFunction;
        entry.withUserData = 0;
    }
    else
    {
        entry.function = functionWithUserData;
        entry.withUserData = 1;
    }
    entry.userData = userData;
    ++m_Count;
    return true;
}

void CallbackArrayBase::UnregisterErased(ErasedFunction function, void* userData)
{
    if (function == nullptr)
        return;

    for (uint32_t i = 0; i < m_Count; ++i)
    {
        Entry& entry = m_Entries[i];
        if (entry.function != function || entry.userData != userData)
            continue;

        entry = Entry{};
        if (m_Invoking != nullptr)
        {
            // The running pass indexes the entries; moving them now would make it skip one.
            m_Dirty = 1;
            return;
        }
        for (uint32_t j = i + 1; j < m_Count; ++j)
            m_Entries[j - 1] = m_Entries[j];
        --m_Count;
        m_Entries[m_Count] = Entry{};
        return;
    }
}

bool CallbackArrayBase::IsRegisteredErased(ErasedFunction function, void* userData) const
{
    if (function == nullptr)
        return false;
    for (uint32_t i = 0; i < m_Count; ++i)
    {
        if (m_Entries[i].function == function && m_Entries[i].userData == userData)
            return true;
    }
    return false;
}

void CallbackArrayBase::CompactRemoved()
{
    if (!m_Dirty)
        return;

    uint32_t kept = 0;
    for (uint32_t i = 0; i < m_Count; ++i)
    {
        if (m_Entries[i].function != nullptr)
            m_Entries[kept++] = m_Entries[i];
    }
    for (uint32_t i = kept; i < m_Count; ++i)
        m_Entries[i] = Entry{};
    m_Count = kept;
    m_Dirty = 0;
}

CallbackArrayBase::InvokeScope::InvokeScope(CallbackArrayBase& array) : m_Array(array), m_Outermost(array.m_Invoking == nullptr)
{
    m_Array.m_Invoking = &m_Array;
}

CallbackArrayBase::InvokeScope::~InvokeScope()
{
    // A nested invocation of the same array (a callback raising its own event)
    // must neither move the entries nor end the running state of the outer pass.
    if (!m_Outermost)
        return;
    m_Array.CompactRemoved();
    m_Array.m_Invoking = nullptr;
}
