#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Host/ManagedRuntime/String.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"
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

// "VeltoEngine.UITests.FixedRaycaster": no camera, the priorities it is
// given, and one hit on its own object at `distance` per raycast.
class FixedRaycaster final : public VeltoEngine::UIEvents::BaseRaycaster
{
    MANAGED_CLASS(FixedRaycaster, VeltoEngine::UIEvents::BaseRaycaster)

public:
    void Raycast(VeltoEngine::UIEvents::PointerEventData* eventData, ResultList* resultAppendList) override;
    managed::Ref<VeltoEngine::Camera> get_eventCamera() override { return managed::Ref<VeltoEngine::Camera>(); }
    int32_t get_sortOrderPriority() override { return sortOrder; }
    int32_t get_renderOrderPriority() override { return renderOrder; }

    int32_t sortOrder = 0;
    int32_t renderOrder = 0;
    float distance = 0.0f;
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

// "VeltoEngine.UITests.ScriptedInput": an input source answering a fixed
// mouse position.
class ScriptedInput final : public VeltoEngine::UIEvents::BaseInput
{
    MANAGED_CLASS(ScriptedInput, VeltoEngine::UIEvents::BaseInput)

public:
    VeltoEngine::Vector2 get_mousePosition() override { return mousePosition; }

    VeltoEngine::Vector2 mousePosition{};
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

// Calls that raise are caught with the UI module tests' CallAndCatch.
using uiapitest::CallAndCatch;

// The UI profiler's samples, as "begin 0" and "end 0", since the last clear.
std::vector<std::string>& ProfilerSamples();

// While alive, the API's log lines as "error: text" or "warning: text".
class ApiLogWatch
{
public:
    ApiLogWatch();
    ~ApiLogWatch();
    ApiLogWatch(const ApiLogWatch&) = delete;
    ApiLogWatch& operator=(const ApiLogWatch&) = delete;
    const std::vector<std::string>& Lines() const;
};
} // namespace uitest
