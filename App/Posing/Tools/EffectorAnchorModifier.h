#pragma once

#include <cstdint>

#include "App/Posing/Tools/WeightedBehaviourBase.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/Vector.h"

namespace Posing
{
// One effector kept at a point fixed in the modifier's transform.
class EffectorAnchor final : public managed::Object
{
    MANAGED_CLASS(EffectorAnchor, managed::Object)

public:
    EffectorAnchor() = default;

    int32_t effectorKind = 0;
    float weight = 1.0f;
    // The bone's position at the start, in the modifier's transform.
    VeltoEngine::Vector3 localPosition{0.0f, 0.0f, 0.0f};
};

using EffectorAnchorArray = managed::Array<managed::Ref<EffectorAnchor>>;

// Keeps chosen effectors where their bones were at the start, relative to
// its own transform: before every solve each effector's offset is pulled
// toward its anchor point by the weight times the anchor's weight. An
// anchored body does not drag the limbs' nodes with it.
class EffectorAnchorModifier final : public WeightedBehaviourBase
{
    MANAGED_CLASS(EffectorAnchorModifier, WeightedBehaviourBase)

public:
    EffectorAnchorModifier() = default;

    // The base's start, then each anchor's point from its bone. A missing
    // component or anchor array is the null-reference failure.
    void StartEntry();

    managed::Ref<EffectorAnchorArray> anchors;

protected:
    void ModifyOffset() override;

private:
    void Start() { StartEntry(); }
};
} // namespace Posing
