#pragma once

#include "ScriptingApi/Core/Object.h"
#include "ScriptingApi/Core/ScriptableObject.h"

// The engine object classes the engine names by their managed classes (class
// records, script kinds, the engine-type walk). Their members join them with
// the component and script APIs.
namespace VeltoEngine
{
class Component : public Object
{
    MANAGED_CLASS(Component, Object)
};

class Behaviour : public Component
{
    MANAGED_CLASS(Behaviour, Component)
};

class MonoBehaviour : public Behaviour
{
    MANAGED_CLASS(MonoBehaviour, Behaviour)
};

class GameObject final : public Object
{
    MANAGED_CLASS(GameObject, Object)
};
} // namespace VeltoEngine
