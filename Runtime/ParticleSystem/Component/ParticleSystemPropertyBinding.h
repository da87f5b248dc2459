#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Animation/Binding/AnimationBinding.h"
#include "Runtime/Utilities/dynamic_array.h"

class ParticleSystem;
class IParticleSystemModulePropertyBindings;

// The binding kind under which clips store particle system properties.
constexpr int32_t kParticleSystemBindingKind = 27;

// One animatable property: the CRC-32 of its path (as a signed key), the
// module bindings that serve it, whether it is a bool, and its index there.
struct ParticlePropertyEntry
{
    int32_t key;
    const IParticleSystemModulePropertyBindings* bindings;
    bool isBool;
    int32_t index;
};

// Every animatable property, sorted by signed key once filled.
class ParticlePropertyMap
{
public:
    void Add(const char* path, const IParticleSystemModulePropertyBindings& bindings, bool isBool, int32_t index);
    void Sort();
    // The entry of the key, or null.
    const ParticlePropertyEntry* Find(int32_t key) const;
    const dynamic_array<ParticlePropertyEntry>& Entries() const { return m_Entries; }

private:
    dynamic_array<ParticlePropertyEntry> m_Entries{kMemAnimation};
};

// The properties of one module, by index into its table. Reads do not wait
// for the system's jobs; writes complete them first.
class IParticleSystemModulePropertyBindings
{
public:
    virtual ~IParticleSystemModulePropertyBindings() = default;
    virtual void RegisterProperties(ParticlePropertyMap& map) const = 0;
    virtual float GetFloatValue(ParticleSystem& system, int32_t index) const = 0;
    virtual void SetFloatValue(ParticleSystem& system, int32_t index, float value) const = 0;
};

// The key of a property path: the zlib CRC-32 of its bytes, as a signed value.
int32_t ParticlePropertyKey(const char* path);

// The particle system class's animation binding: every module's properties
// and the three main settings, found by the key of their path.
class ParticleSystemPropertyBinding : public IAnimationBinding
{
public:
    ParticleSystemPropertyBinding();
    ~ParticleSystemPropertyBinding() override;

    float GetFloatValue(const BoundCurve& curve) const override;
    void SetFloatValue(const BoundCurve& curve, float value) const override;
    void SetPPtrValue(const BoundCurve& curve, InstanceID value) const override;
    InstanceID GetPPtrValue(const BoundCurve& curve) const override;
    bool GenerateBinding(const core::string& attribute, bool isReference, GenericBinding& outBinding) const override;
    AnimationValueType GetBindingValueType(Object* target, const GenericBinding& binding, int32_t& outBoundIndex) const override;

    const ParticlePropertyMap& GetMap() const { return m_Map; }
    // By key, on a system (0 and nothing for a key not in the map).
    float GetValue(ParticleSystem& system, int32_t key) const;
    void SetValue(ParticleSystem& system, int32_t key, float value) const;

private:
    ParticlePropertyMap m_Map;
    IParticleSystemModulePropertyBindings* m_Modules[21];
};

// Made and registered once when the animation interface exists; freed at
// shut-down.
void RegisterParticleSystemAnimationBinding();
void UnregisterParticleSystemAnimationBinding();
const ParticleSystemPropertyBinding* GetParticleSystemAnimationBinding();
