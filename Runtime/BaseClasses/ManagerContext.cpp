/*
 * Keeps managers and their expected types in two arrays that share one slot index.
 * InitializeManagerContext fills the type array by class name, so the types must be registered
 * before it runs; the object array changes later as managers are set and removed. Slot numbers
 * from callers pass a range check that logs a bad one, except in the class-name lookup, which
 * answers an empty string silently.
 */
#include "Runtime/BaseClasses/ManagerContext.h"

#include "Runtime/BaseClasses/ComponentClassesStamp.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// Indexed by slot number, so the order must follow ManagerSlot: entry 5, "MonoManager", belongs to
// kMonoManagerSlot.
const char* const kManagerSlotClassNames[kManagerCount] = {
    "PlayerSettings",
    "InputManager",
    "TagManager",
    "AudioManager",
    "ScriptMapper",
    "MonoManager",
    "GraphicsSettings",
    "TimeManager",
    "DelayedCallManager",
    "PhysicsManager",
    "BuildSettings",
    "QualitySettings",
    "ResourceManager",
    "NavMeshProjectSettings",
    "Physics2DSettings",
    "ClusterInputManager",
    "RuntimeInitializeOnLoadManager",
    "VeltoConnectSettings",
    "StreamingManager",
    "VFXManager",
    "OcclusionCullingSettings",
    "RenderSettings",
    "LightmapSettings",
    "NavMeshSettings",
};

Object* s_Managers[kManagerCount];
const Type* s_ManagerTypes[kManagerCount];

bool IsValidManagerSlot(int slot)
{
    if (slot >= 0 && slot < kManagerCount)
        return true;
    ErrorString(Format("Manager slot %d does not exist (slots are 0 to %d).", slot, kManagerCount - 1).c_str());
    return false;
}
} // namespace

const char* GetManagerSlotClassName(int slot)
{
    return slot >= 0 && slot < kManagerCount ? kManagerSlotClassNames[slot] : "";
}

void InitializeManagerContext()
{
    for (int slot = 0; slot < kManagerCount; ++slot)
    {
        s_Managers[slot] = nullptr;
        s_ManagerTypes[slot] = FindTypeByName(kManagerSlotClassNames[slot]);
    }
    // The loop empties the scripting manager's slot without going through SetManagerInSlot, so the
    // stamp is changed here.
    ChangeComponentClassesStamp();
}

Object* GetManagerFromSlot(int slot)
{
    if (!IsValidManagerSlot(slot))
        return nullptr;
    return s_Managers[slot];
}

void SetManagerInSlot(int slot, Object* manager)
{
    if (!IsValidManagerSlot(slot))
        return;
    // The scripting manager's tables decide what a class matches.
    if (slot == kMonoManagerSlot && s_Managers[slot] != manager)
        ChangeComponentClassesStamp();
    // Stored last, because the comparison above needs the previous occupant.
    s_Managers[slot] = manager;
}

const Type* GetManagerSlotType(int slot)
{
    if (!IsValidManagerSlot(slot))
        return nullptr;
    return s_ManagerTypes[slot];
}

void RemoveManagerFromSlots(const Object* manager)
{
    // Iterates by reference so that the assignment reaches the table, and goes on after a match
    // because one object may fill several slots.
    for (Object*& slot : s_Managers)
        if (slot == manager)
            slot = nullptr;
}
