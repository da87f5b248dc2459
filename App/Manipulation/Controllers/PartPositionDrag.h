#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/ClassLibrary/Delegate.h"
#include "Host/ManagedRuntime/ClassLibrary/Stack.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Runtime/Utilities/Seam.h"
#include "ScriptingApi/Core/Camera.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Geometry.h"
#include "ScriptingApi/Core/Sprite.h"
#include "ScriptingApi/Core/Vector.h"

// A sprite part the finger moves at the depth it had from the camera when
// the drag began. The second frame editor's feedback brightens with the drag
// speed; the selection display shows the part (the sprite is highlighted
// instead in the other app modes); every finished move is recorded for undo
// and reported to the frame editor. Its press, drag and release are the
// cursor messages of its object. Main thread only.
namespace Manipulation
{
class PartPositionDrag final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(PartPositionDrag, VeltoEngine::MonoBehaviour)

public:
    using PositionStack = managed::Collections::Generic::Stack<VeltoEngine::Vector3>;
    static constexpr int32_t kRingSize = 20;

    PartPositionDrag();

    void Start();
    void Update();
    void OnDisable();
    void Press();
    void Drag();
    void Release();
    // A frame change during a drag records the move made so far.
    void CommitMove();
    // Back one recorded step; an empty history raises the stack's
    // invalid-operation error.
    void UndoMove();

    managed::Ref<VeltoEngine::GameObject> facingObject;
    managed::Ref<PositionStack> positionHistory;
    managed::Ref<managed::Action<>> undoAction;
    VeltoEngine::Vector3 startPosition{0.0f, 0.0f, 0.0f};
    managed::Ref<VeltoEngine::GameObject> editorObject;
    managed::Ref<VeltoEngine::Sprite> highlightSprite;
    managed::Ref<VeltoEngine::Sprite> normalSprite;
    bool dragging = false;
    VeltoEngine::Vector3 touchPoint{0.0f, 0.0f, 0.0f};
    managed::Ref<VeltoEngine::Camera> camera;
    float touchDepth = 0.0f;
    VeltoEngine::Vector3 previousTouchPoint{0.0f, 0.0f, 0.0f};
    managed::Ref<managed::Array<float>> speedRing;
    int32_t ringIndex = 0;
    int32_t ringSize = kRingSize;
    float speedGain = 10.0f;
    managed::Ref<VeltoEngine::Behaviour> selectionDisplay;
    // CommitMove is on the second editor's frame-changed event: a further
    // press adds no second handler.
    bool frameChangedSubscribed = false;

private:
    void Subscribe();
    void Unsubscribe();
    void RecordMove();
};

// The sprite renderer of a part, as the drag uses it. The default is the
// part's managed SpriteRenderer; without one every call raises the runtime's
// null-reference error, as a missing component does. Tests install doubles.
class PartSpriteRenderer
{
public:
    virtual ~PartSpriteRenderer() = default;
    virtual managed::Ref<VeltoEngine::Sprite> GetSprite(VeltoEngine::GameObject* part) = 0;
    virtual void SetSprite(VeltoEngine::GameObject* part, VeltoEngine::Sprite* sprite) = 0;
    virtual void SetColor(VeltoEngine::GameObject* part, VeltoEngine::Color color) = 0;
};
// Null puts the default back; the caller keeps the object alive meanwhile.
VELTO_SEAM_DEFAULT(PartSpriteRenderer, GetPartSpriteRenderer, "(tests)")
} // namespace Manipulation
