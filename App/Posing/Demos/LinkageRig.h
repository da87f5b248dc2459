#pragma once

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Runtime/Utilities/Seam.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Core/Vector.h"
#include "ScriptingApi/Physics/PhysicsComponents.h"

namespace Posing
{
class FullBodyBipedIkComponent;

// What the linkage rig needs of the physics joints: a fixed joint (the
// engine's "FixedJoint") added to a game object and connected to a rigid
// body. Waits for the fixed joint component and the joint's connected-body
// binding; the null default makes none and answers false, so the rig's
// set-up stops with the null reference at the missing joint.
class LinkageJoints
{
public:
    virtual ~LinkageJoints() = default;
    virtual bool AddConnectedFixedJoint(VeltoEngine::GameObject*, VeltoEngine::Rigidbody*) { return false; }
};
VELTO_SEAM(LinkageJoints, GetLinkageJoints, "VeltoJoints")

// Rigs a figure to a mechanism: at set-up ("Start") it joins jointPart to
// the handle's rigid body and records where it sits relative to the anchor
// and to the figure's pelvis; every frame ("LateUpdate") it follows the
// anchor at offsetScale times that offset, keeps the limb-1 hand (kind 5)
// on the handle and turns the pelvis' children along the linkage lines.
// Main thread only.
class LinkageRigDemo final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(LinkageRigDemo, VeltoEngine::MonoBehaviour)

public:
    LinkageRigDemo() = default;

    void StartEntry();
    void LateFrameEntry();

    managed::Ref<VeltoEngine::Transform> jointPart;
    managed::Ref<VeltoEngine::Transform> handle;
    managed::Ref<VeltoEngine::Transform> linkPointA;
    managed::Ref<VeltoEngine::Transform> linkPointB;
    managed::Ref<VeltoEngine::Transform> linkPointC;
    managed::Ref<VeltoEngine::Transform> anchor;
    managed::Ref<VeltoEngine::Transform> linkPointD;
    managed::Ref<VeltoEngine::Transform> linkPointE;
    VeltoEngine::Vector3 turnAxis{1.0f, 0.0f, 0.0f};
    float offsetScale = 1.3f;
    managed::Ref<FullBodyBipedIkComponent> fullBodyIk;
    VeltoEngine::Quaternion relativeRotation{0.0f, 0.0f, 0.0f, 1.0f};
    VeltoEngine::Vector3 relativeOffset{0.0f, 0.0f, 0.0f};

private:
    FullBodyBipedIkComponent& FullBody();
    void Start() { StartEntry(); }
    void LateUpdate() { LateFrameEntry(); }
};
} // namespace Posing
