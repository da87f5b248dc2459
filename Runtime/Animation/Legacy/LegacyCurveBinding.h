#pragma once

#include <cstdint>
#include <optional>

#include "Runtime/Animation/AnimationBindingCache.h"
#include "Runtime/BaseClasses/InstanceID.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/HashMap.h"
#include "Runtime/Utilities/dynamic_array.h"

class Object;
class Transform;
class Type;

// The curve bindings of the legacy Animation component. When the component
// rebuilds its bindings it collects the curves of all its states into one set
// of unique keys (path, type, attribute, script), binds every key once against
// its own hierarchy, drops the keys that did not bind and renumbers the rest;
// each state then maps its curves onto the dense array of bound properties.
//
// Threads: main thread only (renderer materials, managed instances).

// A curve's target named by texts. The texts belong to the clips and must
// outlive the key.
struct LegacyCurveBindingKey
{
    const core::string* path = nullptr;
    const Type* type = nullptr;
    const core::string* attribute = nullptr;
    InstanceID script = kInstanceIDNone;
    // 0 until ComputeLegacyCurveBindingHash; never 0 or 1 afterwards.
    uint32_t hash = 0;
};

// Keys are equal when hash, type, script and both texts (byte-wise) are.
bool operator==(const LegacyCurveBindingKey& a, const LegacyCurveBindingKey& b);

// Stores the key's hash: XXH32 of the path exclusive-or XXH32 of the
// attribute (seed kXXHashDefaultSeed), exclusive-or the persistent type id of
// Transform; below 2 becomes 2.
void ComputeLegacyCurveBindingHash(LegacyCurveBindingKey& key);

// Material-property kinds pack the kind, the shader property id and the
// component into the kind word; the address holds the material index.
constexpr int32_t kLegacyMaterialKindMask = 0x1F;
constexpr int32_t kLegacyMaterialPropertyShift = 5;
constexpr uint32_t kLegacyMaterialPropertyMask = 0xFFFFFF;
constexpr int32_t kLegacyMaterialComponentShift = 29;

inline int32_t PackLegacyMaterialKind(int32_t kind, int32_t propertyID, int32_t component)
{
    const uint32_t packed = uint32_t(kind) | ((uint32_t(propertyID) & kLegacyMaterialPropertyMask) << kLegacyMaterialPropertyShift) |
                            (uint32_t(component & 3) << kLegacyMaterialComponentShift);
    return static_cast<int32_t>(packed);
}
inline int32_t LegacyLowKind(int32_t kind)
{
    return kind & kLegacyMaterialKindMask;
}
inline int32_t LegacyMaterialPropertyID(int32_t kind)
{
    return int32_t((uint32_t(kind) >> kLegacyMaterialPropertyShift) & kLegacyMaterialPropertyMask);
}
inline int32_t LegacyMaterialComponent(int32_t kind)
{
    return int32_t((uint32_t(kind) >> kLegacyMaterialComponentShift) & 3);
}

// One bound key. Transform kinds address the target transform itself (the
// sampler writes through its setters); material kinds hold the material index
// in address and their packed data in kind.
struct LegacyBoundProperty
{
    void* address = nullptr;
    int32_t kind = kBoundUnbound;
    IAnimationBinding* customBinding = nullptr;
    Object* target = nullptr;
    InstanceID targetInstanceID = kInstanceIDNone;
    // The Animation component's own word (its state mask).
    uint32_t stateMask = 0;

    bool IsBound() const { return kind != kBoundUnbound; }
    void Unbind()
    {
        address = nullptr;
        kind = kBoundUnbound;
        customBinding = nullptr;
        target = nullptr;
        targetInstanceID = kInstanceIDNone;
    }
};

class LegacyCurveBindingSet
{
public:
    static constexpr size_t kReservedBuckets = 2048;

    struct KeyHasher
    {
        uint32_t operator()(const LegacyCurveBindingKey& key) const { return key.hash; }
    };
    struct KeyEqual
    {
        bool operator()(const LegacyCurveBindingKey& a, const LegacyCurveBindingKey& b) const { return a == b; }
    };
    // A value of -1: the key did not bind and has no index.
    using Map = HashMap<LegacyCurveBindingKey, int32_t, KeyHasher, KeyEqual>;

    LegacyCurveBindingSet() : m_Map(kMemAnimation) {}

    void Reserve() { m_Map.Reserve(kReservedBuckets); }
    // The key's index, existing or new (new indices count the keys so far).
    // A key without a hash gets one first.
    int32_t Add(LegacyCurveBindingKey key);
    // The index of the equal stored key; nothing when there is none or it
    // did not bind. Never inserts.
    std::optional<int32_t> Find(LegacyCurveBindingKey key) const;
    // Drops the unbound entries of the bound array and renumbers the rest in
    // order; their keys are left without an index.
    void CompactBound(dynamic_array<LegacyBoundProperty>& bound);

    size_t size() const { return m_Map.size(); }
    size_t bucket_count() const { return m_Map.bucket_count(); }
    const Map& GetMap() const { return m_Map; }

private:
    Map m_Map;
    int32_t m_Count = 0;
};

// Binds every key of the set against the hierarchy of the root: the bound
// array is resized to the key count and filled by index, the list receives
// the topmost transforms whose local position, rotation, scale or Euler
// rotation a key drives.
void BindLegacyCurveBindings(AnimationBindingCache& cache, const LegacyCurveBindingSet& set, Transform& root,
                             dynamic_array<LegacyBoundProperty>& bound, dynamic_array<Transform*>& animatedTransforms);

// Resolves an attribute of a target: transforms (kinds 1 to 4), renderer
// materials (kinds 14 to 16, packed), "m_IsActive" of a game object (kind 7)
// and plain fields through the binding cache's field tables. False when
// nothing binds.
bool BindLegacyAttribute(AnimationBindingCache& cache, const Type* type, Object& target, const core::string& attribute, InstanceID script,
                         LegacyBoundProperty& out);

// Writes a sampled float; material kinds check the renderer's material count
// at every write. Whether a value was written.
bool WriteLegacyBoundFloat(const LegacyBoundProperty& property, float value);
