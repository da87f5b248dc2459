/*
 * Shows which part of a figure is selected by moving a frame over it on screen, swapping its
 * materials or sprite, and setting two indicators. ShowSelection finds the part in one of three
 * groups, saves the visual's materials where it has to, and marks it; ClearSelection uses the
 * recorded group and index to undo that. Parts, visuals and offsets of a group are parallel
 * arrays, so one index must mean the same part in all of them. Update handles the handle keys and
 * clears on touches that miss. Start has to run first, because it loads the highlight material.
 */
#include "App/Manipulation/SelectionHud.h"

#include "App/Manipulation/UndoAndSelectionKit.h"
#include "App/Manipulation/UndoAndSelectionTexts.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/Input.h"
#include "ScriptingApi/Core/Renderer.h"
#include "ScriptingApi/Core/ResourcesAndScenes.h"
#include "ScriptingApi/Core/ScreenQueries.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Physics/PhysicsComponents.h"
#include "ScriptingApi/Physics/PhysicsQueries.h"

namespace Manipulation
{
using managed::Ref;
using VeltoEngine::Color;
using VeltoEngine::GameObject;
using VeltoEngine::Vector2;
using VeltoEngine::Vector3;

namespace
{
// The group picks the arrays that an index refers to, so a group and its index have to be stored
// and changed together. kNoGroup marks a part found in none of the three lists.
constexpr int32_t kGroupA = 1;
constexpr int32_t kGroupB = 2;
constexpr int32_t kGroupPaired = 3;
constexpr int32_t kNoGroup = -1;

// The tints of an A-part sprite, four components taken as they are.
constexpr Color kSelectedSpriteTint(135.0f, 236.0f, 14.0f, 137.0f);
constexpr Color kNormalSpriteTint(1.0f, 2.0f, 13.0f, 137.0f);

// Update casts these to key codes: the first asks for handle set A and the second for set B.
constexpr int32_t kHandleSetAKey = 119;
constexpr int32_t kHandleSetBKey = 101;

Ref<VeltoEngine::Transform> TransformOf(VeltoEngine::Component* component)
{
    return managed::Cast<VeltoEngine::Transform>(component->get_transform().Get());
}

Ref<VeltoEngine::Transform> TransformOf(GameObject* gameObject)
{
    if (gameObject == nullptr)
        managed::RaiseNullReferenceException("A part object is missing.");
    return managed::Cast<VeltoEngine::Transform>(gameObject->get_transform().Get());
}

// A part is identified by the instance id of its transform, not of its game object. Callers of
// ShowSelection have to pass the same kind of id, or no entry will match.
int32_t PartIdOf(GameObject* part)
{
    return TransformOf(part)->GetInstanceID();
}

// The entry whose transform has the instance id, or -1.
int32_t IndexOfPart(SelectionHud::GameObjectArray* parts, int32_t partId)
{
    // The first match wins. An empty entry in front of the match raises in TransformOf instead of
    // being skipped, so the lists must have no gaps.
    const int32_t count = parts->GetLength();
    for (int32_t i = 0; i < count; ++i)
        if (PartIdOf((*parts)[i].Get()) == partId)
            return i;
    return -1;
}

// The box collider first; then a capsule collider, and for A parts any
// other collider after it.
Ref<VeltoEngine::Collider> ColliderOf(GameObject* part, int32_t group)
{
    if (part == nullptr)
        managed::RaiseNullReferenceException("A part object is missing.");
    if (Ref<VeltoEngine::BoxCollider> box = part->GetComponent<VeltoEngine::BoxCollider>())
        return box;
    if (Ref<VeltoEngine::CapsuleCollider> capsule = part->GetComponent<VeltoEngine::CapsuleCollider>())
        return capsule;
    // For the other two groups the search ends without a collider, and the callers turn the empty
    // result into a null reference failure.
    if (group == kGroupA)
        return part->GetComponent<VeltoEngine::Collider>();
    return Ref<VeltoEngine::Collider>();
}

void SetColliderEnabled(GameObject* part, int32_t group, bool enable)
{
    Ref<VeltoEngine::Collider> collider = ColliderOf(part, group);
    if (!collider)
        managed::RaiseNullReferenceException("A part has no collider.");
    collider->set_enabled(enable);
}

// Turns pixels into fractions of the screen, the unit in which the frame's anchors are set and
// compared. On a 1920 by 1080 screen, (960, 270) becomes (0.5, 0.25).
Vector2 ScreenFraction(float x, float y)
{
    VeltoEngine::ScreenQueries& screen = VeltoEngine::GetScreenQueries();
    return Vector2(x / static_cast<float>(screen.ScreenWidth()), y / static_cast<float>(screen.ScreenHeight()));
}

// A null object gives an empty reference, which lets the visual helpers below treat it like an
// object without a renderer.
Ref<VeltoEngine::Renderer> RendererOf(GameObject* object)
{
    return object != nullptr ? object->GetComponent<VeltoEngine::Renderer>() : Ref<VeltoEngine::Renderer>();
}
} // namespace

bool SelectionVisuals::HasMeshRenderer(GameObject* object)
{
    return object != nullptr && object->GetComponent<VeltoEngine::MeshRenderer>();
}

// Without a renderer the result is an empty array and not null, so MarkVisual can take its length
// and simply marks nothing.
Ref<SelectionVisuals::MaterialArray> SelectionVisuals::GetMaterials(GameObject* object)
{
    if (Ref<VeltoEngine::Renderer> renderer = RendererOf(object))
        return renderer->get_materials();
    return managed::NewArray<Ref<VeltoEngine::Material>>(0);
}

void SelectionVisuals::SetMaterials(GameObject* object, MaterialArray* materials)
{
    if (Ref<VeltoEngine::Renderer> renderer = RendererOf(object))
        renderer->set_materials(materials);
}

void SelectionVisuals::SetSprite(GameObject* object, VeltoEngine::Sprite* sprite, VeltoEngine::Color tint)
{
    Ref<VeltoEngine::SpriteRenderer> renderer = object != nullptr ? object->GetComponent<VeltoEngine::SpriteRenderer>() : nullptr;
    if (!renderer)
        return;
    renderer->set_sprite(sprite);
    renderer->set_color(tint);
}

// On false the size is left untouched, so the caller must test the result before using it.
bool SelectionVisuals::GetRendererBoundsSize(GameObject* object, Vector3& size)
{
    Ref<VeltoEngine::Renderer> renderer = RendererOf(object);
    if (!renderer)
        return false;
    size = renderer->get_bounds().get_size();
    return true;
}

// As with the size, the bounds are written only when the result is true.
bool SelectionVisuals::GetRendererBounds(GameObject* object, VeltoEngine::Bounds& bounds)
{
    Ref<VeltoEngine::Renderer> renderer = RendererOf(object);
    if (!renderer)
        return false;
    bounds = renderer->get_bounds();
    return true;
}

void SelectionVisuals::SetRendererEnabled(GameObject* object, bool enabled)
{
    if (Ref<VeltoEngine::Renderer> renderer = RendererOf(object))
        renderer->set_enabled(enabled);
}

void SelectionHud::Describe(managed::ClassBuilder<SelectionHud>& d)
{
    using namespace managed;
    d.Name(kManipulationNamespace, "SelectionHud", kAppAssembly).Flags(kTypeSealed);
    d.Field("indicatorA", &SelectionHud::indicatorA, kFieldPublic);
    d.Field("indicatorB", &SelectionHud::indicatorB, kFieldPublic);
    d.Field("highlight", &SelectionHud::highlight, kFieldPublic);
    d.Field("viewCamera", &SelectionHud::viewCamera, kFieldPublic);
    d.Field("selectedSprite", &SelectionHud::selectedSprite, kFieldPublic);
    d.Field("normalSprite", &SelectionHud::normalSprite, kFieldPublic);
    d.Field("highlightApplied", &SelectionHud::highlightApplied, kFieldPublic);
    d.Field("selectionActive", &SelectionHud::selectionActive, kFieldPublic);
    d.Field("partsA", &SelectionHud::partsA, kFieldPublic);
    d.Field("partsB", &SelectionHud::partsB, kFieldPublic);
    d.Field("pairedParts", &SelectionHud::pairedParts, kFieldPublic);
    d.Field("pairedColliderStates", &SelectionHud::pairedColliderStates, kFieldPublic);
    d.Field("offsetsA", &SelectionHud::offsetsA, kFieldPublic);
    d.Field("offsetsB", &SelectionHud::offsetsB, kFieldPublic);
    d.Field("pairedOffsets", &SelectionHud::pairedOffsets, kFieldPublic);
    d.Field("visualsA", &SelectionHud::visualsA, kFieldPublic);
    d.Field("visualsB", &SelectionHud::visualsB, kFieldPublic);
    d.Field("pairedVisuals", &SelectionHud::pairedVisuals, kFieldPublic);
    d.Field("selectedPartId", &SelectionHud::selectedPartId, kFieldPublic);
    d.Field("selectedGroup", &SelectionHud::selectedGroup, kFieldPublic);
    d.Field("highlightIndex", &SelectionHud::highlightIndex, kFieldPublic);
    d.Field("highlightGroup", &SelectionHud::highlightGroup, kFieldPublic);
    d.Field("handleSetAActive", &SelectionHud::handleSetAActive, kFieldPublic);
    d.Field("handleSetBActive", &SelectionHud::handleSetBActive, kFieldPublic);
    d.Field("highlightMaterial", &SelectionHud::highlightMaterial, kFieldPublic);
    d.Field("savedMaterials", &SelectionHud::savedMaterials, kFieldPublic);
    d.Field("highlightMaterials", &SelectionHud::highlightMaterials, kFieldPublic);
    d.Method<&SelectionHud::Start>("Start", kMethodPrivate);
    d.Method<&SelectionHud::Update>("Update", kMethodPrivate);
    d.Method<&SelectionHud::ShowSelection>("ShowSelection").Params({"follow", "partId"});
    d.Method<&SelectionHud::ClearSelection>("ClearSelection");
    d.Method<&SelectionHud::EnableHandleSetA>("EnableHandleSetA");
    d.Method<&SelectionHud::EnableHandleSetB>("EnableHandleSetB");
    d.Method<&SelectionHud::SetPartCollidersEnabled>("SetPartCollidersEnabled").Params({"enable"});
}
MANAGED_CLASS_DEFINE(SelectionHud)

void SelectionHud::Start()
{
    // One flag for each paired part, under the same index. SetPartCollidersEnabled writes the
    // flags when it disables and reads them when it enables, so the two arrays must keep equal
    // lengths.
    pairedColliderStates = managed::NewArray<bool>(pairedParts->GetLength());
    Ref<VeltoEngine::Object> loaded =
        VeltoEngine::Resources::LoadByPath(managed::String::Create(UndoAndSelectionTexts::kHighlightMaterialResource).Get());
    highlightMaterial = managed::Cast<VeltoEngine::Material>(loaded.Get());
    handleSetAActive = false;
    handleSetBActive = false;
    highlightApplied = false;
    selectionActive = false;
    highlight->SetActive(false);
}

void SelectionHud::SetIndicatorFlags(bool a, bool b)
{
    GetSelectionVisuals().SetAnimatorBool(indicatorA.Get(), UndoAndSelectionTexts::kIndicatorParameterA, a);
    GetSelectionVisuals().SetAnimatorBool(indicatorB.Get(), UndoAndSelectionTexts::kIndicatorParameterB, b);
}

void SelectionHud::ShowSelection(bool follow, int32_t partId)
{
    // The old part's look must be restored before MarkVisual overwrites savedMaterials with those
    // of the new one. After a handle switch selectedPartId names the partner, so selecting that
    // partner does not clear the highlight.
    if (selectionActive && partId != selectedPartId)
        ClearSelection();
    // Comes after the possible clear above, which hides the frame.
    highlight->SetActive(true);
    int32_t group = kNoGroup;
    int32_t index = -1;
    bool placeWhenFollowing = true;
    // The groups are searched in the order A, B, paired, so a part listed twice counts for the
    // earlier group. If none matches, group and index stay at -1 and the indicators are not
    // changed.
    if (const int32_t i = IndexOfPart(partsA.Get(), partId); i >= 0)
    {
        indicatorA->SetActive(true);
        indicatorB->SetActive(false);
        SetIndicatorFlags(true, false);
        group = kGroupA;
        index = i;
    }
    else if (const int32_t j = IndexOfPart(partsB.Get(), partId); j >= 0)
    {
        indicatorA->SetActive(false);
        indicatorB->SetActive(true);
        SetIndicatorFlags(false, true);
        group = kGroupB;
        index = j;
        placeWhenFollowing = false;
    }
    else if (const int32_t k = IndexOfPart(pairedParts.Get(), partId); k >= 0)
    {
        indicatorA->SetActive(true);
        indicatorB->SetActive(true);
        // Pairs lie next to each other, with the A handle at the even index and the B handle at
        // the odd one: entry 4 is the A handle whose partner is entry 5. EnableHandleSetA and
        // EnableHandleSetB rely on this layout.
        const bool setA = k % 2 == 0;
        SetIndicatorFlags(setA, !setA);
        handleSetAActive = setA;
        handleSetBActive = !setA;
        group = kGroupPaired;
        index = k;
        placeWhenFollowing = setA;
    }
    // Following only moves the frame and records the part. It marks no visual and leaves
    // selectionActive and highlightApplied as they are, so a later call without follow can still
    // apply the highlight.
    if (follow)
    {
        // A B part and the B handle of a pair keep the frame where their
        // drag began.
        if (placeWhenFollowing)
            PlaceFrameOver(group, index);
        selectedPartId = partId;
        selectedGroup = group;
        return;
    }
    // The highlight is already on. Marking again would read the highlighted materials into
    // savedMaterials, and the original look could then not be restored.
    if (highlightApplied)
    {
        selectedPartId = partId;
        selectedGroup = group;
        return;
    }
    highlightApplied = true;
    selectionActive = true;
    // Kept apart from selectedPartId, because SwitchPairedHandle moves the selection to the
    // partner while the marked visual stays the same. If entry 4 was marked and the selection
    // moves to entry 5, ClearSelection still has to restore visual 4.
    highlightIndex = index;
    highlightGroup = group;
    MarkVisual(group, index);
    PlaceFrameOver(group, index);
    highlight->SetActive(true);
    selectedPartId = partId;
    selectedGroup = group;
}

void SelectionHud::MarkVisual(int32_t group, int32_t index)
{
    if (group == kNoGroup)
        return;
    GameObjectArray& visuals = group == kGroupA ? *visualsA : group == kGroupB ? *visualsB : *pairedVisuals;
    Ref<GameObject> visual = visuals[index];
    // An A visual without a mesh renderer is marked by its sprite and saves no materials.
    // ClearSelection makes the same test to choose how to undo the mark, so the two must stay in
    // step.
    if (group == kGroupA && !GetSelectionVisuals().HasMeshRenderer(visual.Get()))
    {
        GetSelectionVisuals().SetSprite(visual.Get(), selectedSprite.Get(), kSelectedSpriteTint);
        return;
    }
    // The materials are read twice because one array is kept for ClearSelection while the other is
    // changed below. This depends on each read giving an array of its own.
    savedMaterials = GetSelectionVisuals().GetMaterials(visual.Get());
    highlightMaterials = GetSelectionVisuals().GetMaterials(visual.Get());
    const int32_t count = highlightMaterials->GetLength();
    // Every material of a B part; the first one or two of the others.
    const int32_t marked = group == kGroupB ? count : (count < 2 ? count : 2);
    // With three materials, a B visual has all three replaced, while an A or paired visual has the
    // first two replaced and keeps its third.
    for (int32_t i = 0; i < marked; ++i)
        (*highlightMaterials)[i] = highlightMaterial;
    GetSelectionVisuals().SetMaterials(visual.Get(), highlightMaterials.Get());
}

void SelectionHud::PlaceFrameOver(int32_t group, int32_t index)
{
    // A part in no group has no visual or offset to index, so the frame goes over the world
    // origin.
    if (group == kNoGroup)
    {
        PlaceFrame(Vector3(0.0f, 0.0f, 0.0f), Vector2(0.0f, 0.0f));
        return;
    }
    GameObjectArray& visuals = group == kGroupA ? *visualsA : group == kGroupB ? *visualsB : *pairedVisuals;
    OffsetArray& offsets = group == kGroupA ? *offsetsA : group == kGroupB ? *offsetsB : *pairedOffsets;
    // The frame is placed over the visual, not over the part that carries the collider.
    PlaceFrame(TransformOf(visuals[index].Get())->get_position(), offsets[index]);
}

void SelectionHud::PlaceFrame(Vector3 position, Vector2 offset)
{
    // The offset is applied along the camera's right and up axes, so it shifts the frame the same
    // way on screen however the camera is turned. With right (1, 0, 0) and up (0, 1, 0), position
    // (5, 0, 3) and offset (2, 1) give the point (7, 1, 3).
    Ref<VeltoEngine::Transform> camera = TransformOf(viewCamera.Get());
    const Vector3 right = camera->get_right();
    const Vector3 up = camera->get_up();
    const Vector3 point(position.x + offset.x * right.x + offset.y * up.x, position.y + offset.x * right.y + offset.y * up.y,
                        position.z + offset.x * right.z + offset.y * up.z);
    const Vector3 screen = viewCamera->WorldToScreenPoint(point);
    const Vector2 centre = ScreenFraction(screen.x, screen.y);
    Ref<VeltoEngine::RectTransform> frame = managed::Cast<VeltoEngine::RectTransform>(highlight->get_transform().Get());
    // Anchors set at equal distances around the centre give the frame a size in fractions rather
    // than pixels. Update reads these same anchors back to tell whether a touch lies inside the
    // frame.
    frame->set_anchorMin(Vector2(centre.x - kFrameHalfSize, centre.y - kFrameHalfSize));
    frame->set_anchorMax(Vector2(centre.x + kFrameHalfSize, centre.y + kFrameHalfSize));
    frame->set_anchoredPosition(Vector2(0.0f, 0.0f));
}

void SelectionHud::ClearSelection()
{
    highlightApplied = false;
    selectionActive = false;
    highlight->SetActive(false);
    // Chosen by highlightGroup and not by selectedGroup, since following can change the selected
    // part without marking it. Neither highlightGroup nor highlightIndex is reset, so a repeated
    // call writes the same restored look again.
    switch (highlightGroup)
    {
    case kGroupPaired:
        GetSelectionVisuals().SetMaterials((*pairedVisuals)[highlightIndex].Get(), savedMaterials.Get());
        break;
    case kGroupB:
        GetSelectionVisuals().SetMaterials((*visualsB)[highlightIndex].Get(), savedMaterials.Get());
        break;
    case kGroupA:
    {
        Ref<GameObject> visual = (*visualsA)[highlightIndex];
        // savedMaterials holds this visual's materials only if MarkVisual took the mesh path. A
        // sprite visual instead goes back to the shared normal sprite and tint.
        if (GetSelectionVisuals().HasMeshRenderer(visual.Get()))
            GetSelectionVisuals().SetMaterials(visual.Get(), savedMaterials.Get());
        else
            GetSelectionVisuals().SetSprite(visual.Get(), normalSprite.Get(), kNormalSpriteTint);
        break;
    }
    default:
        break;
    }
}

int32_t SelectionHud::FindPairedEntry(int32_t partId)
{
    return IndexOfPart(pairedParts.Get(), partId);
}

// Moves the touchable collider and the selection from one handle of a pair to the other. The
// highlight's index and materials are not touched, and the callers update the indicators and the
// handle flags.
void SelectionHud::SwitchPairedHandle(int32_t from, int32_t to)
{
    SetColliderEnabled((*pairedParts)[from].Get(), kGroupPaired, false);
    SetColliderEnabled((*pairedParts)[to].Get(), kGroupPaired, true);
    selectedPartId = PartIdOf((*pairedParts)[to].Get());
}

void SelectionHud::EnableHandleSetA()
{
    // With set A already active the selected entry is the even one, and stepping back from it
    // would land in another pair.
    if (selectedGroup != kGroupPaired || handleSetAActive)
        return;
    const int32_t selected = FindPairedEntry(selectedPartId);
    // From the odd B handle to the even A handle just before it, for example from entry 5 to entry
    // 4.
    SwitchPairedHandle(selected, selected - 1);
    SetIndicatorFlags(true, false);
    handleSetAActive = true;
    handleSetBActive = false;
}

void SelectionHud::EnableHandleSetB()
{
    // With set B already active the selected entry is the odd one, and stepping forward would
    // leave the pair.
    if (selectedGroup != kGroupPaired || handleSetBActive)
        return;
    const int32_t selected = FindPairedEntry(selectedPartId);
    // The reverse step, from an even A handle to the B handle after it, for example from entry 4
    // to entry 5.
    SwitchPairedHandle(selected, selected + 1);
    SetIndicatorFlags(false, true);
    handleSetAActive = false;
    handleSetBActive = true;
}

void SelectionHud::SetPartCollidersEnabled(bool enable)
{
    // A and B parts are all set to the requested state, whatever state they had before.
    for (const Ref<GameObject>& part : *partsA)
        SetColliderEnabled(part.Get(), kGroupA, enable);
    for (const Ref<GameObject>& part : *partsB)
        SetColliderEnabled(part.Get(), kGroupB, enable);
    // The handles of a pair can differ, since SwitchPairedHandle enables one and disables the
    // other, so enabling everything would lose that choice. Disabling therefore records each
    // state, and enabling turns on only the colliders that were on. The calls have to alternate: a
    // second disable in a row would record every collider as off, and the next enable would bring
    // none back.
    const int32_t paired = pairedParts->GetLength();
    for (int32_t i = 0; i < paired; ++i)
    {
        Ref<VeltoEngine::Collider> collider = ColliderOf((*pairedParts)[i].Get(), kGroupPaired);
        if (!collider)
            managed::RaiseNullReferenceException("A part has no collider.");
        if (!enable)
        {
            (*pairedColliderStates)[i] = collider->get_enabled();
            collider->set_enabled(false);
        }
        else if ((*pairedColliderStates)[i])
            collider->set_enabled(true);
    }
}

void SelectionHud::Update()
{
    // The handle keys count only while the frame is shown. If both go down in the same frame, set
    // A wins.
    if (highlight->get_activeSelf())
    {
        if (VeltoEngine::Input::GetKeyDown(static_cast<VeltoEngine::KeyCode>(kHandleSetAKey)))
            EnableHandleSetA();
        else if (VeltoEngine::Input::GetKeyDown(static_cast<VeltoEngine::KeyCode>(kHandleSetBKey)))
            EnableHandleSetB();
    }
    const int32_t touches = VeltoEngine::Input::get_touchCount();
    if (touches == 1)
    {
        const VeltoEngine::Touch touch = VeltoEngine::Input::GetTouch(0);
        // Only the start of a touch is tested, so dragging a finger off a part or out of the frame
        // does not clear the selection.
        if (touch.get_phase() == VeltoEngine::TouchPhase::Began)
        {
            const Vector2 at = touch.get_position();
            VeltoEngine::Ray ray = viewCamera->ScreenPointToRay(Vector3(at.x, at.y, 0.0f));
            VeltoEngine::RaycastHit hit{};
            if (!VeltoEngine::Physics::RaycastRayHit(ray, hit))
            {
                // A hit part's own controller selects it; empty space
                // outside the frame clears.
                const Vector3 pointer = VeltoEngine::Input::get_mousePosition();
                const Vector2 p = ScreenFraction(pointer.x, pointer.y);
                Ref<VeltoEngine::RectTransform> frame = managed::Cast<VeltoEngine::RectTransform>(highlight->get_transform().Get());
                const Vector2 low = frame->get_anchorMin();
                const Vector2 high = frame->get_anchorMax();
                // Both sides are screen fractions. The comparisons are strict, so a touch exactly
                // on the frame's edge counts as outside and clears.
                if (!(p.x > low.x && p.x < high.x && p.y > low.y && p.y < high.y))
                    ClearSelection();
            }
        }
    }
    // A second finger drops the selection wherever it lands, and the clear is repeated on each
    // frame while more than one touch is down.
    if (touches > 1)
        ClearSelection();
}
} // namespace Manipulation
