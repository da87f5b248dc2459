/*
 * Checks the GI settings' defaults, the two realtime queries and the lookup of the current scene's
 * settings. A small managed class stands in for the scripting side: the fixture loads its assembly
 * and fetches the core scripting record, and Answer points that record's bake-support entry at one
 * of the class's methods or at nothing. The last test installs a native source instead and needs
 * no scripting answer.
 */
#include <gtest/gtest.h>

#include "Host/ManagedRuntime/Describe.h"
#include "Runtime/Graphics/GISettings/GISettings.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingLookup.h"
#include "Runtime/Scripting/Tests/ScriptingTestSupport.h"

namespace
{
// The scripting side's answer to "is this bake type supported".
class BakeSupport : public managed::Object
{
    MANAGED_CLASS(BakeSupport, managed::Object)
public:
    // The result goes back through an address passed as an integer, not as a return value. Only
    // type 4 gets a yes, so the test also fails if the query sends another bake type.
    static void Yes(int32_t bakeType, intptr_t supported) { *reinterpret_cast<bool*>(supported) = bakeType == 4; }
    static void No(int32_t, intptr_t supported) { *reinterpret_cast<bool*>(supported) = false; }
};

void BakeSupport::Describe(managed::ClassBuilder<BakeSupport>& d)
{
    d.Name("Game", "BakeSupport", "GISettingsTests.dll");
    d.Method<&BakeSupport::Yes>("Yes").Params({"bakeType", "supported"});
    d.Method<&BakeSupport::No>("No").Params({"bakeType", "supported"});
}
MANAGED_CLASS_DEFINE(BakeSupport)

void RegisterGISettingsAssembly(managed::Image& image)
{
    image.Register<BakeSupport>();
}

class GISettingsTest : public scriptingtest::ScriptingTest
{
protected:
    Seam<GISettingsSource>::ScopedOverride m_GISettingsSourceSeam;
    void SetUp() override
    {
        ScriptingTest::SetUp();
        // A function-local static, so the assembly is loaded once per process and the later tests
        // reuse the stored result.
        static const bool loaded = managed::LoadAssembly({"GISettingsTests.dll", &RegisterGISettingsAssembly});
        ASSERT_TRUE(loaded);
        ::LogCapture quiet; // the record's first fill reports what the test assemblies lack
        core = &scriptingtest::CoreRecordForTests();
    }
    void TearDown() override
    {
        // Answer writes into the core record, so clearing it here keeps one test's method from
        // reaching the next.
        ClearCoreScriptingClasses();
    }
    // Chooses which method the support query will call. Null stores no method at all, which is how
    // the table below sets up a query that cannot be made.
    void Answer(const char* method)
    {
        core->supportedRenderingFeaturesIsLightmapBakeTypeSupportedByRef =
            method != nullptr ? FindScriptingMethodByArgCount(BakeSupport::StaticClass(), method, -1) : nullptr;
    }

    CoreScriptingClasses* core = nullptr;
};

TEST_F(GISettingsTest, ResetGivesTheDefaults)
{
    GISettings settings;
    // The constructor has already called Reset, so each field is first moved off its default;
    // otherwise a Reset that did nothing would pass.
    settings.realtimeUpdateBudgetMs = 1;
    settings.runtimeFactor = settings.m_BounceScale = settings.m_AlbedoBoost = settings.m_IndirectOutputScale = 3.0f;
    settings.m_EnvironmentLightingMode = 2;
    settings.m_EnableBakedLightmaps = settings.m_EnableRealtimeLightmaps = false;
    settings.Reset();
    EXPECT_EQ(settings.realtimeUpdateBudgetMs, 8);
    EXPECT_EQ(settings.runtimeFactor, 1.0f);
    EXPECT_EQ(settings.m_BounceScale, 1.0f);
    EXPECT_EQ(settings.m_AlbedoBoost, 1.0f);
    EXPECT_EQ(settings.m_EnvironmentLightingMode, 0u);
    EXPECT_EQ(settings.m_IndirectOutputScale, 1.0f);
    EXPECT_TRUE(settings.m_EnableBakedLightmaps);
    EXPECT_TRUE(settings.m_EnableRealtimeLightmaps);
}

TEST_F(GISettingsTest, RealtimeQueriesBySupportAndSettings)
{
    struct Case
    {
        const char* answer; // null: the query cannot be made
        bool realtime;
        bool baked;
        uint32_t mode;
        bool enabled;
        bool environment;
    };
    // The second and fourth rows differ only in baked lightmaps and flip the environment answer:
    // mode 1 gives false with them and true without. Mode 7 shows that any nonzero mode passes
    // once they are off, and the "No" and null rows show that settings cannot make up for missing
    // support.
    const Case cases[] = {
        {"Yes", true, true, 0, true, true},    {"Yes", true, true, 1, true, false},   {"Yes", true, false, 0, true, true},
        {"Yes", true, false, 1, true, true},   {"Yes", true, false, 7, true, true},   {"Yes", false, false, 0, false, false},
        {"No", true, true, 0, false, false},   {"No", true, false, 1, false, false},  {nullptr, true, true, 0, false, false},
        {nullptr, true, false, 1, false, false},
    };
    for (const Case& c : cases)
    {
        Answer(c.answer);
        GISettings settings;
        settings.m_EnableRealtimeLightmaps = c.realtime;
        settings.m_EnableBakedLightmaps = c.baked;
        settings.m_EnvironmentLightingMode = c.mode;
        ::LogCapture log;
        EXPECT_EQ(IsRealtimeGIEnabled(settings), c.enabled) << (c.answer ? c.answer : "none") << c.realtime << c.baked << c.mode;
        EXPECT_EQ(UsesRealtimeEnvironmentLighting(settings), c.environment) << (c.answer ? c.answer : "none") << c.realtime << c.baked << c.mode;
        // Holds for the null rows too: a query that cannot be made counts as no without logging
        // anything.
        EXPECT_TRUE(log.Messages().empty());
    }
}

TEST_F(GISettingsTest, TheCurrentSettingsComeFromTheInstalledSource)
{
    EXPECT_EQ(GetGISettings(), nullptr);
    struct Source : GISettingsSource
    {
        GISettings* GetWritableGISettings() override
        {
            ++asked;
            return &settings;
        }
        GISettings settings;
        int asked = 0;
    } source;
    // Declared after the source it points to, so it is destroyed first and never refers to a dead
    // object.
    Seam<GISettingsSource>::ScopedOverride sourceSeam(&source);
    EXPECT_EQ(GetGISettings(), &source.settings);
    // One lookup must ask the source exactly once, since the real source may do work before it
    // answers.
    EXPECT_EQ(source.asked, 1);
}
} // namespace
