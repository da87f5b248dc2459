#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingClassProxy.h"
#include "Runtime/Scripting/Tests/ScriptingTestSupport.h"
#include "Runtime/Utilities/InitCleanup.h"

namespace proxytest
{
class Particle : public managed::Object
{
    MANAGED_CLASS(Particle, managed::Object)
};

class GUIContent : public managed::Object
{
    MANAGED_CLASS(GUIContent, managed::Object)
public:
    managed::Object* m_Text = nullptr;
    managed::Object* m_Image = nullptr;
    managed::Object* m_Tooltip = nullptr;
};

class IntegratedSubsystem1 : public managed::Object
{
    MANAGED_CLASS(IntegratedSubsystem1, managed::Object)
};

void Particle::Describe(managed::ClassBuilder<Particle>& d)
{
    d.Name("", "Particle", "VeltoEngine.ParticleSystemModule.dll");
}
MANAGED_CLASS_DEFINE(Particle)

void GUIContent::Describe(managed::ClassBuilder<GUIContent>& d)
{
    d.Name("VeltoEngine", "GUIContent", "VeltoEngine.IMGUIModule.dll");
    d.Field("m_Text", &GUIContent::m_Text, managed::kFieldPrivate);
    d.Field("m_Image", &GUIContent::m_Image, managed::kFieldPrivate);
    d.Field("m_Tooltip", &GUIContent::m_Tooltip, managed::kFieldPrivate);
}
MANAGED_CLASS_DEFINE(GUIContent)

void IntegratedSubsystem1::Describe(managed::ClassBuilder<IntegratedSubsystem1>& d)
{
    d.Name("VeltoEngine.Experimental", "IntegratedSubsystem`1", "VeltoEngine.XRModule.dll");
}
MANAGED_CLASS_DEFINE(IntegratedSubsystem1)

namespace
{
void RegisterParticleModule(managed::Image& image)
{
    image.Register<Particle>();
}
void RegisterIMGUIModule(managed::Image& image)
{
    image.Register<GUIContent>();
}
void RegisterXRModule(managed::Image& image)
{
    image.Register<IntegratedSubsystem1>();
}

uint32_t ProxyIndex(const char* name)
{
    const uint32_t index = FindScriptingClassProxyIndex(name);
    EXPECT_LT(index, kScriptingClassProxyCount) << name;
    return index;
}

class ScriptingClassProxyTest : public scriptingtest::ScriptingTest
{
protected:
    void SetUp() override
    {
        ScriptingTest::SetUp();
        static const bool loaded = []
        {
            managed::LoadAssembly({"VeltoEngine.ParticleSystemModule.dll", &RegisterParticleModule});
            managed::LoadAssembly({"VeltoEngine.IMGUIModule.dll", &RegisterIMGUIModule});
            managed::LoadAssembly({"VeltoEngine.XRModule.dll", &RegisterXRModule});
            return true;
        }();
        (void)loaded;
        RunInitializeCallbacks();
        ASSERT_NE(GetScriptingClassProxyRegistry(), nullptr);
    }
    void TearDown() override { UnloadAllScriptingClassProxies(*GetScriptingClassProxyRegistry()); }
};

TEST_F(ScriptingClassProxyTest, NamesFollowNamespaceNestingAndArity)
{
    for (const char* name :
         {"::Scripting::VeltoEngine::Experimental::IntegratedSubsystem_1Proxy", "::Scripting::VeltoEngine::Events::VeltoEvent_2Proxy",
          "::Scripting::VeltoEngine::ParticleSystem::ParticleProxy", "::Scripting::Velto::Profiling::ProfilerMarker::AutoScopeProxy",
          "::Scripting::VeltoEngine::AI::NavMeshProxy", "::Scripting::VeltoEngine::ExposedReference_1Proxy",
          "::Scripting::VeltoEngine::Experimental::TerrainAPI::TerrainUtilityProxy"})
        ProxyIndex(name);
    std::set<std::string> names;
    for (const ScriptingClassProxyEntry& entry : kScriptingClassProxyTable)
        names.insert(entry.proxyName);
    EXPECT_EQ(names.size(), kScriptingClassProxyCount);
}

TEST_F(ScriptingClassProxyTest, EveryTableEntryIsRegisteredOnceAfterStartUp)
{
    const ScriptingClassProxyRegistry& registry = *GetScriptingClassProxyRegistry();
    EXPECT_GE(registry.entries.capacity(), 128u);
    std::set<std::string> registered;
    for (const ScriptingClassProxy& proxy : registry.entries)
        registered.insert(proxy.name);
    for (const ScriptingClassProxyEntry& entry : kScriptingClassProxyTable)
        EXPECT_EQ(registered.count(entry.proxyName), 1u) << entry.proxyName;
    // A second initialise pass registers nothing again.
    const size_t count = registry.entries.size();
    RunInitializeCallbacks();
    EXPECT_EQ(GetScriptingClassProxyRegistry()->entries.size(), count);
}

TEST_F(ScriptingClassProxyTest, LoadFindsClassesByTheirLookupKeys)
{
    scriptingtest::LogCapture log;
    LoadAllScriptingClassProxies(*GetScriptingClassProxyRegistry());
    EXPECT_TRUE(log.entries.empty());

    const ScriptingClassProxyState& particle = GetScriptingClassProxyState(ProxyIndex("::Scripting::VeltoEngine::ParticleSystem::ParticleProxy"));
    EXPECT_EQ(particle.klass, Particle::StaticClass());
    EXPECT_NE(particle.array.GetStrongObject(), nullptr);

    const ScriptingClassProxyState& generic =
        GetScriptingClassProxyState(ProxyIndex("::Scripting::VeltoEngine::Experimental::IntegratedSubsystem_1Proxy"));
    EXPECT_EQ(generic.klass, IntegratedSubsystem1::StaticClass());

    const ScriptingClassProxyState& object = GetScriptingClassProxyState(ProxyIndex("::Scripting::VeltoEngine::ObjectProxy"));
    EXPECT_EQ(object.klass, scriptingtest::EngineObject::StaticClass());
    EXPECT_EQ(GetObjectCachedPtrFieldAccessor().offset, 16);
    EXPECT_STREQ(GetObjectCachedPtrFieldAccessor().name, "CachedPtr");

    const GUIContentFieldAccessors& gui = GetGUIContentFieldAccessors();
    EXPECT_NE(gui.text.field, nullptr);
    EXPECT_LT(gui.text.offset, gui.image.offset);
    EXPECT_LT(gui.image.offset, gui.tooltip.offset);

    // Absent: the class stays null, the holder empty.
    const ScriptingClassProxyState& missing = GetScriptingClassProxyState(ProxyIndex("::Scripting::VeltoEngine::AI::NavMeshProxy"));
    EXPECT_EQ(missing.klass, nullptr);
    EXPECT_EQ(missing.array.handle, kScriptingHandleInvalid);
    // Nested classes are asked with an empty namespace, which the lookup by
    // namespace and name does not find here.
    const ScriptingClassProxyState& autoScope =
        GetScriptingClassProxyState(ProxyIndex("::Scripting::Velto::Profiling::ProfilerMarker::AutoScopeProxy"));
    EXPECT_EQ(autoScope.klass, nullptr);
}

TEST_F(ScriptingClassProxyTest, UnloadEmptiesEveryProxyAndReloadTakesANewArray)
{
    ScriptingClassProxyRegistry& registry = *GetScriptingClassProxyRegistry();
    UnloadAllScriptingClassProxies(registry); // before any load: harmless
    LoadAllScriptingClassProxies(registry);
    const uint32_t objectIndex = ProxyIndex("::Scripting::VeltoEngine::ObjectProxy");
    const int64_t firstHandle = GetScriptingClassProxyState(objectIndex).array.handle;
    managed::Ref<managed::Object> firstArray(GetScriptingClassProxyState(objectIndex).array.GetStrongObject());
    ASSERT_NE(firstHandle, kScriptingHandleInvalid);

    UnloadAllScriptingClassProxies(registry);
    for (uint32_t i = 0; i < kScriptingClassProxyCount; ++i)
    {
        EXPECT_EQ(GetScriptingClassProxyState(i).klass, nullptr);
        EXPECT_EQ(GetScriptingClassProxyState(i).array.handle, kScriptingHandleInvalid);
    }
    EXPECT_EQ(GetObjectCachedPtrFieldAccessor().offset, -1);
    EXPECT_EQ(GetObjectCachedPtrFieldAccessor().field, nullptr);
    EXPECT_EQ(GetGUIContentFieldAccessors().tooltip.offset, -1);

    LoadAllScriptingClassProxies(registry);
    EXPECT_NE(GetScriptingClassProxyState(objectIndex).array.GetStrongObject(), firstArray.Get());
}

TEST_F(ScriptingClassProxyTest, CommonClassFillLoadsAndClearUnloads)
{
    CommonScriptingClasses table = {};
    FillCommonScriptingClasses(table);
    const uint32_t objectIndex = ProxyIndex("::Scripting::VeltoEngine::ObjectProxy");
    EXPECT_NE(GetScriptingClassProxyState(objectIndex).klass, nullptr);
    ClearCommonScriptingClasses(table);
    EXPECT_EQ(GetScriptingClassProxyState(objectIndex).klass, nullptr);
    EXPECT_EQ(GetScriptingClassProxyState(objectIndex).array.handle, kScriptingHandleInvalid);
}

int s_AppendedLoads = 0;
ScriptingClassProxyRegistry* s_AppendTarget = nullptr;
void CountAppendedLoad()
{
    ++s_AppendedLoads;
}
void AppendDuringWalk()
{
    RegisterScriptingClassProxy(*s_AppendTarget, "appended", &CountAppendedLoad, nullptr);
}

TEST(ScriptingClassProxyRegistryTest, WalksInOrderSkippingNullAndVisitingAppended)
{
    ScriptingClassProxyRegistry registry;
    static std::string order;
    order.clear();
    RegisterScriptingClassProxy(registry, "a", [] { order += "a"; }, [] { order += "A"; });
    RegisterScriptingClassProxy(registry, "null", nullptr, nullptr);
    RegisterScriptingClassProxy(registry, "b", [] { order += "b"; }, [] { order += "B"; });
    LoadAllScriptingClassProxies(registry);
    UnloadAllScriptingClassProxies(registry);
    EXPECT_EQ(order, "abAB");

    // An entry appended during the walk is visited in the same walk, even
    // when the append moves the storage.
    ScriptingClassProxyRegistry growing;
    s_AppendTarget = &growing;
    s_AppendedLoads = 0;
    RegisterScriptingClassProxy(growing, "appender", &AppendDuringWalk, nullptr);
    LoadAllScriptingClassProxies(growing);
    EXPECT_EQ(s_AppendedLoads, 1);
    EXPECT_EQ(growing.entries.size(), 2u);
}
} // namespace
} // namespace proxytest
