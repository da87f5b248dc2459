#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Enumerator.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Material.h"
#include "ScriptingApi/Core/Renderer.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Core/Vector.h"

// Small scripts the scenes attach to objects: a circler, an x follower, a
// finger drag with a highlight, the reset confirmation, tagged notices, a
// label with a leader line, the font sizes from the screen's physical size,
// two limb axis presets and a marker component.
namespace Screens
{
// Faces its target and slides sideways round it at 5 units a second.
class TargetCircler final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(TargetCircler, VeltoEngine::MonoBehaviour)

public:
    TargetCircler() = default;

    void Update();

    managed::Ref<VeltoEngine::Transform> target;
};

// Takes the x position of a named object every frame.
class FollowTargetX final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(FollowTargetX, VeltoEngine::MonoBehaviour)

public:
    FollowTargetX() = default;

    void Start();
    void Update();

    managed::Ref<VeltoEngine::GameObject> followedObject;
    float followedX = 0.0f;
};

// One finger drags the moved object at depth 25 of the main camera while the
// highlighted object shows the highlight material; a second finger freezes
// the drag without ending it.
class DragMoveHighlight final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(DragMoveHighlight, VeltoEngine::MonoBehaviour)

public:
    DragMoveHighlight() = default;

    void Start();
    void Press();
    void Drag();
    void Release();

    managed::Ref<VeltoEngine::Transform> movedObject;
    managed::Ref<VeltoEngine::Material> highlightMaterial;
    managed::Ref<VeltoEngine::Material> normalMaterial;
    managed::Ref<VeltoEngine::GameObject> highlightedObject;
    managed::Ref<VeltoEngine::GameObject> companionObject;
    managed::Ref<VeltoEngine::GameObject> editorObject;
    VeltoEngine::Vector3 touchPoint{0.0f, 0.0f, 0.0f};
    bool dragging = false;
    VeltoEngine::Vector3 previousTouchPoint{0.0f, 0.0f, 0.0f};

private:
    void SetCompanionShown(bool shown);
};

// The confirmation dialog's button: resets the project or the current pose
// in the second frame editor by the dialog's name, then closes the dialog.
class ResetConfirmButton final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(ResetConfirmButton, VeltoEngine::MonoBehaviour)

public:
    ResetConfirmButton() = default;

    void Start();
    void Confirm(VeltoEngine::GameObject* button);

    managed::Ref<VeltoEngine::GameObject> editorObject;
    managed::Ref<VeltoEngine::GameObject> panel;
};

// Four notices found by their tags; Show activates one for a second.
class TaggedNotices final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(TaggedNotices, VeltoEngine::MonoBehaviour)

public:
    using NoticeArray = managed::Array<managed::Ref<VeltoEngine::GameObject>>;

    TaggedNotices();

    void Start();
    void Show(int32_t index);
    managed::Ref<managed::IEnumerator> HideLater(int32_t index);

    managed::Ref<NoticeArray> notices;
};

// Keeps its label at a distance from the target along the direction it
// started in, turned away from the aim, with a line from the edge of its
// sprite to the target.
class LeaderLineLabel final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(LeaderLineLabel, VeltoEngine::MonoBehaviour)

public:
    LeaderLineLabel() = default;

    void Start();
    void Update();

    managed::Ref<VeltoEngine::Transform> target;
    managed::Ref<VeltoEngine::Transform> aim;
    // The line renderer of the first child (null when the child has none:
    // the first frame then raises the null reference).
    managed::Ref<VeltoEngine::LineRenderer> line;
    VeltoEngine::Vector3 direction{0.0f, 0.0f, 0.0f};
};

// Sizes two legacy GUI texts from the screen's diagonal in inches; a screen
// reporting 0 dots per inch counts as 220.
class DpiFontScaler final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(DpiFontScaler, VeltoEngine::MonoBehaviour)

public:
    struct FontSizes
    {
        int32_t a = 0;
        int32_t b = 0;
    };

    DpiFontScaler() = default;

    void Start();
    void Update();
    void Emphasize(int32_t a, int32_t b);
    managed::Ref<managed::IEnumerator> EmphasisRoutine(int32_t a, int32_t b);

    static float MeasuredDpi(float reported) { return reported == 0.0f ? 220.0f : reported; }
    static float Diagonal(int32_t width, int32_t height, float dpi);
    static FontSizes Sizes(float diagonal, float dpi, bool emphasisA, bool emphasisB);

    float diagonal = 0.0f;
    float dotsPerInch = 0.0f;
    managed::Ref<VeltoEngine::GameObject> textA;
    managed::Ref<VeltoEngine::GameObject> textB;
    bool emphasisA = false;
    bool emphasisB = false;
};

// Three directions of one limb.
class LimbAxisSet final : public managed::Object
{
    MANAGED_CLASS(LimbAxisSet, managed::Object)

public:
    LimbAxisSet() = default;

    VeltoEngine::Vector3 first{0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 second{0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 third{0.0f, 0.0f, 0.0f};
};

// Two ready-made sets of limb axes, limb 1 to limb 4 (nothing calls them).
class LimbAxisPresets final : public managed::Object
{
    MANAGED_CLASS(LimbAxisPresets, managed::Object)

public:
    LimbAxisPresets() = default;

    static managed::Ref<LimbAxisPresets> ForwardPreset();
    static managed::Ref<LimbAxisPresets> DownPreset();

    managed::Ref<LimbAxisSet> limb1;
    managed::Ref<LimbAxisSet> limb2;
    managed::Ref<LimbAxisSet> limb3;
    managed::Ref<LimbAxisSet> limb4;
};

// The record of the same group: four floats, two floats and two references,
// made field by field.
class LimbAxisRecord final : public managed::Object
{
    MANAGED_CLASS(LimbAxisRecord, managed::Object)

public:
    LimbAxisRecord() = default;
    LimbAxisRecord(float a, float b, float c, float d, float e, float f, managed::Object* first, managed::Object* second);

    float a = 0.0f;
    float b = 0.0f;
    float c = 0.0f;
    float d = 0.0f;
    float e = 0.0f;
    float f = 0.0f;
    managed::Ref<managed::Object> first;
    managed::Ref<managed::Object> second;
};

// A component that only marks the objects that carry it.
class SceneMarker final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(SceneMarker, VeltoEngine::MonoBehaviour)

public:
    SceneMarker() = default;

    void Awake() {}
    void Start() {}
    void Update() {}
};
} // namespace Screens
