#include "Tools/BundleMaker/AppFigure.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "App/Frames/FrameEditorLink.h"
#include "App/Manipulation/Controllers/FrameEditingRotators.h"
#include "App/Manipulation/Controllers/PartDragController01.h"
#include "App/Manipulation/Controllers/PartDragController03.h"
#include "App/Manipulation/Controllers/PartDragController101.h"
#include "App/Manipulation/Controllers/PositionDragMembers.h"
#include "App/Manipulation/Rig/FigureRig.h"
#include "App/Posing/Components/BipedBoneSet.h"
#include "App/Posing/Components/BipedIkComponent.h"
#include "App/Screens/ControlPointCurve.h"
#include "App/Shared/BipedFigure.h"
#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshRenderer.h"
#include "Runtime/Graphics/Mesh/SkinnedMesh/SkinnedMeshRenderer.h"
#include "Runtime/Math/MathConstants.h"
#include "ScriptingApi/Core/Material.h"
#include "Tools/BundleMaker/AppSceneParts.h"
#include "Tools/BundleMaker/Kinds/FigureKind.h"
#include "Tools/BundleMaker/Kinds/FigureMeshes.h"
#include "Tools/BundleMaker/Kinds/MaterialKind.h"
#include "Tools/BundleMaker/Kinds/TextureKind.h"

using namespace AppScene;

std::string TurnHandlePath()
{
    return std::string(ContentNames::kFigureHandlesObjectName) + "/" + ContentNames::kTurnHandleName;
}

std::string MoveHandlePath()
{
    return std::string(ContentNames::kMoveHandleHolderName) + "/" + ContentNames::kMoveHandleName;
}

const FigurePartSetup kFigurePartSetups[] = {
    {"Pelvis", FigurePartController::kOwnAxes, FigurePartCollider::kBox},
    {"LeftUpperLeg", FigurePartController::kOwnAxes, FigurePartCollider::kCapsule},
    {"LeftLowerLeg", FigurePartController::kOwnAxes, FigurePartCollider::kCapsule},
    {"LeftFoot", FigurePartController::kOwnAxes, FigurePartCollider::kBox},
    {"RightUpperLeg", FigurePartController::kOwnAxes, FigurePartCollider::kCapsule},
    {"RightLowerLeg", FigurePartController::kOwnAxes, FigurePartCollider::kCapsule},
    {"RightFoot", FigurePartController::kOwnAxes, FigurePartCollider::kBox},
    {"Spine", FigurePartController::kOwnAxes, FigurePartCollider::kBox},
    {"Chest", FigurePartController::kOwnAxes, FigurePartCollider::kBox},
    {"LeftShoulder", FigurePartController::kOwnAxes, FigurePartCollider::kBox},
    {"LeftUpperArm", FigurePartController::kOwnAxes, FigurePartCollider::kCapsule},
    {"LeftForearm", FigurePartController::kOwnAxes, FigurePartCollider::kCapsule},
    {"LeftHand", FigurePartController::kOwnAxes, FigurePartCollider::kBox},
    {"RightShoulder", FigurePartController::kOwnAxes, FigurePartCollider::kBox},
    {"RightUpperArm", FigurePartController::kOwnAxes, FigurePartCollider::kCapsule},
    {"RightForearm", FigurePartController::kOwnAxes, FigurePartCollider::kCapsule},
    {"RightHand", FigurePartController::kOwnAxes, FigurePartCollider::kBox},
    {"Neck", FigurePartController::kOwnAxes, FigurePartCollider::kBox},
    {"Head", FigurePartController::kOwnAxes, FigurePartCollider::kBox},
};
const size_t kFigurePartSetupCount = sizeof(kFigurePartSetups) / sizeof(kFigurePartSetups[0]);

const char* const kFigurePivotTurnedParts[] = {"LeftUpperLeg", "RightUpperLeg"};
const size_t kFigurePivotTurnedPartCount = sizeof(kFigurePivotTurnedParts) / sizeof(kFigurePivotTurnedParts[0]);

namespace
{
// The body part whose renderer's bounds frame the goal drag: the pelvis,
// whose place the body marker is.
constexpr const char* kGoalReferenceBone = "Pelvis";
// The goal markers' size and where the spine and body goals and the reset
// marker stand (metres, figure space).
constexpr float kGoalMarkerSize = 0.08f;
// The view camera's distance from the figure, where a goal drag takes the
// finger's motion.
constexpr float kGoalFingerDepth = 2.4f;
// The rig joints along the spine, from the first control point to the last.
constexpr struct
{
    const char* joint;
    const char* bone;
} kRigJoints[] = {
    {ContentNames::kRigJointAName, "Pelvis"}, {ContentNames::kRigJointBName, "Spine"},   {ContentNames::kRigJointCName, "Chest"},
    {ContentNames::kRigJointDName, "Neck"},   {ContentNames::kRigJointLastName, "Head"},
};
constexpr float kRigCurveParameters[] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
// Degrees a pivot-turned part turns per metre its handle travels: a drag of
// a sixth of the screen's height swings a leg by about 30 degrees.
constexpr float kPivotTurnRate = 110.0f;

// The joint a pivot-turned part turns about: an object on its parent bone
// where the part's own joint is, so the part swings in place.
std::string PivotName(const char* bone)
{
    return std::string(bone) + ContentNames::kPartPivotSuffix;
}

int BoneIndex(const char* name)
{
    for (size_t i = 0; i < BipedFigure::kBoneCount; ++i)
        if (std::strcmp(BipedFigure::kBones[i].name, name) == 0)
            return static_cast<int>(i);
    return BipedFigure::kNoParent;
}

std::string BonePathBelowFigure(size_t bone)
{
    const BipedFigure::Bone& entry = BipedFigure::kBones[bone];
    if (entry.parent == BipedFigure::kNoParent)
        return entry.name;
    return BonePathBelowFigure(static_cast<size_t>(entry.parent)) + "/" + entry.name;
}

Vector3f TableVector(const float (&v)[3])
{
    return Vector3f(v[0], v[1], v[2]);
}

// A point of a bone's rest space in figure space.
Vector3f RestPoint(const char* bone, const Vector3f& local)
{
    return GetFigureBoneRestMatrix(static_cast<size_t>(BoneIndex(bone))).MultiplyPoint3(local);
}

// A bone's rest rotation in figure space.
Quaternionf RestRotation(const char* bone)
{
    Quaternionf rotation = Quaternionf::identity();
    for (int at = BoneIndex(bone); at != BipedFigure::kNoParent; at = BipedFigure::kBones[static_cast<size_t>(at)].parent)
        rotation = EulerToQuaternion(TableVector(BipedFigure::kBones[static_cast<size_t>(at)].rotation) * (kPI / 180.0f), kOrderDefault) *
                   rotation;
    return rotation;
}

Vector3f PartCentre(const char* bone)
{
    return RestPoint(bone, GetFigureBodyPartCentre(static_cast<size_t>(BoneIndex(bone))));
}

const FigurePartSetup* FindPartSetup(const char* bone)
{
    for (const FigurePartSetup& setup : kFigurePartSetups)
        if (std::strcmp(setup.bone, bone) == 0)
            return &setup;
    return nullptr;
}

int AppGoalsLayer()
{
    for (const ContentNames::NumberedName& layer : ContentNames::kLayers)
        if (std::strcmp(layer.name, ContentNames::kIkGoalsLayer) == 0)
            return layer.number;
    return 0;
}

std::string GoalPath(const char* goal)
{
    return std::string(ContentNames::kIkGoalsObjectName) + "/" + goal;
}

managed::Ref<Posing::BipedIkComponent> FigureIk(const DescribedObjects& objects)
{
    return ScriptAt<Posing::BipedIkComponent>(objects, PosableFigurePath());
}

ComponentDescription PartRenderer(const char* material)
{
    return Engine("MeshRenderer",
                  [material](Component& component, const DescribedObjects& objects)
                  {
                      MeshRenderer& renderer = static_cast<MeshRenderer&>(component);
                      ::Object* found = objects.FindAsset(material);
                      renderer.SetMaterialCount(1);
                      renderer.SetMaterial(found != nullptr ? found->GetInstanceID() : kInstanceIDNone, 0);
                  });
}

ComponentDescription PartMesh(const std::string& mesh)
{
    return Engine("MeshFilter",
                  [mesh](Component& component, const DescribedObjects& objects)
                  {
                      ::Object* found = objects.FindAsset(mesh.c_str());
                      static_cast<MeshFilter&>(component).SetMeshReference(found != nullptr ? found->GetInstanceID() : kInstanceIDNone);
                  });
}

ComponentDescription BoxColliderOf(Vector3f centre, Vector3f size)
{
    return Engine("BoxCollider",
                  [centre, size](Component& component, const DescribedObjects&)
                  {
                      BoxCollider& box = static_cast<BoxCollider&>(component);
                      box.SetCenter(centre);
                      box.SetSize(size);
                  });
}

// The part's collider in its bone's space, fitted to its mesh's box.
ComponentDescription PartCollider(size_t bone, FigurePartCollider shape)
{
    const Vector3f size = TableVector(BipedFigure::kBones[bone].size);
    const Vector3f centre = GetFigureBodyPartCentre(bone);
    if (shape == FigurePartCollider::kBox)
        return BoxColliderOf(centre, size);
    int longest = 0;
    for (int axis = 1; axis < 3; ++axis)
        if (size[axis] > size[longest])
            longest = axis;
    float radius = 0.0f;
    for (int axis = 0; axis < 3; ++axis)
        if (axis != longest)
            radius = std::max(radius, 0.5f * size[axis]);
    const float height = size[longest];
    return Engine("CapsuleCollider",
                  [centre, radius, height, longest](Component& component, const DescribedObjects&)
                  {
                      CapsuleCollider& capsule = static_cast<CapsuleCollider&>(component);
                      capsule.SetCenter(centre);
                      capsule.SetRadius(radius);
                      capsule.SetHeight(height);
                      capsule.SetDirection(longest);
                  });
}

// The behaviour the controller switches on while its part is dragged: off
// until then.
ComponentDescription DragIndicatorOff()
{
    ComponentDescription indicator = Script("Manipulation.DragIndicator");
    indicator.configure = [](Component& component, const DescribedObjects&) { static_cast<Behaviour&>(component).SetEnabled(false); };
    return indicator;
}

void SetControllerHolders(Manipulation::PartDragController& controller, const DescribedObjects& objects, const std::string& path)
{
    controller.highlightObject = GameObjectAt(objects, path);
    controller.dragBehaviourHolder = GameObjectAt(objects, path);
}

// What the members without a set-up of their own take from the scene: the
// editor's object, the view camera, the highlight material and the part's
// own materials to give back, the selection display.
void SetSceneAssignedMembers(Manipulation::PartDragController& controller, const DescribedObjects& objects, const std::string& path)
{
    controller.editorObject = GameObjectAt(objects, ContentNames::kFrameEditorObjectName);
    if (GameObject* camera = objects.FindGameObject(ContentNames::kMainCameraObjectName))
        if (Camera* view = camera->QueryComponent<Camera>())
            controller.viewCamera = managed::As<VeltoEngine::Camera>(GetOrCreateScriptingWrapper(view).Get());
    if (::Object* highlight = objects.FindAsset(ContentNames::kHighlightMaterialPath))
        controller.highlightMaterial = managed::As<VeltoEngine::Material>(GetOrCreateScriptingWrapper(highlight).Get());
    controller.restMaterials = managed::NewArray<managed::Ref<VeltoEngine::Material>>(1);
    if (::Object* standard = objects.FindAsset("Standard Material"))
        (*controller.restMaterials)[0] = managed::As<VeltoEngine::Material>(GetOrCreateScriptingWrapper(standard).Get());
    (void)path;
}

ComponentDescription PartControllerOf(const FigurePartSetup& setup, const std::string& path)
{
    if (setup.controller == FigurePartController::kOwnAxes)
        return Script<Manipulation::PartDragController08>(
            "Manipulation.PartDragController08", [path](Manipulation::PartDragController08& controller, const DescribedObjects& objects)
            { SetControllerHolders(controller, objects, path); });
    return MakePivotTurnController(setup.bone);
}

// The pivots of the bone's children that turn about one, after its other
// children (`suffix` names a ghost's place holders).
void AddPartPivots(GameObjectDescription& bone, int layer, const char* suffix)
{
    for (const char* part : kFigurePivotTurnedParts)
    {
        const int index = BoneIndex(part);
        if (index == BipedFigure::kNoParent ||
            bone.name != BipedFigure::kBones[static_cast<size_t>(BipedFigure::kBones[index].parent)].name)
            continue;
        bone.children.push_back(Described(PivotName(part) + suffix, ContentNames::kUntaggedTag,
                                          TableVector(BipedFigure::kBones[static_cast<size_t>(index)].position), layer));
    }
}

// The bone objects as the figure kind makes them, each movable part with
// its mesh, renderer, collider, frame link and controller, the rig joints
// on the spine's bones.
void FitOutBones(GameObjectDescription& bone, const std::string& parentPath, int layer)
{
    const std::string path = parentPath + "/" + bone.name;
    bone.layer = layer;
    if (const FigurePartSetup* setup = FindPartSetup(bone.name.c_str()))
    {
        const size_t index = static_cast<size_t>(BoneIndex(setup->bone));
        bone.tag = bone.name == kGoalReferenceBone ? ContentNames::kGoalReferenceBodyTag : ContentNames::kUntaggedTag;
        bone.components.push_back(PartMesh(bone.name));
        bone.components.push_back(PartRenderer("Standard Material"));
        bone.components.push_back(PartCollider(index, setup->collider));
        bone.components.push_back(Script("Frames.FrameEditorLink"));
        bone.components.push_back(DragIndicatorOff());
        bone.components.push_back(PartControllerOf(*setup, path));
    }
    for (GameObjectDescription& child : bone.children)
        FitOutBones(child, path, layer);
    for (const auto& rig : kRigJoints)
        if (bone.name == rig.bone)
            bone.children.push_back(Described(rig.joint, ContentNames::kUntaggedTag, Vector3f::zero, layer));
    AddPartPivots(bone, layer, "");
}

// The limb, spine and body solvers pull toward the goal markers: the limbs
// and the spine read their marker as their target, the pelvis record pulls
// the pelvis to the body marker's place fully (PartDragController101 moves
// the record's target with the marker). The spine's marker stands at the
// spine's last bone.
void TakeGoalMarkers(Posing::BipedIkComponent& ik, const DescribedObjects& objects)
{
    if (!ik.solvers || !ik.bones)
        return;
    Posing::BipedIkSolverSet& solvers = *ik.solvers;
    const auto marker = [&objects](const char* name) { return TransformAt(objects, GoalPath(name)); };
    if (solvers.leftFoot && solvers.rightFoot && solvers.leftHand && solvers.rightHand)
    {
        solvers.leftFoot->targetTransform = marker(ContentNames::kLeftFootGoalName);
        solvers.rightFoot->targetTransform = marker(ContentNames::kRightFootGoalName);
        solvers.leftHand->targetTransform = marker(ContentNames::kLeftHandGoalName);
        solvers.rightHand->targetTransform = marker(ContentNames::kRightHandGoalName);
    }
    if (solvers.spine && ik.bones->spine && ik.bones->spine->GetLength() > 0)
    {
        managed::Ref<VeltoEngine::Transform> spineMarker = marker(ContentNames::kSpineGoalName);
        const managed::Ref<VeltoEngine::Transform>& last = (*ik.bones->spine)[ik.bones->spine->GetLength() - 1];
        if (spineMarker && last)
            spineMarker->set_position(last->get_position());
        solvers.spine->targetTransform = spineMarker;
    }
    if (solvers.pelvis)
        solvers.pelvis->positionWeight = 1.0f;
}

GameObjectDescription MakeFigure(int layer)
{
    GameObjectDescription figure = MakeFigureObjectDescription(ContentNames::kFigureName, ContentNames::kOrientationHolderName);
    figure.tag = ContentNames::kPosedFigureTag;
    figure.layer = layer;
    // The figure draws by its parts (each highlights alone): the skinned
    // renderer stays, switched off.
    for (ComponentDescription& component : figure.components)
        if (component.className == "SkinnedMeshRenderer")
        {
            Configure skin = component.configure;
            component.configure = [skin](Component& made, const DescribedObjects& objects)
            {
                skin(made, objects);
                static_cast<SkinnedMeshRenderer&>(made).SetEnabled(false);
            };
        }
    figure.components.push_back(Script<Posing::BipedIkComponent>(
        "Posing.BipedIkComponent",
        [](Posing::BipedIkComponent& ik, const DescribedObjects& objects)
        {
            managed::Ref<VeltoEngine::Transform> root = TransformAt(objects, PosableFigurePath());
            Posing::BipedBoneSet::AutoDetect(ik.bones, root.Get(), Posing::BipedDetectOptions::get_Default());
            // The aim turns the spine so that the head's
            // forward axis points at its target.
            if (ik.solvers && ik.solvers->aim)
                ik.solvers->aim->aimTransform = TransformAt(objects, PosableFigureBonePath("Head"));
            // The editors solve the figure every frame: a
            // part turned by hand carries its goals, and
            // only the limb, spine and body goals the
            // markers drag pull. Nothing in the scenes
            // aims the head or turns it to look, so those
            // two solvers weigh nothing.
            ik.goalsFollowPose = true;
            // The pose is the bones' own: an enabled component puts
            // no default pose back at the start of each frame (that
            // would undo every turn made by hand or stored in a
            // frame the moment a scene switches the component on).
            ik.restoreBonesEachFrame = false;
            if (ik.solvers && ik.solvers->aim && ik.solvers->lookAt)
            {
                ik.solvers->aim->set_TargetWeight(0.0f);
                ik.solvers->lookAt->set_TargetWeight(0.0f);
            }
            TakeGoalMarkers(ik, objects);
        }));
    for (GameObjectDescription& bone : figure.children)
        FitOutBones(bone, PosableFigurePath(), layer);
    return figure;
}

GameObjectDescription MakeOrientationHolder(int layer)
{
    GameObjectDescription holder = Described(ContentNames::kOrientationHolderName, ContentNames::kFigureRigTag, Vector3f::zero, layer);
    // The curve's six points (the figure rig writes five of them).
    holder.components.push_back(Script<Screens::ControlPointCurve>(
        "Screens.ControlPointCurve", [](Screens::ControlPointCurve& curve, const DescribedObjects&) { curve.Reset(); }));
    holder.components.push_back(Script<Manipulation::FigureRig>(
        "Manipulation.FigureRig",
        [](Manipulation::FigureRig& rig, const DescribedObjects& objects)
        {
            const size_t count = sizeof(kRigCurveParameters) / sizeof(kRigCurveParameters[0]);
            rig.drivenObjects = VeltoEngine::ArrayOf<VeltoEngine::Transform>::Create(static_cast<int32_t>(count));
            rig.curveParameters = managed::NewArray<float>(static_cast<int32_t>(count));
            for (size_t i = 0; i < count; ++i)
            {
                (*rig.drivenObjects)[static_cast<int32_t>(i)] =
                    TransformAt(objects, std::string(ContentNames::kOrientationHolderName) + "/" + ContentNames::kRigPointsObjectName +
                                             "/" + ContentNames::kRigPointNamePrefix + std::to_string(i + 1));
                (*rig.curveParameters)[static_cast<int32_t>(i)] = kRigCurveParameters[i];
            }
        }));
    holder.children.push_back(MakeFigure(layer));
    GameObjectDescription points = Described(ContentNames::kRigPointsObjectName, ContentNames::kUntaggedTag, Vector3f::zero, layer);
    for (size_t i = 0; i < sizeof(kRigJoints) / sizeof(kRigJoints[0]); ++i)
        points.children.push_back(Described(ContentNames::kRigPointNamePrefix + std::to_string(i + 1), ContentNames::kUntaggedTag,
                                            RestPoint(kRigJoints[i].bone, Vector3f::zero), layer));
    holder.children.push_back(points);
    return holder;
}

// The handles the turning parts' controllers move with the finger, one per
// such part, at the part's middle.
GameObjectDescription MakeHandleRoot(int layer)
{
    GameObjectDescription root = Described(ContentNames::kHandleRootName, ContentNames::kUntaggedTag, Vector3f::zero, layer);
    for (const char* part : kFigurePivotTurnedParts)
        root.children.push_back(
            Described(std::string(part) + ContentNames::kPartHandleSuffix, ContentNames::kPartHandleTag, PartCentre(part), layer));
    return root;
}

// `path`: where the handle lies in the scene (the turn handle under the
// handle group, the move handle under its holder). The handle's controller
// reads its job from its own name; a move carries the handle's parent and
// the objects placed about the figure, among them the other handle's group.
GameObjectDescription MakeWholeFigureHandle(const char* name, const std::string& path, const char* tag, Vector3f position, int layer)
{
    const bool moves = std::strcmp(name, ContentNames::kMoveHandleName) == 0;
    GameObjectDescription handle = Described(name, tag, position, layer);
    handle.localScale = Vector3f(0.3f, 0.02f, 0.3f);
    handle.components.push_back(PartMesh("Cube.fbx"));
    handle.components.push_back(PartRenderer("Standard Material"));
    handle.components.push_back(BoxColliderOf(Vector3f::zero, Vector3f::one));
    handle.components.push_back(Script("Frames.FrameEditorLink"));
    handle.components.push_back(DragIndicatorOff());
    handle.components.push_back(Script<Manipulation::PartDragController03>(
        "Manipulation.PartDragController03",
        [path, moves](Manipulation::PartDragController03& controller, const DescribedObjects& objects)
        {
            SetControllerHolders(controller, objects, path);
            controller.turnHandle = GameObjectAt(objects, path);
            controller.figurePivot = GameObjectAt(objects, ContentNames::kOrientationHolderName);
            // The eight objects placed about the figure that go with it: the
            // limb and reset goals, the part handles, the free part and the
            // other handle (the move's own goes with its parent).
            controller.carriedObjects =
                GameObjectsAt(objects, {GoalPath(ContentNames::kLeftFootGoalName), GoalPath(ContentNames::kRightFootGoalName),
                                        GoalPath(ContentNames::kLeftHandGoalName), GoalPath(ContentNames::kRightHandGoalName),
                                        GoalPath(ContentNames::kResetGoalsName), ContentNames::kHandleRootName, ContentNames::kFreePartName,
                                        moves ? std::string(ContentNames::kFigureHandlesObjectName) : MoveHandlePath()});
            controller.carriedFirst = GameObjectAt(objects, GoalPath(ContentNames::kSpineGoalName));
            controller.carriedLast = GameObjectAt(objects, GoalPath(ContentNames::kBodyGoalName));
            // No optional group: five entries, the first unset.
            controller.optionalGroup =
                managed::NewArray<managed::Ref<VeltoEngine::GameObject>>(Manipulation::PartDragController03::kOptionalCount);
            controller.segmentFollowerObjects = GameObjectsAt(objects, {});
        }));
    return handle;
}

// The free part's place in the scene; the tethered handle beside the
// figure at the height of its middle, clear of its parts.
const Vector3f kFreePartPosition(0.0f, 0.0f, -0.45f);
const Vector3f kTetherHandlePosition(-0.9f, 0.9f, 0.0f);
constexpr const char* kTetherLineTextureName = "Tether Line Texture";
constexpr float kTetherKnobSize = 0.1f;

// The handle takes the touch (its collider) and carries the tether line and
// the controller, which drags the free part; the knob under it is what
// shows, and what the press highlights.
GameObjectDescription MakeTetherHandle(int layer)
{
    const std::string path = PosableFigureTetherHandlePath();
    const std::string knobPath = path + "/" + kTetherKnobName;
    GameObjectDescription handle =
        Described(kTetherHandleName, ContentNames::kUntaggedTag, kTetherHandlePosition - kFreePartPosition, layer);
    handle.components.push_back(BoxColliderOf(Vector3f::zero, Vector3f(kTetherKnobSize, kTetherKnobSize, kTetherKnobSize)));
    handle.components.push_back(
        Engine("LineRenderer", nullptr,
               std::string(R"({"m_Materials": [{"asset": ")") + kTetherLineMaterialName + R"("}], "m_UseWorldSpace": true})"));
    handle.components.push_back(Script("Frames.FrameEditorLink"));
    handle.components.push_back(DragIndicatorOff());
    handle.components.push_back(Script<Manipulation::PartDragController120>(
        "Manipulation.PartDragController120",
        [path, knobPath](Manipulation::PartDragController120& controller, const DescribedObjects& objects)
        {
            SetSceneAssignedMembers(controller, objects, path);
            controller.highlightObject = GameObjectAt(objects, knobPath);
            controller.dragBehaviourHolder = GameObjectAt(objects, path);
            controller.tetherEnd = GameObjectAt(objects, kTetherEndName);
        }));
    GameObjectDescription knob = Described(kTetherKnobName, ContentNames::kUntaggedTag, Vector3f::zero, layer);
    knob.localScale = Vector3f(kTetherKnobSize, kTetherKnobSize, kTetherKnobSize);
    knob.components.push_back(PartMesh("Cube.fbx"));
    knob.components.push_back(PartRenderer("Standard Material"));
    handle.children.push_back(knob);
    return handle;
}

// A goal marker: the object the touch takes (its collider) and the solver
// reads, and under it the sphere that shows it, which its controller hides
// while the marker is dragged so the joint it pulls shows.
GameObjectDescription MakeGoal(const char* name, Vector3f position, int layer)
{
    GameObjectDescription goal = Described(name, ContentNames::kUntaggedTag, position, layer);
    goal.components.push_back(BoxColliderOf(Vector3f::zero, Vector3f(kGoalMarkerSize, kGoalMarkerSize, kGoalMarkerSize)));
    goal.components.push_back(Script("Frames.FrameEditorLink"));
    goal.components.push_back(DragIndicatorOff());
    GameObjectDescription knob = Described(ContentNames::kGoalKnobName, ContentNames::kUntaggedTag, Vector3f::zero, layer);
    knob.localScale = Vector3f(kGoalMarkerSize, kGoalMarkerSize, kGoalMarkerSize);
    knob.components.push_back(PartMesh("New-Sphere.fbx"));
    knob.components.push_back(PartRenderer("Standard Material"));
    goal.children.push_back(knob);
    const std::string path = GoalPath(name);
    goal.components.push_back(Script<Manipulation::PartDragController101>(
        "Manipulation.PartDragController101",
        [path](Manipulation::PartDragController101& controller, const DescribedObjects& objects)
        {
            controller.highlightObject = GameObjectAt(objects, path + "/" + ContentNames::kGoalKnobName);
            controller.dragBehaviourHolder = GameObjectAt(objects, path);
            controller.dragTarget = GameObjectAt(objects, path);
            controller.ikComponent = FigureIk(objects);
            controller.group = GameObjectsAt(objects, {});
            controller.limbMarkers =
                GameObjectsAt(objects, {GoalPath(ContentNames::kLeftFootGoalName), GoalPath(ContentNames::kRightFootGoalName),
                                        GoalPath(ContentNames::kLeftHandGoalName), GoalPath(ContentNames::kRightHandGoalName)});
            controller.bodyAnchor = GameObjectAt(objects, GoalPath(ContentNames::kBodyGoalName));
            // The finger's motion at the figure's distance moves a goal.
            controller.fingerDepth = kGoalFingerDepth;
        }));
    return goal;
}

// The goal markers on their own layer: the limbs' at the joints their
// solvers pull (the ankles and the wrists, turned as those bones are), the
// spine's at its last bone (placed with the bone set, FigureIk below), the
// body's at the pelvis, the reset marker beside the figure. The solvers take
// the markers as their targets, so a marker dragged pulls its joint and a
// part turned by hand carries its markers.
GameObjectDescription MakeGoals()
{
    const int layer = AppGoalsLayer();
    GameObjectDescription goals = Described(ContentNames::kIkGoalsObjectName, ContentNames::kUntaggedTag, Vector3f::zero, layer);
    const auto atJoint = [layer](const char* name, const char* bone)
    {
        GameObjectDescription goal = MakeGoal(name, RestPoint(bone, Vector3f::zero), layer);
        goal.localRotation = RestRotation(bone);
        return goal;
    };
    goals.children = {
        atJoint(ContentNames::kLeftFootGoalName, "LeftFoot"),
        atJoint(ContentNames::kRightFootGoalName, "RightFoot"),
        atJoint(ContentNames::kLeftHandGoalName, "LeftHand"),
        atJoint(ContentNames::kRightHandGoalName, "RightHand"),
        MakeGoal(ContentNames::kSpineGoalName, RestPoint("Chest", Vector3f::zero), layer),
        MakeGoal(ContentNames::kBodyGoalName, RestPoint("Pelvis", Vector3f::zero), layer),
        MakeGoal(ContentNames::kResetGoalsName, RestPoint("Pelvis", Vector3f(0.6f, 0.0f, 0.0f)), layer),
    };
    return goals;
}
} // namespace

bool IsSecondEditorRotationPart(const std::string& bone)
{
    return bone != kGoalReferenceBone && FindPartSetup(bone.c_str()) != nullptr;
}

namespace
{
void TagRotationPartsBelow(GameObjectDescription& object)
{
    if (IsSecondEditorRotationPart(object.name))
        object.tag = ContentNames::kRotationPartTag;
    for (GameObjectDescription& child : object.children)
        TagRotationPartsBelow(child);
}
} // namespace

void TagSecondEditorRotationParts(std::vector<GameObjectDescription>& roots)
{
    for (GameObjectDescription& root : roots)
        if (root.name == ContentNames::kOrientationHolderName)
            for (GameObjectDescription& child : root.children)
                if (child.name == ContentNames::kFigureName)
                    TagRotationPartsBelow(child);
}

std::string PosableFigurePath()
{
    return std::string(ContentNames::kOrientationHolderName) + "/" + ContentNames::kFigureName;
}

Vector3f PosableFigurePartCentre(const char* bone)
{
    return PartCentre(bone);
}

Vector3f PosableFigureBonePosition(const char* bone)
{
    return RestPoint(bone, Vector3f::zero);
}

Vector3f PosableFigureRestPoint(const char* bone, const Vector3f& local)
{
    return RestPoint(bone, local);
}

Vector3f PosableFigureTetherHandlePosition()
{
    return kTetherHandlePosition;
}

std::string PosableFigureTetherHandlePath()
{
    return std::string(ContentNames::kFreePartName) + "/" + kTetherHandleName;
}

void AddFigureTetheredHandle(std::vector<GameObjectDescription>& roots)
{
    for (size_t i = 0; i < roots.size(); ++i)
        if (roots[i].name == ContentNames::kFreePartName)
        {
            const int layer = roots[i].layer;
            roots[i].children.push_back(MakeTetherHandle(layer));
            roots.insert(roots.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                         Described(kTetherEndName, ContentNames::kUntaggedTag, kTetherHandlePosition, layer));
            return;
        }
}

std::string PosableFigureBonePath(const char* bone)
{
    const int index = BoneIndex(bone);
    return index == BipedFigure::kNoParent ? std::string() : PosableFigurePath() + "/" + BonePathBelowFigure(static_cast<size_t>(index));
}

void MatchPosableFigureBones(GameObjectDescription& bone)
{
    for (GameObjectDescription& child : bone.children)
        MatchPosableFigureBones(child);
    for (const auto& rig : kRigJoints)
        if (bone.name == rig.bone)
            bone.children.push_back(Described(std::string(rig.joint) + "Place", ContentNames::kUntaggedTag, Vector3f::zero, bone.layer));
    AddPartPivots(bone, bone.layer, "Place");
}

std::vector<std::string> PosableFigurePickedPaths()
{
    std::vector<std::string> paths;
    for (size_t i = 0; i < kFigurePartSetupCount; ++i)
        paths.push_back(PosableFigureBonePath(kFigurePartSetups[i].bone));
    for (const char* goal :
         {ContentNames::kLeftFootGoalName, ContentNames::kRightFootGoalName, ContentNames::kLeftHandGoalName,
          ContentNames::kRightHandGoalName, ContentNames::kSpineGoalName, ContentNames::kBodyGoalName, ContentNames::kResetGoalsName})
        paths.push_back(GoalPath(goal));
    paths.push_back(MoveHandlePath());
    paths.push_back(TurnHandlePath());
    return paths;
}

ComponentDescription MakePivotTurnController(const char* bone)
{
    const int index = BoneIndex(bone);
    const std::string path = PosableFigureBonePath(bone);
    const std::string pivotPath =
        index == BipedFigure::kNoParent
            ? std::string()
            : PosableFigureBonePath(BipedFigure::kBones[static_cast<size_t>(BipedFigure::kBones[index].parent)].name) + "/" +
                  PivotName(bone);
    const std::string handlePath = std::string(ContentNames::kHandleRootName) + "/" + bone + ContentNames::kPartHandleSuffix;
    return Script<Manipulation::PartDragController01>(
        "Manipulation.PartDragController01",
        [path, pivotPath, handlePath](Manipulation::PartDragController01& controller, const DescribedObjects& objects)
        {
            SetControllerHolders(controller, objects, path);
            SetSceneAssignedMembers(controller, objects, path);
            controller.movedObject = TransformAt(objects, path);
            controller.referenceObject = TransformAt(objects, path);
            controller.pivotJoint = TransformAt(objects, pivotPath);
            controller.handle = TransformAt(objects, handlePath);
            controller.ikComponent = FigureIk(objects);
            controller.turnRate = kPivotTurnRate;
        });
}

std::vector<GameObjectDescription> MakePosableFigureObjects(int layer)
{
    std::vector<GameObjectDescription> roots;
    roots.push_back(MakeOrientationHolder(layer));
    roots.push_back(MakeHandleRoot(layer));
    GameObjectDescription moveHolder = Described(ContentNames::kMoveHandleHolderName, ContentNames::kUntaggedTag, Vector3f::zero, layer);
    moveHolder.children.push_back(MakeWholeFigureHandle(ContentNames::kMoveHandleName, MoveHandlePath(), ContentNames::kRootHandleTag,
                                                        Vector3f(0.0f, 0.01f, 0.0f), layer));
    roots.push_back(moveHolder);
    GameObjectDescription handles = Described(ContentNames::kFigureHandlesObjectName, ContentNames::kUntaggedTag, Vector3f::zero, layer);
    // The turn handle stands a quarter turn short of the figure's yaw: its
    // controller gives the figure the handle's yaw plus 90 degrees.
    GameObjectDescription turn = MakeWholeFigureHandle(ContentNames::kTurnHandleName, TurnHandlePath(), ContentNames::kFigureHandleGroupTag,
                                                       Vector3f(0.0f, 0.01f, 0.45f), layer);
    turn.localRotation = EulerToQuaternion(Vector3f(0.0f, Deg2Rad(-90.0f), 0.0f), kOrderDefault);
    handles.children.push_back(turn);
    roots.push_back(handles);
    roots.push_back(Described(ContentNames::kFreePartName, ContentNames::kUntaggedTag, kFreePartPosition, layer));
    roots.push_back(Described(ContentNames::kPivotReferenceName, ContentNames::kUntaggedTag, Vector3f::zero, layer));
    roots.push_back(MakeGoals());
    return roots;
}

void AddFigureHighlightMaterials(DataFolderDescription& description)
{
    const struct
    {
        const char* path;
        const char* colour;
    } materials[] = {
        {ContentNames::kHighlightMaterialPath, "[1, 0.55, 0.1, 1]"},
        {ContentNames::kSelectionHighlightMaterialPath, "[0.2, 0.65, 1, 1]"},
    };
    for (const auto& material : materials)
    {
        AssetDescription& entry = description.assets.emplace_back();
        entry.kind = kMaterialAssetKind;
        entry.name = material.path;
        entry.resourcePath = material.path;
        entry.parameters = std::string(R"({"shader": "Standard", "colors": {"_Color": )") + material.colour + "}}";
    }
}

void AddFigureTetherLineAssets(DataFolderDescription& description)
{
    // The line takes its colour from the texture, which repeats along it as
    // the tether stretches.
    char parameters[128];
    std::snprintf(parameters, sizeof(parameters), R"({"generator": "solid", "width": 4, "height": 4, "color": [%g, %g, %g, 1]})",
                  kTetherLineColour[0], kTetherLineColour[1], kTetherLineColour[2]);
    AssetDescription& texture = description.assets.emplace_back();
    texture.kind = kTextureAssetKind;
    texture.name = kTetherLineTextureName;
    texture.parameters = parameters;
    AssetDescription& material = description.assets.emplace_back();
    material.kind = kMaterialAssetKind;
    material.name = kTetherLineMaterialName;
    material.parameters =
        std::string(R"({"shader": "Unlit/Texture", "textures": {"_MainTex": {"texture": ")") + kTetherLineTextureName + R"("}}})";
}
