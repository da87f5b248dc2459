#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Array.h"
#include "Runtime/Utilities/Seam.h"
#include "ScriptingApi/Core/Camera.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Geometry.h"
#include "ScriptingApi/Core/Material.h"
#include "ScriptingApi/Core/Sprite.h"
#include "ScriptingApi/Core/Vector.h"

namespace VeltoEngine
{
class Collider;
}

namespace Manipulation
{
// What the selection display and the part controllers ask of the part
// visuals' components. The renderer answers go through the object's managed
// renderer: an object without one (or no object) carries no mesh renderer,
// has an empty material list and no bounds, and the setters leave it alone.
// The sprite goes to the object's managed sprite renderer (an object without
// one is left alone). The indicators' animator flags have no managed class
// yet, so they set nothing. Tests install doubles.
class SelectionVisuals
{
public:
    using MaterialArray = managed::Array<managed::Ref<VeltoEngine::Material>>;

    virtual ~SelectionVisuals() = default;

    // A bool parameter of the animator on the object.
    virtual void SetAnimatorBool(VeltoEngine::GameObject*, const char*, bool) {}
    // Whether the object carries a mesh renderer component.
    virtual bool HasMeshRenderer(VeltoEngine::GameObject* object);
    // The renderer's materials (each this renderer's own copy, so tinting
    // one part never tints another that shares its material); replacing them.
    virtual managed::Ref<MaterialArray> GetMaterials(VeltoEngine::GameObject* object);
    virtual void SetMaterials(VeltoEngine::GameObject* object, MaterialArray* materials);
    // The object's sprite renderer shows the sprite tinted by the colour.
    virtual void SetSprite(VeltoEngine::GameObject* object, VeltoEngine::Sprite* sprite, VeltoEngine::Color tint);
    // The size of the object's renderer's world bounds; false when the
    // object has no renderer.
    virtual bool GetRendererBoundsSize(VeltoEngine::GameObject* object, VeltoEngine::Vector3& size);
    // The object's renderer's world bounds; false when it has no renderer.
    virtual bool GetRendererBounds(VeltoEngine::GameObject* object, VeltoEngine::Bounds& bounds);
    // Shows or hides the object's renderer.
    virtual void SetRendererEnabled(VeltoEngine::GameObject* object, bool enabled);
};

// The installed visuals, or the ones that answer through the renderers (the
// part drag controllers tint their parts through them too); null puts those
// back. The caller keeps an installed object alive while it is installed.
VELTO_SEAM(SelectionVisuals, GetSelectionVisuals, "(tests)")

// Shows which body part the user works on: marks the part's visual object,
// shows the handle-mode indicators and places a highlight frame over the
// part in screen-relative units. A tap on empty space outside the frame or
// a touch of several fingers clears the selection. Parts come in three
// groups (1 A parts, 2 B parts, 3 paired parts, whose entries 2j and 2j + 1
// are the A and B handles of one body part), each as parallel arrays of
// part objects, visual objects and frame offsets. Main thread only.
class SelectionHud final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(SelectionHud, VeltoEngine::MonoBehaviour)

public:
    using GameObjectArray = managed::Array<managed::Ref<VeltoEngine::GameObject>>;
    using OffsetArray = managed::Array<VeltoEngine::Vector2>;
    using FlagArray = managed::Array<bool>;
    using MaterialArray = SelectionVisuals::MaterialArray;

    // Half the frame's size, in fractions of its parent.
    static constexpr float kFrameHalfSize = 0.075f;

    void Start();
    void Update();

    // follow false when a drag on the part begins, true while it moves;
    // partId is the instance id of the part's transform.
    void ShowSelection(bool follow, int32_t partId);
    void ClearSelection();
    void EnableHandleSetA();
    void EnableHandleSetB();
    void SetPartCollidersEnabled(bool enable);

    managed::Ref<VeltoEngine::GameObject> indicatorA;
    managed::Ref<VeltoEngine::GameObject> indicatorB;
    managed::Ref<VeltoEngine::GameObject> highlight;
    managed::Ref<VeltoEngine::Camera> viewCamera;
    managed::Ref<VeltoEngine::Sprite> selectedSprite;
    managed::Ref<VeltoEngine::Sprite> normalSprite;
    bool highlightApplied = false;
    bool selectionActive = false;
    managed::Ref<GameObjectArray> partsA;
    managed::Ref<GameObjectArray> partsB;
    managed::Ref<GameObjectArray> pairedParts;
    managed::Ref<FlagArray> pairedColliderStates;
    managed::Ref<OffsetArray> offsetsA;
    managed::Ref<OffsetArray> offsetsB;
    managed::Ref<OffsetArray> pairedOffsets;
    managed::Ref<GameObjectArray> visualsA;
    managed::Ref<GameObjectArray> visualsB;
    managed::Ref<GameObjectArray> pairedVisuals;
    int32_t selectedPartId = 0;
    int32_t selectedGroup = 0;
    int32_t highlightIndex = 0;
    int32_t highlightGroup = 0;
    bool handleSetAActive = false;
    bool handleSetBActive = false;
    managed::Ref<VeltoEngine::Material> highlightMaterial;
    managed::Ref<MaterialArray> savedMaterials;
    managed::Ref<MaterialArray> highlightMaterials;

private:
    void SetIndicatorFlags(bool a, bool b);
    // The frame over world position `position` moved by the offset along the
    // camera's right and up axes.
    void PlaceFrame(VeltoEngine::Vector3 position, VeltoEngine::Vector2 offset);
    void PlaceFrameOver(int32_t group, int32_t index);
    void MarkVisual(int32_t group, int32_t index);
    void SwitchPairedHandle(int32_t from, int32_t to);
    int32_t FindPairedEntry(int32_t partId);
};
} // namespace Manipulation
