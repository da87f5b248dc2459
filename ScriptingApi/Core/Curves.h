#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"

// Curves, their keys and colour gradients: plain managed objects (not engine
// objects) that each own one native curve or gradient through their only
// field, m_Ptr, freed by their finalizers. Every operation is an internal
// call on that native object.
namespace VeltoEngine
{
// The key of a curve: the engine's key layout, so arrays copy as raw memory.
struct Keyframe
{
    MANAGED_STRUCT(Keyframe)

    Keyframe() = default;
    // Slopes, weighted mode and weights 0.
    Keyframe(float time, float value) : m_Time(time), m_Value(value) {}

    float get_time() const { return m_Time; }
    float get_value() const { return m_Value; }
    float get_inTangent() const { return m_InTangent; }
    float get_outTangent() const { return m_OutTangent; }
    int32_t get_weightedMode() const { return m_WeightedMode; }
    float get_inWeight() const { return m_InWeight; }
    float get_outWeight() const { return m_OutWeight; }

    float m_Time = 0.0f;
    float m_Value = 0.0f;
    float m_InTangent = 0.0f;
    float m_OutTangent = 0.0f;
    int32_t m_WeightedMode = 0;
    float m_InWeight = 0.0f;
    float m_OutWeight = 0.0f;
};
static_assert(sizeof(Keyframe) == 28);

class AnimationCurve final : public managed::Object
{
    MANAGED_CLASS(AnimationCurve, managed::Object)

public:
    using KeyArray = managed::Array<Keyframe>;

    // Empty (null keys) or holding a copy of the keys.
    static managed::Ref<AnimationCurve> Create(KeyArray* keys = nullptr);
    void Construct();
    void ConstructWithKeys(KeyArray* keys);
    void Finalize() override;

    float Evaluate(float time);
    managed::Ref<KeyArray> get_keys();
    void set_keys(KeyArray* value);
    int32_t get_length();

    // Null: false; the same reference: true; a curve: EqualsCurve; any
    // other class: false.
    bool Equals(managed::Object* other) override;
    bool EqualsCurve(AnimationCurve* other);
    // Of the pointer: equal curves hash differently.
    int32_t GetHashCode() override;

    intptr_t m_Ptr = 0;
};
static_assert(sizeof(AnimationCurve) == 24, "VeltoEngine.AnimationCurve holds m_Ptr alone, right after the 16-byte header");

class Gradient final : public managed::Object
{
    MANAGED_CLASS(Gradient, managed::Object)

public:
    static managed::Ref<Gradient> Create();
    void Construct();
    void Finalize() override;

    bool Equals(managed::Object* other) override;
    bool EqualsGradient(Gradient* other);
    int32_t GetHashCode() override;

    intptr_t m_Ptr = 0;
};
static_assert(sizeof(Gradient) == 24, "VeltoEngine.Gradient holds m_Ptr alone, right after the 16-byte header");

// The hash of a native pointer both holders give.
int32_t HashOfPointer(intptr_t pointer);
} // namespace VeltoEngine
