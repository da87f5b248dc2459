// The first frame editor's pose work: capturing the figure into a frame,
// putting a frame back onto the figure, the part handles and the neighbour
// ghosts.
#include <string>

#include "App/Frames/FrameEditorA.h"
#include "App/Frames/FrameEditorAGhost.h"
#include "App/Frames/FrameNavigationServices.h"
#include "App/Frames/FramesKit.h"
#include "App/Frames/FramesTexts.h"
#include "App/Posing/Components/IkComponentRoot.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/ClassLibrary/StringOperations.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"
#include "ScriptingApi/Core/Debug.h"
#include "ScriptingApi/Core/Renderer.h"

namespace Frames
{
using managed::Ref;
using managed::String;
using VeltoEngine::GameObject;
using VeltoEngine::Quaternion;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;

namespace
{
using PartArray = managed::Array<Ref<Transform>>;

// Turns a null reference into a managed exception carrying the given text, so the callers below
// can work with plain references and a missing object is named at the point where it is first
// needed.
template <class T> T& Required(const Ref<T>& value, const char* what)
{
    if (!value)
        managed::RaiseNullReferenceException(what);
    return *value.Get();
}

Ref<String> FrameTextFormat()
{
    return String::Create(FramesTexts::kFrameTextNumberFormat);
}

// The piece is appended through a C string, so the copy ends at the first zero character.
void AppendText(std::string& text, const Ref<String>& piece)
{
    text += String::ToUTF8(piece.Get()).c_str();
}

// The comparison is exact, case included. Capture and apply pick out the root, the free part and
// the two deferred parts by it, so renaming one of those objects sends it down the ordinary
// branch.
bool HasName(Transform& part, const char* name)
{
    return String::ToUTF8(part.get_name().Get()) == name;
}

FrameSnapshot& SnapshotAt(FrameEditorA& editor, int32_t index)
{
    return Required(editor.frames->GetItem(index), "The frame holds no snapshot.");
}

void SetActive(const Ref<GameObject>& object, bool active, const char* what)
{
    Required(object, what).SetActive(active);
}
} // namespace

void FrameEditorAGhost::Describe(managed::ClassBuilder<FrameEditorAGhost>& d)
{
    using namespace managed;
    d.Name(kFramesNamespace, "FrameEditorAGhost", kAppAssembly).Flags(kTypeSealed);
    d.Field("figure", &FrameEditorAGhost::figure, kFieldPublic);
    d.Field("bones", &FrameEditorAGhost::bones, kFieldPublic);
    d.Field("counterLabel", &FrameEditorAGhost::counterLabel, kFieldPublic);
}
MANAGED_CLASS_DEFINE(FrameEditorAGhost)

void FrameNavigationServices::CaptureFrame(FrameEditorA& editor, int32_t frame)
{
    editor.CaptureFigure(frame);
}

void FrameNavigationServices::ApplyFrame(FrameEditorA& editor, int32_t frame, bool skipBoneRotations)
{
    editor.PoseFigure(frame, skipBoneRotations);
}

void FrameNavigationServices::SetHandlesVisible(FrameEditorA& editor, bool visible)
{
    editor.ShowHandles(visible);
}

void FrameNavigationServices::FadeFreePart(GameObject* part, float alpha)
{
    // A part that draws nothing has no colour to fade.
    if (part == nullptr)
        return;
    Ref<VeltoEngine::Renderer> renderer = part->GetComponent<VeltoEngine::Renderer>();
    if (!renderer)
        return;
    // The renderer's own copy, so a material the part shares stays opaque.
    Ref<VeltoEngine::Material> material = renderer->get_material();
    // The colour is read back first and only its alpha replaced, so the part keeps its hue.
    VeltoEngine::Color colour = material->get_color();
    colour.a = alpha;
    material->set_color(colour);
}

// Records the figure twice: as numbers in the snapshot's arrays and as one line of text at the
// same index. The arrays are filled in the order of bones, positionedParts and rotatedParts, and
// PoseFigure reads them by the same indices, so reordering one of those lists makes older
// snapshots land on the wrong parts.
void FrameEditorA::CaptureFigure(int32_t index)
{
    FrameSnapshot& frame = SnapshotAt(*this, index);
    PartArray& figureBones = Required(bones, "The editor has no bones.");
    PartArray& positioned = Required(positionedParts, "The editor has no positioned parts.");
    PartArray& rotated = Required(rotatedParts, "The editor has no rotated parts.");
    const Ref<String> format = FrameTextFormat();
    // The old text goes first. If a missing part raises an exception further down, the slot is
    // left empty and does not keep a text that no longer matches the partly rewritten snapshot.
    frameTexts->SetItem(index, String::Create(""));

    // The text has five sections parted by '#': bones, part positions, part rotations, the
    // reference rotation and the edited digit. Within the bone section '*' parts the items.
    std::string text;
    for (int32_t i = 0; i < figureBones.GetLength(); ++i)
    {
        Transform& bone = Required(figureBones[i], "A bone of the figure is missing.");
        const Vector3 position = bone.get_position();
        const Quaternion rotation = bone.get_rotation();
        (*frame.bonePositions)[i] = position;
        (*frame.boneRotations)[i] = rotation;
        // The text holds a bone's turn as Euler angles, while the snapshot keeps the quaternion.
        // The rotated parts further down are written as quaternions in both places.
        AppendText(text, position.ToString(format.Get()));
        AppendText(text, rotation.get_eulerAngles().ToString(format.Get()));
        text += '*';
    }
    // Every frame text holds the same number of bone items.
    if (figureBones.GetLength() < FrameSnapshot::kBoneCapacity)
    {
        // The padding item is the same for each unused slot, so its two halves are formatted once,
        // ahead of the loop.
        const std::string zero = String::ToUTF8(Vector3(0.0f, 0.0f, 0.0f).ToString(format.Get()).Get()).c_str();
        const std::string identity = String::ToUTF8(Quaternion::get_identity().get_eulerAngles().ToString(format.Get()).Get()).c_str();
        // The captured bones each ended with a star, so the padding can start with its values, and
        // its last item leaves the star out because '#' closes the section. With two bones and a
        // capacity of four the section reads bone*bone*zero*zero#.
        for (int32_t i = figureBones.GetLength(); i < FrameSnapshot::kBoneCapacity; ++i)
        {
            text += zero;
            text += identity;
            if (i + 1 < FrameSnapshot::kBoneCapacity)
                text += '*';
        }
    }
    text += '#';

    for (int32_t k = 0; k < positioned.GetLength(); ++k)
    {
        Transform& part = Required(positioned[k], "A positioned part is missing.");
        const Vector3 position = part.get_position();
        (*frame.partPositions)[k] = position;
        AppendText(text, position.ToString(format.Get()));
        // The reference rotation comes from the root part and is written to the text after this
        // loop. If no positioned part bears the root name, the snapshot keeps the reference it had
        // before.
        if (HasName(part, FramesTexts::kRootPartName))
            frame.referenceRotation = part.get_localRotation();
    }
    text += '#';

    for (int32_t j = 0; j < rotated.GetLength(); ++j)
    {
        const Quaternion rotation = Required(rotated[j], "A rotated part is missing.").get_localRotation();
        (*frame.partRotations)[j] = rotation;
        AppendText(text, rotation.ToString(format.Get()));
    }
    text += '#';
    // This value uses the default number format, unlike the positions and rotations above, which
    // are written with the shared format string.
    AppendText(text, frame.referenceRotation.ToString());
    text += '#';
    // The edited digit has to stay the last character: the carried text below is made by
    // overwriting just that one.
    text += frame.edited ? '1' : '0';

    const Ref<String> frameText = String::Create(text);
    frameTexts->SetItem(index, frameText);

    // The pose runs on through the frames the user has not set, up to the
    // next key frame.
    text.back() = '0';
    const Ref<String> carriedText = String::Create(text);
    Ref<FrameSnapshot> source = frames->GetItem(index);
    // Copies forward until the first edited frame. If frame 3 is captured, 4 and 5 are unset and 6
    // is edited, then 4 and 5 take the pose, and 6 and everything after it stay as they are.
    for (int32_t l = index + 1; l < frames->GetCount(); ++l)
    {
        Ref<FrameSnapshot> follower = frames->GetItem(l);
        if (Required(follower, "The frame holds no snapshot.").edited)
            break;
        source->CopyTo(follower.Get());
        // Cleared after the copy, so the follower counts as unset whatever the copy brought along.
        // Marked as edited, it would stop the next capture from carrying its pose through here.
        follower->edited = false;
        frameTexts->SetItem(l, carriedText);
    }

    // The start pose's capture refreshes through the editor, which also asks
    // for the deferred unload: the late update after start-up opens the
    // autosave or, back from a tour, the guided project.
    if (index == 0)
        RefreshTimelines();
}

// Works from the outside in: orientation, rotated parts, positioned parts, then bones. The bones
// come last because moving or turning the parts may still affect them, and their stored values are
// world values.
void FrameEditorA::PoseFigure(int32_t index, bool skipBoneRotations)
{
    FrameSnapshot& frame = SnapshotAt(*this, index);
    const Quaternion reference = frame.referenceRotation;
    // These two wait for the positioned loop. Should no rotated part bear one of the names, the
    // positioned part of that name is given the identity rotation.
    Quaternion firstDeferred = Quaternion::get_identity();
    Quaternion secondDeferred = Quaternion::get_identity();
    Transform& orientation = Required(rootOrientation, "The root-orientation object is missing.");

    // How far the figure's yaw turns, for the parts placed in world space.
    float yawChange = 0.0f;
    if (IsActiveSceneFirstEditors())
    {
        // The old yaw must be read before the new rotation is set. Going from 90 to 30 degrees
        // gives a change of 60, and the parts are later turned by -60. Crossing zero works too:
        // from 350 to 10 gives 340, and a turn by -340 equals one by 20.
        const float oldYaw = orientation.get_localRotation().get_eulerAngles().y;
        orientation.set_localRotation(reference);
        yawChange = oldYaw - reference.get_eulerAngles().y;
    }
    else
        yawChange = GetFrameNavigationServices().TurnOrientationHolder(*this, reference.get_eulerAngles());

    PartArray& rotated = Required(rotatedParts, "The editor has no rotated parts.");
    for (int32_t j = 0; j < rotated.GetLength(); ++j)
    {
        Transform& part = Required(rotated[j], "A rotated part is missing.");
        const Quaternion rotation = (*frame.partRotations)[j];
        // A deferred part's rotation is held back because RotateAround in the next loop would turn
        // the part again. It is set there once the turn is done.
        if (HasName(part, FramesTexts::kFirstDeferredPartName))
            firstDeferred = rotation;
        else if (HasName(part, FramesTexts::kSecondDeferredPartName))
            secondDeferred = rotation;
        else
            part.set_localRotation(rotation);
    }

    PartArray& positioned = Required(positionedParts, "The editor has no positioned parts.");
    for (int32_t k = 0; k < positioned.GetLength(); ++k)
    {
        Transform& part = Required(positioned[k], "A positioned part is missing.");
        const Vector3 position = (*frame.partPositions)[k];
        if (HasName(part, FramesTexts::kRootPartName))
        {
            part.set_localRotation(reference);
            // The handle takes the reference as a world rotation, whereas the root part takes the
            // same value as a local one.
            managed::Cast<Transform>(Required(rootHandle, "The root handle is missing.").get_transform().Get())->set_rotation(reference);
            part.set_position(position);
        }
        else if (HasName(part, FramesTexts::kFreePartName))
            part.set_position(position);
        else
        {
            // The next line replaces the position this turn produces, so what remains of it is the
            // part's new facing.
            part.RotateAround(orientation.get_position(), Vector3::get_up(), -yawChange);
            part.set_position(position);
            if (HasName(part, FramesTexts::kFirstDeferredPartName))
                part.set_localRotation(firstDeferred);
            else if (HasName(part, FramesTexts::kSecondDeferredPartName))
                part.set_localRotation(secondDeferred);
        }
    }

    // Despite the parameter's name, this leaves out the bone positions below as well as the
    // rotations.
    if (skipBoneRotations)
        return;
    PartArray& figureBones = Required(bones, "The editor has no bones.");
    // These are world rotations, and turning a bone takes its children along. A parent therefore
    // has to stand before its children in the array for the children's values to hold.
    for (int32_t i = 0; i < figureBones.GetLength(); ++i)
        Required(figureBones[i], "A bone of the figure is missing.").set_rotation((*frame.boneRotations)[i]);
    // The bones right under the figure's root bone take their places too:
    // the body goal moves the pelvis off its rest offset, which the turns
    // alone would not give back (every other bone keeps its offset from its
    // parent).
    if (figureBones.GetLength() == 0)
        return;
    // Bone 0 is taken as the figure's root bone. Its own position is not written here; the loop
    // starts at 1 and moves just its direct children.
    Transform* rootBone = figureBones[0].Get();
    for (int32_t i = 1; i < figureBones.GetLength(); ++i)
    {
        Transform& bone = Required(figureBones[i], "A bone of the figure is missing.");
        if (bone.get_parent().Get() == rootBone)
            bone.set_position((*frame.bonePositions)[i]);
    }
}

void FrameEditorA::ShowHandles(bool visible)
{
    for (const Ref<GameObject>& handle : Required(handles, "The editor has no part handles."))
        SetActive(handle, visible, "A part handle is missing.");
    SetActive(handleRoot, visible, "The handle root is missing.");
    if (!visible)
        GetFrameNavigationServices().FadeFreePart(freePart.Get(), 0.1f);
    SetActive(rootHandle, visible, "The root handle is missing.");
    SetActive(freePart, visible, "The free part is missing.");
}

void FrameEditorA::ShowNeighbourGhosts()
{
    // An editor whose scene has no ghost figures shows none.
    if (!ghosts)
        return;
    // Everything is hidden first, so a ghost whose neighbour no longer exists disappears, and so
    // does the one ShowGhostOfFrame put in slot 1.
    for (const Ref<FrameEditorAGhost>& ghost : *ghosts)
        SetActive(Required(ghost, "A ghost figure is missing.").figure, false, "A ghost figure is missing.");
    if (ghostsEnabled)
    {
        // Frame 0 gets no ghost. On frame 1 of 3 the test is 0 > 0, so just the next frame shows;
        // on frame 3 of 3 the second test is 0 > 0, and just the previous one does.
        if (currentFrame - 1 > 0)
        {
            GetFrameNavigationServices().SetGhostNumber(Required((*ghosts)[0], "A ghost figure is missing.").counterLabel.Get(),
                                                        currentFrame - 1);
            PlaceGhost(currentFrame - 1, 0);
        }
        if (frameCount - currentFrame > 0)
        {
            GetFrameNavigationServices().SetGhostNumber(Required((*ghosts)[2], "A ghost figure is missing.").counterLabel.Get(),
                                                        currentFrame + 1);
            PlaceGhost(currentFrame + 1, 2);
        }
    }
    // This refresh does not depend on ghostsEnabled; it also runs when the neighbours are switched
    // off.
    if (frameAppended)
        GetFrameNavigationServices().RefreshTimelinesAfterAppend(*this, currentFrame);
}

// Puts a stored frame on a ghost figure by writing world positions and rotations bone by bone. The
// ghost's bones must match the figure's in order and be at least as many, since the loop runs over
// the figure's count.
void FrameEditorA::PlaceGhost(int32_t index, int32_t slot)
{
    PartArray& figureBones = Required(bones, "The editor has no bones.");
    FrameSnapshot& frame = SnapshotAt(*this, index);
    // Slots 0 to 2 are taken as given; any other value picks the fourth ghost.
    FrameEditorAGhost& ghost =
        Required(Required(ghosts, "The editor has no ghost figures.")[slot >= 0 && slot <= 2 ? slot : 3], "A ghost figure is missing.");
    SetActive(ghost.figure, true, "A ghost figure is missing.");
    PartArray& ghostBones = Required(ghost.bones, "A ghost figure has no bones.");
    for (int32_t i = 0; i < figureBones.GetLength(); ++i)
    {
        Transform& bone = Required(ghostBones[i], "A bone of a ghost figure is missing.");
        bone.set_position((*frame.bonePositions)[i]);
        bone.set_rotation((*frame.boneRotations)[i]);
    }
}

// Uses slot 1, which the neighbour ghosts leave free, so this ghost can stand beside them until
// the next neighbour refresh hides it.
void FrameEditorA::ShowGhostOfFrame(int32_t index)
{
    VeltoEngine::Debug::Log(
        managed::Strings::Concat(String::Create(FramesTexts::kGhostOfFrameLog).Get(), managed::Strings::ToString(index).Get()).Get());
    PlaceGhost(index, 1);
}

void FrameEditorA::UpdateIkSolvers()
{
    // Start-up finds the components; until then there is nothing to drive.
    if (!ikComponents)
        return;
    for (const Ref<Posing::IkComponentRoot>& component : *ikComponents)
        Required(component, "An IK component is missing.").UpdateSolver();
}

// The solvers run before the ghosts and the deferred unload, so both follow the IK work of the
// same engine frame.
void FrameEditorA::LateUpdate()
{
    UpdateIkSolvers();
    if (ghostsDirty)
    {
        // Lowered before the call, so a failure in it is not repeated in each later frame, and a
        // request raised during the call is kept for the next one.
        ghostsDirty = false;
        ShowNeighbourGhosts();
    }
    RunDeferredUnload();
}
} // namespace Frames
