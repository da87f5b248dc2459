#include <string>
#include <vector>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Misc/RuntimeInitializeOnLoad/Tests/InitializeOnLoadTestSupport.h"
#include "Runtime/Serialize/Persistent/AwakeQueue.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"
#include "Runtime/Transform/Transform.h"

using namespace initonloadtests;

namespace
{
using Journal = std::vector<std::string>;

// The scene-load handler as a scene load of the mode calls it.
void LoadSceneInMode(int loadMode)
{
    AwakeQueue queue;
    RuntimeInitializeOnLoadSceneLoading(1, queue, loadMode);
}

TEST_F(InitializeOnLoadTest, OnlyLoadModesTwoAndFourRunTheBeforeLists)
{
    m_Manager->GetBeforeVeltoMethodExecutionOrders() = Orders({AddMethod(kEngineStartup, "Boot")});
    m_Manager->GetBeforeMethodExecutionOrders() = Orders({AddMethod(kProbe, "First")});
    for (int mode : {0, 1, 3, 5, 6, 8})
        LoadSceneInMode(mode);
    EXPECT_EQ(Probe::s_Journal, Journal());
    for (int mode : {2, 4})
        LoadSceneInMode(mode);
    EXPECT_EQ(Probe::s_Journal, (Journal{"Boot", "First", "Boot", "First"}));
}

TEST_F(InitializeOnLoadTest, EngineListBeforeProjectListAtBothPoints)
{
    const int32_t boot = AddMethod(kEngineStartup, "Boot");
    const int32_t first = AddMethod(kProbe, "First");
    const int32_t second = AddMethod(kProbe, "Second");
    m_Manager->GetBeforeMethodExecutionOrders() = Orders({second, first});
    m_Manager->GetBeforeVeltoMethodExecutionOrders() = Orders({boot});
    m_Manager->GetAfterMethodExecutionOrders() = Orders({first});
    m_Manager->GetAfterVeltoMethodExecutionOrders() = Orders({boot, boot});

    LoadSceneInMode(2);
    EXPECT_EQ(Probe::s_Journal, (Journal{"Boot", "Second", "First"}));
    Probe::s_Journal.clear();
    ExecuteRuntimeInitializeOnLoadAfterSceneLoad();
    EXPECT_EQ(Probe::s_Journal, (Journal{"Boot", "Boot", "First"}));
}

TEST_F(InitializeOnLoadTest, WhatCannotBeFoundOrCalledIsSkippedAndTheRestRuns)
{
    const int32_t badClass = AddMethod(42, "First");
    const int32_t negativeClass = AddMethod(-1, "First");
    RuntimeInitializeOnLoadManager::ClassInfo badNames;
    badNames.m_AssemblyNameIndex = 7;
    badNames.m_ClassName = "Probe";
    m_Manager->GetClassInfos().push_back(badNames);
    const int32_t badAssemblyIndex = AddMethod(static_cast<int32_t>(m_Manager->GetClassInfos().size()) - 1, "First");
    badNames.m_AssemblyNameIndex = 0;
    badNames.m_NamespaceIndex = -2;
    m_Manager->GetClassInfos().push_back(badNames);
    const int32_t badNamespaceIndex = AddMethod(static_cast<int32_t>(m_Manager->GetClassInfos().size()) - 1, "First");

    m_Manager->GetBeforeMethodExecutionOrders() = Orders({
        AddMethod(kMissingClass, "First"),
        AddMethod(kProbe, "First"),
        AddMethod(kProbeInMissingAssembly, "First"),
        99,
        -1,
        badClass,
        negativeClass,
        badAssemblyIndex,
        badNamespaceIndex,
        AddMethod(kProbe, "NoSuchMethod"),
        AddMethod(kProbe, "TakesOne"),
        AddMethod(kProbe, "Throws"),
        AddMethod(kDerived, "FromBase"),
        AddMethod(kProbe, "Instance"),
        AddMethod(kProbe, "Second"),
    });
    LogCapture capture;
    LoadSceneInMode(2);
    EXPECT_EQ(Probe::s_Journal, (Journal{"First", "Throws", "FromBase", "Second"}));

    // The two calls that threw (the second one needs an object) are logged;
    // nothing is said of what was skipped.
    std::vector<std::string> logged;
    for (const LogCapture::Entry& entry : capture.Records())
        if (entry.type != kLogTypeLog)
            logged.push_back(entry.message);
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_NE(logged[0].find("thrown while initialising"), std::string::npos) << logged[0];
    EXPECT_NE(logged[1].find("NullReferenceException"), std::string::npos) << logged[1];
}

TEST_F(InitializeOnLoadTest, AMethodThatChangesTheManagerDoesNotChangeTheRun)
{
    const int32_t first = AddMethod(kProbe, "First");
    const int32_t second = AddMethod(kProbe, "Second");
    const int32_t edits = AddMethod(kProbe, "EditsTheLists");
    m_Manager->GetBeforeVeltoMethodExecutionOrders() = Orders({edits, first});
    m_Manager->GetBeforeMethodExecutionOrders() = Orders({first, second});
    LoadSceneInMode(2);
    EXPECT_EQ(Probe::s_Journal, (Journal{"EditsTheLists", "First", "First", "Second"}));
    EXPECT_TRUE(m_Manager->GetBeforeVeltoMethodExecutionOrders().empty());
    EXPECT_EQ(m_Manager->GetBeforeMethodExecutionOrders().size(), 1u);

    // Records dropped during the run leave the entries that named them.
    Probe::s_Journal.clear();
    m_Manager->GetAfterMethodExecutionOrders() = Orders({first, AddMethod(kProbe, "DropsTheRecords"), second, first});
    ExecuteRuntimeInitializeOnLoadAfterSceneLoad();
    EXPECT_EQ(Probe::s_Journal, (Journal{"First", "DropsTheRecords"}));
}

TEST_F(InitializeOnLoadTest, TheSceneTransformsAreBuiltOnlyForProjectMethodsBeforeTheLoad)
{
    Transform* root = CreateObjectFromCode<Transform>();
    Transform* other = CreateObjectFromCode<Transform>();
    ASSERT_FALSE(root->HasHierarchy());
    AwakeQueue queue;
    queue.Add(*root);
    queue.Add(*other);

    RuntimeInitializeOnLoadSceneLoading(1, queue, 2);
    EXPECT_FALSE(root->HasHierarchy());
    m_Manager->GetBeforeVeltoMethodExecutionOrders() = Orders({AddMethod(kEngineStartup, "Boot")});
    RuntimeInitializeOnLoadSceneLoading(1, queue, 2);
    EXPECT_FALSE(root->HasHierarchy());

    m_Manager->GetBeforeMethodExecutionOrders() = Orders({AddMethod(kProbe, "First")});
    RuntimeInitializeOnLoadSceneLoading(1, queue, 0);
    EXPECT_FALSE(root->HasHierarchy());
    RuntimeInitializeOnLoadSceneLoading(1, queue, 4);
    EXPECT_TRUE(root->HasHierarchy());
    EXPECT_TRUE(other->HasHierarchy());
    EXPECT_EQ(Probe::s_Journal, (Journal{"Boot", "Boot", "First"}));
    Object::DeleteInstance(other);
    Object::DeleteInstance(root);
}

TEST_F(InitializeOnLoadTest, WithoutAManagerNothingRuns)
{
    m_Manager->GetBeforeMethodExecutionOrders() = Orders({AddMethod(kProbe, "First")});
    m_Manager->GetAfterMethodExecutionOrders() = Orders({AddMethod(kProbe, "Second")});
    SetManagerInSlot(kRuntimeInitializeOnLoadManagerSlot, nullptr);
    LoadSceneInMode(2);
    ExecuteRuntimeInitializeOnLoadAfterSceneLoad();
    EXPECT_EQ(Probe::s_Journal, Journal());
}

TEST_F(InitializeOnLoadTest, TheClassHooksAddAndRemoveTheSceneLoadHandler)
{
    auto& handlers = GetGlobalCallbacks().sceneObjectsAboutToAwaken;
    RuntimeInitializeOnLoadManager::InitializeClass();
    RuntimeInitializeOnLoadManager::InitializeClass();
    EXPECT_TRUE(handlers.IsRegistered(&RuntimeInitializeOnLoadSceneLoading));

    m_Manager->GetBeforeMethodExecutionOrders() = Orders({AddMethod(kProbe, "First")});
    AwakeQueue queue;
    handlers.Invoke(1, queue, 2);
    EXPECT_EQ(Probe::s_Journal, (Journal{"First"}));

    RuntimeInitializeOnLoadManager::CleanupClass();
    EXPECT_FALSE(handlers.IsRegistered(&RuntimeInitializeOnLoadSceneLoading));
}

TEST_F(InitializeOnLoadTest, StoredFormInFieldOrderWithItsAlignment)
{
    const int32_t first = AddMethod(kProbe, "First");
    m_Manager->GetAfterMethodExecutionOrders() = Orders({first, 3});

    ByteWriter expected;
    expected.Put<int32_t>(2).Text("InitOnLoadTests.dll").Text("Missing.dll");
    expected.Put<int32_t>(2).Text("Game").Text("VeltoEngine");
    expected.Put<int32_t>(5);
    for (const auto& info : m_Manager->GetClassInfos())
    {
        expected.Put<int32_t>(info.m_AssemblyNameIndex).Put<int32_t>(info.m_NamespaceIndex).Text(info.m_ClassName.c_str());
        expected.Put<int32_t>(info.m_NumOfMethods).Put<int32_t>(info.m_MethodIndex).Put<uint8_t>(info.m_IsVeltoClass).Align();
    }
    expected.Put<int32_t>(1).Put<int32_t>(kProbe).Text("First").Put<int32_t>(0);
    expected.Put<int32_t>(0).Put<int32_t>(0).Put<int32_t>(0).Put<int32_t>(2).Put<int32_t>(first).Put<int32_t>(3);
    const std::vector<uint8_t> bytes = WriteBinaryWith([this](StreamBinaryWriter& writer) { m_Manager->DispatchTransferWrite(writer); });
    EXPECT_EQ(bytes, expected.Bytes());

    // Read back into a fresh manager and written again: the same bytes.
    RuntimeInitializeOnLoadManager* copy = CreateObjectFromCode<RuntimeInitializeOnLoadManager>(kMemManager);
    BytesCache cache(bytes);
    StreamBinaryReader reader;
    reader.GetCachedReader().InitRead(cache.Cache(), 0, bytes.size());
    copy->DispatchTransferRead(reader);
    EXPECT_EQ(reader.GetCachedReader().End(), bytes.size());
    EXPECT_EQ(WriteBinaryWith([copy](StreamBinaryWriter& writer) { copy->DispatchTransferWrite(writer); }), bytes);
    EXPECT_TRUE(copy->GetClassInfos()[kEngineStartup].m_IsVeltoClass);
    Object::DeleteInstance(copy);
    SetManagerInSlot(kRuntimeInitializeOnLoadManagerSlot, m_Manager);
}

TEST_F(InitializeOnLoadTest, TypeTreeNamesTheRecordsAndTheirFields)
{
    TypeTree tree;
    GenerateTypeTree(*m_Manager, tree, kNoTransferFlags);
    TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.Type(), "RuntimeInitializeOnLoadManager");
    std::vector<std::string> fields;
    for (TypeTreeIterator field = root.FirstChild(); !field.IsNull(); field = field.Next())
        fields.push_back(field.Name());
    EXPECT_EQ(fields, (std::vector<std::string>{"m_AssemblyNames", "m_NamespaceNames", "m_ClassInfos", "m_ClassMethodInfos",
                                                "m_BeforeVeltoMethodExecutionOrders", "m_AfterVeltoMethodExecutionOrders",
                                                "m_BeforeMethodExecutionOrders", "m_AfterMethodExecutionOrders"}));
    TypeTreeIterator info = root.FindByPath("m_ClassInfos.Array.data");
    ASSERT_FALSE(info.IsNull());
    EXPECT_STREQ(info.Type(), "ClassInfo");
    std::vector<std::string> infoFields;
    for (TypeTreeIterator field = info.FirstChild(); !field.IsNull(); field = field.Next())
        infoFields.push_back(field.Name() + std::string((field.MetaFlags() & kAlignBytesFlag) != 0 ? "|" : ""));
    EXPECT_EQ(infoFields, (std::vector<std::string>{"m_AssemblyNameIndex", "m_NamespaceIndex|", "m_ClassName|", "m_NumOfMethods",
                                                    "m_MethodIndex|", "m_IsVeltoClass|"}));
    TypeTreeIterator method = root.FindByPath("m_ClassMethodInfos.Array.data");
    ASSERT_FALSE(method.IsNull());
    EXPECT_STREQ(method.Type(), "ClassMethodInfo");
    EXPECT_STREQ(method.FirstChild().Next().Name(), "m_MethodName");
    EXPECT_TRUE((method.FirstChild().Next().Next().MetaFlags() & kAlignBytesFlag) != 0);
}
} // namespace
