#pragma once

#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/Vector.h"

// The vector and rotation arithmetic the grounders write their steps in.
namespace Posing::grounder_math
{
// The referenced object, or the managed null-reference failure.
template <class T> T& Existing(const managed::Ref<T>& reference)
{
    if (!reference)
        managed::RaiseNullReferenceException();
    return *reference;
}

inline VeltoEngine::Vector3 Plus(VeltoEngine::Vector3 a, VeltoEngine::Vector3 b)
{
    return a + b;
}

inline VeltoEngine::Vector3 Minus(VeltoEngine::Vector3 a, VeltoEngine::Vector3 b)
{
    return a - b;
}

inline VeltoEngine::Vector3 Times(VeltoEngine::Vector3 v, float s)
{
    return v * s;
}

inline VeltoEngine::Quaternion Times(VeltoEngine::Quaternion a, VeltoEngine::Quaternion b)
{
    return a * b;
}

inline VeltoEngine::Vector3 Times(VeltoEngine::Quaternion q, VeltoEngine::Vector3 v)
{
    return q * v;
}

// Identity turned toward the rotation by t.
inline VeltoEngine::Quaternion PartOf(VeltoEngine::Quaternion rotation, float t)
{
    return VeltoEngine::Quaternion::Slerp(VeltoEngine::Quaternion::get_identity(), rotation, t);
}
} // namespace Posing::grounder_math
