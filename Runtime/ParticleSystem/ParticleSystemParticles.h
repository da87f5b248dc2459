#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

// One array of 32-bit values per particle channel component, 16-byte aligned.
using ParticleFloatArray = dynamic_array<float, 16>;
using ParticleUIntArray = dynamic_array<uint32_t, 16>;
using ParticleColorArray = dynamic_array<ColorRGBA32, 16>;

struct ParticleChannel3
{
    ParticleFloatArray x, y, z;
    explicit ParticleChannel3(MemLabelId label) : x(label), y(label), z(label) {}
};

// A set of bits in 32-bit words: one per particle slot.
class ParticleBitSet
{
public:
    explicit ParticleBitSet(MemLabelId label) : m_Label(label) {}
    ~ParticleBitSet() { Free(); }
    ParticleBitSet(const ParticleBitSet&) = delete;
    ParticleBitSet& operator=(const ParticleBitSet&) = delete;

    // Nothing when n is the bit count; 0 frees the words. Otherwise a block
    // of ceil(n / 32) words: kept words copied, new bits (also those of the
    // old last word above the old count) set or cleared by fill, and the
    // bits of the last word above n cleared.
    void Resize(size_t bitCount, bool fill);
    void Free();

    bool Get(size_t bit) const { return (m_Words[bit >> 5] >> (bit & 31)) & 1u; }
    void Set(size_t bit, bool value)
    {
        const uint32_t mask = 1u << (bit & 31);
        m_Words[bit >> 5] = value ? (m_Words[bit >> 5] | mask) : (m_Words[bit >> 5] & ~mask);
    }
    size_t GetBitCount() const { return m_BitCount; }
    size_t GetWordCount() const { return m_WordCount; }
    const uint32_t* GetWords() const { return m_Words; }

private:
    MemLabelId m_Label;
    uint32_t* m_Words = nullptr;
    size_t m_BitCount = 0;
    size_t m_WordCount = 0;
};

// One time-stamped point of a particle's trail (written by the trails module).
struct ParticleTrailEntry
{
    Vector3f position;
    float time;
};

// Per-slot rings of trail entries: slot i owns entries [i * maxEntries,
// (i + 1) * maxEntries); its entry j (0 = oldest) lies at
// ((start + j) mod maxEntries) + i * maxEntries.
class ParticleTrailHistory
{
public:
    explicit ParticleTrailHistory(MemLabelId label) : entries(label), head(label), start(label), count(label) {}

    // Grows the slots (new rings empty) or changes maxEntries (never below 4,
    // never shrinking): every ring is moved in age order to the front of its
    // new region.
    void Resize(size_t slots, size_t maxEntries);
    // The ring of the slot emptied: head = maxEntries - 1, start 0, count 0.
    void ClearSlot(size_t slot);
    // The ring of slot `from` copied into slot `to` at the same positions.
    void CopySlot(size_t to, size_t from);
    void Free();

    ParticleTrailEntry& Entry(size_t slot, size_t age) { return entries[(start[slot] + age) % maxEntries + slot * maxEntries]; }

    dynamic_array<ParticleTrailEntry, 16> entries;
    dynamic_array<uint64_t> head;
    dynamic_array<uint64_t> start;
    dynamic_array<uint64_t> count;
    uint64_t slotCount = 0;
    uint64_t maxEntries = 0;
};

// A collision of a particle: point, normal and velocity in world space, the
// collider's instance id and the id whose game object receives the message.
struct ParticleCollisionEvent
{
    Vector3f intersection;
    Vector3f normal;
    Vector3f velocity;
    int32_t colliderInstanceID;
    int32_t bodyInstanceID;
};

// The script-visible particle record, 124 bytes, no padding.
struct ScriptParticleRecord
{
    Vector3f position;
    Vector3f velocity;
    Vector3f animatedVelocity;
    Vector3f inheritedEmitterVelocity;
    Vector3f axisOfRotation;
    Vector3f rotation;
    Vector3f angularVelocity;
    Vector3f size;
    ColorRGBA32 color;
    uint32_t randomSeed;
    float remainingLifetime;
    float startLifetime;
    float emitAccumulator[2];
    uint32_t flags; // bit 0 3D size, bit 1 3D rotation
};
static_assert(sizeof(ScriptParticleRecord) == 124, "the script particle record is 124 bytes");
static_assert(offsetof(ScriptParticleRecord, inheritedEmitterVelocity) == 36);
static_assert(offsetof(ScriptParticleRecord, angularVelocity) == 72);
static_assert(offsetof(ScriptParticleRecord, color) == 96);
static_assert(offsetof(ScriptParticleRecord, remainingLifetime) == 104);
static_assert(offsetof(ScriptParticleRecord, emitAccumulator) == 112);
static_assert(offsetof(ScriptParticleRecord, flags) == 120);

inline constexpr uint32_t kScriptParticleUses3DSize = 1u;
inline constexpr uint32_t kScriptParticleUses3DRotation = 2u;

// The agePercent that marks a particle dead (the float just above 100).
inline constexpr float kParticleDeadAgePercent = 100.00001f;

class ParticleSystemParticles;

// Fires the death sub-emitters of one particle before it is removed (the
// sub-emitters fill it; none fires nothing).
struct ParticleDeathCallback
{
    void (*fire)(void* userData, ParticleSystemParticles& particles, size_t index) = nullptr;
    void* userData = nullptr;
};

// Sends "OnParticleCollision" both ways between the system's game object and
// the game object of the receiver's instance id; false when that object or its
// game object does not exist (nothing sent).
struct ParticleCollisionMessageSender
{
    bool (*send)(void* userData, int32_t receiverInstanceID) = nullptr;
    void* userData = nullptr;
};

// The live particles of one system as a structure of arrays: every channel an
// array of the live count, all reserved alike (the emission reserves in
// multiples of 32, so four-wide loops may touch the last group whole).
// Optional channels are created when first needed and then stay.
class ParticleSystemParticles
{
public:
    static constexpr int kMaxEmitAccumulators = 2;
    static constexpr int kTriggerListCount = 4;

    explicit ParticleSystemParticles(MemLabelId label);
    ~ParticleSystemParticles();
    ParticleSystemParticles(const ParticleSystemParticles&) = delete;
    ParticleSystemParticles& operator=(const ParticleSystemParticles&) = delete;

    size_t GetParticleCount() const { return position.x.size(); }
    size_t GetCapacity() const { return position.x.capacity(); }

    // A capacity of n, rounded up to whole groups of eight, for every existing
    // array when the capacity is less.
    void Reserve(size_t capacity);
    // Every existing array to length n (growing to n rounded up to whole
    // groups of eight); new slots are not initialised except bits (0), trail
    // rings (empty) and custom data (0).
    void Resize(size_t count);

    void AddAxisOfRotation();
    void AddAngularVelocity();
    void AddNoiseSize();
    void Add3DRotation();
    void Add3DSize();
    void AddInheritedEmitterVelocity();
    void AddAccumulatedNoise();
    void AddCurrentNoise();
    void AddSpeedModifier();
    void AddLightBits();
    void AddTrailHistory();
    void AddRibbonGroup();
    void AddCustomData(int stream);

    void SetCollisionEventsEnabled(bool enabled);
    void SetUsesTriggerBits(bool enabled);
    // Accumulators from the current count up to n are sized to the live count
    // with 0; lowering the count frees nothing.
    void SetEmitAccumulatorCount(int count);
    int GetEmitAccumulatorCount() const { return emitAccumulatorCount; }

    // Every existing per-particle value of slot from into slot to, the trail
    // ring included; never the trigger bit.
    void CopyParticle(size_t to, size_t from);
    // Fires the death sub-emitters, moves the last live particle into the
    // slot and decrements the caller's count (the caller resizes later).
    static void KillParticle(const ParticleDeathCallback* deathSubEmitters, ParticleSystemParticles& particles, size_t index,
                             size_t& liveCount);

    void CopyToScriptParticles(ScriptParticleRecord* records, size_t count, size_t firstIndex) const;
    void CopyFromScriptParticles(const ScriptParticleRecord* records, size_t count, size_t firstIndex);

    void ClearCollisionEvents() { collisionEvents.clear_dealloc(); }
    // By receiving instance id, ascending (order within one id not kept).
    void SortCollisionEvents();
    // One message each way per receiver and update.
    void SendCollisionMessages(const ParticleCollisionMessageSender& sender) const;
    // Sends the trigger message, then bounds agePercent (in whole groups of
    // four) to at most 100.00001, since scripts may have changed particles.
    void SendTriggerMessage(void (*send)(void* userData), void* userData);
    void ClearTriggerLists();

    void AddReference() { referenceCount.fetch_add(1, std::memory_order_relaxed); }
    // True when this was the last holder (the caller destroys the storage).
    bool RemoveReference() { return referenceCount.fetch_sub(1, std::memory_order_acq_rel) == 1; }

    MemLabelId GetMemoryLabel() const { return m_Label; }

    ParticleChannel3 position;
    ParticleChannel3 velocity;
    ParticleChannel3 animatedVelocity;
    ParticleChannel3 inheritedEmitterVelocity;
    ParticleChannel3 axisOfRotation;
    ParticleChannel3 rotation;
    ParticleChannel3 angularVelocity;
    ParticleChannel3 size;
    ParticleChannel3 noiseSize;
    ParticleColorArray color;
    ParticleUIntArray randomSeed;
    ParticleUIntArray ribbonGroup;
    ParticleFloatArray agePercent;
    ParticleFloatArray invStartLifetime;
    ParticleChannel3 accumulatedNoise;
    ParticleChannel3 currentNoise;
    ParticleFloatArray speedModifier;
    ParticleFloatArray emitAccumulator[kMaxEmitAccumulators];
    ParticleBitSet lightBits;
    dynamic_array<ParticleCollisionEvent> collisionEvents;
    dynamic_array<uint32_t> triggerParticleLists[kTriggerListCount];
    ParticleBitSet triggerBits;
    ParticleTrailHistory trailHistory;
    ParticleFloatArray customData[2][4];

    bool usesAxisOfRotation = false;
    bool usesAngularVelocity = false;
    bool usesNoiseSize = false;
    bool uses3DRotation = false;
    bool uses3DSize = false;
    bool usesInheritedEmitterVelocity = false;
    bool usesAccumulatedNoise = false;
    bool usesCurrentNoise = false;
    bool usesSpeedModifier = false;
    bool usesLightBits = false;
    bool usesTrailHistory = false;
    bool usesCustomData[2] = {false, false};
    bool collisionEventsEnabled = false;
    bool usesTriggerBits = false;
    bool usesRibbonGroup = false;
    int32_t emitAccumulatorCount = 0;
    std::atomic<int32_t> referenceCount{1};

private:
    // Calls fn(array) for every existing per-particle float or 32-bit array.
    template <class Function> void ForEachArray(Function&& fn);

    MemLabelId m_Label;
};
