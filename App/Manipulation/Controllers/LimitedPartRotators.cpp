/*
 * Drives a family of part rotators from constant specs, and two simple toggles. For a rotator, a
 * press reads the part's local angles into signed totals, each move tests the totals against the
 * spec's limits and turns the part by the accepted steps, and the release puts materials and
 * handle children back. The limits apply to the totals and not to the part's angles, so a total
 * and its turn must change together and with matching signs. Most concrete classes only supply a
 * spec; a few override hooks to add logs, choose the editor or turn about the camera's axes.
 * PartToggle stands apart: its press flips the part between zero and an open angle.
 */
#include "App/Manipulation/Controllers/LimitedPartRotators.h"

#include <cmath>
#include <cstring>
#include <string>

#include "App/Frames/FramesTexts.h"
#include "App/Manipulation/Controllers/PartControllersKit.h"
#include "App/Manipulation/Controllers/PartControllersTexts.h"
#include "App/Manipulation/Controllers/Present.h"
#include "App/Manipulation/SelectionHud.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Debug.h"
#include "ScriptingApi/Core/Input.h"

namespace Manipulation
{
namespace
{
using managed::Ref;
using VeltoEngine::GameObject;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;
using RotatorSpec = LimitedRotatorSpec;
namespace LimitedTexts = LimitedRotatorTexts;

// Total::None switches the axis off: OnDrag feeds 0 for it and Drive skips its TakeStep, so the
// zero limits are not tested.
constexpr RotatorSpec::Axis kLimitedNoAxis{RotatorSpec::Total::None, 0.0f, 0.0f, 0.0f, false};
// The limits are exclusive and hold for the total. The factor enlarges the step in the limit test
// alone, not in the turn.
constexpr RotatorSpec::Axis LimitedAxis(RotatorSpec::Total total, float factor, float low, float high)
{
    return RotatorSpec::Axis{total, factor, low, high, false};
}
constexpr RotatorSpec::Axis LimitedFreeAxis(RotatorSpec::Total total)
{
    return RotatorSpec::Axis{total, 0.0f, 0.0f, 0.0f, true};
}

// 34 to 39: the roll within (-30, 30) on the horizontal, the pitch within
// (-40, 40) on the vertical (38, 39: (-30, 30)), the yaw zeroed.
constexpr RotatorSpec LimitedRoller(const char* handle, bool marks, float pitchLimit)
{
    // The angle zeroed after each move has to be the one that neither axis drives: 1 stands for y
    // here, because roll and pitch are driven. The limited specs below that drive two angles
    // follow the same rule.
    return RotatorSpec{2,
                RotatorSpec::Handle::ByName,
                handle,
                nullptr,
                nullptr,
                RotatorSpec::Hidden::TwoRenderers,
                true,
                marks,
                LimitedPartRotator::kGain,
                LimitedAxis(RotatorSpec::Total::Roll, 2.0f, -30.0f, 30.0f),
                LimitedAxis(RotatorSpec::Total::Pitch, 2.0f, -pitchLimit, pitchLimit),
                1,
                nullptr,
                1};
}

// The roll limits are lopsided and follow the mirroring. For a part with the sign name the total
// equals the local z angle, which stays within (-35, 70); for any other name the total is its
// negative, so z stays within (-70, 35).
constexpr RotatorSpec kLimited31{2,
                   RotatorSpec::Handle::ByPair,
                   LimitedTexts::kPairAFirst,
                   LimitedTexts::kPairASecond,
                   LimitedTexts::kPairATest,
                   RotatorSpec::Hidden::FirstRenderer,
                   false,
                   false,
                   LimitedPartRotator::kGain,
                   LimitedAxis(RotatorSpec::Total::Yaw, 1.0f, -80.0f, 80.0f),
                   LimitedAxis(RotatorSpec::Total::Roll, 1.0f, -35.0f, 70.0f),
                   0,
                   LimitedTexts::kSignName31,
                   1};
// Drive is overridden for this spec, so its axes matter only in OnDrag, where a horizontal total
// other than None makes the horizontal finger axis count.
constexpr RotatorSpec kLimited33{1,
                   RotatorSpec::Handle::SetInScene,
                   nullptr,
                   nullptr,
                   nullptr,
                   RotatorSpec::Hidden::ActivatedAtRelease,
                   true,
                   true,
                   PartDragController33::kCameraGain,
                   LimitedFreeAxis(RotatorSpec::Total::Yaw),
                   LimitedFreeAxis(RotatorSpec::Total::Pitch),
                   0,
                   nullptr,
                   1};
// Built as a changed copy inside a lambda so that the spec stays constexpr. It differs from a
// plain roller only in writing no log at release.
constexpr RotatorSpec kLimited34 = [] {
    RotatorSpec spec = LimitedRoller(LimitedTexts::kHandleH1, true, 40.0f);
    spec.releaseLogs = 0;
    return spec;
}();
constexpr RotatorSpec kLimited35 = LimitedRoller(LimitedTexts::kHandleH1, false, 40.0f);
constexpr RotatorSpec kLimited36 = LimitedRoller(LimitedTexts::kHandleH2, true, 40.0f);
constexpr RotatorSpec kLimited37 = LimitedRoller(LimitedTexts::kHandleH2, false, 40.0f);
constexpr RotatorSpec kLimited38 = LimitedRoller(LimitedTexts::kHandleH3, true, 30.0f);
constexpr RotatorSpec kLimited39 = LimitedRoller(LimitedTexts::kHandleH3, false, 30.0f);
// Yaw and pitch totals run opposite to the local angles. The yaw limits (-25, 40) therefore keep
// the local y angle within (-40, 25), and the pitch limits (-70, 45) keep x within (-45, 70).
constexpr RotatorSpec kLimited42{2,
                   RotatorSpec::Handle::ByPair,
                   LimitedTexts::kPairBFirst,
                   LimitedTexts::kPairBSecond,
                   LimitedTexts::kPairBTest42,
                   RotatorSpec::Hidden::FirstRenderer,
                   false,
                   false,
                   LimitedPartRotator::kGain,
                   LimitedAxis(RotatorSpec::Total::Yaw, 2.0f, -25.0f, 40.0f),
                   LimitedAxis(RotatorSpec::Total::Pitch, 2.0f, -70.0f, 45.0f),
                   2,
                   nullptr,
                   1};
// Chooses between the same two handles as kLimited42, but by a test name of its own and from the
// direct parent. Its release log is written twice.
constexpr RotatorSpec kLimited44{1,
                   RotatorSpec::Handle::ByPair,
                   LimitedTexts::kPairBFirst,
                   LimitedTexts::kPairBSecond,
                   LimitedTexts::kPairBTest44,
                   RotatorSpec::Hidden::FirstRenderer,
                   false,
                   false,
                   LimitedPartRotator::kGain,
                   LimitedAxis(RotatorSpec::Total::Yaw, 2.0f, -40.0f, 40.0f),
                   LimitedAxis(RotatorSpec::Total::Pitch, 2.0f, -50.0f, 50.0f),
                   2,
                   nullptr,
                   2};
// Only the vertical drag turns this part. The limits are symmetric, so mirroring by name changes
// the direction of the roll and not its range.
constexpr RotatorSpec kLimited45{1,
                   RotatorSpec::Handle::ByPair,
                   LimitedTexts::kPairCFirst,
                   LimitedTexts::kPairCSecond,
                   LimitedTexts::kPairCTest,
                   RotatorSpec::Hidden::FirstRenderer,
                   false,
                   true,
                   LimitedPartRotator::kGain,
                   kLimitedNoAxis,
                   LimitedAxis(RotatorSpec::Total::Roll, 1.0f, -55.0f, 55.0f),
                   0,
                   LimitedTexts::kSignName45,
                   1};
// A copy of kLimited45 with a yaw axis added and no editor mark, so later changes to kLimited45
// carry over to it.
constexpr RotatorSpec kLimited46 = [] {
    RotatorSpec spec = kLimited45;
    spec.marksEditor = false;
    spec.horizontal = LimitedAxis(RotatorSpec::Total::Yaw, 1.0f, -50.0f, 50.0f);
    return spec;
}();

std::string LimitedNameOf(const Ref<GameObject>& object)
{
    return managed::String::ToUTF8(RequirePresent(object).get_name().Get()).c_str();
}

Ref<GameObject> LimitedHandleChild(const Ref<GameObject>& holder, int32_t index)
{
    Ref<Transform> child = RequireTransform(holder).GetChild(index);
    return RequirePresent(child).get_gameObject();
}

void LimitedLog(const std::string& text)
{
    VeltoEngine::Debug::Log(managed::String::Create(text.c_str()).Get());
}

// The first material of the renderer made the given one.
void LimitedSetFirstMaterial(const Ref<GameObject>& rendererObject, const Ref<VeltoEngine::Material>& material)
{
    SelectionVisuals& visuals = GetSelectionVisuals();
    Ref<MaterialArray> materials = visuals.GetMaterials(&RequirePresent(rendererObject));
    // The renderer must have at least one material. The other slots go back as they were read.
    RequireElement(materials, 0) = material;
    visuals.SetMaterials(rendererObject.Get(), materials.Get());
}

Ref<VeltoEngine::Material> LimitedFirstMaterial(const Ref<MaterialArray>& materials)
{
    return RequireElement(materials, 0);
}
} // namespace

void LimitedPartRotator::Describe(managed::ClassBuilder<LimitedPartRotator>& d)
{
    using namespace managed;
    d.Name(kManipulationNamespace, "LimitedPartRotator", kAppAssembly).Flags(kTypeAbstract);
    d.Field("partObject", &LimitedPartRotator::partObject, kFieldPrivate | kFieldNotSerialized);
    // Start reads this field without setting it, so it must be filled before Start runs.
    d.Field("rendererObject", &LimitedPartRotator::rendererObject, kFieldPublic);
    d.Field("savedMaterials", &LimitedPartRotator::savedMaterials, kFieldPrivate | kFieldNotSerialized);
    d.Field("rollTotal", &LimitedPartRotator::rollTotal, kFieldPrivate | kFieldNotSerialized);
    d.Field("pitchTotal", &LimitedPartRotator::pitchTotal, kFieldPrivate | kFieldNotSerialized);
    d.Field("yawTotal", &LimitedPartRotator::yawTotal, kFieldPrivate | kFieldNotSerialized);
    d.Method<&LimitedPartRotator::Start>("Start", kMethodPrivate);
    d.Method<&LimitedPartRotator::OnPress>("OnPress");
    d.Method<&LimitedPartRotator::OnDrag>("OnDrag");
    d.Method<&LimitedPartRotator::OnRelease>("OnRelease");
    d.Method<&LimitedPartRotator::RotateBy>("RotateBy", kMethodPublic | kMethodVirtual).Params({"x", "y", "z"});
    // The engine's pointer messages.
    d.Method<&LimitedPartRotator::OnPress>("OnCursorPress", kMethodPrivate);
    d.Method<&LimitedPartRotator::OnDrag>("OnCursorDrag", kMethodPrivate);
    d.Method<&LimitedPartRotator::OnRelease>("OnCursorRelease", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(LimitedPartRotator)

#define MANIPULATION_DESCRIBE_LIMITED(Cls, spec)                                                                                          \
    void Cls::Describe(managed::ClassBuilder<Cls>& d)                                                                                      \
    {                                                                                                                                      \
        d.Name(kManipulationNamespace, #Cls, kAppAssembly).Flags(managed::kTypeSealed);                                                    \
    }                                                                                                                                      \
    MANAGED_CLASS_DEFINE(Cls)                                                                                                              \
    const LimitedRotatorSpec& Cls::Spec() const                                                                                            \
    {                                                                                                                                      \
        return spec;                                                                                                                       \
    }
MANIPULATION_DESCRIBE_LIMITED(PartDragController31, kLimited31)
MANIPULATION_DESCRIBE_LIMITED(PartDragController34, kLimited34)
MANIPULATION_DESCRIBE_LIMITED(PartDragController35, kLimited35)
MANIPULATION_DESCRIBE_LIMITED(PartDragController36, kLimited36)
MANIPULATION_DESCRIBE_LIMITED(PartDragController37, kLimited37)
MANIPULATION_DESCRIBE_LIMITED(PartDragController38, kLimited38)
MANIPULATION_DESCRIBE_LIMITED(PartDragController39, kLimited39)
MANIPULATION_DESCRIBE_LIMITED(PartDragController42, kLimited42)
MANIPULATION_DESCRIBE_LIMITED(PartDragController44, kLimited44)
MANIPULATION_DESCRIBE_LIMITED(PartDragController45, kLimited45)
MANIPULATION_DESCRIBE_LIMITED(PartDragController46, kLimited46)
#undef MANIPULATION_DESCRIBE_LIMITED

void PartDragController33::Describe(managed::ClassBuilder<PartDragController33>& d)
{
    using namespace managed;
    d.Name(kManipulationNamespace, "PartDragController33", kAppAssembly).Flags(kTypeSealed);
    d.Field("camera", &PartDragController33::camera, kFieldPrivate | kFieldNotSerialized);
    // Registered under the name of the base class's entry, but with two values where that one
    // takes three. C++ code calls it RotateAbout.
    d.Method<&PartDragController33::RotateAbout>("RotateBy", kMethodPublic).Params({"a", "b"});
}
MANAGED_CLASS_DEFINE(PartDragController33)

const LimitedRotatorSpec& PartDragController33::Spec() const
{
    return kLimited33;
}

// Turns an angle of 0 to 360 into a signed one: 350 gives -10 and 30 stays 30. Exactly 180 could
// take either sign, so it returns false and leaves signedAngle alone, and the caller keeps its
// earlier total. Zero and values outside 0 to 360 give 0.
bool LimitedPartRotator::SignedAngle(float v, float& signedAngle)
{
    if (v == 180.0f)
        return false;
    if (v > 180.0f && v < 360.0f)
        signedAngle = v - 360.0f;
    else if (v > 0.0f && v < 180.0f)
        signedAngle = v;
    else
        signedAngle = 0.0f;
    return true;
}

Transform& LimitedPartRotator::Part()
{
    return RequireTransform(partObject);
}

// Specs without a sign name count as following, so only kLimited31, kLimited45 and kLimited46 can
// mirror the roll. The whole name has to match, not a part of it.
bool LimitedPartRotator::RollFollowsName()
{
    const RotatorSpec& spec = Spec();
    return spec.signName == nullptr || LimitedNameOf(partObject) == spec.signName;
}

// Returns a reference so that TakeStep can add to the member itself. None would fall through to
// rollTotal, which is why Drive tests for it before taking a horizontal step.
float& LimitedPartRotator::TotalOf(LimitedRotatorSpec::Total total)
{
    switch (total)
    {
    case RotatorSpec::Total::Yaw:
        return yawTotal;
    case RotatorSpec::Total::Pitch:
        return pitchTotal;
    default:
        return rollTotal;
    }
}

void LimitedPartRotator::Start()
{
    const RotatorSpec& spec = Spec();
    // The part is the parent of this object, or its grandparent at level 2, so both levels must
    // exist for such specs.
    Ref<Transform> up = RequirePresent(Posing::TransformOf(this)).get_parent();
    if (spec.partLevel == 2)
        up = RequirePresent(up).get_parent();
    partObject = RequirePresent(up).get_gameObject();
    if (spec.handle == RotatorSpec::Handle::ByName)
        dragBehaviourHolder = GameObject::Find(managed::String::Create(spec.handleName).Get());
    else if (spec.handle == RotatorSpec::Handle::ByPair)
    {
        // A part with the test name takes the first handle and any other name takes the second.
        // With SetInScene neither branch runs and dragBehaviourHolder stays as it was given.
        const char* name = LimitedNameOf(partObject) == spec.pairTest ? spec.handleName : spec.pairSecond;
        dragBehaviourHolder = GameObject::Find(managed::String::Create(name).Get());
    }
    // Taken before any press has highlighted the renderer, because the release restores from this
    // array.
    savedMaterials = GetSelectionVisuals().GetMaterials(&RequirePresent(rendererObject));
    LoadHighlightMaterial();
    editorObject = GameObject::FindWithTag(managed::String::Create(Frames::FramesTexts::kFrameEditorTag).Get());
    rollTotal = 0.0f;
    pitchTotal = 0.0f;
    // Comes last because an override such as PartDragController37's already reads the part.
    AfterStart();
}

void LimitedPartRotator::MarkEditor()
{
    SetCurrentFrameEdited(FrameEditorId::B);
}

void LimitedPartRotator::OnPress()
{
    if (MoreThanOneTouch())
        return;
    const RotatorSpec& spec = Spec();
    dragging = true;
    SetDragBehaviourEnabled(true);
    if (spec.marksEditor)
        MarkEditor();
    // The totals are read again at each press, so the limits count from where the part really
    // stands, even if something else turned it since the last drag.
    const Vector3 angles = Part().get_localEulerAngles();
    float s = 0.0f;
    // A mirrored part stores the negated angle because Drive also turns it by the negated step.
    if (SignedAngle(angles.z, s))
        rollTotal = spec.signName == nullptr || RollFollowsName() ? s : -s;
    // Negated because Drive turns pitch by -d and yaw by -c while the totals grow by d and c. A
    // local x angle of 350 reads as -10 and gives a total of 10; a step of 3 then makes the total
    // 13 and the angle -13.
    if (SignedAngle(angles.x, s))
        pitchTotal = -s;
    if (SignedAngle(angles.y, s))
        yawTotal = -s;
    // ShowChildren ignores its argument for ActivatedAtRelease and would activate the children
    // already at the press.
    if (spec.hidden != RotatorSpec::Hidden::ActivatedAtRelease)
        ShowChildren(false);
    SelectionVisuals& visuals = GetSelectionVisuals();
    if (spec.arrayHighlight)
    {
        workMaterials = visuals.GetMaterials(&RequirePresent(rendererObject));
        MaterialArray& work = RequireValue(workMaterials);
        if (work.GetLength() > 1)
            VeltoEngine::Debug::Log(work.Data()[1].Get());
        // Up to two slots receive the highlight: the first must exist, the second is optional.
        RequireElement(workMaterials, 0) = highlightMaterial;
        if (work.GetLength() > 1)
            work.Data()[1] = highlightMaterial;
        visuals.SetMaterials(rendererObject.Get(), workMaterials.Get());
    }
    else
    {
        LimitedSetFirstMaterial(rendererObject, highlightMaterial);
    }
}

// Tests and books one step; the caller turns the part only on true. With factor 2, limits of 30
// and a total of 25, a step of 2 tests 29 and makes the total 27; the next step of 2 tests 31 and
// is refused. A refused step is dropped whole and not cut to fit, and the total stays as it was.
bool LimitedPartRotator::TakeStep(const RotatorSpec::Axis& axis, float step)
{
    float& total = TotalOf(axis.total);
    if (!axis.unlimited)
    {
        const float tested = axis.factor * step + total;
        // Written as a negated range test, so a NaN is refused too and does not reach the total.
        if (!(tested > axis.low && tested < axis.high))
            return false;
    }
    total += step;
    return true;
}

void LimitedPartRotator::OnDrag()
{
    if (MoreThanOneTouch() || !dragging)
        return;
    const RotatorSpec& spec = Spec();
    const float c = spec.horizontal.total == RotatorSpec::Total::None ? 0.0f : HorizontalDragAxis() * spec.gain;
    const float d = VerticalDragAxis() * spec.gain;
    Drive(c, d);
    Transform& part = Part();
    // Read again after Drive, because turns about the part's own axes also spill into the angle
    // that is not driven. Clearing it on every move, even when both steps were refused, keeps that
    // spill from building up.
    Vector3 angles = part.get_localEulerAngles();
    (spec.zeroed == 0 ? angles.x : spec.zeroed == 1 ? angles.y : angles.z) = 0.0f;
    part.set_localEulerAngles(angles);
}

void LimitedPartRotator::Drive(float c, float d)
{
    const RotatorSpec& spec = Spec();
    const float rollSign = RollFollowsName() ? 1.0f : -1.0f;
    // The two axes are tested separately, so a horizontal step stopped at its limit does not block
    // the vertical one. The test for None has to come first, or the step would be added to
    // rollTotal.
    if (spec.horizontal.total != RotatorSpec::Total::None && TakeStep(spec.horizontal, c))
    {
        if (spec.horizontal.total == RotatorSpec::Total::Roll)
            RotateBy(0.0f, 0.0f, c);
        else
            RotateBy(0.0f, -c, 0.0f);
    }
    if (TakeStep(spec.vertical, d))
    {
        // Only a vertical roll is mirrored by name; the specs that roll on the horizontal axis
        // have no sign name.
        if (spec.vertical.total == RotatorSpec::Total::Roll)
            RotateBy(0.0f, 0.0f, rollSign * d);
        else
            RotateBy(-d, 0.0f, 0.0f);
    }
}

void LimitedPartRotator::RotateBy(float x, float y, float z)
{
    Part().Rotate(x, y, z, VeltoEngine::Space::Self);
}

void LimitedPartRotator::ShowChildren(bool shown)
{
    SelectionVisuals& visuals = GetSelectionVisuals();
    switch (Spec().hidden)
    {
    // Needs a handle with at least two children, while FirstRenderer needs only one.
    case RotatorSpec::Hidden::TwoRenderers:
        visuals.SetRendererEnabled(LimitedHandleChild(dragBehaviourHolder, 0).Get(), shown);
        visuals.SetRendererEnabled(LimitedHandleChild(dragBehaviourHolder, 1).Get(), shown);
        break;
    case RotatorSpec::Hidden::FirstRenderer:
        visuals.SetRendererEnabled(LimitedHandleChild(dragBehaviourHolder, 0).Get(), shown);
        break;
    // Works on the objects and not on their renderers, and activates whatever the argument says.
    // The first child is required and the second optional.
    case RotatorSpec::Hidden::ActivatedAtRelease:
        LimitedHandleChild(dragBehaviourHolder, 0)->SetActive(true);
        if (RequireTransform(dragBehaviourHolder).get_childCount() > 1)
            LimitedHandleChild(dragBehaviourHolder, 1)->SetActive(true);
        break;
    }
}

void LimitedPartRotator::WriteLog(const char* text)
{
    LimitedLog(text);
}

// Tests neither touches nor dragging, unlike the press and the move, so the highlight is taken off
// even while another finger is still down.
void LimitedPartRotator::OnRelease()
{
    const RotatorSpec& spec = Spec();
    dragging = false;
    SetDragBehaviourEnabled(false);
    // The hook lets PartDragController33 write a log line before its children are activated.
    BeforeShowingChildren();
    ShowChildren(true);
    // The array highlight may have changed two slots, so the whole saved array goes back;
    // otherwise only slot 0 was changed and only that one is restored.
    if (spec.arrayHighlight)
        GetSelectionVisuals().SetMaterials(&RequirePresent(rendererObject), savedMaterials.Get());
    else
        LimitedSetFirstMaterial(rendererObject, LimitedFirstMaterial(savedMaterials));
    // The spec sets the count: none for kLimited34, two for kLimited44 and one for the others. The
    // scene-set handle of PartDragController33 selects a text of its own.
    for (int i = 0; i < spec.releaseLogs; ++i)
        WriteLog(spec.handle == RotatorSpec::Handle::SetInScene ? LimitedTexts::kCameraTurnReleaseLog : LimitedTexts::kReleaseLog);
}

void PartDragController37::AfterStart()
{
    // These are the raw local angles, so a tilt of -10 is logged as 350 and not as the signed
    // value the totals use.
    const Vector3 angles = Part().get_localEulerAngles();
    LimitedLog(std::string(LimitedTexts::kStartZLog) + managed::String::ToUTF8(managed::Box(angles.z)->ToString().Get()).c_str());
    LimitedLog(std::string(LimitedTexts::kStartXLog) + managed::String::ToUTF8(managed::Box(angles.x)->ToString().Get()).c_str());
}

void PartDragController45::Drive(float c, float d)
{
    LimitedPartRotator::Drive(c, d);
    // Written once per move, even when the step was refused at its limit.
    LimitedLog(LimitedNameOf(partObject));
}

void PartDragController33::AfterStart()
{
    // The camera is looked up once by its tag. The object must exist at Start, while the component
    // is checked only when the first turn needs it.
    Ref<GameObject> cameraObject = GameObject::FindWithTag(managed::String::Create(ContentNames::kMainCameraTag).Get());
    camera = RequirePresent(cameraObject).GetComponent<VeltoEngine::Camera>();
}

// Picks the editor by scene, where the base class marks the second editor.
void PartDragController33::MarkEditor()
{
    SetCurrentFrameEdited(ChooseEditor(EditorChoice::FirstSceneName));
}

// Turns by a about the camera's right vector and then by b about its up vector. Both vectors are
// read before the first turn, so the two turns and the log lines use the same values. Space::Self
// makes their components count along the part's own axes.
void PartDragController33::RotateAbout(float a, float b)
{
    Transform& view = *managed::Cast<Transform>(RequirePresent(camera).get_transform().Get());
    const Vector3 right = view.get_right();
    const Vector3 up = view.get_up();
    Part().RotateAxis(right, a, VeltoEngine::Space::Self);
    Part().RotateAxis(up, b, VeltoEngine::Space::Self);
    LimitedLog(std::string(LimitedTexts::kCameraRightLog) + managed::String::ToUTF8(right.ToString().Get()).c_str());
    LimitedLog(std::string(LimitedTexts::kCameraUpLog) + managed::String::ToUTF8(up.ToString().Get()).c_str());
}

// Replaces the limited drive: the totals just add up and no step is refused. For c = 3 and d = 1
// the part turns by -3 about the up vector and then by 1 about the right vector. Each call logs
// two lines, so a move writes four.
void PartDragController33::Drive(float c, float d)
{
    yawTotal += c;
    pitchTotal += d;
    RotateAbout(0.0f, -c);
    RotateAbout(d, 0.0f);
}

void PartDragController33::BeforeShowingChildren()
{
    LimitedLog(LimitedRotatorTexts::kReleaseLog);
}

// Toggles.
void PartToggle::Describe(managed::ClassBuilder<PartToggle>& d)
{
    using namespace managed;
    d.Name(kManipulationNamespace, "PartToggle", kAppAssembly).Flags(kTypeAbstract);
    d.Field("partObject", &PartToggle::partObject, kFieldPrivate | kFieldNotSerialized);
    d.Field("rendererObject", &PartToggle::rendererObject, kFieldPublic);
    d.Field("savedMaterials", &PartToggle::savedMaterials, kFieldPrivate | kFieldNotSerialized);
    d.Method<&PartToggle::Start>("Start", kMethodPrivate);
    d.Method<&PartToggle::OnPress>("OnPress");
    d.Method<&PartToggle::OnRelease>("OnRelease");
    d.Method<&PartToggle::OnPress>("OnCursorPress", kMethodPrivate);
    d.Method<&PartToggle::OnRelease>("OnCursorRelease", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(PartToggle)

void PartDragController32::Describe(managed::ClassBuilder<PartDragController32>& d)
{
    d.Name(kManipulationNamespace, "PartDragController32", kAppAssembly).Flags(managed::kTypeSealed);
}
MANAGED_CLASS_DEFINE(PartDragController32)

void PartDragController41::Describe(managed::ClassBuilder<PartDragController41>& d)
{
    d.Name(kManipulationNamespace, "PartDragController41", kAppAssembly).Flags(managed::kTypeSealed);
}
MANAGED_CLASS_DEFINE(PartDragController41)

void PartToggle::Start()
{
    // Toggles turn the direct parent, which therefore must exist.
    partObject = RequirePresent(RequirePresent(Posing::TransformOf(this)).get_parent()).get_gameObject();
    if (HasHandle())
        dragBehaviourHolder = GameObject::Find(managed::String::Create(LimitedTexts::kHandleH4).Get());
    savedMaterials = GetSelectionVisuals().GetMaterials(&RequirePresent(rendererObject));
    LoadHighlightMaterial();
    editorObject = GameObject::FindWithTag(managed::String::Create(Frames::FramesTexts::kFrameEditorTag).Get());
}

// The flip happens here and not at the release, which only restores the look. With a handle the
// drag behaviour is switched on for the time of the press; without one the current frame is marked
// as edited instead.
void PartToggle::OnPress()
{
    if (MoreThanOneTouch())
        return;
    if (HasHandle())
        SetDragBehaviourEnabled(true);
    else
        SetCurrentFrameEdited(FrameEditorId::B);
    LimitedSetFirstMaterial(rendererObject, highlightMaterial);
    if (HasHandle())
        LimitedHandleChild(dragBehaviourHolder, 0)->SetActive(false);
    Transform& part = RequireTransform(partObject);
    // The comparison with zero is exact, so any other x angle counts as open: a part at 12.5 goes
    // to 0, and a part at 0 goes to OpenAngle(). Either way the y and z angles are set to 0.
    const Vector3 angles = part.get_localRotation().get_eulerAngles();
    part.set_localEulerAngles(angles.x != 0.0f ? Vector3(0.0f, 0.0f, 0.0f) : Vector3(OpenAngle(), 0.0f, 0.0f));
}

// Undoes the visual changes of the press and leaves the new angle in place. Only toggles with a
// handle have a child to activate again and a drag behaviour to switch off.
void PartToggle::OnRelease()
{
    LimitedSetFirstMaterial(rendererObject, LimitedFirstMaterial(savedMaterials));
    if (HasHandle())
    {
        LimitedHandleChild(dragBehaviourHolder, 0)->SetActive(true);
        SetDragBehaviourEnabled(false);
    }
    LimitedLog(LimitedTexts::kToggleReleaseLog);
}
} // namespace Manipulation
