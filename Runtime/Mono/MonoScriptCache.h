#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"

// The per-class script cache, counted: the scripting manager's registry keeps
// one reference to each registered cache, and each user (script assets,
// script components) one of its own. The last release frees it.
class MonoScriptCache
{
public:
    explicit MonoScriptCache(ScriptingClass klass) : m_Class(klass) {}
    virtual ~MonoScriptCache() = default;
    MonoScriptCache(const MonoScriptCache&) = delete;
    MonoScriptCache& operator=(const MonoScriptCache&) = delete;

    ScriptingClass GetClass() const { return m_Class; }
    // The registry's key: the complement of the class pointer.
    uintptr_t GetKey() const { return KeyOf(m_Class); }
    static uintptr_t KeyOf(ScriptingClass klass) { return ~reinterpret_cast<uintptr_t>(klass); }

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release()
    {
        if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    int GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }

private:
    std::atomic<int> m_RefCount{1};
    ScriptingClass m_Class;
};
