#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/ClassLibrary/Delegate.h"
#include "Host/ManagedRuntime/ClassLibrary/Stack.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/Camera.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Material.h"
#include "ScriptingApi/Core/Vector.h"

// Touch scripts of the posing scenes and the main menu: a part tinted while
// its hidden child shows, a part tinted while touched whose base steps up or
// down, an object dragged parallel to the screen with every finished move an
// undo step, and the main menu's sample-project button. Presses, drags and
// releases are the cursor messages of the object's collider.
namespace Screens
{
class SelectHighlighter final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(SelectHighlighter, VeltoEngine::MonoBehaviour)

public:
    SelectHighlighter() = default;

    void Start();
    void Press();
    // Untints once the child is hidden again.
    void Refresh();

    managed::Ref<VeltoEngine::Material> highlightMaterial;
    managed::Ref<VeltoEngine::Material> untintedMaterial;
    bool highlighted = false;
};

// Both variants of the touch highlighter: `marksFrameEdited` is the first
// variant's (it finds the editor and marks the current frame edited at a
// press), clear for the second.
class PartTouchHighlighter final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(PartTouchHighlighter, VeltoEngine::MonoBehaviour)

public:
    PartTouchHighlighter() = default;

    void Start();
    void Press();
    void Release();

    managed::Ref<VeltoEngine::GameObject> baseObject;
    managed::Ref<VeltoEngine::Material> highlightMaterial;
    managed::Ref<VeltoEngine::Material> untintedMaterial;
    managed::Ref<VeltoEngine::GameObject> partObject;
    managed::Ref<VeltoEngine::GameObject> controlObject;
    managed::Ref<VeltoEngine::GameObject> editorObject;
    bool marksFrameEdited = true;

private:
    void SetMarkersShown(bool shown);
};

class ObjectDragWithUndo final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(ObjectDragWithUndo, VeltoEngine::MonoBehaviour)

public:
    using PositionStack = managed::Collections::Generic::Stack<VeltoEngine::Vector3>;
    using MaterialArray = managed::Array<managed::Ref<VeltoEngine::Material>>;

    ObjectDragWithUndo();

    void Start();
    void BeginDrag();
    void Drag();
    void EndDrag();
    void UndoMove();
    void OnFrameChanged();
    // Leaves the frame-changed event.
    void Detach();

    managed::Ref<PositionStack> undoPositions;
    managed::Ref<managed::Action<>> lastUndoAction;
    VeltoEngine::Vector3 startPosition{0.0f, 0.0f, 0.0f};
    managed::Ref<VeltoEngine::Material> highlightMaterial;
    managed::Ref<MaterialArray> untintedMaterials;
    managed::Ref<VeltoEngine::GameObject> partObject;
    bool dragging = false;
    VeltoEngine::Vector3 grabPoint{0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 previousGrabPoint{0.0f, 0.0f, 0.0f};
    managed::Ref<VeltoEngine::GameObject> movedObject;
    managed::Ref<VeltoEngine::GameObject> editorObject;
    managed::Ref<VeltoEngine::Camera> dragCamera;
    managed::Ref<MaterialArray> workingMaterials;
    float screenDepth = 0.0f;

private:
    // Pushes the start position and an undo action onto the camera
    // object's undo history.
    void RecordStep();
};

class SampleProjectButton final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(SampleProjectButton, VeltoEngine::MonoBehaviour)

public:
    SampleProjectButton() = default;

    void ShowByFlag();
    void OpenSampleProject();

    managed::Ref<VeltoEngine::GameObject> target;
};
} // namespace Screens
