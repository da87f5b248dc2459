#pragma once

#include <cstdint>

class Object;
struct Type;

// The engine's manager table: 24 slots, each holding one manager object or
// nothing. Slots 0 to 19 hold the project-wide managers loaded from the global
// managers file, slots 20 to 23 the managers of the active scene. The table
// also keeps, per slot, the registered type expected there (null when that
// class is not part of the build).
//
// Threads: slots change on the main thread (loading, scene changes,
// destruction); other threads only read them while the managers exist.
enum ManagerSlot
{
    kPlayerSettingsSlot = 0,
    kInputManagerSlot = 1,
    kTagManagerSlot = 2,
    kAudioManagerSlot = 3,
    kScriptMapperSlot = 4,
    kMonoManagerSlot = 5,
    kGraphicsSettingsSlot = 6,
    kTimeManagerSlot = 7,
    kDelayedCallManagerSlot = 8,
    kPhysicsManagerSlot = 9,
    kBuildSettingsSlot = 10,
    kQualitySettingsSlot = 11,
    kResourceManagerSlot = 12,
    kNavMeshProjectSettingsSlot = 13,
    kPhysics2DSettingsSlot = 14,
    kClusterInputManagerSlot = 15,
    kRuntimeInitializeOnLoadManagerSlot = 16,
    kVeltoConnectSettingsSlot = 17,
    kStreamingManagerSlot = 18,
    kVFXManagerSlot = 19,
    kOcclusionCullingSettingsSlot = 20,
    kRenderSettingsSlot = 21,
    kLightmapSettingsSlot = 22,
    kNavMeshSettingsSlot = 23,

    kGlobalManagerCount = 20,
    kFirstLevelManagerSlot = 20,
    kManagerCount = 24,
};

// The class name expected in a slot.
const char* GetManagerSlotClassName(int slot);

// Empties every slot and looks up the expected type of each by class name.
void InitializeManagerContext();

// Null for an empty slot, or for a slot number outside 0..23 (logged).
Object* GetManagerFromSlot(int slot);
// A slot number outside 0..23 is refused with an error.
void SetManagerInSlot(int slot, Object* manager);
// The registered type expected in the slot, null when absent.
const Type* GetManagerSlotType(int slot);
// Empties every slot that holds the object.
void RemoveManagerFromSlots(const Object* manager);
