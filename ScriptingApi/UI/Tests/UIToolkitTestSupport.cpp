/*
 * Builds the engine set-up and the managed script classes that the UI toolkit tests run against,
 * and records what the toolkit does to them. EnsureUIToolkitEnvironment registers engine classes
 * and assemblies once per process, and the fixture calls it before its base set-up. The managed
 * classes answer from values a test sets, or append short strings to function-local static vectors
 * that the test then reads. Those logs are shared by all instances, and several classes write to
 * RecordingHandler::Events(), so one list shows the order of calls across objects. Apart from the
 * API log lists, which ApiLogWatch clears, nothing here empties them, so a test clears what it is
 * about to check.
 */
#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/Dynamics/Tests/PhysicsClassesForTests.h"
#include "ScriptingApi/UI/Tests/UIToolkitTestSupport.h"

#include <algorithm>

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/FontImpl.h"
#include "Modules/TextRendering/Tests/TextRenderingTestSupport.h"
#include "Runtime/2D/Renderer/SpriteRenderer.h"
#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Dynamics/DynamicsRegistration.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptComponent/ScriptComponentAddRules.h"
#include "Runtime/Mono/ScriptComponent/Tests/ScriptComponentMakeTestSupport.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Serialize/Managed/SerializationCommands.h"
#include "Runtime/Utilities/InitCleanup.h"
#include "ScriptingApi/Core/ApiLog.h"
#include "ScriptingApi/Core/CoreModule.h"
#include "ScriptingApi/IMGUI/IMGUIModule.h"
#include "ScriptingApi/Physics/PhysicsModule.h"
#include "ScriptingApi/SharedInternals/SharedInternalsModule.h"
#include "ScriptingApi/TextRendering/TextRenderingModule.h"
#include "ScriptingApi/UI/UI.h"
#include "ScriptingApi/UIModule/UIModule.h"

namespace uitest
{
namespace
{
// Static storage rather than a member of ApiLogWatch, because the log callback is a plain function
// and has no watch object to write to.
std::vector<std::string>& WatchedLines()
{
    static std::vector<std::string> s_Lines;
    return s_Lines;
}

std::vector<VeltoEngine::Object*>& WatchedContexts()
{
    static std::vector<VeltoEngine::Object*> s_Contexts;
    return s_Contexts;
}

// Adds one entry to each list per call, so Contexts()[i] belongs to Lines()[i]. A kind other than
// Error gets the "warning: " prefix, and the message text follows it as UTF-8.
void WatchApiLog(VeltoEngine::ApiLogKind kind, managed::String* message, VeltoEngine::Object* context)
{
    WatchedContexts().push_back(context);
    WatchedLines().push_back(std::string(kind == VeltoEngine::ApiLogKind::Error ? "error: " : "warning: ") +
                             managed::String::ToUTF8(message).c_str());
}
constexpr const char* kUITestsAssembly = "VeltoEngine.UITests.dll";

// Declared ahead of its definition because EnsureUIToolkitEnvironment takes its address for the
// assembly table.
void RegisterUITestsAssembly(managed::Image& image);
} // namespace

// The managed description gives the three overrides family access, although the C++ declarations
// are public so that tests can call them directly.
void CountingBehaviour::Describe(managed::ClassBuilder<CountingBehaviour>& d)
{
    using namespace managed;
    d.Name("VeltoEngine.UITests", "CountingBehaviour", kUITestsAssembly);
    d.Method<&CountingBehaviour::OnEnable>("OnEnable", kMethodFamily | kMethodVirtual);
    d.Method<&CountingBehaviour::OnDisable>("OnDisable", kMethodFamily | kMethodVirtual);
    d.Method<&CountingBehaviour::OnCanvasGroupChanged>("OnCanvasGroupChanged", kMethodFamily | kMethodVirtual);
}
MANAGED_CLASS_DEFINE(CountingBehaviour)

std::vector<std::string>& CountingBehaviour::Events()
{
    static std::vector<std::string> s_Events;
    return s_Events;
}

// The base runs first, so anything it records or triggers in turn comes before this "enable" in
// the logs. The two overrides below keep the same order.
void CountingBehaviour::OnEnable()
{
    UIBehaviour::OnEnable();
    Events().push_back("enable");
}

void CountingBehaviour::OnDisable()
{
    UIBehaviour::OnDisable();
    Events().push_back("disable");
}

void CountingBehaviour::OnCanvasGroupChanged()
{
    UIBehaviour::OnCanvasGroupChanged();
    Events().push_back("group");
}

void PlainBehaviour::Describe(managed::ClassBuilder<PlainBehaviour>& d)
{
    d.Name("VeltoEngine.UITests", "PlainBehaviour", kUITestsAssembly);
}
MANAGED_CLASS_DEFINE(PlainBehaviour)

void QuadGraphic::Describe(managed::ClassBuilder<QuadGraphic>& d)
{
    d.Name("VeltoEngine.UITests", "QuadGraphic", kUITestsAssembly);
}
MANAGED_CLASS_DEFINE(QuadGraphic)

void MaskedQuadGraphic::Describe(managed::ClassBuilder<MaskedQuadGraphic>& d)
{
    d.Name("VeltoEngine.UITests", "MaskedQuadGraphic", kUITestsAssembly);
}
MANAGED_CLASS_DEFINE(MaskedQuadGraphic)

void SwapMaterialModifier::Describe(managed::ClassBuilder<SwapMaterialModifier>& d)
{
    using namespace managed;
    // The interface is stated here as well as in the C++ base list, since this builder is what
    // describes the class to the managed side.
    d.Name("VeltoEngine.UITests", "SwapMaterialModifier", kUITestsAssembly).Implements<VeltoEngine::UI::IMaterialModifier>();
    d.Field("m_Replacement", &SwapMaterialModifier::m_Replacement, kFieldPublic);
    d.Method<&SwapMaterialModifier::ModifyMaterial>("ModifyMaterial", kMethodPublic | kMethodVirtual).Params({"baseMaterial"});
}
MANAGED_CLASS_DEFINE(SwapMaterialModifier)

std::vector<managed::Object*>& SwapMaterialModifier::Seen()
{
    static std::vector<managed::Object*> s_Seen;
    return s_Seen;
}

// The result does not depend on baseMaterial: a modifier whose m_Replacement was not set answers
// an empty reference. Seen() and ModifierCalls() each gain one entry per call, so a test can check
// both which material arrived and where the call fell among the mesh modifier calls.
managed::Ref<VeltoEngine::Material> SwapMaterialModifier::ModifyMaterial(VeltoEngine::Material* baseMaterial)
{
    ModifierCalls().push_back("material");
    Seen().push_back(baseMaterial);
    return m_Replacement;
}

void ShiftMeshModifier::Describe(managed::ClassBuilder<ShiftMeshModifier>& d)
{
    using namespace managed;
    d.Name("VeltoEngine.UITests", "ShiftMeshModifier", kUITestsAssembly).Implements<VeltoEngine::UI::IMeshModifier>();
    d.Field("m_Shift", &ShiftMeshModifier::m_Shift, kFieldPublic);
    // ModifyMesh is overloaded, so the signature is given as a template argument to select one of
    // the two. Both are described under the same managed name and differ by parameter type.
    d.Method<void(VeltoEngine::Mesh*), &ShiftMeshModifier::ModifyMesh>("ModifyMesh", kMethodPublic | kMethodVirtual).Params({"mesh"});
    d.Method<void(VeltoEngine::UI::VertexHelper*), &ShiftMeshModifier::ModifyMesh>("ModifyMesh", kMethodPublic | kMethodVirtual).Params({"verts"});
}
MANAGED_CLASS_DEFINE(ShiftMeshModifier)

std::vector<std::string>& ModifierCalls()
{
    static std::vector<std::string> s_Calls;
    return s_Calls;
}

// Only notes the call. The mesh is left as it is, so a shift seen in the output came through the
// VertexHelper overload.
void ShiftMeshModifier::ModifyMesh(VeltoEngine::Mesh*)
{
    ModifierCalls().push_back("mesh");
}

// Works on a local copy of each vertex, so the SetVertex call is what makes the shift take effect.
// With m_Shift = 5, a vertex at (10, 20) ends at (15, 20), and its other attributes are written
// back as they were read. A helper with no vertices still leaves a "helper" note.
void ShiftMeshModifier::ModifyMesh(VeltoEngine::UI::VertexHelper* verts)
{
    ModifierCalls().push_back("helper");
    VeltoEngine::UIVertex vertex;
    for (int32_t i = 0; i < verts->get_vertexCount(); ++i)
    {
        verts->GetVertex(vertex, i);
        vertex.position.x += m_Shift;
        verts->SetVertex(vertex, i);
    }
}

void RecordingHandler::Describe(managed::ClassBuilder<RecordingHandler>& d)
{
    using namespace managed;
    using namespace VeltoEngine::UIEvents;
    d.Name("VeltoEngine.UITests", "RecordingHandler", kUITestsAssembly)
        .Implements<IPointerDownHandler>()
        .Implements<IPointerClickHandler>()
        .Implements<ISelectHandler>()
        .Implements<IDeselectHandler>();
    d.Field("label", &RecordingHandler::label, kFieldPublic);
    d.Method<&RecordingHandler::OnPointerDown>("OnPointerDown", kMethodPublic | kMethodVirtual).Params({"eventData"});
    d.Method<&RecordingHandler::OnPointerClick>("OnPointerClick", kMethodPublic | kMethodVirtual).Params({"eventData"});
    d.Method<&RecordingHandler::OnSelect>("OnSelect", kMethodPublic | kMethodVirtual).Params({"eventData"});
    d.Method<&RecordingHandler::OnDeselect>("OnDeselect", kMethodPublic | kMethodVirtual).Params({"eventData"});
}
MANAGED_CLASS_DEFINE(RecordingHandler)

void HoverRecorder::Describe(managed::ClassBuilder<HoverRecorder>& d)
{
    using namespace managed;
    using namespace VeltoEngine::UIEvents;
    d.Name("VeltoEngine.UITests", "HoverRecorder", kUITestsAssembly).Implements<IPointerEnterHandler>().Implements<IPointerExitHandler>();
    d.Method<&HoverRecorder::OnPointerEnter>("OnPointerEnter", kMethodPublic | kMethodVirtual).Params({"eventData"});
    d.Method<&HoverRecorder::OnPointerExit>("OnPointerExit", kMethodPublic | kMethodVirtual).Params({"eventData"});
}
MANAGED_CLASS_DEFINE(HoverRecorder)

void HoverRecorder::OnPointerEnter(VeltoEngine::UIEvents::PointerEventData*)
{
    // Writes to the handler log rather than a list of its own, so hover events interleave with
    // presses and selections in call order. An object named "A" gives "A:enter".
    RecordingHandler::Events().push_back(std::string(managed::String::ToUTF8(get_gameObject()->get_name().Get()).c_str()) + ":enter");
}

void HoverRecorder::OnPointerExit(VeltoEngine::UIEvents::PointerEventData*)
{
    RecordingHandler::Events().push_back(std::string(managed::String::ToUTF8(get_gameObject()->get_name().Get()).c_str()) + ":exit");
}

void ProbeInputModule::Describe(managed::ClassBuilder<ProbeInputModule>& d)
{
    using namespace managed;
    d.Name("VeltoEngine.UITests", "ProbeInputModule", kUITestsAssembly);
    d.Method<&ProbeInputModule::Process>("Process", kMethodPublic | kMethodVirtual);
}
MANAGED_CLASS_DEFINE(ProbeInputModule)

void ProbePointerModule::Describe(managed::ClassBuilder<ProbePointerModule>& d)
{
    using namespace managed;
    d.Name("VeltoEngine.UITests", "ProbePointerModule", kUITestsAssembly);
    d.Method<&ProbePointerModule::Process>("Process", kMethodPublic | kMethodVirtual);
}
MANAGED_CLASS_DEFINE(ProbePointerModule)

void ScriptedInput::Describe(managed::ClassBuilder<ScriptedInput>& d)
{
    using namespace managed;
    constexpr uint32_t kOverride = kMethodPublic | kMethodVirtual;
    // Property getters carry the special-name flag on top of the override flags, which is how .NET
    // metadata marks accessors. Ordinary methods such as GetTouch use kOverride alone.
    constexpr uint32_t kProperty = kOverride | kMethodSpecialName;
    d.Name("VeltoEngine.UITests", "ScriptedInput", kUITestsAssembly);
    d.Method<&ScriptedInput::get_mousePresent>("get_mousePresent", kProperty);
    d.Method<&ScriptedInput::GetMouseButtonDown>("GetMouseButtonDown", kOverride).Params({"button"});
    d.Method<&ScriptedInput::GetMouseButtonUp>("GetMouseButtonUp", kOverride).Params({"button"});
    d.Method<&ScriptedInput::GetMouseButton>("GetMouseButton", kOverride).Params({"button"});
    d.Method<&ScriptedInput::get_mousePosition>("get_mousePosition", kProperty);
    d.Method<&ScriptedInput::get_mouseScrollDelta>("get_mouseScrollDelta", kProperty);
    d.Method<&ScriptedInput::get_touchSupported>("get_touchSupported", kProperty);
    d.Method<&ScriptedInput::get_touchCount>("get_touchCount", kProperty);
    d.Method<&ScriptedInput::GetTouch>("GetTouch", kOverride).Params({"index"});
    d.Method<&ScriptedInput::GetAxisRaw>("GetAxisRaw", kOverride).Params({"axisName"});
    d.Method<&ScriptedInput::GetButtonDown>("GetButtonDown", kOverride).Params({"buttonName"});
}
MANAGED_CLASS_DEFINE(ScriptedInput)

void RaisingMeshEffect::Describe(managed::ClassBuilder<RaisingMeshEffect>& d)
{
    using namespace managed;
    d.Name("VeltoEngine.UITests", "RaisingMeshEffect", kUITestsAssembly);
    d.Field("m_Given", &RaisingMeshEffect::m_Given, kFieldPublic);
    d.Method<void(VeltoEngine::UI::VertexHelper*), &RaisingMeshEffect::ModifyMesh>("ModifyMesh", kMethodPublic | kMethodVirtual)
        .Params({"vh"});
}
MANAGED_CLASS_DEFINE(RaisingMeshEffect)

void RaisingMeshEffect::ModifyMesh(VeltoEngine::UI::VertexHelper* vh)
{
    // Stored before the raise, which leaves the method. A test can then find out which helper was
    // in use when the effect failed.
    m_Given = managed::Ref<VeltoEngine::UI::VertexHelper>(vh);
    managed::RaiseInvalidOperationException("effect refused");
}

// Axis names are matched exactly, including case, and an unknown name reads as 0 instead of
// raising an error.
float ScriptedInput::GetAxisRaw(managed::String* axisName)
{
    const std::string name = managed::String::ToUTF8(axisName).c_str();
    return name == "Horizontal" ? horizontal : (name == "Vertical" ? vertical : 0.0f);
}

// Any name outside these four answers false. Reading does not consume a flag, and NextFrame()
// resets only the mouse masks, so a navigation press repeats each frame until the test resets the
// flag or calls Clear().
bool ScriptedInput::GetButtonDown(managed::String* buttonName)
{
    const std::string name = managed::String::ToUTF8(buttonName).c_str();
    return (name == "Horizontal" && horizontalDown) || (name == "Vertical" && verticalDown) || (name == "Submit" && submitDown) ||
           (name == "Cancel" && cancelDown);
}

// The entries of touches keep their old contents. Setting touchCount to 0 is what makes them count
// as absent, and SetTouch replaces a whole entry before it is used again.
void ScriptedInput::Clear()
{
    mousePresent = true;
    touchSupported = false;
    buttonsDown = buttonsUp = buttonsHeld = 0;
    mousePosition = scrollDelta = VeltoEngine::Vector2{};
    touchCount = 0;
    horizontal = vertical = 0.0f;
    horizontalDown = verticalDown = submitDown = cancelDown = false;
}

// Fills one slot and leaves touchCount alone, so the test sets the count itself. For one finger,
// SetTouch(0, 7, ...) together with touchCount = 1 makes GetTouch(0) answer finger 7. The index is
// a position in the four-entry array, not the finger id.
void ScriptedInput::SetTouch(int32_t index, int32_t finger, VeltoEngine::Vector2 position, VeltoEngine::TouchPhase phase,
                             VeltoEngine::TouchType type)
{
    // Value-initialised, so the fields not assigned below hold defaults rather than leftovers from
    // the slot's previous touch.
    VeltoEngine::Touch touch{};
    touch.m_FingerId = finger;
    touch.m_Position = position;
    // The raw position equals the reported one, so a scripted touch shows no difference between
    // the two.
    touch.m_RawPosition = position;
    touch.m_Phase = phase;
    touch.m_Type = type;
    touches[index] = touch;
}

// The list is made with the object, so AddTarget and Raycast can use it without a null check.
ZoneRaycaster::ZoneRaycaster() : targets(managed::New<GameObjectList>()) {}

void ZoneRaycaster::Describe(managed::ClassBuilder<ZoneRaycaster>& d)
{
    using namespace managed;
    constexpr uint32_t kOverride = kMethodPublic | kMethodVirtual;
    d.Name("VeltoEngine.UITests", "ZoneRaycaster", kUITestsAssembly);
    d.Field("targets", &ZoneRaycaster::targets, kFieldPublic);
    d.Method<&ZoneRaycaster::Raycast>("Raycast", kOverride).Params({"eventData", "resultAppendList"});
    d.Method<&ZoneRaycaster::get_eventCamera>("get_eventCamera", kOverride | kMethodSpecialName);
}
MANAGED_CLASS_DEFINE(ZoneRaycaster)

void ZoneRaycaster::AddTarget(VeltoEngine::GameObject* target, float x, float y, float width, float height, float distance)
{
    // Read before the Add, so it is the position the new target will take. Row i of zones
    // therefore describes targets[i]: the third target gets index 2 and fills zones[2]. Removing
    // or reordering targets directly would break this pairing, and zones has eight rows.
    const int32_t index = targets->GetCount();
    targets->Add(managed::Ref<VeltoEngine::GameObject>(target));
    const float zone[5] = {x, y, width, height, distance};
    std::copy(zone, zone + 5, zones[index]);
}

void ZoneRaycaster::Raycast(VeltoEngine::UIEvents::PointerEventData* eventData, ResultList* resultAppendList)
{
    const VeltoEngine::Vector2 p = eventData->position;
    // Does not stop at the first match, so overlapping zones each give a hit, in the order they
    // were added. Sorting by distance is left to whoever reads the results.
    for (int32_t i = 0; i < targets->GetCount(); ++i)
    {
        const float* zone = zones[i];
        // All four edges count as inside. A zone of x 10, y 10, width 100, height 50 holds (110,
        // 60) but not (111, 60).
        if (p.x < zone[0] || p.y < zone[1] || p.x > zone[0] + zone[2] || p.y > zone[1] + zone[3])
            continue;
        VeltoEngine::UIEvents::RaycastResult hit;
        hit.m_GameObject = targets->GetItem(i);
        hit.module = managed::Ref<BaseRaycaster>(this);
        hit.distance = zone[4];
        // The count before the Add, which includes hits that other raycasters have already
        // appended. If the list holds two hits, the next one gets index 2, so the values stay
        // distinct across raycasters sharing a list.
        hit.index = static_cast<float>(resultAppendList->GetCount());
        hit.screenPosition = p;
        resultAppendList->Add(hit);
    }
}

void EventRecorder::Describe(managed::ClassBuilder<EventRecorder>& d)
{
    using namespace managed;
    using namespace VeltoEngine::UIEvents;
    auto& named = d.Name("VeltoEngine.UITests", "EventRecorder", kUITestsAssembly);
// The handler table is expanded twice, once to declare the interfaces and once to describe the
// methods. Both passes use the same table, so an event added to it is covered in both. The Record
// and Prop columns are not needed here. The second pass turns the method's identifier into a
// string, which keeps the managed name equal to the C++ one.
#define VELTO_IMPLEMENT_HANDLER(Interface, MethodName, Record, Prop) named.Implements<Interface>();
    VELTO_UI_EVENT_HANDLERS(VELTO_IMPLEMENT_HANDLER)
#undef VELTO_IMPLEMENT_HANDLER
#define VELTO_DESCRIBE_HANDLER(Interface, MethodName, Record, Prop)                                                                        \
    d.Method<&EventRecorder::MethodName>(#MethodName, kMethodPublic | kMethodVirtual).Params({"eventData"});
    VELTO_UI_EVENT_HANDLERS(VELTO_DESCRIBE_HANDLER)
#undef VELTO_DESCRIBE_HANDLER
}
MANAGED_CLASS_DEFINE(EventRecorder)

void EventRecorder::Note(const char* kind)
{
    RecordingHandler::Events().push_back(std::string(managed::String::ToUTF8(get_gameObject()->get_name().Get()).c_str()) + ":" + kind);
}

// Adds the click count so that single and double clicks can be told apart: a count of 2 on "A" is
// noted as "A:click#2". The temporary string lives until the call ends, and Note copies the text,
// so passing c_str() is fine.
void EventRecorder::OnPointerClick(PointerEventData* eventData)
{
    Note(("click#" + std::to_string(eventData->clickCount)).c_str());
}

// Notes the direction as its enum number with no separator, so a moveDir with value 3 on "A"
// becomes "A:move3".
void EventRecorder::OnMove(AxisEventData* eventData)
{
    Note(("move" + std::to_string(static_cast<int>(eventData->moveDir))).c_str());
}

void ScriptedModule::Describe(managed::ClassBuilder<ScriptedModule>& d)
{
    using namespace managed;
    constexpr uint32_t kOverride = kMethodPublic | kMethodVirtual;
    d.Name("VeltoEngine.UITests", "ScriptedModule", kUITestsAssembly);
    d.Field("supported", &ScriptedModule::supported, kFieldPublic);
    d.Field("wantsActive", &ScriptedModule::wantsActive, kFieldPublic);
    d.Field("overPointer", &ScriptedModule::overPointer, kFieldPublic);
    d.Field("label", &ScriptedModule::label, kFieldPublic);
    d.Method<&ScriptedModule::Process>("Process", kOverride);
    d.Method<&ScriptedModule::UpdateModule>("UpdateModule", kOverride);
    d.Method<&ScriptedModule::ActivateModule>("ActivateModule", kOverride);
    d.Method<&ScriptedModule::DeactivateModule>("DeactivateModule", kOverride);
    d.Method<&ScriptedModule::IsModuleSupported>("IsModuleSupported", kOverride);
    d.Method<&ScriptedModule::ShouldActivateModule>("ShouldActivateModule", kOverride);
    d.Method<&ScriptedModule::IsPointerOverGameObject>("IsPointerOverGameObject", kOverride).Params({"pointerId"});
    d.Method<&ScriptedModule::ToString>("ToString", kOverride);
}
MANAGED_CLASS_DEFINE(ScriptedModule)

void ScriptedModule::Note(const char* kind)
{
    // Identified by label rather than by object name, so several modules on one game object remain
    // distinguishable. Label 2 and "update" give "m2:update".
    RecordingHandler::Events().push_back(std::string("m").append(std::to_string(label)).append(":").append(kind));
}

// The common log of RecordingHandler, HoverRecorder, EventRecorder and ScriptedModule. Tests
// compare its order, so an extra entry from any of these classes changes what they see.
std::vector<std::string>& RecordingHandler::Events()
{
    static std::vector<std::string> s_Events;
    return s_Events;
}

// Returned by reference so that a test can assign it. The value outlives the test that set it, and
// stays in force for every handler until it is changed.
std::string& RecordingHandler::RaiseOn()
{
    static std::string s_Name;
    return s_Name;
}

// Returns a reference to the stored function pointer, so a caller installs a hook by assigning to
// the result and removes it by assigning nullptr. One hook serves all handlers, and it receives
// the handler that was selected.
void (*&RecordingHandler::OnSelectHook())(RecordingHandler*)
{
    static void (*s_Hook)(RecordingHandler*) = nullptr;
    return s_Hook;
}

std::string RecordingHandler::Name()
{
    std::string name = managed::String::ToUTF8(get_gameObject()->get_name().Get()).c_str();
    // The label separates several handlers on one object: label 2 on "A" gives "A#2", while label
    // 0 gives plain "A".
    return label == 0 ? name : name + "#" + std::to_string(label);
}

void RecordingHandler::OnPointerDown(VeltoEngine::UIEvents::PointerEventData*)
{
    // Noted before the check, so a refused press still appears in the log.
    Events().push_back(Name() + ":down");
    // Compares the full Name(), label included. For a handler with label 2 on "A", RaiseOn() has
    // to be "A#2", and plain "A" would not match it.
    if (Name() == RaiseOn())
        managed::RaiseInvalidOperationException("handler refused");
}

void RecordingHandler::OnPointerClick(VeltoEngine::UIEvents::PointerEventData*)
{
    Events().push_back(Name() + ":click");
}

void RecordingHandler::OnSelect(VeltoEngine::UIEvents::BaseEventData*)
{
    // Noted before the hook runs, so events that the hook itself causes, such as a nested
    // selection change, follow this entry.
    Events().push_back(Name() + ":select");
    if (OnSelectHook())
        OnSelectHook()(this);
}

void RecordingHandler::OnDeselect(VeltoEngine::UIEvents::BaseEventData*)
{
    Events().push_back(Name() + ":deselect");
}

void FixedRaycaster::Describe(managed::ClassBuilder<FixedRaycaster>& d)
{
    using namespace managed;
    constexpr uint32_t kOverride = kMethodPublic | kMethodVirtual;
    d.Name("VeltoEngine.UITests", "FixedRaycaster", kUITestsAssembly);
    d.Field("sortOrder", &FixedRaycaster::sortOrder, kFieldPublic);
    d.Field("renderOrder", &FixedRaycaster::renderOrder, kFieldPublic);
    d.Field("distance", &FixedRaycaster::distance, kFieldPublic);
    d.Field("camera", &FixedRaycaster::camera, kFieldPublic);
    d.Method<&FixedRaycaster::Raycast>("Raycast", kOverride).Params({"eventData", "resultAppendList"});
    d.Method<&FixedRaycaster::get_eventCamera>("get_eventCamera", kOverride | kMethodSpecialName);
    d.Method<&FixedRaycaster::get_sortOrderPriority>("get_sortOrderPriority", kOverride | kMethodSpecialName);
    d.Method<&FixedRaycaster::get_renderOrderPriority>("get_renderOrderPriority", kOverride | kMethodSpecialName);
}
MANAGED_CLASS_DEFINE(FixedRaycaster)

void FixedRaycaster::Raycast(VeltoEngine::UIEvents::PointerEventData*, ResultList* resultAppendList)
{
    // The pointer position plays no part: one hit on the raycaster's own object is appended per
    // call, which lets tests control ordering through the priorities and distance alone. As in
    // ZoneRaycaster, the index is the number of results already in the list. The screen position
    // keeps its default.
    VeltoEngine::UIEvents::RaycastResult hit;
    hit.m_GameObject = get_gameObject();
    hit.module = managed::Ref<BaseRaycaster>(this);
    hit.distance = distance;
    hit.index = static_cast<float>(resultAppendList->GetCount());
    resultAppendList->Add(hit);
}

// Filled by the BeginSample and EndSample internal calls that EnsureUIToolkitEnvironment
// registers, so it stays empty until that has run.
std::vector<std::string>& ProfilerSamples()
{
    static std::vector<std::string> s_Samples;
    return s_Samples;
}

// Keeps each marker's object as a bare pointer, good for comparing identity with an object the
// test still holds.
std::vector<ProfilerMarker>& ProfilerMarkers()
{
    static std::vector<ProfilerMarker> s_Markers;
    return s_Markers;
}

void EnsureUIToolkitEnvironment()
{
    // A static local's initialiser runs once, so later calls, one per test, return at once. The
    // lookups by name in it register only the classes that are absent, because other test support
    // in the same process may already have added them.
    static const bool ready = []
    {
        // The input manager answers the pointer queries of the toolkit's
        // helpers; it joins the engine classes before the registry is built.
        if (FindTypeByName("InputManager") == nullptr)
            VELTO_ENSURE_CLASS_FOR_TESTS(InputManager, "Core");
        // Fonts, for the text graphic.
        if (FindTypeByName("Font") == nullptr)
            EnsureClassRegisteredForTests(TypeOf<TextRendering::Font>(), &TextRendering::RegisterClass_Font, "TextRendering");
        // Sprite renderers, whose sorting the 2D raycaster reads.
        if (FindTypeByName("Renderer") == nullptr)
            VELTO_ENSURE_CLASS_FOR_TESTS(Renderer, "Core");
        // Checked separately from Renderer, since one of the two may be registered without the
        // other.
        if (FindTypeByName("SpriteRenderer") == nullptr)
            VELTO_ENSURE_CLASS_FOR_TESTS(SpriteRenderer, "Core");
        // The physics module, as a program that has it: its colliders and
        // its managed assembly, for the queries the raycasters bind.
        if (FindTypeByName("BoxCollider") == nullptr)
            EnsurePhysicsModuleClassesForTests();
        // The tests' own assembly is listed after the toolkit's, whose classes it derives from. It
        // is paired with the callback that registers its classes in the image.
        const managed::AssemblyRegistration assemblies[] = {VeltoEngine::kPhysicsModuleRegistration, VeltoEngine::kIMGUIModuleRegistration,
                                                            VeltoEngine::kUIRegistration, {kUITestsAssembly, &RegisterUITestsAssembly}};
        uiapitest::EnsureUIModuleApiEnvironment(assemblies);
        // As engine start-up does: without the script bridge's rules a
        // script's AddComponent of a behaviour class adds nothing. No module
        // registration runs here, so the engine's own rule tables (script
        // hosts take several instances) are built without module pairs.
        BuildComponentRuleTables(nullptr, 0);
        InstallScriptComponentAddRules();
        // The initialise callbacks, as engine start-up runs them, and the
        // built-in executors the script manager registers once its classes
        // are loaded: managed serialization's hooks and transfers, without
        // which a copy made with Instantiate loses the script components the
        // tests add and their fields.
        RunInitializeCallbacks();
        // The binary read executor stands for the whole built-in set: if it is present, the set is
        // taken as registered and is not added again.
        if (GetSerializationExecutor(kBinaryReadKey) == nullptr)
            RegisterBuiltinSerializationExecutors();
        // These internal calls record into the lists above instead of reaching a profiler. The
        // type is kept as its number, so a begin and end pair of type 1 gives "begin 1" and "end
        // 1". The unary plus turns the captureless lambda into an ordinary function pointer.
        managed::AddInternalCall("VeltoEngine.UISystemProfilerApi::BeginSample",
                                 +[](int32_t type) { ProfilerSamples().push_back("begin " + std::to_string(type)); });
        managed::AddInternalCall("VeltoEngine.UISystemProfilerApi::EndSample",
                                 +[](int32_t type) { ProfilerSamples().push_back("end " + std::to_string(type)); });
        managed::AddInternalCall("VeltoEngine.UISystemProfilerApi::AddMarker",
                                 +[](managed::String* name, managed::Object* object)
                                 {
                                     // A null name is recorded as an empty string, so the marker
                                     // is still counted and its object kept.
                                     ProfilerMarkers().push_back(
                                         {name != nullptr ? managed::String::ToUTF8(name).c_str() : std::string(), object});
                                 });
        return true;
    }();
    (void)ready;
}

// The environment has to exist before the base fixture sets up on top of it. The world is marked
// as playing last, so the base set-up runs without this call's effect and the test body runs with
// it.
void UIToolkitTest::SetUp()
{
    EnsureUIToolkitEnvironment();
    UIModuleApiTest::SetUp();
    SetIsWorldPlaying(true);
}

// The base tear-down runs while the world still counts as playing, as it did during the test. Only
// then is the flag cleared, so that it does not carry over into tests using another fixture.
void UIToolkitTest::TearDown()
{
    UIModuleApiTest::TearDown();
    SetIsWorldPlaying(false);
}

::MonoBehaviour& UIToolkitTest::AddScript(GameObject& gameObject, const managed::Class* klass)
{
    return AddScriptComponentForTests(gameObject, klass);
}

// Lets GoogleTest print a failed comparison of positions as "(1, 2)" instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const VertexPoint& p)
{
    return out << "(" << p.x << ", " << p.y << ")";
}

std::vector<VertexPoint> UploadedPositions(::CanvasRenderer& renderer)
{
    std::vector<VertexPoint> points;
    SharedMeshData* data = renderer.GetMeshData();
    // Returns an empty list both when the renderer has no mesh data and when that data lacks
    // channel 0, which is read here as the position. The null test comes first because the second
    // test dereferences the pointer.
    if (data == nullptr || !data->m_VertexData.HasChannel(0))
        return points;
    VertexData& vertices = data->m_VertexData;
    // The step is the stride of the whole stream holding the channel, since other attributes may
    // be interleaved with the position. With a stride of 32 bytes, vertex 2 is read at byte 64.
    const uint32_t stride = vertices.GetStream(vertices.GetChannel(0).stream).stride;
    const uint8_t* bytes = vertices.GetChannelData(0);
    for (uint32_t i = 0; i < vertices.GetVertexCount(); ++i)
    {
        // Takes the first two floats of the position and ignores whatever follows them in the
        // vertex.
        const float* position = reinterpret_cast<const float*>(bytes + i * stride);
        points.push_back({position[0], position[1]});
    }
    return points;
}

// Starts from empty lists and then redirects the log, so lines from before the watch are not seen.
// The lists are common to all watches: creating a second one while the first is alive also empties
// what the first has collected.
ApiLogWatch::ApiLogWatch()
{
    WatchedLines().clear();
    WatchedContexts().clear();
    m_ApiLogSeam->log = &WatchApiLog;
}

// The body runs before the seam member is destroyed. References obtained from Lines() or
// Contexts() point to the static lists and are empty from here on, so a test that needs the lines
// later copies them.
ApiLogWatch::~ApiLogWatch()
{
    WatchedLines().clear();
    WatchedContexts().clear();
}

const std::vector<std::string>& ApiLogWatch::Lines() const
{
    return WatchedLines();
}

const std::vector<VeltoEngine::Object*>& ApiLogWatch::Contexts() const
{
    return WatchedContexts();
}

namespace
{
// A test class takes part in three places: its Describe, its MANAGED_CLASS_DEFINE and its entry
// here. A new class needs all three to be found in the test assembly.
void RegisterUITestsAssembly(managed::Image& image)
{
    image.Register<CountingBehaviour>();
    image.Register<PlainBehaviour>();
    image.Register<QuadGraphic>();
    image.Register<SwapMaterialModifier>();
    image.Register<ShiftMeshModifier>();
    image.Register<RecordingHandler>();
    image.Register<FixedRaycaster>();
    image.Register<MaskedQuadGraphic>();
    image.Register<HoverRecorder>();
    image.Register<ProbeInputModule>();
    image.Register<ScriptedInput>();
    image.Register<ProbePointerModule>();
    image.Register<RaisingMeshEffect>();
    image.Register<ZoneRaycaster>();
    image.Register<EventRecorder>();
    image.Register<ScriptedModule>();
}
} // namespace
// Assembles the font in code the way a loaded asset would arrive: every field is filled in first,
// and the awake call comes last.
TextRendering::Font& MakeDejaVuFont(std::vector<Object*>& assets, const char* name, int32_t size)
{
    TextRendering::Font& font = *CreateObjectFromCode<TextRendering::Font>();
    // Reset puts the new object into its default state, so it has to come before the assignments
    // below, which it could otherwise overwrite.
    font.Reset();
    font.SetName(name);
    TextRendering::FontImpl& impl = font.GetImpl();
    // Marks the font as dynamic, and supplies the font file's bytes and family name so that glyphs
    // can come from that data.
    impl.m_ConvertCase = TextRendering::FontImpl::kDynamicFont;
    impl.m_FontData = DejaVuSansBytes();
    impl.m_FontNames = {"DejaVu Sans"};
    font.m_FontSize = size;
    Texture2D* texture = CreateObjectFromCode<Texture2D>();
    texture->SetName("Font Texture");
    font.m_Texture = texture;
    // Runs the load step with the flag for objects read from disk. It follows the assignments so
    // that it sees the font data, the size and the texture.
    font.AwakeAfterLoad(kAwakeLoadedFromDisk);
    // Both objects are handed to the caller's list for destruction, because this function keeps no
    // hold on them. The returned reference is good only until the font in that list is destroyed.
    assets.push_back(&font);
    assets.push_back(texture);
    return font;
}
} // namespace uitest
