#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/ClassLibrary/List.h"
#include "Runtime/Scripting/ScriptingTypes.h"

// The fields of a class library List<T>, whatever T: its backing array, its
// size and its version, for native code that reads or fills a managed list in
// place. Every writer that changes the list's contents sets the size and
// increases the version by one, as the list's own members do.
class ScriptingGenericList
{
public:
    explicit ScriptingGenericList(ScriptingObjectPtr list) : m_Fields(reinterpret_cast<unsigned char*>(list)) {}

    bool IsNull() const { return m_Fields == nullptr; }
    ScriptingObjectPtr GetObject() const { return reinterpret_cast<ScriptingObjectPtr>(m_Fields); }
    managed::Ref<managed::ArrayBase>& Items() const
    {
        return *reinterpret_cast<managed::Ref<managed::ArrayBase>*>(m_Fields + kLayout::kItemsOffset);
    }
    int32_t& Size() const { return *reinterpret_cast<int32_t*>(m_Fields + kLayout::kSizeOffset); }
    int32_t& Version() const { return *reinterpret_cast<int32_t*>(m_Fields + kLayout::kVersionOffset); }

    // The size and the version increase of a writer that stored `count`
    // elements.
    void Finish(int32_t count) const
    {
        Size() = count;
        ++Version();
    }

private:
    using kLayout = managed::Collections::Generic::List<int32_t>;
    unsigned char* m_Fields;
};
