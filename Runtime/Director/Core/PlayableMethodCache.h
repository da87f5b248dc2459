#pragma once

#include <cstdint>
#include <unordered_map>

#include "Runtime/Director/DirectorHandle.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

class PlayableOutput;
struct PlayableFrameInfo;

// The ten methods a managed playable behaviour may define, found once per
// class; each is null when the class does not define it.
struct PlayableMethodCache
{
    ScriptingMethod prepareData = nullptr;
    ScriptingMethod prepareFrame = nullptr;
    ScriptingMethod processFrame = nullptr;
    ScriptingMethod onPlayableDestroy = nullptr;
    ScriptingMethod onPlayableCreate = nullptr;
    ScriptingMethod onBehaviourDelay = nullptr;
    ScriptingMethod onBehaviourPlay = nullptr;
    ScriptingMethod onBehaviourPause = nullptr;
    ScriptingMethod onGraphStart = nullptr;
    ScriptingMethod onGraphStop = nullptr;
};

// Method ids as playables store them: 0 none or not yet resolved, 0xFFFF a
// class with none of the ten methods, else (index + 1) << 2 | generation.
// Read as signed 16-bit values, only ids of 1 and more lead to calls.
constexpr uint16_t kPlayableNoMethodId = 0;
constexpr uint16_t kPlayableNoMethodsId = 0xFFFF;
inline bool PlayableMethodIdCalls(uint16_t id)
{
    return static_cast<int16_t>(id) >= 1;
}

// The method caches of every behaviour class met so far. A class is looked
// up from itself (or, while the runtime marks it with the special-name class
// bit, from its parent) up to, not including, the managed PlayableBehaviour
// (or the root for a class that does not derive from it), so the empty
// methods of PlayableBehaviour never count.
//
// Threads: main thread only.
class PlayableMethodCaches
{
public:
    uint16_t RegisterBehaviourClass(ScriptingClass klass);
    // The cache of an id of the current generation; the all-null cache for
    // every other id.
    const PlayableMethodCache& GetMethodCache(uint16_t id) const;
    // Drops every class and cache and steps the generation: every id given
    // out before then calls nothing.
    void ForgetMethodCaches();

    uint8_t GetGeneration() const { return m_Generation; }
    size_t GetCacheCount() const { return m_Caches.size(); }

private:
    std::unordered_map<ScriptingClass, uint16_t> m_Ids;
    dynamic_array<PlayableMethodCache> m_Caches;
    PlayableMethodCache m_Empty;
    uint8_t m_Generation = 0;
};

// The caches the playables of every graph share; they sit beside the pools.
PlayableMethodCaches& GetPlayableMethodCaches();

// The record the frame callbacks receive, field for field as the managed
// side reads it.
struct PlayableFrameData
{
    uint64_t frameId = 0;
    double deltaTime = 0.0;
    float weight = 0.0f;
    float effectiveWeight = 0.0f;
    double effectiveParentDelay = 0.0;
    float effectiveParentSpeed = 0.0f;
    float effectiveSpeed = 0.0f;
    uint32_t flags = 0;
    DirectorHandle<PlayableOutput> output;
};

enum PlayableFrameDataFlags : uint32_t
{
    kPlayableFrameEvaluateNow = 1u << 0,
    kPlayableFrameTimeNotStepped = 1u << 1,
    kPlayableFrameLooped = 1u << 2,
    kPlayableFrameHeld = 1u << 3,
    kPlayableFrameDelayed = 1u << 4,
    kPlayableFramePlaying = 1u << 5,
};
