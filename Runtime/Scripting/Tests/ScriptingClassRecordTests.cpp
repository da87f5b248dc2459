#include <gtest/gtest.h>

#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingClassRecord.h"
#include "Runtime/Scripting/ScriptingLookup.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Runtime/Scripting/ScriptingMethodCall.h"
#include "Runtime/Scripting/Tests/ScriptingTestSupport.h"

namespace scriptingtest
{
namespace
{
static_assert(sizeof(CoreScriptingClasses) == 345 * sizeof(void*));
static_assert(sizeof(AudioScriptingClasses) == 11 * sizeof(void*));
static_assert(sizeof(IMGUIScriptingClasses) == 14 * sizeof(void*));
static_assert(sizeof(GameCenterScriptingClasses) == 26 * sizeof(void*));

class ScriptingClassRecordTest : public ScriptingTest
{
protected:
    void TearDown() override
    {
        ClearPhysicsScriptingClasses();
        ClearCoreScriptingClasses();
    }
};

TEST_F(ScriptingClassRecordTest, GetterFillsOnceAndReturnsTheSameBlock)
{
    CoreScriptingClasses* first = &CoreRecordForTests();
    EXPECT_EQ(first->object, EngineObject::StaticClass());
    EXPECT_EQ(first->gameObject, EngineGameObject::StaticClass());
    LogCapture log;
    EXPECT_EQ(&GetCoreScriptingClasses(), first);
    EXPECT_TRUE(log.entries.empty());
    // A refill of a present record reuses its block.
    FillCoreScriptingClasses();
    EXPECT_EQ(GetCoreScriptingClassesIfPresent(), first);
    EXPECT_EQ(first->object, EngineObject::StaticClass());
}

TEST_F(ScriptingClassRecordTest, AnAbsentAssemblyLogsEachRequiredEntryInOrder)
{
    LogCapture log;
    const PhysicsScriptingClasses& physics = GetPhysicsScriptingClasses();
    EXPECT_EQ(physics.boxCollider, nullptr);
    EXPECT_EQ(physics.contactPoint, nullptr);
    const char* required[] = {"BoxCollider", "CapsuleCollider", "Collider", "Collision", "ControllerColliderHit", "MeshCollider", "SphereCollider"};
    ASSERT_EQ(log.entries.size(), std::size(required));
    for (size_t i = 0; i < std::size(required); ++i)
        EXPECT_EQ(log.entries[i].message, std::string("Unable to find type [VeltoEngine.PhysicsModule.dll]VeltoEngine.") + required[i]);

    LogCapture methods;
    ClearAudioScriptingClasses();
    EXPECT_EQ(GetAudioScriptingClasses().audioClipInvokePCMReaderCallbackInternal, nullptr);
    ASSERT_FALSE(methods.entries.empty());
    EXPECT_EQ(methods.entries[3].message, "Unable to find method InvokePCMReaderCallback_Internal in [VeltoEngine.AudioModule.dll]VeltoEngine.AudioClip");
    ClearAudioScriptingClasses();

    // The canvases' rebuild call is optional: its absence is silent.
    LogCapture optional;
    ClearUIScriptingClasses();
    EXPECT_EQ(GetUIScriptingClasses().canvasSendWillRenderCanvases, nullptr);
    EXPECT_TRUE(optional.entries.empty());
    ClearUIScriptingClasses();
}

TEST_F(ScriptingClassRecordTest, NestedPathsResolveAndOptionalMissesAreSilent)
{
    const ScriptingClassRecordEntry entries[] = {
        {kScriptingRecordOptionalClass, "Game", "Outer/Inner", nullptr},
        {kScriptingRecordOptionalClass, "Game", "Outer/Missing", nullptr},
        {kScriptingRecordOptionalMethod, "Game", "Runner", "Land"},
        {kScriptingRecordOptionalMethod, "Game", "Runner", "Missing"},
        {kScriptingRecordMethod, "Game", "Runner", "Jump"},
    };
    void* record = nullptr;
    LogCapture log;
    FillScriptingClassRecord(record, {kTestAssembly, entries, std::size(entries)});
    const void* const* handles = static_cast<const void* const*>(record);
    EXPECT_EQ(handles[0], Inner::StaticClass());
    EXPECT_EQ(handles[1], nullptr);
    EXPECT_EQ(handles[2], FindScriptingMethodByArgCount(Walker::StaticClass(), "Land", -1)); // found in the base
    EXPECT_EQ(handles[3], nullptr);
    EXPECT_EQ(handles[4], FindScriptingMethodByArgCount(Runner::StaticClass(), "Jump", -1)); // the class's own first
    EXPECT_TRUE(log.entries.empty());
    ClearScriptingClassRecord(record);
    EXPECT_EQ(record, nullptr);
    ClearScriptingClassRecord(record);
}

TEST_F(ScriptingClassRecordTest, DomainListsClearAndRefillWhatWasUsed)
{
    CoreRecordForTests();
    const uint32_t fills = GetDomainReloadFillCallbackCount();
    const uint32_t clears = GetDomainReloadClearCallbackCount();
    CommonScriptingClasses table = {};
    {
        LogCapture quiet;
        ClearCommonScriptingClasses(table);
    }
    EXPECT_EQ(GetCoreScriptingClassesIfPresent(), nullptr);
    {
        LogCapture quiet;
        FillCommonScriptingClasses(table);
    }
    ASSERT_NE(GetCoreScriptingClassesIfPresent(), nullptr);
    EXPECT_EQ(GetCoreScriptingClassesIfPresent()->object, EngineObject::StaticClass());
    // Slot 0's image comes from the core record's Object.
    EXPECT_EQ(table.engineImage, GetScriptingClassImage(EngineObject::StaticClass()));
    {
        LogCapture quiet;
        ClearCommonScriptingClasses(table);
        CoreRecordForTests();
    }
    EXPECT_EQ(GetDomainReloadFillCallbackCount(), fills);
    EXPECT_EQ(GetDomainReloadClearCallbackCount(), clears);
}
} // namespace
} // namespace scriptingtest

namespace scriptingtest
{
namespace
{
class RemoteSettings : public managed::Object
{
    MANAGED_CLASS(RemoteSettings, managed::Object)
public:
    static void Updated(bool fromServer)
    {
        s_FromServer = fromServer;
        managed::RaiseInvalidOperationException("not now");
    }
    static inline int s_FromServer = -1;
};

void RemoteSettings::Describe(managed::ClassBuilder<RemoteSettings>& d)
{
    d.Name("VeltoEngine", "RemoteSettings", "VeltoEngine.VeltoAnalyticsModule.dll");
    d.Method<&RemoteSettings::Updated>("RemoteSettingsUpdated").Params({"wasLastUpdatedFromServer"});
}
MANAGED_CLASS_DEFINE(RemoteSettings)

void RegisterAnalyticsModule(managed::Image& image)
{
    image.Register<RemoteSettings>();
}

TEST_F(ScriptingClassRecordTest, ModuleCachesAskedEarlyLogOnlyTheirReportedEntries)
{
    const struct
    {
        void (*get)();
        void (*clear)();
        size_t reported;
    } cases[] = {
        {[] { GetAnimationScriptingClasses(); }, &ClearAnimationScriptingClasses, 20},
        {[] { GetXRScriptingClasses(); }, &ClearXRScriptingClasses, 18},
    };
    for (const auto& c : cases)
    {
        LogCapture log;
        c.get();
        EXPECT_EQ(log.entries.size(), c.reported);
        c.clear();
    }
}

TEST_F(ScriptingClassRecordTest, CallHelpersLogOrHandOverTheException)
{
    static const bool loaded = []
    {
        managed::LoadAssembly({"VeltoEngine.VeltoAnalyticsModule.dll", &RegisterAnalyticsModule});
        return true;
    }();
    (void)loaded;
    {
        LogCapture quiet;
        ClearAnalyticsScriptingClasses();
        GetAnalyticsScriptingClasses();
    }
    LogCapture log;
    CallRemoteSettingsUpdated(true);
    EXPECT_EQ(RemoteSettings::s_FromServer, 1);
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_NE(log.entries[0].message.find("not now"), std::string::npos);

    ScriptingExceptionRef exception;
    CallRemoteSettingsUpdated(false, &exception);
    EXPECT_EQ(RemoteSettings::s_FromServer, 0);
    EXPECT_NE(exception, nullptr);
    EXPECT_EQ(log.entries.size(), 1u);

    // Missing methods are not called and log nothing more.
    CallRemoteSettingsBeforeFetchFromServer();
    CallXRClearManagedInstances();
    EXPECT_EQ(log.entries.size(), 1u + 18u); // the XR cache's first fill
    ClearAnalyticsScriptingClasses();
    ClearXRScriptingClasses();
}
} // namespace
} // namespace scriptingtest
