#pragma once

#include <cstdint>
#include <cstring>

#include "App/Posing/Kit/Hierarchy.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Transform.h"

namespace Manipulation
{
// A reference the scene must have set: the managed null-reference failure at
// its first use when it is missing or destroyed, as managed code would raise.
template <class T> T& RequirePresent(const managed::Ref<T>& reference)
{
    if (!Posing::IsPresent(reference.Get()))
        managed::RaiseNullReferenceException();
    return *reference;
}

// The same for a plain managed value (an array, a list, a solver or its
// record), which is missing only when null.
template <class T> T& RequireValue(const managed::Ref<T>& reference)
{
    if (!reference)
        managed::RaiseNullReferenceException();
    return *reference;
}

// Entry i of an array the scene gave: the index failure past its ends.
template <class T> T& RequireElement(const managed::Ref<managed::Array<T>>& array, int32_t index)
{
    managed::Array<T>& entries = RequireValue(array);
    if (index < 0 || index >= entries.GetLength())
        managed::RaiseIndexOutOfRangeException();
    return entries.Data()[index];
}

// The object's transform.
inline VeltoEngine::Transform& RequireTransform(const managed::Ref<VeltoEngine::GameObject>& object)
{
    return *managed::Cast<VeltoEngine::Transform>(RequirePresent(object).get_transform().Get());
}

// The object's name is the text.
inline bool HasName(VeltoEngine::Object& object, const char* name)
{
    return std::strcmp(managed::String::ToUTF8(object.get_name().Get()).c_str(), name) == 0;
}
} // namespace Manipulation
