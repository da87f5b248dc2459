/*
 * Tests the functions that call from the engine into managed callbacks, with CallbackTarget's
 * methods in place of the engine's own. The fixture loads a small managed assembly, fills the
 * scripting class records and keeps pointers to them; a test then overwrites single record entries
 * with methods found by Target and calls the matching Invoke function. Results are checked through
 * return values, the exception slot, the captured log and the static call list in CallbackTarget.
 * TearDown clears the records, so that replaced entries do not reach the next test.
 */
#include <gtest/gtest.h>

#include "Host/ManagedRuntime/Describe.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/EngineCallbacks.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingLookup.h"
#include "Runtime/Scripting/Tests/ScriptingTestSupport.h"

namespace scriptingtest
{
namespace
{
// Managed stand-ins for the engine classes the callbacks reach; each test
// points the record entries it needs at them.
class CallbackTarget : public managed::Object
{
    MANAGED_CLASS(CallbackTarget, managed::Object)
public:
    // A plain false, the same answer the quit query gives for a throwing callback and for a null
    // entry. The tests tell these cases apart by the log and the exception slot.
    static bool Refuse() { return false; }
    // Each throwing method has its own message, so a log entry can be matched to the call that
    // caused it.
    static bool ThrowBool() { managed::RaiseInvalidOperationException("bool failed"); }
    static int32_t ThrowInt() { managed::RaiseInvalidOperationException("int failed"); }
    static managed::Ref<managed::Object> ThrowObject() { managed::RaiseInvalidOperationException("object failed"); }
    // Answers an instance of this very class, which lets a test check that the object came through
    // by comparing its class.
    static managed::Ref<managed::Object> MakeObject() { return managed::New<CallbackTarget>(); }
    static void FocusChanged(bool hasFocus) { s_Calls.push_back(hasFocus ? "focus 1" : "focus 0"); }
    // The answer comes back through its address, passed as a pointer value.
    static void BakeSupported(int32_t bakeType, intptr_t supported) { *reinterpret_cast<bool*>(supported) = bakeType == 1; }
    // Writes true before it raises. A false result from the invoker therefore shows that the
    // written answer is discarded when the callback throws.
    static void BakeThrows(int32_t, intptr_t supported)
    {
        *reinterpret_cast<bool*>(supported) = true;
        managed::RaiseInvalidOperationException("bake failed");
    }
    // An instance method, so the invoker has to pass an object as the target; the answer comes
    // back through the reference parameter.
    void Tick(bool& changed) { changed = true; }
    static void ConfigurationChanged(bool deviceWasChanged)
    {
        s_Calls.push_back(deviceWasChanged ? "configuration 1" : "configuration 0");
        // Calls back into the engine as a user's handler might. The counter goes down before the
        // nested call, so the recursion ends even if the engine refuses nothing.
        if (s_NestMore > 0)
        {
            --s_NestMore;
            InvokeOnAudioConfigurationChanged(deviceWasChanged);
        }
    }
    // Answers its second argument and ignores the first, so a caller that swapped the two would be
    // noticed.
    static managed::Ref<managed::String> Redirect(managed::String*, managed::String* location) { return location; }
    static managed::Ref<managed::String> RedirectThrows(managed::String*, managed::String*)
    {
        managed::RaiseInvalidOperationException("no redirect");
    }
    static bool RequestAtlasThrows(managed::String*) { managed::RaiseInvalidOperationException("no atlas"); }

    // Static, because most callbacks have no instance to record into. Both values outlive a test,
    // which is why SetUp resets them.
    static inline std::vector<std::string> s_Calls;
    static inline int s_NestMore = 0;
};

void CallbackTarget::Describe(managed::ClassBuilder<CallbackTarget>& d)
{
    // The assembly name matches the one SetUp loads. The method names registered below are the
    // strings Target searches for, so a renamed method has to change here and in the tests that
    // use it.
    d.Name("Game", "CallbackTarget", "EngineCallbacksTests.dll");
    d.Method<&CallbackTarget::Refuse>("Refuse");
    d.Method<&CallbackTarget::ThrowBool>("ThrowBool");
    d.Method<&CallbackTarget::ThrowInt>("ThrowInt");
    d.Method<&CallbackTarget::ThrowObject>("ThrowObject");
    d.Method<&CallbackTarget::MakeObject>("MakeObject");
    d.Method<&CallbackTarget::FocusChanged>("FocusChanged").Params({"hasFocus"});
    d.Method<&CallbackTarget::BakeSupported>("BakeSupported").Params({"bakeType", "supported"});
    d.Method<&CallbackTarget::BakeThrows>("BakeThrows").Params({"bakeType", "supported"});
    d.Method<&CallbackTarget::Tick>("Tick").Params({"changed"});
    d.Method<&CallbackTarget::ConfigurationChanged>("ConfigurationChanged").Params({"deviceWasChanged"});
    d.Method<&CallbackTarget::Redirect>("Redirect").Params({"baseUri", "location"});
    d.Method<&CallbackTarget::RedirectThrows>("RedirectThrows").Params({"baseUri", "location"});
    d.Method<&CallbackTarget::RequestAtlasThrows>("RequestAtlasThrows").Params({"tag"});
}
MANAGED_CLASS_DEFINE(CallbackTarget)

void RegisterCallbacksAssembly(managed::Image& image)
{
    image.Register<CallbackTarget>();
}

ScriptingMethod Target(const char* name)
{
    // The count -1 accepts any number of parameters: the same call finds Refuse with none and
    // Redirect with two. This relies on each name being registered once.
    return FindScriptingMethodByArgCount(CallbackTarget::StaticClass(), name, -1);
}

class EngineCallbacksTest : public ScriptingTest
{
protected:
    void SetUp() override
    {
        ScriptingTest::SetUp();
        // SetUp runs for each test, but the static loads the assembly only once in the process.
        // Later tests check the stored result again, so a failed load fails them all.
        static const bool loaded = managed::LoadAssembly({"EngineCallbacksTests.dll", &RegisterCallbacksAssembly});
        ASSERT_TRUE(loaded);
        LogCapture quiet; // the records' first fills report what the test assemblies lack
        // The tests write through these pointers straight into the records the Invoke functions
        // read. They are taken anew for each test because TearDown clears the records.
        core = &CoreRecordForTests();
        audio = &GetAudioScriptingClasses();
        imgui = &GetIMGUIScriptingClasses();
        webRequest = &GetWebRequestScriptingClasses();
        CallbackTarget::s_Calls.clear();
        CallbackTarget::s_NestMore = 0;
    }
    void TearDown() override
    {
        ClearCoreScriptingClasses();
        ClearAudioScriptingClasses();
        ClearIMGUIScriptingClasses();
        ClearWebRequestScriptingClasses();
    }

    CoreScriptingClasses* core = nullptr;
    AudioScriptingClasses* audio = nullptr;
    IMGUIScriptingClasses* imgui = nullptr;
    WebRequestScriptingClasses* webRequest = nullptr;
};

// Covers the four kinds of result: bool, object, int and an answer by reference. The slot is
// emptied between calls, so each check proves that this call has set it and not an earlier one.
// The empty log at the end shows that an exception handed to the caller is not reported a second
// time.
TEST_F(EngineCallbacksTest, AnExceptionSlotTakesTheExceptionUnloggedAndTheResultIsEmpty)
{
    core->applicationInternalApplicationWantsToQuit = Target("ThrowBool");
    core->builtinRuntimeReflectionSystemInternalBuiltinRuntimeReflectionSystemNew = Target("ThrowObject");
    imgui->guiTargetAttributeGetGUITargetAttrValue = Target("ThrowInt");
    imgui->guiUtilityEndGUIFromException = Target("ThrowBool");
    core->supportedRenderingFeaturesIsLightmapBakeTypeSupportedByRef = Target("BakeThrows");

    LogCapture log;
    ScriptingExceptionRef exception;
    EXPECT_FALSE(InvokeApplicationWantsToQuit(&exception));
    EXPECT_NE(exception, nullptr);
    exception = nullptr;
    EXPECT_EQ(InvokeBuiltinReflectionSystemNew(&exception), nullptr);
    EXPECT_NE(exception, nullptr);
    exception = nullptr;
    EXPECT_EQ(InvokeGetGUITargetAttrValue(nullptr, core::string("OnGUI"), &exception), 0);
    EXPECT_NE(exception, nullptr);
    exception = nullptr;
    EXPECT_FALSE(InvokeEndGUIFromException(nullptr, &exception));
    EXPECT_NE(exception, nullptr);
    exception = nullptr;
    // The reference parameter was set before the throw; the result is still false.
    EXPECT_FALSE(InvokeIsLightmapBakeTypeSupported(1, &exception));
    EXPECT_NE(exception, nullptr);
    EXPECT_TRUE(log.entries.empty());
}

// The same throwing methods without a slot: the caller still gets false, null or 0, and the
// exception goes to the log instead.
TEST_F(EngineCallbacksTest, WithoutASlotTheExceptionIsLoggedAndTheResultIsEmpty)
{
    core->applicationInternalApplicationWantsToQuit = Target("ThrowBool");
    core->scriptableRuntimeReflectionSystemSettingsGetInternalScriptableRuntimeReflectionSystemSettingsinstance = Target("ThrowObject");
    imgui->guiTargetAttributeGetGUITargetAttrValue = Target("ThrowInt");

    LogCapture log;
    // A throwing quit query counts as a refusal.
    EXPECT_FALSE(InvokeApplicationWantsToQuit());
    EXPECT_EQ(InvokeGetReflectionSystemSettingsInstance(), nullptr);
    EXPECT_EQ(InvokeGetGUITargetAttrValue(nullptr, core::string("OnGUI")), 0);
    // An ASSERT, since the lines below index the entries. They stand in call order, so each
    // message belongs to the call at the same place above.
    ASSERT_EQ(log.entries.size(), 3u);
    EXPECT_NE(log.entries[0].message.find("bool failed"), std::string::npos);
    EXPECT_NE(log.entries[1].message.find("object failed"), std::string::npos);
    EXPECT_NE(log.entries[2].message.find("int failed"), std::string::npos);
}

TEST_F(EngineCallbacksTest, InvokersPassTheirArgumentsAndConvertResults)
{
    core->applicationInternalApplicationWantsToQuit = Target("Refuse");
    core->applicationInvokeFocusChanged = Target("FocusChanged");
    core->builtinRuntimeReflectionSystemInternalBuiltinRuntimeReflectionSystemNew = Target("MakeObject");
    core->supportedRenderingFeaturesIsLightmapBakeTypeSupportedByRef = Target("BakeSupported");
    core->scriptableRuntimeReflectionSystemWrapperInternalScriptableRuntimeReflectionSystemWrapperTickRealtimeProbes = Target("Tick");

    LogCapture log;
    EXPECT_FALSE(InvokeApplicationWantsToQuit());
    InvokeApplicationFocusChanged(true);
    InvokeApplicationFocusChanged(false);
    // Both values are sent, so an argument that was dropped or fixed to one value would show; the
    // list also proves the order.
    EXPECT_EQ(CallbackTarget::s_Calls, (std::vector<std::string>{"focus 1", "focus 0"}));
    ScriptingObjectRef made = InvokeBuiltinReflectionSystemNew();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetClass(), CallbackTarget::StaticClass());
    // BakeSupported answers true for 1 alone, so 1 and 4 together show that the argument arrives
    // and that both answers are read back.
    EXPECT_TRUE(InvokeIsLightmapBakeTypeSupported(1));
    EXPECT_FALSE(InvokeIsLightmapBakeTypeSupported(4));
    managed::Ref<CallbackTarget> wrapper = managed::New<CallbackTarget>();
    EXPECT_TRUE(InvokeReflectionSystemTickRealtimeProbes(wrapper.Get()));
    EXPECT_TRUE(log.entries.empty());
}

// The records stay present and only their entries are null. Clearing the module records instead
// would let their accessors fill them again on the next use. Each invoker has to answer its empty
// result (false, null, 0 or an empty string) and log nothing.
TEST_F(EngineCallbacksTest, NullEntriesAreNeverCalled)
{
    *core = {};
    *audio = {};
    *imgui = {};
    *webRequest = {};
    LogCapture log;
    // The slot starts out holding an exception. It must be null after the call although no managed
    // code ran, or the caller would take the old exception for a new failure.
    ScriptingExceptionRef exception = managed::New<managed::Exception>();
    EXPECT_FALSE(InvokeApplicationWantsToQuit(&exception));
    EXPECT_EQ(exception, nullptr); // a stale exception is not left in the slot
    InvokeApplicationQuit();
    InvokeApplicationFocusChanged(true);
    EXPECT_EQ(InvokeBuiltinReflectionSystemNew(), nullptr);
    InvokeSetReflectionSystemSettingsSystem(nullptr);
    EXPECT_EQ(InvokeGetReflectionSystemSettingsInstance(), nullptr);
    EXPECT_FALSE(InvokeReflectionSystemTickRealtimeProbes(nullptr));
    EXPECT_FALSE(InvokeIsLightmapBakeTypeSupported(1));
    InvokeSetMouseMoved();
    InvokeSynchronizationContextExecuteTasks();
    InvokeInitializeSynchronizationContext();
    EXPECT_EQ(InvokeAudioManagerUpdate(), nullptr);
    EXPECT_EQ(InvokeAudioSourcePlay(nullptr), nullptr);
    InvokeOnAudioConfigurationChanged(true);
    EXPECT_EQ(InvokeMakeMasterEventCurrent(0), nullptr);
    EXPECT_EQ(InvokeCallWindowDelegate(nullptr, 1, 2, nullptr, 0, 10.0f, 20.0f, nullptr), nullptr);
    EXPECT_EQ(InvokeGetGUITargetAttrValue(nullptr, core::string("OnGUI")), 0);
    EXPECT_FALSE(InvokeEndGUIFromException(nullptr));
    EXPECT_EQ(InvokeBeginGUI(0, 1, 1), nullptr);
    EXPECT_EQ(InvokeEndGUI(1), nullptr);
    EXPECT_EQ(InvokeMarkGUIChanged(), nullptr);
    EXPECT_EQ(InvokeRemoveCapture(), nullptr);
    EXPECT_EQ(InvokeTakeCapture(), nullptr);
    EXPECT_EQ(InvokeWebRequestRedirectTo("http://a/", "b"), core::string());
    EXPECT_FALSE(InvokeSpriteAtlasRequestAtlas("tag"));
    EXPECT_TRUE(log.entries.empty());
}

TEST_F(EngineCallbacksTest, AThirdNestedAudioConfigurationChangeIsRefusedAndALaterOneRuns)
{
    audio->audioSettingsInvokeOnAudioConfigurationChanged = Target("ConfigurationChanged");
    LogCapture log;
    // With 2 the first call records itself and nests, leaving 1; the second does the same, leaving
    // 0; the third is refused before it reaches managed code. That gives two recorded calls and
    // one log entry.
    CallbackTarget::s_NestMore = 2;
    InvokeOnAudioConfigurationChanged(true);
    EXPECT_EQ(CallbackTarget::s_Calls, (std::vector<std::string>{"configuration 1", "configuration 1"}));
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].message,
              "It appears that OnAudioConfigurationChanged is being called recursively and therefore the calls have been aborted after two "
              "recursions. Use the deviceWasChanged argument to only call AudioSettings.SetConfiguration in response to device changes.");

    CallbackTarget::s_Calls.clear();
    // Checks that the refusal leaves no nesting count behind: if it did, this call would be
    // refused too. The counter is 0 by now, so the callback does not nest and runs once, and the
    // log still holds the single earlier entry.
    InvokeOnAudioConfigurationChanged(false);
    EXPECT_EQ(CallbackTarget::s_Calls, (std::vector<std::string>{"configuration 0"}));
    EXPECT_EQ(log.entries.size(), 1u);
}

TEST_F(EngineCallbacksTest, RedirectAndAtlasRequestLogWithTheirPrefixes)
{
    webRequest->webRequestUtilsRedirectTo = Target("Redirect");
    LogCapture log;
    EXPECT_EQ(InvokeWebRequestRedirectTo("http://host/", "http://other/"), core::string("http://other/"));
    EXPECT_TRUE(log.entries.empty());

    // These two invokers are called without an exception slot, so a failure shows only as an empty
    // string or false, plus a log entry that starts with the feature's own text.
    webRequest->webRequestUtilsRedirectTo = Target("RedirectThrows");
    core->spriteAtlasManagerRequestAtlas = Target("RequestAtlasThrows");
    EXPECT_EQ(InvokeWebRequestRedirectTo("http://host/", "http://other/"), core::string());
    EXPECT_FALSE(InvokeSpriteAtlasRequestAtlas("ui"));
    ASSERT_EQ(log.entries.size(), 2u);
    // A backward search from position 0 can only match at the very start, so 0 means the message
    // begins with this prefix. The exception's own text is looked for anywhere in it.
    EXPECT_EQ(log.entries[0].message.rfind("VeltoWebRequest redirect failed: ", 0), 0u) << log.entries[0].message;
    EXPECT_NE(log.entries[0].message.find("no redirect"), std::string::npos);
    EXPECT_EQ(log.entries[1].message.rfind("Sprite Atlas : Exception triggering SpriteAtlasManager.atlasRequested callback.", 0), 0u)
        << log.entries[1].message;
}

TEST_F(EngineCallbacksTest, ModuleAccessorsFillOnFirstUseAndReuseTheRecord)
{
    // The accessors return different record types. Lambdas without captures convert to plain
    // function pointers and turn each result into an untyped address, so one loop can check them
    // all.
    const struct
    {
        const void* (*get)();
        const void* (*present)();
        void (*clear)();
    } accessors[] = {
        {[]() -> const void* { return &GetAudioScriptingClasses(); }, []() -> const void* { return GetAudioScriptingClassesIfPresent(); }, &ClearAudioScriptingClasses},
        {[]() -> const void* { return &GetUIScriptingClasses(); }, []() -> const void* { return GetUIScriptingClassesIfPresent(); }, &ClearUIScriptingClasses},
        {[]() -> const void* { return &GetPhysicsScriptingClasses(); }, []() -> const void* { return GetPhysicsScriptingClassesIfPresent(); }, &ClearPhysicsScriptingClasses},
        {[]() -> const void* { return &GetTextRenderingScriptingClasses(); }, []() -> const void* { return GetTextRenderingScriptingClassesIfPresent(); }, &ClearTextRenderingScriptingClasses},
        {[]() -> const void* { return &GetWebRequestScriptingClasses(); }, []() -> const void* { return GetWebRequestScriptingClassesIfPresent(); }, &ClearWebRequestScriptingClasses},
        {[]() -> const void* { return &GetGameCenterScriptingClasses(); }, []() -> const void* { return GetGameCenterScriptingClassesIfPresent(); }, &ClearGameCenterScriptingClasses},
        {[]() -> const void* { return &GetPhysics2DScriptingClasses(); }, []() -> const void* { return GetPhysics2DScriptingClassesIfPresent(); }, &ClearPhysics2DScriptingClasses},
    };
    LogCapture quiet;
    for (const auto& accessor : accessors)
    {
        // SetUp has already filled the audio and web request records, so without this the check
        // for an absent record would fail for them.
        accessor.clear();
        ASSERT_EQ(accessor.present(), nullptr);
        const void* first = accessor.get();
        // Asking whether the record is present must not fill it, while the getter does. Equal
        // addresses show that the second request reuses the record of the first.
        EXPECT_EQ(accessor.present(), first);
        EXPECT_EQ(accessor.get(), first);
        // TearDown clears only the core, audio, IMGUI and web request records; the others filled
        // here would otherwise stay for later tests.
        accessor.clear();
    }
}
} // namespace
} // namespace scriptingtest
