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
#include "ScriptingApi/Core/Material.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshRenderer.h"
#include "Runtime/Graphics/Mesh/SkinnedMesh/SkinnedMeshRenderer.h"
#include "Runtime/Math/MathConstants.h"
#include "Tools/BundleMaker/AppSceneParts.h"
#include "Tools/BundleMaker/Kinds/FigureKind.h"
#include "Tools/BundleMaker/Kinds/FigureMeshes.h"
#include "Tools/BundleMaker/Kinds/MaterialKind.h"
#include "Tools/BundleMaker/Kinds/TextureKind.h"

using namespace AppScene;

const FigurePartSetup kFigurePartSetups[] = {
    {"Pelvis", FigurePartController::kOwnAxes, FigurePartCollider::kBox},
    {"LeftUpperLeg", FigurePartController::kTurnAboutPivot, FigurePartCollider::kCapsule},
    {"LeftLowerLeg", FigurePartController::kOwnAxes, FigurePartCollider::kCapsule},
    {"LeftFoot", FigurePartController::kOwnAxes, FigurePartCollider::kBox},
    {"RightUpperLeg", FigurePartController::kTurnAboutPivot, FigurePartCollider::kCapsule},
    {"RightLowerLeg", FigurePartController::kOwnAxes, FigurePartCollider::kCapsule},
    {"RightFoot", FigurePartController::kOwnAxes, FigurePartCollider::kBox},
    {"Spine", FigurePartController::kOwnAxes, FigurePartCollider::kBox},
    {"Chest", FigurePartController::kTurnAboutPivot, FigurePartCollider::kBox},
    {"LeftShoulder", FigurePartController::kOwnAxes, FigurePartCollider::kBox},
    {"LeftUpperArm", FigurePartController::kOwnAxes, FigurePartCollider::kCapsule},
    {"LeftForearm", FigurePartController::kOwnAxes, FigurePartCollider::kCapsule},
    {"LeftHand", FigurePartController::kOwnAxes, FigurePartCollider::kBox},
    {"RightShoulder", FigurePartController::kOwnAxes, FigurePartCollider::kBox},
    {"RightUpperArm", FigurePartController::kOwnAxes, FigurePartCollider::kCapsule},
    {"RightForearm", FigurePartController::kOwnAxes, FigurePartCollider::kCapsule},
    {"RightHand", FigurePartController::kOwnAxes, FigurePartCollider::kBox},
    {"Neck", FigurePartController::kOwnAxes, FigurePartCollider::kBox},
    {"Head", FigurePartController::kTurnAboutPivot, FigurePartCollider::kBox},
};
const size_t kFigurePartSetupCount = sizeof(kFigurePartSetups) / sizeof(kFigurePartSetups[0]);

namespace
{
// The body part whose renderer's bounds frame the goal drag.
constexpr const char* kGoalReferenceBone = "Chest";
// The goal markers' size and where the spine and body goals and the reset
// marker stand (metres, figure space).
constexpr float kGoalMarkerSize = 0.08f;
// The rig joints along the spine, from the first control point to the last.
constexpr struct
{
    const char* joint;
    const char* bone;
} kRigJoints[] = {
    {ContentNames::kRigJointAName, "Pelvis"}, {ContentNames::kRigJointBName, "Spine"},  {ContentNames::kRigJointCName, "Chest"},
    {ContentNames::kRigJointDName, "Neck"},   {ContentNames::kRigJointLastName, "Head"},
};
constexpr float kRigCurveParameters[] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};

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

std::string GoalPath(const char* goal)
{
    return std::string(ContentNames::kIkGoalsObjectName) + "/" + goal;
}

std::string TurnHandlePath()
{
    return std::string(ContentNames::kFigureHandlesObjectName) + "/" + ContentNames::kTurnHandleName;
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
            "Manipulation.PartDragController08",
            [path](Manipulation::PartDragController08& controller, const DescribedObjects& objects) { SetControllerHolders(controller, objects, path); });
    const size_t bone = static_cast<size_t>(BoneIndex(setup.bone));
    const std::string pivotPath = PosableFigurePath() + "/" + BonePathBelowFigure(static_cast<size_t>(BipedFigure::kBones[bone].parent));
    const std::string handlePath = std::string(ContentNames::kHandleRootName) + "/" + setup.bone + ContentNames::kPartHandleSuffix;
    return Script<Manipulation::PartDragController01>("Manipulation.PartDragController01",
                                                      [path, pivotPath, handlePath](Manipulation::PartDragController01& controller, const DescribedObjects& objects)
                                                      {
                                                          SetControllerHolders(controller, objects, path);
                                                          SetSceneAssignedMembers(controller, objects, path);
                                                          controller.movedObject = TransformAt(objects, path);
                                                          controller.referenceObject = TransformAt(objects, path);
                                                          controller.pivotJoint = TransformAt(objects, pivotPath);
                                                          controller.handle = TransformAt(objects, handlePath);
                                                          controller.ikComponent = FigureIk(objects);
                                                      });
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
    figure.components.push_back(Script<Posing::BipedIkComponent>("Posing.BipedIkComponent",
                                                                 [](Posing::BipedIkComponent& ik, const DescribedObjects& objects)
                                                                 {
                                                                     managed::Ref<VeltoEngine::Transform> root = TransformAt(objects, PosableFigurePath());
                                                                     Posing::BipedBoneSet::AutoDetect(ik.bones, root.Get(),
                                                                                                      Posing::BipedDetectOptions::get_Default());
                                                                     // The aim turns the spine so that the head's
                                                                     // forward axis points at its target.
                                                                     if (ik.solvers && ik.solvers->aim)
                                                                         ik.solvers->aim->aimTransform = TransformAt(objects, PosableFigureBonePath("Head"));
                                                                 }));
    for (GameObjectDescription& bone : figure.children)
        FitOutBones(bone, PosableFigurePath(), layer);
    return figure;
}

GameObjectDescription MakeOrientationHolder(int layer)
{
    GameObjectDescription holder = Described(ContentNames::kOrientationHolderName, ContentNames::kFigureRigTag, Vector3f::zero, layer);
    // The curve's six points (the figure rig writes five of them).
    holder.components.push_back(
        Script<Screens::ControlPointCurve>("Screens.ControlPointCurve", [](Screens::ControlPointCurve& curve, const DescribedObjects&) { curve.Reset(); }));
    holder.components.push_back(Script<Manipulation::FigureRig>(
        "Manipulation.FigureRig",
        [](Manipulation::FigureRig& rig, const DescribedObjects& objects)
        {
            const size_t count = sizeof(kRigCurveParameters) / sizeof(kRigCurveParameters[0]);
            rig.drivenObjects = VeltoEngine::ArrayOf<VeltoEngine::Transform>::Create(static_cast<int32_t>(count));
            rig.curveParameters = managed::NewArray<float>(static_cast<int32_t>(count));
            for (size_t i = 0; i < count; ++i)
            {
                (*rig.drivenObjects)[static_cast<int32_t>(i)] = TransformAt(
                    objects, std::string(ContentNames::kOrientationHolderName) + "/" + ContentNames::kRigPointsObjectName + "/" + ContentNames::kRigPointNamePrefix + std::to_string(i + 1));
                (*rig.curveParameters)[static_cast<int32_t>(i)] = kRigCurveParameters[i];
            }
        }));
    holder.children.push_back(MakeFigure(layer));
    GameObjectDescription points = Described(ContentNames::kRigPointsObjectName, ContentNames::kUntaggedTag, Vector3f::zero, layer);
    for (size_t i = 0; i < sizeof(kRigJoints) / sizeof(kRigJoints[0]); ++i)
        points.children.push_back(Described(ContentNames::kRigPointNamePrefix + std::to_string(i + 1), ContentNames::kUntaggedTag, RestPoint(kRigJoints[i].bone, Vector3f::zero), layer));
    holder.children.push_back(points);
    return holder;
}

// The handles the turning parts' controllers move with the finger, one per
// such part, at the part's middle.
GameObjectDescription MakeHandleRoot(int layer)
{
    GameObjectDescription root = Described(ContentNames::kHandleRootName, ContentNames::kUntaggedTag, Vector3f::zero, layer);
    for (const FigurePartSetup& setup : kFigurePartSetups)
        if (setup.controller == FigurePartController::kTurnAboutPivot)
            root.children.push_back(Described(std::string(setup.bone) + ContentNames::kPartHandleSuffix, ContentNames::kPartHandleTag, PartCentre(setup.bone), layer));
    return root;
}

// `path`: where the handle lies in the scene (the turn handle under the
// handle group, whose position the move carries).
GameObjectDescription MakeWholeFigureHandle(const char* name, const std::string& path, const char* tag, Vector3f position, int layer)
{
    GameObjectDescription handle = Described(name, tag, position, layer);
    handle.localScale = Vector3f(0.3f, 0.02f, 0.3f);
    handle.components.push_back(PartMesh("Cube.fbx"));
    handle.components.push_back(PartRenderer("Standard Material"));
    handle.components.push_back(BoxColliderOf(Vector3f::zero, Vector3f::one));
    handle.components.push_back(Script("Frames.FrameEditorLink"));
    handle.components.push_back(DragIndicatorOff());
    handle.components.push_back(Script<Manipulation::PartDragController03>(
        "Manipulation.PartDragController03",
        [path](Manipulation::PartDragController03& controller, const DescribedObjects& objects)
        {
            SetControllerHolders(controller, objects, path);
            controller.turnHandle = GameObjectAt(objects, TurnHandlePath());
            controller.figurePivot = GameObjectAt(objects, ContentNames::kOrientationHolderName);
            // The eight objects placed about the figure that go with it: the
            // limb and reset goals, the part handles, the free part and the
            // move handle (the turn handle goes with its group).
            controller.carriedObjects = GameObjectsAt(
                objects, {GoalPath(ContentNames::kLeftFootGoalName), GoalPath(ContentNames::kRightFootGoalName), GoalPath(ContentNames::kLeftHandGoalName),
                          GoalPath(ContentNames::kRightHandGoalName), GoalPath(ContentNames::kResetGoalsName), ContentNames::kHandleRootName,
                          ContentNames::kFreePartName, ContentNames::kMoveHandleName});
            controller.carriedFirst = GameObjectAt(objects, GoalPath(ContentNames::kSpineGoalName));
            controller.carriedLast = GameObjectAt(objects, GoalPath(ContentNames::kBodyGoalName));
            // No optional group: five entries, the first unset.
            controller.optionalGroup = managed::NewArray<managed::Ref<VeltoEngine::GameObject>>(Manipulation::PartDragController03::kOptionalCount);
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
    GameObjectDescription handle = Described(kTetherHandleName, ContentNames::kUntaggedTag, kTetherHandlePosition - kFreePartPosition, layer);
    handle.components.push_back(BoxColliderOf(Vector3f::zero, Vector3f(kTetherKnobSize, kTetherKnobSize, kTetherKnobSize)));
    handle.components.push_back(Engine("LineRenderer", nullptr,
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

GameObjectDescription MakeGoal(const char* name, Vector3f position, int layer)
{
    GameObjectDescription goal = Described(name, ContentNames::kUntaggedTag, position, layer);
    goal.localScale = Vector3f(kGoalMarkerSize, kGoalMarkerSize, kGoalMarkerSize);
    goal.components.push_back(PartMesh("New-Sphere.fbx"));
    goal.components.push_back(PartRenderer("Standard Material"));
    goal.components.push_back(BoxColliderOf(Vector3f::zero, Vector3f::one));
    goal.components.push_back(Script("Frames.FrameEditorLink"));
    goal.components.push_back(DragIndicatorOff());
    const std::string path = GoalPath(name);
    goal.components.push_back(Script<Manipulation::PartDragController101>(
        "Manipulation.PartDragController101",
        [path](Manipulation::PartDragController101& controller, const DescribedObjects& objects)
        {
            SetControllerHolders(controller, objects, path);
            controller.dragTarget = GameObjectAt(objects, path);
            controller.ikComponent = FigureIk(objects);
            controller.group = GameObjectsAt(objects, {});
            controller.limbMarkers = GameObjectsAt(objects, {GoalPath(ContentNames::kLeftFootGoalName), GoalPath(ContentNames::kRightFootGoalName),
                                                             GoalPath(ContentNames::kLeftHandGoalName), GoalPath(ContentNames::kRightHandGoalName)});
            controller.bodyAnchor = GameObjectAt(objects, GoalPath(ContentNames::kBodyGoalName));
        }));
    return goal;
}

GameObjectDescription MakeGoals(int layer)
{
    GameObjectDescription goals = Described(ContentNames::kIkGoalsObjectName, ContentNames::kUntaggedTag, Vector3f::zero, layer);
    const float reach = 0.5f * BipedFigure::kBones[static_cast<size_t>(BoneIndex("LeftHand"))].size[0];
    goals.children = {
        MakeGoal(ContentNames::kLeftFootGoalName, RestPoint("LeftFoot", Vector3f::zero), layer),
        MakeGoal(ContentNames::kRightFootGoalName, RestPoint("RightFoot", Vector3f::zero), layer),
        MakeGoal(ContentNames::kLeftHandGoalName, RestPoint("LeftHand", Vector3f(-reach, 0.0f, 0.0f)), layer),
        MakeGoal(ContentNames::kRightHandGoalName, RestPoint("RightHand", Vector3f(reach, 0.0f, 0.0f)), layer),
        MakeGoal(ContentNames::kSpineGoalName, RestPoint("Chest", Vector3f(0.0f, 0.0f, 0.25f)), layer),
        MakeGoal(ContentNames::kBodyGoalName, RestPoint("Pelvis", Vector3f(0.0f, 0.0f, 0.25f)), layer),
        MakeGoal(ContentNames::kResetGoalsName, RestPoint("Pelvis", Vector3f(0.6f, 0.0f, 0.0f)), layer),
    };
    return goals;
}
} // namespace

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
}

std::vector<GameObjectDescription> MakePosableFigureObjects(int layer)
{
    std::vector<GameObjectDescription> roots;
    roots.push_back(MakeOrientationHolder(layer));
    roots.push_back(MakeHandleRoot(layer));
    roots.push_back(MakeWholeFigureHandle(ContentNames::kMoveHandleName, ContentNames::kMoveHandleName, ContentNames::kRootHandleTag,
                                          Vector3f(0.0f, 0.01f, 0.0f), layer));
    GameObjectDescription handles = Described(ContentNames::kFigureHandlesObjectName, ContentNames::kUntaggedTag, Vector3f::zero, layer);
    handles.children.push_back(MakeWholeFigureHandle(ContentNames::kTurnHandleName, TurnHandlePath(), ContentNames::kFigureHandleGroupTag,
                                                     Vector3f(0.0f, 0.01f, 0.45f), layer));
    roots.push_back(handles);
    roots.push_back(Described(ContentNames::kFreePartName, ContentNames::kUntaggedTag, kFreePartPosition, layer));
    roots.push_back(Described(ContentNames::kPivotReferenceName, ContentNames::kUntaggedTag, Vector3f::zero, layer));
    roots.push_back(MakeGoals(layer));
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
    material.parameters = std::string(R"({"shader": "Unlit/Texture", "textures": {"_MainTex": {"texture": ")") + kTetherLineTextureName + R"("}}})";
}
