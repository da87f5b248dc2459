/*
 * Checks the frame around a GUI call: what BeginGUI sets up, what EndGUI runs and clears, and how
 * an exception leaving OnGUI is judged. Some tests call these entry points directly and set
 * m_OnGUIDepth by hand to stand in for a running pass; others go through RunGUI. Recording hooks
 * replace the layout services, so the order of layout calls can be compared as text. A small
 * managed assembly, loaded once, supplies classes for the state object, target attribute and exit
 * signal tests. Control ids, shared contents and group clipping are covered as well.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Host/ManagedRuntime/ClassLibrary/ClassLibraryExceptions.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Host/ManagedRuntime/Tests/ManagedTestSupport.h"
#include "Host/ManagedRuntime/Type.h"
#include "Modules/IMGUI/GUIState.h"
#include "Runtime/Export/RegisterInternalCalls.h"
#include "Runtime/Scripting/EngineCallbacks.h"
#include "ScriptingApi/IMGUI/Event.h"
#include "ScriptingApi/IMGUI/GUI.h"
#include "ScriptingApi/IMGUI/GUIContent.h"
#include "ScriptingApi/IMGUI/GUITexts.h"
#include "ScriptingApi/IMGUI/GUIUtility.h"
#include "ScriptingApi/IMGUI/Tests/GUIApiTestSupport.h"

// Placed outside the anonymous namespace. It makes velto_module_calls_VeltoIMGUI available here,
// through which the manifest test below gets its list of entries.
VELTO_MODULE_INTERNAL_CALLS(VeltoIMGUI)

namespace
{
using managed::Ref;
namespace ve = VeltoEngine;
using guitest::GUIApiTest;
using guitest::Utf8;

// What the layout seam was asked, in order.
std::vector<std::string> s_LayoutCalls;
// All four hooks write to one list, so a comparison checks their order as well as their number.
// They have no captures, hence the list at namespace scope.
const ve::GUIFrameLayoutServices kRecordingLayout = {
    [](int32_t id) { s_LayoutCalls.push_back("begin " + std::to_string(id)); },
    [] { s_LayoutCalls.push_back("layout"); },
    [] { s_LayoutCalls.push_back("editor layout"); },
    [](int32_t id, bool isWindow) { s_LayoutCalls.push_back("select " + std::to_string(id) + (isWindow ? " window" : "")); },
};

// State objects of two classes, and classes with GUI target attributes.
class StateA final : public managed::Object
{
    MANAGED_CLASS(StateA, managed::Object)
};
class StateB final : public managed::Object
{
    MANAGED_CLASS(StateB, managed::Object)
};
// The method bodies stay empty because the tests only look the methods up by name and read their
// attributes.
class TargetedScript final : public managed::Object
{
    MANAGED_CLASS(TargetedScript, managed::Object)
public:
    void OnGUI() {}
    void Plain() {}
};
// A base whose virtual OnGUI names display mask 4, and an override of it
// without an attribute of its own.
class TargetedBase : public managed::Object
{
    MANAGED_CLASS(TargetedBase, managed::Object)
public:
    virtual void OnGUI() {}
};
class TargetedOverride final : public TargetedBase
{
    MANAGED_CLASS(TargetedOverride, TargetedBase)
public:
    void OnGUI() override {}
};
// A subclass of the exit signal, used to show that the signal is recognised by its exact class and
// not by inheritance.
class DerivedExit final : public ve::GUIExitSignal
{
    MANAGED_CLASS(DerivedExit, ve::GUIExitSignal)

public:
    using GUIExitSignal::GUIExitSignal;
};

void StateA::Describe(managed::ClassBuilder<StateA>& d)
{
    d.Name("GUITests", "StateA", "GUITests.dll");
}
MANAGED_CLASS_DEFINE(StateA)
void StateB::Describe(managed::ClassBuilder<StateB>& d)
{
    d.Name("GUITests", "StateB", "GUITests.dll");
}
MANAGED_CLASS_DEFINE(StateB)
void TargetedScript::Describe(managed::ClassBuilder<TargetedScript>& d)
{
    d.Name("GUITests", "TargetedScript", "GUITests.dll");
    // Two masks in a fixed order: the attribute test expects 2, so the first one counts. The
    // method is private, and the lookup must find it all the same.
    d.Method<&TargetedScript::OnGUI>("OnGUI", managed::kMethodPrivate)
        .Attribute<ve::GUITargetAttribute>("2")
        .Attribute<ve::GUITargetAttribute>("4");
    d.Method<&TargetedScript::Plain>("Plain", managed::kMethodPublic);
}
MANAGED_CLASS_DEFINE(TargetedScript)
void TargetedBase::Describe(managed::ClassBuilder<TargetedBase>& d)
{
    d.Name("GUITests", "TargetedBase", "GUITests.dll").Flags(0);
    d.Method<&TargetedBase::OnGUI>("OnGUI", managed::kMethodFamily | managed::kMethodVirtual).Attribute<ve::GUITargetAttribute>("4");
}
MANAGED_CLASS_DEFINE(TargetedBase)
void TargetedOverride::Describe(managed::ClassBuilder<TargetedOverride>& d)
{
    d.Name("GUITests", "TargetedOverride", "GUITests.dll");
    // Declared virtual under the base's name and without an attribute, so a lookup on this class
    // has to go on to the overridden method to find mask 4.
    d.Method<&TargetedOverride::OnGUI>("OnGUI", managed::kMethodFamily | managed::kMethodVirtual);
}
MANAGED_CLASS_DEFINE(TargetedOverride)
void DerivedExit::Describe(managed::ClassBuilder<DerivedExit>& d)
{
    d.Name("GUITests", "DerivedExit", "GUITests.dll").Flags(0);
}
MANAGED_CLASS_DEFINE(DerivedExit)

void RegisterGUITestClasses(managed::Image& image)
{
    image.Register<StateA>();
    image.Register<StateB>();
    image.Register<TargetedScript>();
    image.Register<TargetedBase>();
    image.Register<TargetedOverride>();
    image.Register<DerivedExit>();
}

class GUIFrameDriverTest : public GUIApiTest
{
protected:
    void SetUp() override
    {
        GUIApiTest::SetUp();
        // A function-local static is initialised once, so the assembly is loaded by the first test
        // of the process and not again. The base SetUp comes first because loading needs the
        // managed runtime.
        static const bool loaded = [] { return managed::LoadAssembly({"GUITests.dll", &RegisterGUITestClasses}); }();
        (void)loaded;
        s_LayoutCalls.clear();
    }
    static Ref<managed::Type> TypeOf(const managed::Class* klass) { return managed::Type::Of(klass); }
};

TEST_F(GUIFrameDriverTest, EveryGUICallOfTheManifestHasItsNativeFunctionAndEverySlotResolves)
{
    size_t count = 0;
    const InternalCallManifestEntry* entries = velto_module_calls_VeltoIMGUI::GetInternalCallManifest(count);
    size_t gui = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const std::string name = entries[i].name;
        // rfind with position 0 tests for a prefix. The wanted prefix also matches the GUILayer
        // and GUIText classes, which are therefore left out by their full names with "::".
        if (name.rfind("VeltoEngine.GUI", 0) != 0 || name.rfind("VeltoEngine.GUILayer::", 0) == 0 ||
            name.rfind("VeltoEngine.GUIText::", 0) == 0)
            continue;
        ++gui;
        EXPECT_NE(entries[i].registerCall, nullptr) << name;
    }
    // The loop can only judge entries that exist; the exact count also catches one that was
    // dropped or added.
    EXPECT_EQ(gui, 76u);
    core::string missing;
    // The call fills `missing` before the failure message reads it, so a failure can name what did
    // not resolve.
    EXPECT_EQ(managed::ResolveAllInternalCalls(&missing), 0u) << missing.c_str();
}

TEST_F(GUIFrameDriverTest, BeginGUIStoresTheCallerAndResetsTheFlagsAndBeginsLayoutOnlyWhenAsked)
{
    Seam<ve::GUIFrameLayoutServices>::ScopedOverride hooks(kRecordingLayout);
    GUIState& state = *GetGUIState(0);
    // BeginGUI is called without RunGUI here, and its skin reset is refused outside a GUI call.
    // The depth of 1 stands in for a running call until it is set back to 0 below.
    state.m_OnGUIDepth = 1;
    // Both flags are set beforehand so that their reset can be seen.
    ve::GUIUtility::set_guiIsExiting(true);
    state.m_Changed = 1;
    ve::GUIUtility::BeginGUI(1, 42, 0);
    EXPECT_EQ(ve::GUIUtility::get_s_CallerSkinMode(), 1);
    EXPECT_EQ(ve::GUIUtility::get_s_CallerInstanceId(), 42);
    EXPECT_FALSE(ve::GUIUtility::get_guiIsExiting());
    EXPECT_EQ(state.m_Changed, 0);
    EXPECT_TRUE(s_LayoutCalls.empty());
    ve::GUIUtility::BeginGUI(1, 42, 1);
    EXPECT_EQ(s_LayoutCalls, std::vector<std::string>{"begin 42"});
    state.m_OnGUIDepth = 0;
    // Without a GUI call the skin reset is refused.
    EXPECT_EQ(managedtest::CatchManaged([] { ve::GUIUtility::BeginGUI(1, 42, 0); }),
              std::string("System.ArgumentException: ") + ve::kGUITextRequireGUIPass);
}

TEST_F(GUIFrameDriverTest, EndGUIRunsTheLayoutPassOnlyInALayoutEventAndAlwaysSelectsTheIdsAndClearsTheContents)
{
    Seam<ve::GUIFrameLayoutServices>::ScopedOverride hooks(kRecordingLayout);
    ve::Event::Internal_MakeMasterEventCurrent(0);
    InputEventData& event = GetGUIState(0)->GetEvent();
    struct Case
    {
        int32_t eventType;
        int32_t layoutType;
        std::vector<std::string> calls;
    };
    // Only event type 8 runs a layout, and only for layout type 1 (plain) or 2 (editor); 3 and 0
    // run none. The ids are selected in all five cases, after the layout if there is one.
    const Case cases[] = {
        {7, 1, {"select 7"}}, {8, 1, {"layout", "select 7"}}, {8, 2, {"editor layout", "select 7"}},
        {8, 3, {"select 7"}}, {8, 0, {"select 7"}},
    };
    // The depth is raised just for BeginGUI, which needs it for the skin reset. BeginGUI stores
    // the instance id 7, and EndGUI later selects that id, so one begin serves all the cases.
    GetGUIState(0)->m_OnGUIDepth = 1;
    ve::GUIUtility::BeginGUI(0, 7, 0);
    GetGUIState(0)->m_OnGUIDepth = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.eventType * 10 + c.layoutType);
        s_LayoutCalls.clear();
        event.type = c.eventType;
        ve::GUIContent::Temp(managed::String::Create("kept").Get());
        ve::GUIUtility::EndGUI(c.layoutType);
        EXPECT_EQ(s_LayoutCalls, c.calls);
        EXPECT_EQ(ve::GUIContent::get_s_Text()->get_text(), nullptr);
    }
}

TEST_F(GUIFrameDriverTest, TheExitSignalIsRecognisedOnlyThroughExactInvocationWrappers)
{
    using Wrapper = managed::Reflection::TargetInvocationException;
    Ref<ve::GUIExitSignal> exit = managed::New<ve::GUIExitSignal>();
    Ref<Wrapper> once = managed::New<Wrapper>(nullptr, exit.Get());
    // Two wrappers deep, to show that unwrapping goes on until an exception of another class is
    // reached.
    Ref<Wrapper> twice = managed::New<Wrapper>(nullptr, once.Get());
    Ref<Wrapper> empty = managed::New<Wrapper>();
    // Not recognised although it derives from the signal, since the class must match exactly.
    Ref<managed::Exception> derived = managed::CreateException<DerivedExit>(nullptr);
    Ref<managed::Exception> other = managed::CreateException<managed::InvalidOperationException>("x");
    EXPECT_TRUE(ve::GUIUtility::IsGUIExitSignal(exit.Get()));
    EXPECT_TRUE(ve::GUIUtility::IsGUIExitSignal(twice.Get()));
    EXPECT_FALSE(ve::GUIUtility::IsGUIExitSignal(empty.Get()));
    EXPECT_FALSE(ve::GUIUtility::IsGUIExitSignal(derived.Get()));
    EXPECT_FALSE(ve::GUIUtility::IsGUIExitSignal(other.Get()));
    EXPECT_FALSE(ve::GUIUtility::IsGUIExitSignal(nullptr));
    EXPECT_TRUE(ve::GUIUtility::ShouldRethrowException(twice.Get()));
    // The engine's own road, by name.
    EXPECT_TRUE(InvokeEndGUIFromException(twice.Get()));
    EXPECT_FALSE(InvokeEndGUIFromException(other.Get()));
}

TEST_F(GUIFrameDriverTest, AnOnGUIThatLeavesThroughTheExitSignalIsTakenAsHandled)
{
    // What the lambda raises ends up in RunGUI, which records whether the frame driver took it.
    // The exit signal counts as handled, the ordinary exception below does not, and neither writes
    // to the API log.
    RunGUI(7, 0, 0, [] { managed::Raise(managed::New<ve::GUIExitSignal>()); });
    EXPECT_TRUE(lastExceptionHandled) << lastException;
    RunGUI(7, 0, 0, [] { managed::RaiseInvalidOperationException("broken"); });
    EXPECT_FALSE(lastExceptionHandled);
    EXPECT_TRUE(logged.empty());
}

TEST_F(GUIFrameDriverTest, StateObjectsAreKeptPerIdAndReplacedByAnotherClass)
{
    Ref<managed::Type> a = TypeOf(StateA::StaticClass());
    Ref<managed::Type> b = TypeOf(StateB::StaticClass());
    // One object is kept per id. Asking for StateB under id 5 drops the StateA object, so the
    // later request for StateA makes a new one. `first` still holds the old object, so its address
    // cannot be reused and the comparison is meaningful.
    Ref<managed::Object> first = ve::GUIUtility::GetStateObject(a.Get(), 5);
    EXPECT_EQ(ve::GUIUtility::GetStateObject(a.Get(), 5).Get(), first.Get());
    EXPECT_EQ(first->GetClass(), StateA::StaticClass());
    Ref<managed::Object> other = ve::GUIUtility::GetStateObject(b.Get(), 5);
    EXPECT_EQ(other->GetClass(), StateB::StaticClass());
    Ref<managed::Object> fresh = ve::GUIUtility::GetStateObject(a.Get(), 5);
    EXPECT_NE(fresh.Get(), first.Get());
    EXPECT_EQ(fresh->GetClass(), StateA::StaticClass());
}

TEST_F(GUIFrameDriverTest, TheTargetAttributeGivesTheFirstMaskOrMinusOne)
{
    Ref<managed::Type> type = TypeOf(TargetedScript::StaticClass());
    const auto value = [&](const char* method)
    { return ve::GUITargetAttribute::GetGUITargetAttrValue(type.Get(), managed::String::Create(method).Get()); };
    EXPECT_EQ(value("OnGUI"), 2);
    EXPECT_EQ(value("Plain"), -1);
    EXPECT_EQ(value("Missing"), -1);
    // An override without an attribute takes the one of the method it overrides.
    EXPECT_EQ(ve::GUITargetAttribute::GetGUITargetAttrValue(TypeOf(TargetedOverride::StaticClass()).Get(),
                                                            managed::String::Create("OnGUI").Get()),
              4);
    EXPECT_EQ(managedtest::CatchManagedClass([] { ve::GUITargetAttribute::GetGUITargetAttrValue(nullptr, nullptr); }),
              "System.NullReferenceException");
}

TEST_F(GUIFrameDriverTest, TheHooksAnswerFalseOrNothingWhileUnset)
{
    EXPECT_FALSE(ve::GUIUtility::EndContainerGUIFromException(nullptr));
    EXPECT_FALSE(ve::GUIUtility::ProcessEvent(3, 0));
    // These three return nothing; the test passes if they come back without raising while no hook
    // is set.
    ve::GUIUtility::MarkGUIChanged();
    ve::GUIUtility::TakeCapture();
    ve::GUIUtility::RemoveCapture();
}

TEST_F(GUIFrameDriverTest, ControlsOutsideAPassRaiseTheArgumentException)
{
    const std::string expected = std::string("System.ArgumentException: ") + ve::kGUITextRequireGUIPass;
    const ve::Rect rect(0, 0, 10, 10);
    EXPECT_EQ(managedtest::CatchManaged([&] { ve::GUI::Button(rect, managed::String::Create("x").Get()); }), expected);
    // The null style does not matter here: the check for a running pass comes first and decides
    // which exception is raised.
    EXPECT_EQ(managedtest::CatchManaged([&] { ve::GUI::Label(rect, ve::GUIContent::get_none().Get(), nullptr); }), expected);
    EXPECT_EQ(managedtest::CatchManaged([] { ve::GUI::get_skin(); }), expected);
    EXPECT_EQ(managedtest::CatchManaged([] { ve::GUI::EndGroup(); }), expected);
}

TEST_F(GUIFrameDriverTest, ControlIdsRepeatAcrossEventsOfAFrame)
{
    std::vector<int32_t> ids;
    const auto onGUI = [&]
    {
        ids.push_back(ve::GUIUtility::GetControlID(ve::FocusType::Passive));
        ids.push_back(ve::GUIUtility::GetControlID(11, ve::FocusType::Keyboard));
        // Shares the hint 11 with the call before it but must still get an id of its own.
        ids.push_back(ve::GUIUtility::GetControlID(11, ve::FocusType::Passive, ve::Rect(1, 2, 3, 4)));
    };
    RunGUI(7, 0, 0, onGUI);
    RunGUI(7, 0, 0, onGUI);
    // An assertion that stops the test, because the iterator ranges below need all six ids to
    // exist.
    ASSERT_EQ(ids.size(), 6u);
    EXPECT_EQ(std::vector<int32_t>(ids.begin(), ids.begin() + 3), std::vector<int32_t>(ids.begin() + 3, ids.end()));
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_NE(ids[1], ids[2]);
}

// ---- Content and clipping ----

TEST_F(GUIFrameDriverTest, TemporaryContentsAreSharedAndEmptiedAtTheEndOfAPass)
{
    Ref<ve::GUIContent> first = ve::GUIContent::Temp(managed::String::Create("one").Get());
    Ref<ve::GUIContent> second = ve::GUIContent::Temp(managed::String::Create("two").Get());
    // Both calls return the same object, so the second text replaces the first. A caller must use
    // a temporary content before asking for another.
    EXPECT_EQ(first.Get(), second.Get());
    EXPECT_EQ(Utf8(second->get_text().Get()), "two");
    EXPECT_EQ(Utf8(second->get_tooltip().Get()), "");
    RunGUI(7, 0, 0, [] {});
    EXPECT_EQ(first->get_text(), nullptr);

    // Array elements get contents of their own. The third text is left null, and its content keeps
    // that null while the tooltip is empty.
    Ref<managed::Array<Ref<managed::String>>> texts = managed::NewArray<Ref<managed::String>>(3);
    (*texts)[0] = managed::String::Create("a");
    (*texts)[1] = managed::String::Create("b");
    Ref<managed::Array<Ref<ve::GUIContent>>> contents = ve::GUIContent::Temp(texts.Get());
    ASSERT_EQ(contents->GetLength(), 3);
    EXPECT_NE((*contents)[0].Get(), (*contents)[1].Get());
    EXPECT_NE((*contents)[1].Get(), (*contents)[2].Get());
    for (const Ref<ve::GUIContent>& content : *contents)
    {
        EXPECT_EQ(Utf8(content->get_tooltip().Get()), "");
        EXPECT_EQ(content->get_image(), nullptr);
    }
    EXPECT_EQ(Utf8((*contents)[1]->get_text().Get()), "b");
    EXPECT_EQ((*contents)[2]->get_text(), nullptr);
    EXPECT_EQ(managedtest::CatchManagedClass([] { ve::GUIContent::Temp(static_cast<managed::Array<Ref<managed::String>>*>(nullptr)); }),
              "System.NullReferenceException");
}

TEST_F(GUIFrameDriverTest, ConstructorsKeepANullTextAndDefaultToEmpty)
{
    EXPECT_EQ(ve::GUIContent::Create(static_cast<managed::String*>(nullptr))->get_text(), nullptr);
    EXPECT_EQ(Utf8(ve::GUIContent::Create(static_cast<managed::String*>(nullptr))->get_tooltip().Get()), "");
    EXPECT_EQ(Utf8(ve::GUIContent::Create()->get_text().Get()), "");
    EXPECT_EQ(Utf8(ve::GUIContent::get_none()->get_text().Get()), "");
    Ref<ve::GUIContent> full = ve::GUIContent::Create(managed::String::Create("t").Get(), nullptr, managed::String::Create("tip").Get());
    Ref<ve::GUIContent> copy = ve::GUIContent::Create(full.Get());
    EXPECT_EQ(Utf8(copy->get_tooltip().Get()), "tip");
    // The engine reads the three fields where the class lays them out.
    EXPECT_EQ(ve::GUIContent::StaticClass()->FindField("m_Text")->GetOffset(), 16);
    // The three fields are references of 8 bytes in a row, hence 16, 24 and 32. A field added
    // before them or a changed order would make the engine read the wrong one.
    EXPECT_EQ(ve::GUIContent::StaticClass()->FindField("m_Image")->GetOffset(), 24);
    EXPECT_EQ(ve::GUIContent::StaticClass()->FindField("m_Tooltip")->GetOffset(), 32);
}

TEST_F(GUIFrameDriverTest, AGroupClipsAndShiftsWhatItHolds)
{
    ve::Rect visible;
    ve::Vector2 mouse;
    RunGUI(0, 30, 40,
           [&]
           {
               // Inside the group, coordinates start at its corner: the pointer (30, 40) becomes
               // (30 - 10, 40 - 20) = (20, 20). Both values are read before EndGroup, while the
               // clip is still in force.
               ve::GUI::BeginGroup(ve::Rect(10, 20, 50, 50), ve::GUIContent::get_none().Get(), ve::GUIStyle::get_none().Get());
               visible = ve::GUIClip::get_visibleRect();
               mouse = ve::Event::get_current()->get_mousePosition();
               ve::GUI::EndGroup();
           });
    EXPECT_EQ(visible.get_width(), 50.0f);
    EXPECT_EQ(visible.get_height(), 50.0f);
    EXPECT_EQ(mouse.x, 20.0f);
    EXPECT_EQ(mouse.y, 20.0f);
}
} // namespace
