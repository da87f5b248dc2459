/*
 * Drives a MonoManager through class lookup, awakening, script list, storage and pointer remap.
 * The fixture hands each test a manager that is already awake in m_Manager, and tests that empty
 * slot 5 or replace the manager store a new one there before they go on or end. The start-up entry
 * points report through the static StartupCalls, whose counts outlive a test, so checks compare
 * them with one another or with values taken before. Storage is checked byte by byte against
 * hand-computed offsets, then read back with a shortened type tree.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

namespace monotest
{
namespace
{
using scriptingtest::LogCapture;

TEST_F(MonoManagerTest, IsTheManagerOfSlotFiveAndAnsweresClassLookups)
{
    EXPECT_EQ(GetMonoManager(), m_Manager);
    EXPECT_EQ(GetMonoManagerPtr(), m_Manager);
    EXPECT_EQ(m_Manager->GetType()->GetPersistentTypeID(), 116);
    EXPECT_EQ(GetScriptingClassFromAssembly("MonoTests.dll", "Game", "PlainStart"), PlainStart::StaticClass());
}

TEST_F(MonoManagerTest, FindsClassesByStoredNameShortNameAndTheFirstAssemblysFallback)
{
    struct Case
    {
        const char* assembly;
        const char* nameSpace;
        const char* name;
        ScriptingClass expected;
    };
    // The stored name "Managed/ScriptingTests.dll" and the short name "ScriptingTests" both find
    // Walker, but the file name without its folder does not. A null expectation marks a lookup
    // that must fail quietly instead of picking a class of the same name elsewhere.
    const Case cases[] = {
        {"Managed/ScriptingTests.dll", "Game", "Walker", scriptingtest::Walker::StaticClass()},
        {"ScriptingTests", "Game", "Walker", scriptingtest::Walker::StaticClass()},
        {"ScriptingTests.dll", "Game", "Walker", nullptr}, // neither the stored name nor the short one
        // Index 0 falls back to the later assemblies flagged 2 or 4, in order.
        {"VeltoEngine.dll", "VeltoEngine", "Object", scriptingtest::EngineObject::StaticClass()},
        {"VeltoEngine.dll", "Game", "Walker", scriptingtest::Walker::StaticClass()},
        {"VeltoEngine.dll", "VeltoEngine", "TestAsset", nullptr}, // flagged neither
        {"VeltoEngine.dll", "Game", "PlainStart", nullptr},
        // Any other assembly never falls back.
        {"MonoTests.dll", "VeltoEngine", "Object", nullptr},
        {"VeltoEngine.TestsModule.dll", "VeltoEngine", "TestAsset", scriptingtest::EngineTestAsset::StaticClass()},
        {"Missing.dll", "Game", "Walker", nullptr},
        {"Missing", "Game", "Walker", nullptr},
        // The core library is asked directly, never through the name map.
        {"mscorlib.dll", "System", "Object", managed::Object::StaticClass()},
        {"mscorlib.dll", "Game", "Walker", nullptr},
        {"mscorlib", "System", "Object", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_Manager->FindClassInAssembly(c.assembly, c.nameSpace, c.name), c.expected) << c.assembly << " " << c.name;

    // The core library is not in the manager's list, hence -1 for its image, although classes are
    // found in it by name.
    EXPECT_EQ(m_Manager->GetAssemblyIndex(GetScriptingClassImage(scriptingtest::Walker::StaticClass())), 3);
    EXPECT_EQ(m_Manager->GetAssemblyIndex(GetCorlibImage()), -1);
    // Index 5 is inside the list of six names but has no image, and index 6 is one past its end.
    // Both must give null, and the name of entry 5 reads as empty.
    EXPECT_EQ(m_Manager->GetAssemblyImage(5), nullptr); // "Missing.dll"
    EXPECT_EQ(m_Manager->GetAssemblyImage(6), nullptr);
    EXPECT_EQ(m_Manager->GetAssemblyName(5), "");
}

TEST_F(MonoManagerTest, StartUpCallsThroughExceptionsAndAnnouncesTheRuntime)
{
    // Each awakening makes both calls once, so the counts stay equal. The fixture's own awakening
    // guarantees at least one, and earlier tests in the process may have added more.
    EXPECT_EQ(StartupCalls::s_SynchronizationContexts, StartupCalls::s_Catchers);
    EXPECT_GE(StartupCalls::s_SynchronizationContexts, 1);
    const std::string folder = GetFileSystem().GetCurrentDirectory().c_str();
    // The folder is passed with a closing slash, so "/work" arrives as "/work/"; an empty
    // directory stays empty.
    EXPECT_EQ(StartupCalls::s_ProjectFolder, folder.empty() ? folder : folder + "/");

    // Static, so that the lambda can count without a capture. The assignment below resets it when
    // the test runs again in the same process.
    static int readyCalls = 0;
    readyCalls = 0;
    auto ready = [] { ++readyCalls; };
    GetGlobalCallbacks().scriptingRuntimeReady.Register(ready);
    StartupCalls::s_Throw = true;
    const int contexts = StartupCalls::s_SynchronizationContexts;
    std::vector<std::string> thrown;
    {
        // The capture starts just before the second awakening, so messages from the fixture's
        // set-up do not count. Texts are gathered in log order, which makes the comparison below
        // check the order of the three start-up calls as well.
        LogCapture log;
        m_Manager->AwakeAfterLoad(kAwakeLoadedFromDisk);
        for (const LogCapture::Entry& entry : log.entries)
        {
            for (const char* text : {"no context", "no catcher", "no folder"})
            {
                if (entry.message.find(text) != std::string::npos)
                    thrown.push_back(text);
            }
        }
    }
    // The flag is static: left on, it would make the start-up calls of every later test throw.
    StartupCalls::s_Throw = false;
    GetGlobalCallbacks().scriptingRuntimeReady.Unregister(ready);
    EXPECT_EQ(thrown, (std::vector<std::string>{"no context", "no catcher", "no folder"}));
    // The first call was made once more and its exception did not stop the other two, the ready
    // callback or the class lookup below.
    EXPECT_EQ(StartupCalls::s_SynchronizationContexts, contexts + 1);
    EXPECT_EQ(readyCalls, 1);
    EXPECT_EQ(m_Manager->FindClassInAssembly("MonoTests.dll", "Game", "PlainStart"), PlainStart::StaticClass());
}

TEST_F(MonoManagerTest, ScriptListStaysSortedWithoutDuplicates)
{
    // Six adds leave four ids: the second 40 and the second 12 are dropped, and -6 sorts before
    // the positive ids.
    for (InstanceID id : {40, 12, 40, -6, 12, 30})
        m_Manager->AddScript(id);
    const dynamic_array<InstanceID>& scripts = m_Manager->GetScripts();
    EXPECT_EQ(std::vector<InstanceID>(scripts.begin(), scripts.end()), (std::vector<InstanceID>{-6, 12, 30, 40}));
}

int32_t MonoInt(const std::vector<uint8_t>& bytes, size_t at)
{
    // Copying the bytes avoids reading an int through a pointer that may not be aligned. The
    // caller must make sure that four bytes follow the offset.
    int32_t value;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

TEST_F(MonoManagerTest, StoresVersionThreeWithScriptsNamesAndTypes)
{
    MonoManager* stored = CreateObjectFromCode<MonoManager>(kMemManager);
    // Added in descending order, so that the bytes show 4 before 8 only if the list was sorted.
    for (InstanceID id : {8, 4})
        stored->AddScript(id);
    dynamic_array<core::string> names(kMemTempAlloc);
    names.push_back(core::string("Ab.dll"));
    names.push_back(core::string("Cdefg.dll"));
    dynamic_array<int32_t> types(kMemTempAlloc);
    types.push_back(2);
    types.push_back(4);
    stored->SetAssemblies(names, types);

    const std::vector<uint8_t> bytes = WriteBinaryWith([stored](StreamBinaryWriter& writer) { stored->DispatchTransferWrite(writer); });
    // Two scripts (file id = instance id outside a file, path id 0), then
    // the names, each padded to 4, then the types.
    const std::vector<int32_t> head = {2, 4, 0, 0, 8, 0, 0, 2, 6};
    // Nine numbers fill 36 bytes: the script count 2, three numbers for each script (file id, then
    // a path id of eight bytes), the name count 2 and the length 6 of "Ab.dll".
    for (size_t i = 0; i < head.size(); ++i)
        EXPECT_EQ(MonoInt(bytes, i * 4), head[i]) << i;
    // Six characters and two zeros end at 44, where the next length, 9, stands. Its text starts at
    // 48 and takes three zeros to reach 60, then the type count and two types end at 72.
    EXPECT_EQ(std::memcmp(bytes.data() + 36, "Ab.dll\0\0", 8), 0);
    EXPECT_EQ(MonoInt(bytes, 44), 9);
    EXPECT_EQ(std::memcmp(bytes.data() + 48, "Cdefg.dll\0\0\0", 12), 0);
    EXPECT_EQ(MonoInt(bytes, 60), 2);
    EXPECT_EQ(MonoInt(bytes, 64), 2);
    EXPECT_EQ(MonoInt(bytes, 68), 4);
    ASSERT_EQ(bytes.size(), 72u);

    TypeTree tree;
    GenerateTypeTree(*stored, tree, kNoTransferFlags);
    const TypeTreeIterator scriptsNode = tree.Root().FirstChild();
    EXPECT_STREQ(scriptsNode.Name(), "m_Scripts");
    EXPECT_STREQ(scriptsNode.Type(), "set");
    EXPECT_STREQ(tree.Root().FindByPath("m_Scripts.Array.data").Type(), "PPtr<MonoScript>");
    EXPECT_EQ(tree.Root().Version(), 3);

    // A stored file without "m_AssemblyTypes" keeps the reader's flags.
    MonoManager* old = CreateObjectFromCode<MonoManager>(kMemManager);
    dynamic_array<int32_t> currentTypes(kMemTempAlloc);
    // A value that the stored bytes do not hold as a type, so finding it after the read proves
    // that it was kept.
    currentTypes.push_back(7);
    old->SetAssemblies(dynamic_array<core::string>(kMemTempAlloc), currentTypes);
    TypeTree withoutTypes(tree);
    // Cutting the node list at this field's index removes the field with its children; nothing
    // else is lost because it is the last one stored.
    withoutTypes.Nodes().resize_uninitialized(withoutTypes.Root().FindByPath("m_AssemblyTypes").GetIndex());
    // Byte 60 is where the type count began, so the data ends where the shortened tree does.
    const std::vector<uint8_t> withoutTypesBytes(bytes.begin(), bytes.begin() + 60);
    BytesCache blocks(withoutTypesBytes);
    SafeReader reader(kNoTransferFlags, kMemDefault, withoutTypes.Root(), 0, withoutTypesBytes.size());
    reader.GetCachedReader().InitRead(blocks.Cache(), 0, withoutTypesBytes.size());
    old->DispatchTransferSafeRead(reader);
    EXPECT_EQ(std::vector<InstanceID>(old->GetScripts().begin(), old->GetScripts().end()), (std::vector<InstanceID>{4, 8}));
    // Names come from the stored data and flags from the reader, so the two lists may differ in
    // length after such a read, here 2 and 1.
    ASSERT_EQ(old->GetAssemblyNames().size(), 2u);
    EXPECT_EQ(old->GetAssemblyNames()[1], "Cdefg.dll");
    ASSERT_EQ(old->GetAssemblyTypes().size(), 1u);
    EXPECT_EQ(old->GetAssemblyTypes()[0], 7);

    Object::DeleteInstance(old);
    Object::DeleteInstance(stored);
    // The two extra managers took slot 5 in turn and left it empty.
    EXPECT_EQ(GetMonoManager(), nullptr);
    // The fixture's member must name a live manager again, now that the slot is empty.
    m_Manager = CreateObjectFromCode<MonoManager>(kMemManager);
}
// Maps each id to its negation, counting the ids it is shown.
struct NegatingScriptIDs : GenerateIDFunctor
{
    int32_t GenerateInstanceID(int32_t id, FieldMetaFlags) override
    {
        ++calls;
        return -id;
    }
    int calls = 0;
};

TEST_F(MonoManagerTest, PointerRemapVisitsTheScriptsOnlyAndKeepsThemSorted)
{
    for (InstanceID id : {2, 6, 4})
        m_Manager->AddScript(id);
    // The remap is given only a pointer to the functor, so the functor is declared first and
    // outlives it.
    NegatingScriptIDs functor;
    PPtrRemapTransfer remap(kNoTransferFlags, true);
    remap.SetGenerateIDFunctor(&functor);
    m_Manager->DispatchTransferRemapPPtrs(remap);
    EXPECT_EQ(functor.calls, 3);
    // Negating 2, 4, 6 in place would give -2, -4, -6, which is descending. The expected order
    // shows that the list is sorted again after the remap.
    EXPECT_EQ(std::vector<InstanceID>(m_Manager->GetScripts().begin(), m_Manager->GetScripts().end()), (std::vector<InstanceID>{-6, -4, -2}));
    EXPECT_EQ(m_Manager->GetAssemblyNames().size(), 6u);
}

TEST(ScriptLoadContextTest, EachThreadHasItsOwnPair)
{
    int first = 0, second = 0;
    ScriptLoadContext::Set(&first, &second);
    // Starts as a non-null pointer, so the null seen later must have been written by the other
    // thread. The join makes reading it here free of a race.
    void* seenElsewhere = &first;
    std::thread other([&] { seenElsewhere = ScriptLoadContext::GetFirst(); });
    other.join();
    EXPECT_EQ(seenElsewhere, nullptr);
    EXPECT_EQ(ScriptLoadContext::GetFirst(), &first);
    EXPECT_EQ(ScriptLoadContext::GetSecond(), &second);
    // The pair points at locals of this test and must not stay set on the thread after they are
    // gone.
    ScriptLoadContext::Clear();
    EXPECT_EQ(ScriptLoadContext::GetFirst(), nullptr);
    EXPECT_EQ(ScriptLoadContext::GetSecond(), nullptr);
}

TEST_F(MonoManagerTest, AManagerWithoutLoadedAssembliesCallsNoManagedCode)
{
    // The old manager goes first, so that the new one finds slot 5 free.
    Object::DeleteInstance(m_Manager);
    m_Manager = CreateObjectFromCode<MonoManager>(kMemManager);
    dynamic_array<core::string> names(kMemTempAlloc);
    names.push_back(core::string("Nowhere.dll"));
    m_Manager->SetAssemblies(names, dynamic_array<int32_t>(kMemTempAlloc));
    // The counts are taken before the awakening because the set-up has already raised them.
    const int contexts = StartupCalls::s_SynchronizationContexts;
    const int catchers = StartupCalls::s_Catchers;
    m_Manager->AwakeAfterLoad(kAwakeLoadedFromDisk);
    EXPECT_EQ(StartupCalls::s_SynchronizationContexts, contexts);
    EXPECT_EQ(StartupCalls::s_Catchers, catchers);
    // The count covers listed names, loaded or not, so callers must expect a null image for an
    // index in range.
    EXPECT_EQ(m_Manager->GetAssemblyCount(), 1u);
    EXPECT_EQ(m_Manager->GetAssemblyImage(0), nullptr);
    EXPECT_EQ(m_Manager->FindClassInAssembly("Nowhere.dll", "Game", "Walker"), nullptr);
}
} // namespace
} // namespace monotest
