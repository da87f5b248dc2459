#pragma once

#include <cstdint>

#include "Host/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/ObjectTransfer.h"

// How a collider's surface rubs and bounces. Each material owns one kit
// material, made at its first awake; the project's default material also
// drives the kit's first material, which shapes without a material use.
// Values are clamped on their way to the kit: friction to 0..3.4028232e38,
// bounciness to 0..1; the combine modes go through unchanged.
class PhysicMaterial : public NamedObject
{
    VELTO_DECLARE_OBJECT_CLASS(PhysicMaterial, NamedObject)
    VELTO_DECLARE_OBJECT_TRANSFER()

public:
    PhysicMaterial(MemLabelId label, ObjectCreationMode mode);
    ~PhysicMaterial() override;

    void PrepareForDestruction() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void Reset() override;

    static void InitializeClass();

    // Writes the values into the given kit material, or into its own when
    // given none; nothing when neither exists.
    void ApplyToKitMaterial(physkit::Material* material = nullptr) const;
    // Writes the values into the kit's first material.
    void ApplyToKitDefault() const;
    void ReleaseKitMaterial();
    physkit::Material* GetKitMaterial() const { return m_KitMaterial; }

    float GetDynamicFriction() const { return m_DynamicFriction; }
    void SetDynamicFriction(float value) { m_DynamicFriction = value; }
    float GetStaticFriction() const { return m_StaticFriction; }
    void SetStaticFriction(float value) { m_StaticFriction = value; }
    float GetBounciness() const { return m_Bounciness; }
    void SetBounciness(float value) { m_Bounciness = value; }
    int32_t GetFrictionCombine() const { return m_FrictionCombine; }
    void SetFrictionCombine(int32_t mode) { m_FrictionCombine = mode; }
    int32_t GetBounceCombine() const { return m_BounceCombine; }
    void SetBounceCombine(int32_t mode) { m_BounceCombine = mode; }

private:
    int32_t m_FrictionCombine = 0;
    int32_t m_BounceCombine = 0;
    float m_DynamicFriction = 0.6f;
    float m_StaticFriction = 0.6f;
    float m_Bounciness = 0.0f;
    physkit::Material* m_KitMaterial = nullptr;
};
