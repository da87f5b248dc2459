#include <gtest/gtest.h>

#include <cstring>

#include "Host/ManagedRuntime/Array.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

namespace monotest
{
namespace
{
MonoScript* MakeScript(const char* nameSpace, const char* className, const char* assembly = kMonoTestAssembly)
{
    MonoScript* script = CreateObjectFromCode<MonoScript>();
    script->SetNameSpace(core::string(nameSpace));
    script->SetClassName(core::string(className));
    script->SetAssemblyName(core::string(assembly));
    return script;
}

int32_t ScriptInt(const std::vector<uint8_t>& bytes, size_t at)
{
    int32_t value;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

TEST_F(MonoManagerTest, ScriptWrittenAndReadBackKeepsAllFiveFields)
{
    MonoScript* source = MakeScript("Game.AI", "Brain", "Game.dll");
    source->SetName("Brain");
    source->SetExecutionOrder(-50);
    source->SetPropertiesHash(Hash128(0x0706050403020100ull, 0x0F0E0D0C0B0A0908ull));
    source->SetText(core::string("never stored"));
    const std::vector<uint8_t> bytes = WriteBinaryWith([source](StreamBinaryWriter& writer) { source->DispatchTransferWrite(writer); });
    // "Brain" padded, the order, the 16 hash bytes, then the three names.
    EXPECT_EQ(ScriptInt(bytes, 0), 5);
    EXPECT_EQ(ScriptInt(bytes, 12), -50);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(bytes[16 + i], i);
    EXPECT_EQ(ScriptInt(bytes, 32), 5);
    EXPECT_EQ(std::memcmp(bytes.data() + 36, "Brain\0\0\0", 8), 0);
    EXPECT_EQ(ScriptInt(bytes, 44), 7);
    EXPECT_EQ(std::memcmp(bytes.data() + 48, "Game.AI\0", 8), 0);
    EXPECT_EQ(ScriptInt(bytes, 56), 8);
    EXPECT_EQ(std::memcmp(bytes.data() + 60, "Game.dll", 8), 0);
    ASSERT_EQ(bytes.size(), 68u);

    TypeTree tree;
    GenerateTypeTree(*source, tree, kNoTransferFlags);
    EXPECT_EQ(tree.Root().Version(), 5);
    std::vector<std::string> fields;
    for (TypeTreeIterator field = tree.Root().FirstChild(); field; field = field.Next())
        fields.push_back(field.Name());
    EXPECT_EQ(fields, (std::vector<std::string>{"m_Name", "m_ExecutionOrder", "m_PropertiesHash", "m_ClassName", "m_Namespace",
                                                "m_AssemblyName"}));
    EXPECT_STREQ(tree.Root().FindByPath("m_PropertiesHash.bytes[15]").Type(), "UInt8");

    for (bool safe : {false, true})
    {
        MonoScript* read = CreateObjectFromCode<MonoScript>();
        BytesCache blocks(bytes);
        if (safe)
        {
            SafeReader reader(kNoTransferFlags, kMemDefault, tree.Root(), 0, bytes.size());
            reader.GetCachedReader().InitRead(blocks.Cache(), 0, bytes.size());
            read->DispatchTransferSafeRead(reader);
        }
        else
        {
            StreamBinaryReader reader;
            reader.GetCachedReader().InitRead(blocks.Cache(), 0, bytes.size());
            read->DispatchTransferRead(reader);
        }
        EXPECT_STREQ(read->GetName(), "Brain");
        EXPECT_EQ(read->GetExecutionOrder(), -50);
        EXPECT_EQ(read->GetPropertiesHash(), source->GetPropertiesHash());
        EXPECT_EQ(read->GetScriptClassName(), "Brain");
        EXPECT_EQ(read->GetNameSpace(), "Game.AI");
        EXPECT_EQ(read->GetAssemblyName(), "Game.dll");
        EXPECT_EQ(read->GetScriptFullClassName(), "Game.AI.Brain");
        EXPECT_TRUE(read->GetText().empty());
        Object::DeleteInstance(read);
    }
    Object::DeleteInstance(source);
}

TEST_F(MonoManagerTest, ScriptsResolveOnLoadButThreadedLoadsOnlyOnTheReread)
{
    MonoScript* script = MakeScript("Game", "PlainStart");
    script->AwakeAfterLoad(kAwakeLoadedByPersistentManager);
    EXPECT_EQ(script->GetScriptCache(), nullptr);
    EXPECT_EQ(script->GetScriptKind(), kScriptKindBuilding);
    script->AfterReload();
    EXPECT_EQ(script->GetScriptCacheClass(), PlainStart::StaticClass());
    EXPECT_EQ(script->GetScriptKind(), kScriptKindBehaviour);

    MonoScript* missing = MakeScript("Game", "Gone");
    missing->AwakeAfterLoad(kAwakeLoadedFromDisk);
    MonoScript* alsoMissing = MakeScript("", "Gone", "");
    alsoMissing->AwakeAfterLoad(kAwakeLoadedFromDisk);
    ASSERT_NE(missing->GetScriptCache(), nullptr);
    EXPECT_EQ(missing->GetScriptCache(), alsoMissing->GetScriptCache());
    EXPECT_EQ(missing->GetScriptKind(), kScriptKindMissing);
    EXPECT_EQ(missing->GetScriptCache()->GetKey(), ~uintptr_t(0));

    Object::DeleteInstance(alsoMissing);
    Object::DeleteInstance(missing);
    Object::DeleteInstance(script);
}

TEST_F(MonoManagerTest, ScriptsNamingOneClassShareItsCacheUntilBothGo)
{
    MonoScript* first = MakeScript("Game", "PlainStart");
    MonoScript* second = MakeScript("Game", "PlainStart");
    first->AwakeAfterLoad(kAwakeLoadedFromDisk);
    second->AwakeAfterLoad(kAwakeLoadedFromDisk);
    MonoScriptCache* cache = first->GetScriptCache();
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(second->GetScriptCache(), cache);
    EXPECT_EQ(cache->GetRefCount(), 3); // the map's and one per script
    EXPECT_EQ(m_Manager->FindScriptCache(cache->GetKey()), cache);
    Object::DeleteInstance(first);
    EXPECT_EQ(cache->GetRefCount(), 2);
    Object::DeleteInstance(second);
    EXPECT_EQ(m_Manager->FindScriptCache(MonoScriptCache::KeyOf(PlainStart::StaticClass())), nullptr);
}

TEST_F(MonoManagerTest, NoScriptResolvesBeforeTheAssembliesLoad)
{
    MonoManager* unloaded = m_Manager;
    Object::DeleteInstance(unloaded);
    m_Manager = CreateObjectFromCode<MonoManager>(kMemManager);
    MonoScript* script = MakeScript("Game", "PlainStart");
    script->AwakeAfterLoad(kAwakeLoadedFromDisk);
    EXPECT_EQ(script->GetScriptCache(), nullptr);
    Object::DeleteInstance(script);
}

TEST_F(MonoManagerTest, ScriptsMadeForAClassNameItsNestingAndResolve)
{
    MonoScript* script = CreateMonoScriptForClass(Inner::StaticClass());
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->GetScriptClassName(), "Outer/Middle/Inner");
    EXPECT_EQ(script->GetNameSpace(), "Game");
    EXPECT_EQ(script->GetAssemblyName(), "MonoTests");
    EXPECT_TRUE(script->GetText().empty());
    EXPECT_EQ(m_Manager->GetScripts().size(), 1u);
    EXPECT_EQ(m_Manager->GetScripts()[0], script->GetInstanceID());
    ASSERT_NE(script->GetScriptCache(), nullptr);
    EXPECT_EQ(m_Manager->FindScriptByClass(Inner::StaticClass()), script);
    EXPECT_EQ(m_Manager->FindScriptByClass(PlainStart::StaticClass()), nullptr);
    EXPECT_EQ(CreateMonoScriptForClass(nullptr), nullptr);
    Object::DeleteInstance(script);
    // The listed id no longer resolves and is skipped.
    EXPECT_EQ(m_Manager->FindScriptByClass(Inner::StaticClass()), nullptr);
}

TEST_F(MonoManagerTest, ScriptsAreFoundByNameSplitAtTheLastDot)
{
    MonoScript* player = MakeScript("Other", "Player");
    MonoScript* gamePlayer = MakeScript("Game", "Player");
    MonoScript* nested = MakeScript("A.B", "C");
    for (MonoScript* script : {player, gamePlayer, nested})
        m_Manager->AddScript(script->GetInstanceID());
    // The list is sorted by id: run-time ids are negative and fall as they
    // are made, so the last made comes first.
    EXPECT_EQ(m_Manager->FindScriptByName(core::string("Player")), gamePlayer);
    EXPECT_EQ(m_Manager->FindScriptByName(core::string("Other.Player")), player);
    EXPECT_EQ(m_Manager->FindScriptByName(core::string("Game.Player")), gamePlayer);
    EXPECT_EQ(m_Manager->FindScriptByName(core::string("A.B.C")), nested);
    EXPECT_EQ(m_Manager->FindScriptByName(core::string("B.C")), nullptr);
    EXPECT_EQ(m_Manager->FindScriptByName(core::string("player")), nullptr);
    for (MonoScript* script : {player, gamePlayer, nested})
        Object::DeleteInstance(script);
}

TEST_F(MonoManagerTest, TextAssetBytesKeepEveryByte)
{
    TextAsset* asset = CreateObjectFromCode<TextAsset>();
    asset->SetText("a\0b\0", 4);
    ScriptingArrayRef bytes = asset->GetBytes();
    ASSERT_TRUE(bytes);
    ASSERT_EQ(GetScriptingArrayLength(bytes.Get()), 4);
    EXPECT_EQ(std::memcmp(ScriptingArrayElementAddress(bytes.Get(), 0, 1), "a\0b\0", 4), 0);
    EXPECT_EQ(GetScriptingObjectClass(bytes.Get()), GetScriptingArrayClass(GetCommonScriptingClasses().byteClass, 1));

    asset->SetText(core::string());
    ScriptingArrayRef empty = asset->GetBytes();
    ASSERT_TRUE(empty);
    EXPECT_EQ(GetScriptingArrayLength(empty.Get()), 0);

    const std::vector<uint8_t> stored = WriteBinaryWith(
        [asset](StreamBinaryWriter& writer)
        {
            asset->SetText("xyz\0w", 5);
            asset->DispatchTransferWrite(writer);
        });
    EXPECT_EQ(stored.size(), 4u + 4u + 8u);
    TextAsset* read = CreateObjectFromCode<TextAsset>();
    BytesCache blocks(stored);
    StreamBinaryReader reader;
    reader.GetCachedReader().InitRead(blocks.Cache(), 0, stored.size());
    read->DispatchTransferRead(reader);
    EXPECT_EQ(std::string(read->GetText().data(), read->GetText().size()), std::string("xyz\0w", 5));
    Object::DeleteInstance(read);
    Object::DeleteInstance(asset);
}

TEST_F(MonoManagerTest, TextAssetStoresItsScriptAsAHiddenArrayOfChars)
{
    TextAsset* asset = CreateObjectFromCode<TextAsset>();
    TypeTree tree;
    GenerateTypeTree(*asset, tree, 0);
    std::vector<std::string> fields;
    for (TypeTreeIterator field = tree.Root().FirstChild(); !field.IsNull(); field = field.Next())
        fields.push_back(std::string(field.Name()) + ":" + field.Type());
    EXPECT_EQ(fields, (std::vector<std::string>{"m_Name:string", "m_Script:string"}));
    const TypeTreeIterator script = tree.Root().FindByPath("m_Script");
    ASSERT_FALSE(script.IsNull());
    // Hidden (bit 0) and the string flag (bit 26), as stored files carry it.
    EXPECT_EQ(script.MetaFlags() & 0x4000001u, 0x4000001u);
    const TypeTreeIterator array = script.FirstChild();
    ASSERT_FALSE(array.IsNull());
    EXPECT_STREQ(array.Name(), "Array");
    const TypeTreeIterator data = array.FindByPath("data");
    ASSERT_FALSE(data.IsNull());
    EXPECT_STREQ(data.Type(), "char");
    Object::DeleteInstance(asset);
}
} // namespace
} // namespace monotest
