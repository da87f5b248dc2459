#include "ScriptingApi/IMGUI/Tests/GUIApiTestSupport.h"

#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/ManagedException.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Host/ManagedRuntime/Type.h"
#include "Modules/IMGUI/GUIState.h"
#include "Modules/IMGUI/GUIStyle.h"
#include "Modules/TextRendering/CachedTextMeshGenerator.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/FontImpl.h"
#include "Modules/TextRendering/TextRenderingModule.h"
#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/GUIEventManager.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Export/RegisterInternalCalls.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Scripting/EngineCallbacks.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Scripting/Tests/ScriptingStartTestSupport.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "ScriptingApi/Core/CoreModule.h"
#include "ScriptingApi/Core/ScriptableObject.h"
#include "ScriptingApi/IMGUI/GUI.h"
#include "ScriptingApi/IMGUI/IMGUIModule.h"
#include "ScriptingApi/SharedInternals/SharedInternalsModule.h"
#include "ScriptingApi/TextRendering/TextRenderingModule.h"

namespace guitest
{
namespace
{
namespace ve = VeltoEngine;
using managed::Ref;

ScriptingClass FindGUIApiClass(const char* assemblyFileName, const char* nameSpace, const char* name)
{
    return FindClassInTestAssemblies(assemblyFileName, nameSpace, name,
                                     {ve::kCoreModuleAssembly, ve::kTextRenderingModuleAssembly, ve::kIMGUIModuleAssembly});
}

// Points at the running fixture's list and is null between tests, when messages are dropped.
Logged* s_Logged = nullptr;
void RecordLog(ve::ApiLogKind kind, managed::String* message, ve::Object*)
{
    if (s_Logged != nullptr)
        s_Logged->emplace_back(static_cast<int32_t>(kind), managed::String::ToUTF8(message).c_str());
}

// Given both to the manager and to BeginGUI, so the two agree on which behaviour is being drawn.
constexpr InstanceID kBehaviourID = 42;

// Passed around as a MonoBehaviour by cast alone. Only the access table below may look behind the
// pointer, and it casts back first.
struct TestBehaviour
{
    ControlIDList controlIDs;
    ListNode<MonoBehaviour> node;
    MonoBehaviour* AsBehaviour() { return reinterpret_cast<MonoBehaviour*>(this); }
};

// Borrowed from RunGUI's caller and set only while that call runs; CallTestBehaviour treats null
// as nothing to draw.
const std::function<void()>* s_OnGUI = nullptr;
GUIApiTest* s_Test = nullptr;
ve::GUISkin* s_Skin = nullptr;
bool s_UsesLayout = false;

// Opens the clip, the state and the managed GUI call in that order and closes them in reverse.
// After an exception the managed side still ends first, but through its exception path, and the
// clip is unwound before the state. Returns whether the event ended up used.
bool CallTestBehaviour(MonoBehaviour& behaviour, int32_t useLayout, int32_t skinMode, int32_t displayIndex)
{
    TestBehaviour& test = *reinterpret_cast<TestBehaviour*>(&behaviour);
    GUIState& state = *GetGUIState(displayIndex);
    InputEventData& event = state.GetEvent();
    GUIClipState& clip = state.m_CanvasGUIState.clipState;
    clip.BeginOnGUI(event);
    state.BeginOnGUI(&test.controlIDs);
    ScriptingExceptionRef exception;
    InvokeBeginGUI(skinMode, kBehaviourID, useLayout, &exception);
    // If the begin call itself raised, the test's code is skipped and control goes straight to the
    // exception path.
    if (!exception)
    {
        try
        {
            // Catches managed exceptions here, so that they do not unwind through the manager and
            // the clip and state still get closed. Other C++ exceptions pass through.
            if (s_OnGUI != nullptr)
                (*s_OnGUI)();
        }
        catch (const managed::ManagedException& raised)
        {
            exception = raised.GetException();
        }
    }
    if (exception)
    {
        s_Test->lastException = managed::String::ToUTF8(exception->ToString().Get()).c_str();
        s_Test->lastExceptionHandled = InvokeEndGUIFromException(exception.Get());
        clip.EndThroughException();
        state.EndOnGUI();
        return state.GetEvent().type == kGUIEventUsed;
    }
    InvokeEndGUI(useLayout);
    state.EndOnGUI();
    clip.EndOnGUI(event);
    return event.type == kGUIEventUsed;
}

// The second slot reports the layout choice of the current RunGUI call; it has to be read through
// the file-level flag because a captureless lambda cannot hold state.
const GUIBehaviourAccess kTestAccess = {
    [](MonoBehaviour&) { return 1; },
    [](MonoBehaviour&) { return s_UsesLayout; },
    [](MonoBehaviour&) { return kBehaviourID; },
    &CallTestBehaviour,
    [](MonoBehaviour& b) { return &reinterpret_cast<TestBehaviour*>(&b)->controlIDs; },
    [](InstanceID) { return true; },
};

// A list, because the manager links to the node inside each element and a container that moves its
// elements would break those links.
std::list<TestBehaviour> s_Behaviours;
} // namespace

void EnsureGUIApiEnvironment()
{
    // Runs once per process, on the first call; none of this is repeated or undone between tests.
    static const bool ready = []
    {
        managed::InitializeRuntime();
        managed::LoadAssembly(ve::kSharedInternalsModuleRegistration);
        managed::LoadAssembly(ve::kCoreModuleRegistration);
        managed::LoadAssembly(ve::kTextRenderingModuleRegistration);
        managed::LoadAssembly(ve::kIMGUIModuleRegistration);
        EnsureObjectModelClassesRegisteredForTests();
        VELTO_ENSURE_CLASS_FOR_TESTS(TextAsset, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(MonoScript, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(MonoBehaviour, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(InputManager, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(Texture, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(Texture2D, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(Shader, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(ScriptMapper, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(Material, "Core");
        EnsureClassRegisteredForTests(TypeOf<TextRendering::Font>(), &TextRendering::RegisterClass_Font, "TextRendering");
        // The native classes are registered above this call, and a new one joins them there.
        InitializeTypeRegistry();
        GetMessageHandler().Initialize();
        StartScriptingForTests(&FindGUIApiClass);
        MonoBehaviour::InitializeClass();
        RegisterEngineNativeCalls();
        return true;
    }();
    (void)ready;
}

InputEventData MakeEvent(int32_t type, float x, float y)
{
    InputEventData event(0);
    event.type = type;
    event.mousePosition[0] = x;
    event.mousePosition[1] = y;
    return event;
}

// Prepares the environment first, since the skin made below is a scripted object and needs it. The
// log target is set before the skin is made, so messages from that step are recorded too.
void GUIApiTest::SetUp()
{
    EnsureGUIApiEnvironment();
    SetIsWorldPlaying(true);
    CreateGUIManager();
    CreateGUIStates();
    GetGUIEventManager().Clear();
    s_Logged = &logged;
    s_Test = this;
    m_ApiLogServicesSeam->log = &RecordLog;
    m_GUIBehaviourAccessSeam.Install(kTestAccess);
    s_Behaviours.emplace_back();
    TestBehaviour& behaviour = s_Behaviours.back();
    behaviour.node.SetData(behaviour.AsBehaviour());
    GetGUIManagerIfExists()->AddBehaviour(behaviour.node);
    skin = MakeSkin();
    s_Skin = skin.Get();
    // The test's skin stands as the built-in one, which a missing skin would
    // make a fatal error.
    CacheDefaultSkin(dynamic_cast<MonoBehaviour*>(GetCachedNativePointer(skin.Get())));
}

void GUIApiTest::TearDown()
{
    // The nodes leave the manager's list before their storage is cleared, and the manager itself
    // goes last.
    for (TestBehaviour& behaviour : s_Behaviours)
        behaviour.node.RemoveFromList();
    s_Behaviours.clear();
    CacheDefaultSkin(nullptr);
    // Only tests that asked for the fixed font have created the text module, so only they take it
    // down and reset the style caches.
    if (m_TextModule)
    {
        TextRendering::DestroyTextRenderingModule();
        ResetGUIStyleCaches();
        m_TextModule = false;
    }
    s_Skin = nullptr;
    skin = nullptr;
    // Goes by id and not by pointer: an object the test has already destroyed is simply not found
    // and is skipped.
    for (InstanceID id : m_Made)
        if (Object* object = InstanceIDToObjectIfLoaded(id))
            DestroyObjectImmediate(object);
    m_Made.clear();
    s_Logged = nullptr;
    s_Test = nullptr;
    // The hot control is global, so one left set would filter mouse events in the next test.
    GetGUIGlobalState()->hotControl = 0;
    DestroyGUIStates();
    DestroyGUIManager();
    SetIsWorldPlaying(false);
}

// The event is the caller's, and its type may come back as Used, which the return value also
// tells. The previous run's result is cleared first, so an empty lastException afterwards means
// that nothing was raised. If the manager calls more than once for an event, the last exception is
// the one kept.
bool GUIApiTest::RunGUI(InputEventData& event, const std::function<void()>& onGUI, int32_t useLayout)
{
    s_OnGUI = &onGUI;
    s_UsesLayout = useLayout != 0;
    lastException.clear();
    lastExceptionHandled = false;
    GetGUIManagerIfExists()->DoGUIEvent(event, event.type != kGUIEventRepaint);
    s_OnGUI = nullptr;
    s_UsesLayout = false;
    return event.type == kGUIEventUsed;
}

// The event made here is discarded; a test that wants to inspect it afterwards calls the other
// overload.
bool GUIApiTest::RunGUI(int32_t type, float x, float y, const std::function<void()>& onGUI)
{
    InputEventData event = MakeEvent(type, x, y);
    return RunGUI(event, onGUI);
}

Ref<ve::GUISkin> GUIApiTest::MakeSkin()
{
    Ref<ve::GUISkin> made = ve::ScriptableObject::CreateInstance<ve::GUISkin>();
    if (made)
    {
        // The id is noted before Apply, so TearDown destroys the native object even if Apply
        // raises.
        if (Object* native = GetCachedNativePointer(made.Get()))
            m_Made.push_back(native->GetInstanceID());
        made->Apply();
    }
    return made;
}

// Makes text sizes predictable: every printable ASCII character, 32 to 126, advances by 10, so
// "abc" is 30 wide. Needs the skin from SetUp. A second call in a test makes another font but
// reuses the module.
TextRendering::Font& GUIApiTest::UseFixedAdvanceFont()
{
    if (!m_TextModule)
    {
        TextRendering::CreateTextRenderingModule();
        m_TextModule = true;
    }
    TextRendering::Font* font = CreateObjectFromCode<TextRendering::Font>();
    font->Reset();
    font->SetName("Fixed");
    font->m_FontSize = 16;
    font->m_LineSpacing = 20;
    TextRendering::FontImpl& impl = font->GetImpl();
    impl.m_Ascent = 12;
    impl.m_Descent = -4;
    for (uint32_t code = 32; code <= 126; ++code)
    {
        TextRendering::CharacterInfo info;
        info.index = code;
        info.advance = 10;
        // The glyph box starts at the ascent, 12, and its negative height brings it down to the
        // baseline at 0. A space has an empty box but advances like the rest.
        info.vert = code == ' ' ? Rectf(0, 0, 0, 0) : Rectf(0, 12, 10, -12);
        info.uv = Rectf(0, 0, 0.125f, 0.125f);
        impl.m_CharacterRects.push_back(info);
    }
    // Has to follow the loop, because the lookup is built from the rectangles added there.
    impl.RebuildGlyphLookup();
    m_Made.push_back(font->GetInstanceID());
    // Set in two places: as the native default and as the managed skin's font.
    GUIStyle::SetDefaultFont(font);
    skin->m_Font = managed::As<ve::Font>(GetOrCreateScriptingWrapper(font).Get());
    return *font;
}

// Null goes back to the fixture's skin, not to no skin.
void UseSkin(ve::GUISkin* value)
{
    ve::GUI::set_skin(value != nullptr ? value : s_Skin);
}
} // namespace guitest
