/*
 * Tests the scripting classes that lean on replaceable native services: supported rendering
 * features, the runtime reflection system, system information, the cursor lock and full-screen
 * movies. Tests fill a service struct with small lambdas, install it through a Seam, call the
 * managed API and then look at the results or at what the lambdas recorded. That record sits in
 * file-level variables, because a lambda without captures can reach nothing local; each test that
 * uses one sets it back first. The active features, the stored reflection system and the screen
 * manager outlive a single call, so they are put back by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Host/ManagedRuntime/Box.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Host/ManagedRuntime/Type.h"
#include "Host/iOS/ProcessInfo.h"
#include "Runtime/Graphics/ScreenManager/ScreenManager.h"
#include "Runtime/Misc/Scripting/SystemInfo.bindings.h"
#include "Runtime/Misc/ScriptingApiServices.h"
#include "ScriptingApi/Core/Rendering.h"
#include "ScriptingApi/Core/SystemInfo.h"
#include "ScriptingApi/Core/Tests/ScriptingApiTestSupport.h"

namespace
{
using managed::Ref;
namespace ve = VeltoEngine;
namespace rendering = VeltoEngine::Experimental::Rendering;
using apitest::CallAndCatch;

class RenderingApiTest : public apitest::ScriptingApiTest
{
    Seam<ReflectionSystemServices>::ScopedOverride m_ReflectionSystemServicesSeam;

protected:
    // The active features and the stored system are static state. Fresh features undo the masks a
    // test changed, and clearing the system keeps a later test from ticking an object left over
    // from this one.
    void TearDown() override
    {
        rendering::SupportedRenderingFeatures::set_active(managed::New<rendering::SupportedRenderingFeatures>().Get());
        rendering::ScriptableRuntimeReflectionSystemSettings::set_Internal_ScriptableRuntimeReflectionSystemSettings_system(nullptr);
        m_ReflectionSystemServicesSeam.Install(nullptr);
        ScriptingApiTest::TearDown();
    }
    static bool BakeType(int32_t type) { return rendering::SupportedRenderingFeatures::IsLightmapBakeTypeSupported(type); }
    static bool MixedMode(int32_t mode) { return rendering::SupportedRenderingFeatures::IsMixedLightingModeSupported(mode); }
    // The managed method writes its result through an address passed as an integer. Starting at
    // -1, which no test expects, makes a call that writes nothing visible.
    static int32_t Fallback()
    {
        int32_t mode = -1;
        rendering::SupportedRenderingFeatures::FallbackMixedLightingModeByRef(reinterpret_cast<intptr_t>(&mode));
        return mode;
    }
    static bool LightmapsMode(int32_t mode)
    {
        // Starts at false, so a supported mode can only be reported by an actual write through the
        // address.
        bool supported = false;
        rendering::SupportedRenderingFeatures::IsLightmapsModeSupportedByRef(mode, reinterpret_cast<intptr_t>(&supported));
        return supported;
    }
};

TEST_F(RenderingApiTest, TheDefaultFeaturesAndWhatEachMaskTakesAway)
{
    // Modes are numbers, masks are bits: mode 0 is bit 1, mode 1 is bit 2 and mode 2 is bit 4.
    EXPECT_TRUE(MixedMode(2));
    EXPECT_EQ(Fallback(), 2);
    for (int32_t type : {1, 2, 4})
        EXPECT_TRUE(BakeType(type)) << type;
    EXPECT_TRUE(LightmapsMode(1));
    EXPECT_FALSE(LightmapsMode(2));
    EXPECT_FALSE(MixedMode(3)) << "no such mode";

    Ref<rendering::SupportedRenderingFeatures> active = rendering::SupportedRenderingFeatures::get_active();
    // The getter returns the live object, so changes made to it take effect in the static queries
    // at once. With no mixed mode left, bake type 1 goes as well, and the fallback ends at 0.
    active->set_mixedLightingModes(0);
    EXPECT_FALSE(BakeType(1));
    for (int32_t mode : {0, 1, 2})
        EXPECT_FALSE(MixedMode(mode)) << mode;
    EXPECT_EQ(Fallback(), 0);

    active->set_mixedLightingModes(7);
    // Bake type 1 depends on another type that this mask leaves out, so it is unsupported although
    // its own bit is set, and the mixed modes fall with it.
    active->set_lightmapBakeTypes(1);
    EXPECT_FALSE(BakeType(1)) << "mixed needs baked";
    for (int32_t mode : {0, 1, 2})
        EXPECT_FALSE(MixedMode(mode)) << mode;

    active->set_lightmapBakeTypes(7);
    // Pairs a default mask with the mode it leads to while all three modes are supported: 4 gives
    // 2, 2 gives 1, 1 gives 0. An empty default mask picks the highest supported mode, 2.
    const struct
    {
        int32_t defaults;
        int32_t fallback;
    } fallbacks[] = {{4, 2}, {2, 1}, {1, 0}, {0, 2}};
    for (const auto& c : fallbacks)
    {
        active->set_defaultMixedLightingModes(c.defaults);
        EXPECT_EQ(Fallback(), c.fallback) << c.defaults;
    }
    active->set_defaultMixedLightingModes(4);
    // The default bit 4 is not in mask 3, so it is ignored; the highest mode left in 3 is bit 2,
    // which is mode 1.
    active->set_mixedLightingModes(3);
    EXPECT_EQ(Fallback(), 1) << "defaults outside the modes: the best supported mode";

    // None set: a new instance with the defaults.
    rendering::SupportedRenderingFeatures::set_active(nullptr);
    // Reading 7 and not the 3 set above shows that the altered object is gone.
    EXPECT_EQ(rendering::SupportedRenderingFeatures::get_active()->get_mixedLightingModes(), 7);
    EXPECT_EQ(rendering::SupportedRenderingFeatures::get_active()->get_lightmapsModes(), 1);
}

// A reflection system written like a game's own: it returns a public flag, so a test can change
// the answer between two ticks.
class AnsweringReflectionSystem final : public managed::Object, public rendering::IScriptableRuntimeReflectionSystem
{
    MANAGED_CLASS(AnsweringReflectionSystem, managed::Object)
public:
    bool TickRealtimeProbes() override { return answer; }
    bool answer = true;
};
void AnsweringReflectionSystem::Describe(managed::ClassBuilder<AnsweringReflectionSystem>& d)
{
    d.Name("Game", "AnsweringReflectionSystem", "RenderingTests.dll").Implements<rendering::IScriptableRuntimeReflectionSystem>();
    d.Field("answer", &AnsweringReflectionSystem::answer, managed::kFieldPublic);
}
MANAGED_CLASS_DEFINE(AnsweringReflectionSystem)

void RegisterRenderingTestAssembly(managed::Image& image)
{
    // Runs when the test assembly is loaded and makes the class known under the assembly name its
    // description gives.
    image.Register<AnsweringReflectionSystem>();
}

int s_DirtyMarks = 0;

TEST_F(RenderingApiTest, TheWrapperTicksTheStoredSystemAndTheBuiltInOneAsksTheProbes)
{
    Seam<ReflectionSystemServices>::ScopedOverride reflectionSystemServicesSeam;
    Ref<rendering::ScriptableRuntimeReflectionSystemWrapper> wrapper =
        rendering::ScriptableRuntimeReflectionSystemSettings::get_Internal_ScriptableRuntimeReflectionSystemSettings_instance();
    ASSERT_TRUE(wrapper);
    // The static local loads the assembly once per process, even if the test is run repeatedly.
    static const bool loaded = managed::LoadAssembly({"RenderingTests.dll", &RegisterRenderingTestAssembly});
    ASSERT_TRUE(loaded);
    // Starts at true so that the expected false proves the wrapper writes the result when no
    // system is stored.
    bool ticked = true;
    wrapper->Internal_ScriptableRuntimeReflectionSystemWrapper_TickRealtimeProbes(ticked);
    EXPECT_FALSE(ticked) << "no system";

    s_DirtyMarks = 0;
    ReflectionSystemServices services;
    services.markSettingsDirty = [] { ++s_DirtyMarks; };
    reflectionSystemServicesSeam.Install(&services);
    Ref<AnsweringReflectionSystem> system = managed::New<AnsweringReflectionSystem>();
    rendering::ScriptableRuntimeReflectionSystemSettings::set_Internal_ScriptableRuntimeReflectionSystemSettings_system(system.Get());
    // Storing a system marks the settings dirty exactly once.
    EXPECT_EQ(s_DirtyMarks, 1);
    wrapper->Internal_ScriptableRuntimeReflectionSystemWrapper_TickRealtimeProbes(ticked);
    EXPECT_TRUE(ticked);
    // The wrapper asks the system anew at each tick, so the changed answer comes through.
    system->answer = false;
    wrapper->Internal_ScriptableRuntimeReflectionSystemWrapper_TickRealtimeProbes(ticked);
    EXPECT_FALSE(ticked);

    Ref<rendering::BuiltinRuntimeReflectionSystem> builtin =
        rendering::BuiltinRuntimeReflectionSystem::Internal_BuiltinRuntimeReflectionSystem_New();
    // The services are installed, but updateProbes is still unset; the built-in system then
    // answers false.
    EXPECT_FALSE(builtin->TickRealtimeProbes()) << "no probe system";
    services.updateProbes = [] { return true; };
    reflectionSystemServicesSeam.Install(&services);
    rendering::ScriptableRuntimeReflectionSystemSettings::set_Internal_ScriptableRuntimeReflectionSystemSettings_system(builtin.Get());
    wrapper->Internal_ScriptableRuntimeReflectionSystemWrapper_TickRealtimeProbes(ticked);
    // The last tick left false behind, so true can only have come from updateProbes through the
    // built-in system and the wrapper.
    EXPECT_TRUE(ticked);
}

TEST_F(RenderingApiTest, WithoutPlayerSettingsTheColorSpaceIsUninitialized)
{
    EXPECT_EQ(ve::QualitySettings::get_activeColorSpace(), ve::ColorSpace::Uninitialized);
}

class SystemInfoApiTest : public apitest::ScriptingApiTest
{
protected:
    Seam<SystemInfoPlatformFacts>::ScopedOverride m_SystemInfoPlatformFactsSeam;

    Seam<FullScreenMovieServices>::ScopedOverride m_FullScreenMovieServicesSeam;
    Seam<ScriptingGraphicsCapsQueries>::ScopedOverride m_ScriptingGraphicsCapsQueriesSeam;

protected:
    // Takes the service overrides out before the base class tears its part down.
    void TearDown() override
    {
        m_ScriptingGraphicsCapsQueriesSeam.Install(nullptr);
        m_FullScreenMovieServicesSeam.Install(nullptr);
        ScriptingApiTest::TearDown();
    }
};

int s_CapsQuestions = 0;

TEST_F(SystemInfoApiTest, DeviceFactsAndFormatChecks)
{
    Seam<ScriptingGraphicsCapsQueries>::ScopedOverride scriptingGraphicsCapsQueriesSeam;
    EXPECT_EQ(ve::SystemInfo::get_operatingSystemFamily(), ve::OperatingSystemFamily::Other);
    // With no platform facts installed the count comes from the host's process information, and a
    // second read has to agree.
    const int32_t processors = ve::SystemInfo::get_processorCount();
    EXPECT_EQ(processors, ios::ProcessInfo::ProcessorCount());
    EXPECT_EQ(ve::SystemInfo::get_processorCount(), processors);
    SystemInfoPlatformFacts facts;
    facts.processorCount = [] { return 6; };
    facts.physicalMemoryMB = [] { return int32_t{2048}; };
    Seam<SystemInfoPlatformFacts>::ScopedOverride systemInfoPlatformFactsSeam(facts);
    // Earlier reads must not stick: once facts are installed, the count comes from them.
    EXPECT_EQ(ve::SystemInfo::get_processorCount(), 6);
    EXPECT_EQ(ve::SystemInfo::get_systemMemorySize(), 2048);

    // Caps that support everything they are asked about, counting the questions.
    s_CapsQuestions = 0;
    // Each lambda counts the question first, then answers through the comma operator. Render
    // texture format 5 and texture format 4 are the two refusals, used below to tell a no from the
    // caps apart from an exception.
    ScriptingGraphicsCapsQueries caps;
    caps.hasRenderTexture = [](int32_t format) { return ++s_CapsQuestions, format != 5; };
    caps.supportsTextureFormat = [](int32_t format) { return ++s_CapsQuestions, format != 4; };
    caps.isFormatSupported = [](int32_t, int32_t) { return ++s_CapsQuestions, true; };
    scriptingGraphicsCapsQueriesSeam.Install(&caps);
    // Format 0 is refused for each usage tried, and the counter checked further down shows the
    // caps were not asked.
    for (int32_t usage = 0; usage <= 13; ++usage)
        EXPECT_FALSE(ve::SystemInfo::IsFormatSupported(rendering::GraphicsFormat{0}, rendering::FormatUsage{usage})) << usage;
    // Outside the capability table: refused without asking.
    EXPECT_FALSE(ve::SystemInfo::IsFormatSupported(rendering::GraphicsFormat{147}, rendering::FormatUsage{0}));
    EXPECT_FALSE(ve::SystemInfo::IsFormatSupported(rendering::GraphicsFormat{4}, rendering::FormatUsage{32}));
    EXPECT_FALSE(ve::SystemInfo::IsFormatSupported(rendering::GraphicsFormat{4}, rendering::FormatUsage{-1}));
    EXPECT_EQ(s_CapsQuestions, 0);
    // Format 146 and usage 31 are the last accepted values, as 147 and 32 were refused above.
    // Inside the table the caps are asked exactly once.
    EXPECT_TRUE(ve::SystemInfo::IsFormatSupported(rendering::GraphicsFormat{146}, rendering::FormatUsage{31}));
    EXPECT_EQ(s_CapsQuestions, 1);

    s_CapsQuestions = 0;
    // Values the enumeration does not define raise an exception. rfind with position 0 tests only
    // the start of the text, so the rest of the message is free to change.
    EXPECT_EQ(CallAndCatch([] { ve::SystemInfo::SupportsTextureFormat(ve::TextureFormat{35}); }).rfind("System.ArgumentException: ", 0),
              0u);
    EXPECT_EQ(CallAndCatch([] { ve::SystemInfo::SupportsRenderTextureFormat(ve::RenderTextureFormat{29}); })
                  .rfind("System.ArgumentException: ", 0),
              0u);
    EXPECT_EQ(s_CapsQuestions, 0) << "refused before any native call";
    EXPECT_FALSE(ve::SystemInfo::SupportsTextureFormat(ve::TextureFormat{4})) << "defined, refused by the caps";
    EXPECT_TRUE(ve::SystemInfo::SupportsTextureFormat(ve::TextureFormat{62}));
    EXPECT_FALSE(ve::SystemInfo::SupportsRenderTextureFormat(ve::RenderTextureFormat{5}));
    EXPECT_TRUE(ve::SystemInfo::SupportsRenderTextureFormat(ve::RenderTextureFormat{28}));
    // The check needs a boxed value to learn the enumeration from, and null has none.
    EXPECT_EQ(CallAndCatch([] { ve::SystemInfo::IsValidEnumValue(nullptr); }).rfind("System.NullReferenceException", 0), 0u);
}

TEST_F(SystemInfoApiTest, EnumsDefineTheirMembers)
{
    // TextureFormat has gaps: 34 and 41 are defined, 35 and 40 are not, so comparing against a
    // lowest and a highest value would not be enough. The boxed object carries its type, which
    // lets one function serve all the enumerations.
    const struct
    {
        Ref<managed::Object> value;
        bool defined;
    } cases[] = {
        {managed::Box(ve::TextureFormat{1}), true},           {managed::Box(ve::TextureFormat{34}), true},
        {managed::Box(ve::TextureFormat{35}), false},         {managed::Box(ve::TextureFormat{40}), false},
        {managed::Box(ve::TextureFormat{41}), true},          {managed::Box(ve::TextureFormat{60}), false},
        {managed::Box(ve::TextureFormat{65}), true},          {managed::Box(ve::TextureFormat{0}), false},
        {managed::Box(ve::RenderTextureFormat{0}), true},     {managed::Box(ve::RenderTextureFormat{-1}), false},
        {managed::Box(rendering::GraphicsFormat{146}), true}, {managed::Box(rendering::GraphicsFormat{147}), false},
        {managed::Box(ve::CursorLockMode{2}), true},          {managed::Box(ve::CursorLockMode{3}), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ve::SystemInfo::IsValidEnumValue(c.value.Get()), c.defined) << c.value->GetClass()->GetName();
    // System.Enum.IsDefined takes the enumeration's integers too, not another enumeration.
    Ref<managed::Type> cursorType = managed::Type::Of(managed::ClassOf<ve::CursorLockMode>::Get());
    // A plain boxed integer is accepted by value, while a boxed value of another enumeration
    // raises even though its number, 1, would be defined here.
    EXPECT_TRUE(managed::IsEnumValueDefined(cursorType.Get(), managed::Box(int32_t{1}).Get()));
    EXPECT_EQ(CallAndCatch([&] { managed::IsEnumValueDefined(cursorType.Get(), managed::Box(ve::TextureFormat{1}).Get()); })
                  .rfind("System.ArgumentException: ", 0),
              0u);
    EXPECT_EQ(CallAndCatch([&] { managed::IsEnumValueDefined(nullptr, managed::Box(int32_t{1}).Get()); })
                  .rfind("System.ArgumentNullException", 0),
              0u);
}

TEST_F(SystemInfoApiTest, TheCursorLockReachesTheScreenManager)
{
    // Without a screen manager the request is dropped and not kept for later, so reading it back
    // gives None.
    ve::Cursor::set_lockState(ve::CursorLockMode::Locked);
    EXPECT_EQ(ve::Cursor::get_lockState(), ve::CursorLockMode::None) << "no screen manager";
    ScreenManager::Create();
    ve::Cursor::set_lockState(ve::CursorLockMode::Locked);
    // Checked on the native side too, where Locked arrives as 1.
    EXPECT_EQ(GetScreenManager()->GetRequestedCursorLock(), 1);
    EXPECT_EQ(ve::Cursor::get_lockState(), ve::CursorLockMode::Locked);
    ve::Cursor::set_visible(false);
    // The lock is released while the manager still exists; destroying it afterwards lets other
    // tests start without one.
    ve::Cursor::set_lockState(ve::CursorLockMode::None);
    ScreenManager::Destroy();
}

// Holds its own copies of the path and the four colour floats, as play receives both through
// pointers that need not last beyond the call.
struct PlayedMovie
{
    std::string path;
    float color[4];
    int32_t control;
    int32_t scaling;
};
std::vector<PlayedMovie> s_Played;
int s_FocusDrops = 0;
bool s_Playing = false;

TEST_F(SystemInfoApiTest, MoviesReachTheShellsPlayerWithTheColourAsBytes)
{
    Seam<FullScreenMovieServices>::ScopedOverride fullScreenMovieServicesSeam;
    s_Played.clear();
    s_FocusDrops = 0;
    s_Playing = false;
    FullScreenMovieServices movies;
    // Reads the variable at each call, so the test can switch to a playing movie after the
    // services are installed.
    movies.isPlaying = [] { return s_Playing; };
    movies.dropKeyboardFocus = [] { ++s_FocusDrops; };
    movies.play = [](const char* path, const float* rgba, int32_t control, int32_t scaling) {
        s_Played.push_back({path, {rgba[0], rgba[1], rgba[2], rgba[3]}, control, scaling});
    };
    fullScreenMovieServicesSeam.Install(&movies);

    EXPECT_TRUE(ve::Handheld::PlayFullScreenMovieWithDefaults(managed::String::Create("").Get()));
    // A call with no path still returns true, but it starts no movie and leaves the keyboard focus
    // alone.
    EXPECT_TRUE(ve::Handheld::PlayFullScreenMovieWithDefaults(nullptr));
    EXPECT_TRUE(s_Played.empty());
    EXPECT_EQ(s_FocusDrops, 0);

    EXPECT_TRUE(ve::Handheld::PlayFullScreenMovie(managed::String::Create("movie.mp4").Get(), ve::Color(0.5f, 1.2f, -1.0f, 1.0f),
                                                  ve::FullScreenMovieControlMode::CancelOnInput, ve::FullScreenMovieScalingMode::Fill));
    ASSERT_EQ(s_Played.size(), 1u);
    EXPECT_EQ(s_Played[0].path, "movie.mp4");
    // Each channel is clamped to 0 to 1 and rounded to a byte on the way. 0.5 * 255 = 127.5
    // becomes 128 and arrives as 128 / 255, about 0.502; 1.2 arrives as 1 and -1 as 0.
    const float expected[4] = {128 / 255.0f, 1.0f, 0.0f, 1.0f};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(s_Played[0].color[i], expected[i]) << i;
    EXPECT_EQ(s_Played[0].control, 2);
    EXPECT_EQ(s_Played[0].scaling, 3);
    // The keyboard focus is dropped once for each movie that starts.
    EXPECT_EQ(s_FocusDrops, 1);

    EXPECT_TRUE(ve::Handheld::PlayFullScreenMovieWithDefaults(managed::String::Create("intro.mp4").Get()));
    ASSERT_EQ(s_Played.size(), 2u);
    // The defaults are opaque black, control mode 0 and scaling mode 1.
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(s_Played[1].color[i], black[i]) << i;
    EXPECT_EQ(s_Played[1].control, 0);
    EXPECT_EQ(s_Played[1].scaling, 1);

    // While a movie plays, a further request still returns true but is ignored. The focus count
    // stays at 2, one for each of the two movies started above.
    s_Playing = true;
    EXPECT_TRUE(ve::Handheld::PlayFullScreenMovieWithDefaults(managed::String::Create("again.mp4").Get()));
    EXPECT_EQ(s_Played.size(), 2u) << "a movie plays already";
    EXPECT_EQ(s_FocusDrops, 2);
}
} // namespace
