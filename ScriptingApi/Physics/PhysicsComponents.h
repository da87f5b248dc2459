#pragma once

#include "ScriptingApi/Core/EngineClasses.h"

// The shells of the engine's physics components. They hold no managed state:
// the native component behind m_CachedPtr answers every member.
namespace VeltoEngine
{
class Rigidbody;

class Collider : public Component
{
    MANAGED_CLASS(Collider, Component)
};

class Rigidbody : public Component
{
    MANAGED_CLASS(Rigidbody, Component)
};
} // namespace VeltoEngine
