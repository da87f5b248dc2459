#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "Host/ManagedRuntime/String.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"
#include "ScriptingApi/Core/ApiLog.h"
#include "ScriptingApi/UI/Events/BaseInputModule.h"
#include "ScriptingApi/UI/Events/BaseRaycaster.h"
#include "ScriptingApi/UI/Events/EventInterfaces.h"
#include "ScriptingApi/UI/Events/PointerInputModule.h"
#include "ScriptingApi/UI/Events/UIBehaviour.h"
#include "ScriptingApi/UI/Graphic.h"
#include "ScriptingApi/UI/Masking.h"
#include "ScriptingApi/UI/MeshEffects.h"
#include "ScriptingApi/UIModule/Tests/UIModuleApiTestSupport.h"

// The UI module tests' engine with the toolkit's assembly and the tests'
// own ("VeltoEngine.UITests.dll": UI behaviours that count their messages),
// and the API's log captured while a test watches it.
namespace uitest
{
void EnsureUIToolkitEnvironment();

// "VeltoEngine.UITests.CountingBehaviour": notes "enable", "disable" and
// "group" in Events() from its overrides of OnEnable, OnDisable and
// OnCanvasGroupChanged (each calls the base first).
class CountingBehaviour : public VeltoEngine::UIEvents::UIBehaviour
{
    MANAGED_CLASS(CountingBehaviour, VeltoEngine::UIEvents::UIBehaviour)

public:
    static std::vector<std::string>& Events();
    void OnEnable() override;
    void OnDisable() override;
    void OnCanvasGroupChanged() override;
};

// "VeltoEngine.UITests.PlainBehaviour": overrides nothing.
class PlainBehaviour final : public VeltoEngine::UIEvents::UIBehaviour
{
    MANAGED_CLASS(PlainBehaviour, VeltoEngine::UIEvents::UIBehaviour)
};

// "VeltoEngine.UITests.QuadGraphic": a graphic drawing the default quad.
class QuadGraphic final : public VeltoEngine::UI::Graphic
{
    MANAGED_CLASS(QuadGraphic, VeltoEngine::UI::Graphic)

public:
    // Sets the cache as the hooks would leave it, without them.
    void CacheCanvas(VeltoEngine::Canvas* canvas) { m_CachedCanvas = managed::Ref<VeltoEngine::Canvas>(canvas); }
};

// "VeltoEngine.UITests.MaskedQuadGraphic": a maskable graphic drawing the
// default quad.
class MaskedQuadGraphic final : public VeltoEngine::UI::MaskableGraphic
{
    MANAGED_CLASS(MaskedQuadGraphic, VeltoEngine::UI::MaskableGraphic)
};

// What the modifiers below were asked, in call order.
std::vector<std::string>& ModifierCalls();

// "VeltoEngine.UITests.SwapMaterialModifier": answers m_Replacement for any
// material, noting "material" in ModifierCalls() and the material it was
// given in Seen().
class SwapMaterialModifier final : public VeltoEngine::MonoBehaviour, public VeltoEngine::UI::IMaterialModifier
{
    MANAGED_CLASS(SwapMaterialModifier, VeltoEngine::MonoBehaviour)

public:
    static std::vector<managed::Object*>& Seen();
    managed::Ref<VeltoEngine::Material> ModifyMaterial(VeltoEngine::Material* baseMaterial) override;

    managed::Ref<VeltoEngine::Material> m_Replacement;
};

// "VeltoEngine.UITests.ShiftMeshModifier": moves every vertex of the
// helper by (m_Shift, 0) and notes "mesh" or "helper" in ModifierCalls().
class ShiftMeshModifier final : public VeltoEngine::MonoBehaviour, public VeltoEngine::UI::IMeshModifier
{
    MANAGED_CLASS(ShiftMeshModifier, VeltoEngine::MonoBehaviour)

public:
    void ModifyMesh(VeltoEngine::Mesh* mesh) override;
    void ModifyMesh(VeltoEngine::UI::VertexHelper* verts) override;

    float m_Shift = 0.0f;
};

// "VeltoEngine.UITests.RecordingHandler": notes "name:down", "name:click",
// "name:select" and "name:deselect" in Events(), name being its game
// object's; raises System.InvalidOperationException from OnPointerDown on the
// object named RaiseOn(), and calls OnSelectHook() after noting a select.
class RecordingHandler final : public VeltoEngine::UIEvents::UIBehaviour,
                               public VeltoEngine::UIEvents::IPointerDownHandler,
                               public VeltoEngine::UIEvents::IPointerClickHandler,
                               public VeltoEngine::UIEvents::ISelectHandler,
                               public VeltoEngine::UIEvents::IDeselectHandler
{
    MANAGED_CLASS(RecordingHandler, VeltoEngine::UIEvents::UIBehaviour)

public:
    static std::vector<std::string>& Events();
    static std::string& RaiseOn();
    static void (*&OnSelectHook())(RecordingHandler*);
    void OnPointerDown(VeltoEngine::UIEvents::PointerEventData* eventData) override;
    void OnPointerClick(VeltoEngine::UIEvents::PointerEventData* eventData) override;
    void OnSelect(VeltoEngine::UIEvents::BaseEventData* eventData) override;
    void OnDeselect(VeltoEngine::UIEvents::BaseEventData* eventData) override;
    // The game object's name, with "#label" when the label is not 0.
    std::string Name();

    int32_t label = 0;
};

// "VeltoEngine.UITests.FixedRaycaster": the camera it is given (none by
// default), the priorities it is given, and one hit on its own object at
// `distance` per raycast.
class FixedRaycaster final : public VeltoEngine::UIEvents::BaseRaycaster
{
    MANAGED_CLASS(FixedRaycaster, VeltoEngine::UIEvents::BaseRaycaster)

public:
    void Raycast(VeltoEngine::UIEvents::PointerEventData* eventData, ResultList* resultAppendList) override;
    managed::Ref<VeltoEngine::Camera> get_eventCamera() override { return camera; }
    int32_t get_sortOrderPriority() override { return sortOrder; }
    int32_t get_renderOrderPriority() override { return renderOrder; }

    int32_t sortOrder = 0;
    int32_t renderOrder = 0;
    float distance = 0.0f;
    managed::Ref<VeltoEngine::Camera> camera;
};

// "VeltoEngine.UITests.HoverRecorder": notes "name:enter" and "name:exit" in
// RecordingHandler::Events().
class HoverRecorder final : public VeltoEngine::UIEvents::UIBehaviour,
                            public VeltoEngine::UIEvents::IPointerEnterHandler,
                            public VeltoEngine::UIEvents::IPointerExitHandler
{
    MANAGED_CLASS(HoverRecorder, VeltoEngine::UIEvents::UIBehaviour)

public:
    void OnPointerEnter(VeltoEngine::UIEvents::PointerEventData* eventData) override;
    void OnPointerExit(VeltoEngine::UIEvents::PointerEventData* eventData) override;
};

// "VeltoEngine.UITests.ProbeInputModule": a module whose frame does nothing.
class ProbeInputModule final : public VeltoEngine::UIEvents::BaseInputModule
{
    MANAGED_CLASS(ProbeInputModule, VeltoEngine::UIEvents::BaseInputModule)

public:
    void Process() override {}
};

// "VeltoEngine.UITests.ProbePointerModule": a pointer module whose frame
// does nothing.
class ProbePointerModule final : public VeltoEngine::UIEvents::PointerInputModule
{
    MANAGED_CLASS(ProbePointerModule, VeltoEngine::UIEvents::PointerInputModule)

public:
    void Process() override {}
};

// "VeltoEngine.UITests.ScriptedInput": an input source answering what the
// test set: the mouse (buttons as bit masks, bit b for button b), up to four
// touches, the two navigation axes and the buttons of their names.
class ScriptedInput final : public VeltoEngine::UIEvents::BaseInput
{
    MANAGED_CLASS(ScriptedInput, VeltoEngine::UIEvents::BaseInput)

public:
    bool get_mousePresent() override { return mousePresent; }
    bool GetMouseButtonDown(int32_t button) override { return (buttonsDown >> button) & 1; }
    bool GetMouseButtonUp(int32_t button) override { return (buttonsUp >> button) & 1; }
    bool GetMouseButton(int32_t button) override { return (buttonsHeld >> button) & 1; }
    VeltoEngine::Vector2 get_mousePosition() override { return mousePosition; }
    VeltoEngine::Vector2 get_mouseScrollDelta() override { return scrollDelta; }
    bool get_touchSupported() override { return touchSupported; }
    int32_t get_touchCount() override { return touchCount; }
    VeltoEngine::Touch GetTouch(int32_t index) override { return touches[index]; }
    float GetAxisRaw(managed::String* axisName) override;
    bool GetButtonDown(managed::String* buttonName) override;

    // A touch of the finger at the position in the phase.
    void SetTouch(int32_t index, int32_t finger, VeltoEngine::Vector2 position, VeltoEngine::TouchPhase phase,
                  VeltoEngine::TouchType type = VeltoEngine::TouchType::Direct);
    // The press of this frame: nothing down or up, the held buttons stay.
    void NextFrame() { buttonsDown = buttonsUp = 0; }
    // Everything back to the defaults below.
    void Clear();

    bool mousePresent = true;
    bool touchSupported = false;
    uint32_t buttonsDown = 0;
    uint32_t buttonsUp = 0;
    uint32_t buttonsHeld = 0;
    VeltoEngine::Vector2 mousePosition{};
    VeltoEngine::Vector2 scrollDelta{};
    int32_t touchCount = 0;
    VeltoEngine::Touch touches[4]{};
    float horizontal = 0.0f;
    float vertical = 0.0f;
    // "Horizontal", "Vertical", "Submit" and "Cancel" went down.
    bool horizontalDown = false;
    bool verticalDown = false;
    bool submitDown = false;
    bool cancelDown = false;
};

// "VeltoEngine.UITests.ZoneRaycaster": no camera; a hit for each target
// whose zone (x, y, width, height in screen pixels) holds the pointer, at
// the target's distance, in the order the targets were added.
class ZoneRaycaster final : public VeltoEngine::UIEvents::BaseRaycaster
{
    MANAGED_CLASS(ZoneRaycaster, VeltoEngine::UIEvents::BaseRaycaster)

public:
    using GameObjectList = managed::Collections::Generic::List<managed::Ref<VeltoEngine::GameObject>>;

    ZoneRaycaster();
    void Raycast(VeltoEngine::UIEvents::PointerEventData* eventData, ResultList* resultAppendList) override;
    managed::Ref<VeltoEngine::Camera> get_eventCamera() override { return managed::Ref<VeltoEngine::Camera>(); }
    void AddTarget(VeltoEngine::GameObject* target, float x, float y, float width, float height, float distance = 0.0f);

    managed::Ref<GameObjectList> targets;
    float zones[8][5]{};
};

// "VeltoEngine.UITests.EventRecorder": handles every one of the seventeen
// events, noting "name:kind" in RecordingHandler::Events() (kinds: enter,
// exit, down, up, click, potential, begin, drag, end, drop, scroll,
// updateselected, select, deselect, move, submit, cancel), and the record's
// click count after a click as "name:click#N".
class EventRecorder final : public VeltoEngine::UIEvents::UIBehaviour,
                            public VeltoEngine::UIEvents::IPointerEnterHandler,
                            public VeltoEngine::UIEvents::IPointerExitHandler,
                            public VeltoEngine::UIEvents::IPointerDownHandler,
                            public VeltoEngine::UIEvents::IPointerUpHandler,
                            public VeltoEngine::UIEvents::IPointerClickHandler,
                            public VeltoEngine::UIEvents::IInitializePotentialDragHandler,
                            public VeltoEngine::UIEvents::IBeginDragHandler,
                            public VeltoEngine::UIEvents::IDragHandler,
                            public VeltoEngine::UIEvents::IEndDragHandler,
                            public VeltoEngine::UIEvents::IDropHandler,
                            public VeltoEngine::UIEvents::IScrollHandler,
                            public VeltoEngine::UIEvents::IUpdateSelectedHandler,
                            public VeltoEngine::UIEvents::ISelectHandler,
                            public VeltoEngine::UIEvents::IDeselectHandler,
                            public VeltoEngine::UIEvents::IMoveHandler,
                            public VeltoEngine::UIEvents::ISubmitHandler,
                            public VeltoEngine::UIEvents::ICancelHandler
{
    MANAGED_CLASS(EventRecorder, VeltoEngine::UIEvents::UIBehaviour)

public:
    using PointerEventData = VeltoEngine::UIEvents::PointerEventData;
    using BaseEventData = VeltoEngine::UIEvents::BaseEventData;
    using AxisEventData = VeltoEngine::UIEvents::AxisEventData;
    void OnPointerEnter(PointerEventData*) override { Note("enter"); }
    void OnPointerExit(PointerEventData*) override { Note("exit"); }
    void OnPointerDown(PointerEventData*) override { Note("down"); }
    void OnPointerUp(PointerEventData*) override { Note("up"); }
    void OnPointerClick(PointerEventData* eventData) override;
    void OnInitializePotentialDrag(PointerEventData*) override { Note("potential"); }
    void OnBeginDrag(PointerEventData*) override { Note("begin"); }
    void OnDrag(PointerEventData*) override { Note("drag"); }
    void OnEndDrag(PointerEventData*) override { Note("end"); }
    void OnDrop(PointerEventData*) override { Note("drop"); }
    void OnScroll(PointerEventData*) override { Note("scroll"); }
    void OnUpdateSelected(BaseEventData*) override { Note("updateselected"); }
    void OnSelect(BaseEventData*) override { Note("select"); }
    void OnDeselect(BaseEventData*) override { Note("deselect"); }
    void OnMove(AxisEventData* eventData) override;
    void OnSubmit(BaseEventData*) override { Note("submit"); }
    void OnCancel(BaseEventData*) override { Note("cancel"); }

private:
    void Note(const char* kind);
};

// "VeltoEngine.UITests.ScriptedModule": a module whose answers the test sets,
// noting "mL:update", "mL:activate", "mL:deactivate" and "mL:process" in
// RecordingHandler::Events(), L being its label.
class ScriptedModule final : public VeltoEngine::UIEvents::BaseInputModule
{
    MANAGED_CLASS(ScriptedModule, VeltoEngine::UIEvents::BaseInputModule)

public:
    void Process() override { Note("process"); }
    void UpdateModule() override { Note("update"); }
    void ActivateModule() override { Note("activate"); }
    void DeactivateModule() override { Note("deactivate"); }
    bool IsModuleSupported() override { return supported; }
    bool ShouldActivateModule() override { return BaseInputModule::ShouldActivateModule() && wantsActive; }
    bool IsPointerOverGameObject(int32_t pointerId) override { return pointerId == overPointer; }
    managed::Ref<managed::String> ToString() override { return managed::String::Create("scripted module"); }

    bool supported = true;
    bool wantsActive = false;
    int32_t overPointer = -100;
    int32_t label = 0;

private:
    void Note(const char* kind);
};

// "VeltoEngine.UITests.RaisingMeshEffect": keeps the helper it is given in
// m_Given and raises System.InvalidOperationException.
class RaisingMeshEffect final : public VeltoEngine::UI::BaseMeshEffect
{
    MANAGED_CLASS(RaisingMeshEffect, VeltoEngine::UI::BaseMeshEffect)

public:
    using BaseMeshEffect::ModifyMesh;
    void ModifyMesh(VeltoEngine::UI::VertexHelper* vh) override;

    managed::Ref<VeltoEngine::UI::VertexHelper> m_Given;
};

// Canvases of the UI module tests, and script components of toolkit classes.
class UIToolkitTest : public uiapitest::UIModuleApiTest
{
protected:
    void SetUp() override;
    void TearDown() override;
    // A script component of the class on the game object, with its instance.
    ::MonoBehaviour& AddScript(GameObject& gameObject, const managed::Class* klass);
};

// A dynamic font over DejaVu Sans at the size, with its own texture ("Font
// Texture"), loaded; both are added to the assets the fixture destroys.
TextRendering::Font& MakeDejaVuFont(std::vector<Object*>& assets, const char* name, int32_t size = 16);

// A vertex's x and y in a canvas renderer's mesh.
struct VertexPoint
{
    float x;
    float y;
    bool operator==(const VertexPoint&) const = default;
};
std::ostream& operator<<(std::ostream& out, const VertexPoint& p);
// The x, y of every vertex the renderer was given; none when its mesh has no
// positions.
std::vector<VertexPoint> UploadedPositions(::CanvasRenderer& renderer);

// Calls that raise are caught with the UI module tests' CallAndCatch.
using uiapitest::CallAndCatch;

// The UI profiler's samples, as "begin 0" and "end 0", since the last clear.
std::vector<std::string>& ProfilerSamples();

// The UI profiler's markers, name and object, since the last clear.
struct ProfilerMarker
{
    std::string name;
    managed::Object* object = nullptr;
};
std::vector<ProfilerMarker>& ProfilerMarkers();

// While alive, the API's log lines as "error: text" or "warning: text".
class ApiLogWatch
{
public:
    ApiLogWatch();
    ~ApiLogWatch();
    ApiLogWatch(const ApiLogWatch&) = delete;
    ApiLogWatch& operator=(const ApiLogWatch&) = delete;
    const std::vector<std::string>& Lines() const;
    // Each line's context object, in the same order.
    const std::vector<VeltoEngine::Object*>& Contexts() const;

private:
    Seam<VeltoEngine::ApiLogServices>::ScopedOverride m_ApiLogSeam;
};
} // namespace uitest
