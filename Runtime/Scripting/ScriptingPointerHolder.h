#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"

// Managed records that own native state without being engine objects
// (curves, gradients, culling groups) keep the native address in their first
// field, m_Ptr, right after the 16-byte object header; 0 means none.
constexpr size_t kPointerHolderFieldOffset = 16;

// The holder's m_Ptr; 0 for a null holder.
intptr_t ReadPointerHolderField(ScriptingObjectPtr holder);

// The native object of an internal call's receiver. A null receiver or a
// zero m_Ptr raises System.ArgumentNullException for "_velto_self" before
// anything else happens.
intptr_t GetPointerHolderSelfAddress(ScriptingObjectPtr self);
template <class T> T& GetPointerHolderSelf(ScriptingObjectPtr self)
{
    return *reinterpret_cast<T*>(GetPointerHolderSelfAddress(self));
}
