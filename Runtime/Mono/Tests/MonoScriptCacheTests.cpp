#include <gtest/gtest.h>

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Mono/ExecutionOrder.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Scripting/ScriptingLookup.h"

namespace monotest
{
namespace
{
using scriptingtest::LogCapture;

MessageIdentifier kOnTestTouched("OnTestTouched", MessageIdentifier::kSendToScripts, TypeOf<Component>());

ScriptingMethod OwnMethod(ScriptingClass klass, const char* name)
{
    return FindScriptingMethodWithFlags(klass, name, -1, kScriptingMethodThisClassOnly);
}

size_t EngineEntry(const MessageIdentifier& message)
{
    return kBuiltinScriptMessageCount + static_cast<size_t>(message.GetMessageID());
}

TEST_F(MonoManagerTest, CacheKindsFollowTheClass)
{
    struct Case
    {
        ScriptingClass klass;
        int32_t kind;
        bool hasTable;
    };
    const Case cases[] = {
        {PlainStart::StaticClass(), kScriptKindBehaviour, true},
        {Asset::StaticClass(), kScriptKindScriptableObject, true},
        {NotAScript::StaticClass(), kScriptKindNotDerived, false},
        {AbstractScript::StaticClass(), kScriptKindAbstract, false},
        {nullptr, kScriptKindMissing, false},
    };
    for (const Case& c : cases)
    {
        MonoScriptCache* cache = BuildScriptCache(c.klass, nullptr, 0);
        EXPECT_EQ(cache->scriptKind, c.kind) << (c.klass ? GetScriptingClassName(c.klass) : "null");
        EXPECT_EQ(cache->methods.empty(), !c.hasTable);
        EXPECT_EQ(cache->GetRefCount(), 1);
        if (c.hasTable)
        {
            EXPECT_EQ(cache->methods.size(), kBuiltinScriptMessageCount + GetMessageHandler().GetMessageRegistry().GetMessageCount());
        }
        ReleaseScriptCache(cache);
    }
}

TEST_F(MonoManagerTest, StartAndUpdateEntriesFollowTheirSignatures)
{
    MonoScriptCache* plain = BuildScriptCache(PlainStart::StaticClass(), nullptr, 0);
    ScriptingMethod start = OwnMethod(PlainStart::StaticClass(), "Start");
    EXPECT_EQ(plain->GetMethod(kScriptMessageStart), start);
    EXPECT_EQ(plain->GetMethod(kScriptMessageCoroutineStart), start);
    EXPECT_EQ(plain->GetMethod(kScriptMessageUpdate), OwnMethod(PlainStart::StaticClass(), "Update"));
    EXPECT_EQ(plain->GetMethod(kScriptMessageAwake), nullptr);
    ReleaseScriptCache(plain);

    MonoScriptCache* coroutine = BuildScriptCache(CoroutineStart::StaticClass(), nullptr, 0);
    EXPECT_EQ(coroutine->GetMethod(kScriptMessageStart), nullptr);
    EXPECT_EQ(coroutine->GetMethod(kScriptMessageCoroutineStart), OwnMethod(CoroutineStart::StaticClass(), "Start"));
    ReleaseScriptCache(coroutine);

    MonoScriptCache* derived = BuildScriptCache(DerivedWithPublicUpdate::StaticClass(), nullptr, 0);
    EXPECT_EQ(derived->GetMethod(kScriptMessageUpdate), OwnMethod(DerivedWithPublicUpdate::StaticClass(), "Update"));
    ReleaseScriptCache(derived);

    MonoScriptCache* renderImage = BuildScriptCache(GoodRenderImage::StaticClass(), nullptr, 0);
    EXPECT_EQ(renderImage->GetMethod(kScriptMessageRenderImage), OwnMethod(GoodRenderImage::StaticClass(), "OnRenderImage"));
    ReleaseScriptCache(renderImage);
}

TEST_F(MonoManagerTest, RefusedMessagesAreReportedWithTheScriptAsContext)
{
    MonoScript* script = CreateObjectFromCode<MonoScript>();
    LogCapture log;
    MonoScriptCache* cache = BuildScriptCache(BadMessages::StaticClass(), script, 0);
    for (int index : {kScriptMessageUpdate, kScriptMessageLateUpdate, kScriptMessageRenderImage, kScriptMessageFixedUpdate})
        EXPECT_EQ(cache->GetMethod(index), nullptr) << index;
    ReleaseScriptCache(cache);
    std::vector<std::string> messages;
    for (const LogCapture::Entry& entry : log.entries)
    {
        messages.push_back(entry.message);
        EXPECT_EQ(entry.file, "Runtime/Mono/MonoScriptCache");
        EXPECT_EQ(entry.instanceID, script->GetInstanceID());
        EXPECT_EQ(entry.mode, kLogModeError);
    }
    EXPECT_EQ(messages, (std::vector<std::string>{
                            "Script error (BadMessages): Update() can not take parameters.",
                            "Script error (BadMessages): LateUpdate() can not be a coroutine.",
                            "Script error (BadMessages): OnRenderImage.\nThe function must have exactly 2 parameters.\nThe function will be ignored.",
                        }));
    Object::DeleteInstance(script);
}

TEST_F(MonoManagerTest, EngineMessagesCheckTheirParameter)
{
    LogCapture log;
    MonoScriptCache* base = BuildScriptCache(TakesBaseClass::StaticClass(), nullptr, 0);
    EXPECT_EQ(base->methods[EngineEntry(kOnTestTouched)], OwnMethod(TakesBaseClass::StaticClass(), "OnTestTouched"));
    EXPECT_EQ(base->methods[EngineEntry(kOnLevelWasLoaded)], OwnMethod(TakesBaseClass::StaticClass(), "OnLevelWasLoaded"));
    ReleaseScriptCache(base);
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].message,
              "OnLevelWasLoaded was found on TakesBaseClass\nThis message has been deprecated and will be removed in a later version of "
              "Velto.\nAdd a delegate to SceneManager.sceneLoaded instead to get notifications after scene loading has completed");
    EXPECT_EQ(LogTypeForMode(log.entries[0].mode), LogTypeForMode(kLogModeScriptingWarning));

    log.entries.clear();
    MonoScriptCache* derived = BuildScriptCache(TakesDerivedClass::StaticClass(), nullptr, 0);
    EXPECT_EQ(derived->methods[EngineEntry(kOnTestTouched)], nullptr);
    ReleaseScriptCache(derived);
    MonoScriptCache* two = BuildScriptCache(TakesTwo::StaticClass(), nullptr, 0);
    EXPECT_EQ(two->methods[EngineEntry(kOnTestTouched)], nullptr);
    ReleaseScriptCache(two);
    ASSERT_EQ(log.entries.size(), 2u);
    EXPECT_EQ(log.entries[0].message,
              "Script error: OnTestTouched\nThis message parameter has to be of type: Component\nThe message will be ignored.");
    EXPECT_EQ(log.entries[1].message, "Script error: OnTestTouched\nThe message must have 0 or 1 parameters.\nThe message will be ignored.");
}

TEST_F(MonoManagerTest, NewCachesAreAnnouncedAndOrderedByTheirScript)
{
    static MonoScriptCache* announced = nullptr;
    auto hear = [](MonoScriptCache* cache) { announced = cache; };
    GetGlobalCallbacks().newScriptCache.Register(hear);
    MonoScriptCache* cache = GetOrCreateScriptCache(PlainStart::StaticClass(), nullptr, 7);
    GetGlobalCallbacks().newScriptCache.Unregister(hear);
    EXPECT_EQ(announced, cache);
    EXPECT_EQ(cache->executionOrder, 7);
    RetainScriptCache(cache);
    EXPECT_EQ(GetOrCreateScriptCache(PlainStart::StaticClass(), nullptr, 0), cache);
    EXPECT_EQ(cache->executionOrder, 7);
    EXPECT_EQ(GetOrCreateScriptCache(PlainStart::StaticClass(), nullptr, -3), cache);

    TestScriptHost* host = CreateObjectFromCode<TestScriptHost>();
    host->cache = cache;
    TestScriptHost* bare = CreateObjectFromCode<TestScriptHost>();
    Seam<HostScriptCacheServices>::ScopedOverride hostScriptCacheServicesSeam;
    hostScriptCacheServicesSeam->query = [](Object& object) { return static_cast<TestScriptHost&>(object).cache; };
    TestAsset* asset = CreateObjectFromCode<TestAsset>();
    SetTypeOrders(TypeOf<TestAsset>(), 9, 100);
    EXPECT_EQ(GetTypeLoadBucket(TypeOf<TestAsset>()), 9);
    EXPECT_EQ(GetExecutionOrder(host->GetInstanceID()), -3);
    EXPECT_EQ(GetExecutionOrder(bare->GetInstanceID()), 0);
    EXPECT_EQ(GetExecutionOrder(asset->GetInstanceID()), 100);
    EXPECT_EQ(GetExecutionOrder(123456789), 0);
    EXPECT_TRUE(CompareExecutionOrder(host->GetInstanceID(), asset->GetInstanceID()));
    EXPECT_FALSE(CompareExecutionOrder(asset->GetInstanceID(), bare->GetInstanceID()));
    SetTypeOrders(TypeOf<TestAsset>(), 21, 0);
    hostScriptCacheServicesSeam->query = nullptr;
    EXPECT_EQ(GetExecutionOrder(host->GetInstanceID()), 0);
    for (Object* object : std::initializer_list<Object*>{host, bare, asset})
        Object::DeleteInstance(object);

    ReleaseScriptCache(cache);
    EXPECT_EQ(m_Manager->FindScriptCache(MonoScriptCache::KeyOf(PlainStart::StaticClass())), nullptr);
}

TEST(MonoScriptCacheTexts, EachKindHasItsStateMessage)
{
    const core::string name("Game.Player");
    EXPECT_EQ(GetScriptKindMessage(kScriptKindBehaviour, name), "");
    EXPECT_EQ(GetScriptKindMessage(kScriptKindScriptableObject, name), "");
    EXPECT_EQ(GetScriptKindMessage(kScriptKindNotDerived, name),
              "The class named 'Game.Player' is not derived from MonoBehaviour or ScriptableObject!");
    EXPECT_EQ(GetScriptKindMessage(kScriptKindAbstract, name), "The class named 'Game.Player' is abstract. The script class can't be abstract!");
    EXPECT_EQ(GetScriptKindMessage(kScriptKindGeneric, name),
              "The class named 'Game.Player' is generic. Generic MonoBehaviours are not supported!");
    EXPECT_EQ(GetScriptKindMessage(kScriptKindMissing, core::string()), "The referenced script (Unknown) on this Behaviour is missing!");
    EXPECT_EQ(GetScriptKindMessage(kScriptKindBuilding, name), "The class named 'Game.Player' is not yet initialized!");
    EXPECT_EQ(GetScriptKindMessage(kScriptKindNotExisting, name), "The class named 'Game.Player' does not exist!");
    EXPECT_EQ(GetScriptKindMessage(kScriptKindInterface, name), "The class named 'Game.Player' is an interface. The script can't be an interface!");
}
} // namespace
} // namespace monotest
