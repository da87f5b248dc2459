/*
 * Checks how a material's saved data passes through the transfers: binary write and read, the safe
 * read led by a type tree, type tree generation and the remapping of object references. The
 * materials start bare, with no shader set, so the saved maps are filled directly or read from
 * StoredMaterial and StoredLegacyMaterial, which can hold old versions and duplicates. Results are
 * compared as ids in memory or as bytes written again. The order of fields in the stream is part
 * of what is checked, and the tests that build or pick apart bytes by hand depend on it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"
#include "Runtime/Shaders/Material/Tests/MaterialTestSupport.h"
#include "Runtime/Shaders/Material/Tests/StoredMaterial.h"

namespace
{
class MaterialSerializationTest : public MaterialTest
{
protected:
    // Reset runs on an object made from code, before any test touches it. No shader is assigned,
    // which is why the remap test sees 0 as the first reference.
    Material* NewBareMaterial()
    {
        Material* material = CreateObjectFromCode<Material>();
        created.push_back(material);
        material->Reset();
        return material;
    }
    static std::vector<uint8_t> Write(Material& material)
    {
        return WriteBinaryWith([&material](StreamBinaryWriter& writer) { material.DispatchTransferWrite(writer); });
    }
    // Success is judged by the cached reader's bounds flag once the transfer is over: false means
    // that the material asked for more than the bytes hold.
    static bool Read(Material& material, const std::vector<uint8_t>& bytes)
    {
        // Declared before the reader that reads through it, so it is destroyed after it.
        BytesCache cache(bytes);
        StreamBinaryReader reader;
        reader.GetCachedReader().InitRead(cache.Cache(), 0, bytes.size());
        material.DispatchTransferRead(reader);
        return !reader.GetCachedReader().IsOutOfBounds();
    }
    // Gives the pairs in the order memory holds them, which need not be the order of the stream;
    // callers that compare contents sort first.
    static std::vector<std::pair<ShaderTagID, ShaderTagID>> Overrides(const Material& material)
    {
        std::vector<std::pair<ShaderTagID, ShaderTagID>> result;
        for (const MaterialTagOverride& entry : material.PeekSharedMaterialData()->tagOverrides)
            result.emplace_back(entry.tag, entry.value);
        return result;
    }
    // Builds the string from a range, so zero bytes in the stream do not end the search. The
    // result is the first match, or npos when there is none.
    static size_t Find(const std::vector<uint8_t>& bytes, const char* text)
    {
        const std::string haystack(bytes.begin(), bytes.end());
        return haystack.find(text);
    }
};

TEST_F(MaterialSerializationTest, WriteReadWriteGivesTheSameBytesWhateverTheOrderOfSetting)
{
    // "_Zeta" gets the smaller id: memory orders by id, files by name (the
    // first of either name is in the float map).
    const FastPropertyName zeta("_Zeta");
    // Has to come after zeta. Made the other way round, id order and name order would agree, and
    // the order checks on the bytes could not tell them apart.
    const FastPropertyName alpha("_Alpha");
    Material* first = NewBareMaterial();
    first->GetSavedProperties().m_Floats[zeta] = 1.0f;
    first->GetSavedProperties().m_Floats[alpha] = 2.0f;
    first->GetSavedProperties().m_Colors[alpha] = ColorRGBAf(1, 2, 3, 4);
    first->GetSavedProperties().m_TexEnvs[FastPropertyName("_Tex")].m_Scale = Vector2f(2, 2);
    first->SetTagOverride(GetShaderTagID("ZTag"), GetShaderTagID("One"));
    first->SetTagOverride(GetShaderTagID("ATag"), GetShaderTagID("Two"));
    first->EnableKeyword("B_KEY");
    first->EnableKeyword("A_KEY");

    // Holds the same values as the first material, set in the opposite order within the floats,
    // tags and keywords.
    Material* second = NewBareMaterial();
    second->GetSavedProperties().m_TexEnvs[FastPropertyName("_Tex")].m_Scale = Vector2f(2, 2);
    second->GetSavedProperties().m_Colors[alpha] = ColorRGBAf(1, 2, 3, 4);
    second->GetSavedProperties().m_Floats[alpha] = 2.0f;
    second->GetSavedProperties().m_Floats[zeta] = 1.0f;
    second->SetTagOverride(GetShaderTagID("ATag"), GetShaderTagID("Two"));
    second->SetTagOverride(GetShaderTagID("ZTag"), GetShaderTagID("One"));
    second->EnableKeyword("A_KEY");
    second->EnableKeyword("B_KEY");

    const std::vector<uint8_t> bytes = Write(*first);
    EXPECT_EQ(bytes, Write(*second));
    EXPECT_LT(Find(bytes, "_Alpha"), Find(bytes, "_Zeta"));
    EXPECT_LT(Find(bytes, "ATag"), Find(bytes, "ZTag"));

    Material* readBack = NewBareMaterial();
    ASSERT_TRUE(Read(*readBack, bytes));
    // Comparing bytes again covers each field that is written, without listing them one by one.
    EXPECT_EQ(Write(*readBack), bytes);
    EXPECT_EQ(readBack->GetShaderKeywords(), "A_KEY B_KEY");
}

TEST_F(MaterialSerializationTest, KeywordsAreReadFromVersionFourOn)
{
    // Versions 3 and 4 are the two sides of the border: up to 3 the stored keywords are ignored,
    // from 4 on they are taken.
    for (int32_t version : {1, 3, 4, 5, 6})
    {
        StoredMaterial stored;
        stored.version = version;
        stored.m_ShaderKeywords = "FROM_FILE";
        Material* material = NewBareMaterial();
        // Shows both outcomes: this keyword survives a read that ignores the stored ones, and is
        // replaced, not joined, by one that takes them.
        material->EnableKeyword("KEPT");
        SafeReadInto(stored, *material);
        EXPECT_EQ(material->GetShaderKeywords(), version <= 3 ? "KEPT" : "FROM_FILE") << "version " << version;
    }
}

TEST_F(MaterialSerializationTest, OlderSheetsWithNameRecordsReadToTheSameIds)
{
    StoredMaterial current;
    current.m_Floats = {{"_Glossiness", 0.25f}};
    current.m_Colors = {{"_Color", ColorRGBAf(1, 0, 0, 1)}};
    current.m_TexEnvs = {{"_MainTex", VeltoTexEnv{Vector2f(3, 3), Vector2f(1, 0), PPtr<Texture>()}}};
    Material* fromCurrent = NewBareMaterial();
    SafeReadInto(current, *fromCurrent);

    for (int32_t sheetVersion : {1, 2})
    {
        StoredLegacyMaterial legacy;
        legacy.sheetVersion = sheetVersion;
        legacy.m_Floats = {{"_Glossiness", 0.25f}};
        legacy.m_Colors = {{"_Color", ColorRGBAf(1, 0, 0, 1)}};
        legacy.m_TexEnvs = {{"_MainTex", VeltoTexEnv{Vector2f(3, 3), Vector2f(1, 0), PPtr<Texture>()}}};
        Material* fromLegacy = NewBareMaterial();
        SafeReadInto(legacy, *fromLegacy);
        const VeltoPropertySheet& a = fromCurrent->GetSavedProperties();
        const VeltoPropertySheet& b = fromLegacy->GetSavedProperties();
        // Fatal because the next line dereferences begin(), which an empty map does not allow.
        ASSERT_EQ(b.m_Floats.size(), 1u);
        EXPECT_EQ(b.m_Floats.begin()->first, FastPropertyName("_Glossiness"));
        EXPECT_EQ(a.m_Floats, b.m_Floats);
        EXPECT_EQ(b.m_Colors.begin()->first, a.m_Colors.begin()->first);
        EXPECT_EQ(b.m_TexEnvs.begin()->first, FastPropertyName("_MainTex"));
        EXPECT_EQ(b.m_TexEnvs.begin()->second.m_Scale, Vector2f(3, 3));
    }
}

TEST_F(MaterialSerializationTest, TagsAndSavedMapsKeepTheFirstOfDuplicatesInBothReads)
{
    StoredMaterial stored;
    // "RenderType" comes twice and the first pair must win, so the expected overrides hold two
    // entries and nothing of "Later".
    stored.stringTagMap = {{"RenderType", ""}, {"Queue2", "Opaque"}, {"RenderType", "Later"}};
    stored.disabledShaderPasses = {"ShadowCaster", "Always", "ShadowCaster"};
    stored.m_Floats = {{"_Twice", 1.0f}, {"_Twice", 2.0f}};
    const std::vector<std::pair<ShaderTagID, ShaderTagID>> expectedOverrides = {
        {GetShaderTagID("RenderType"), 0}, {GetShaderTagID("Queue2"), GetShaderTagID("Opaque")}};
    // The disabled passes are a plain list and not a map: the repeated "ShadowCaster" stays, and
    // the order is that of the stream.
    const std::vector<ShaderTagID> expectedDisabled = {GetShaderTagID("ShadowCaster"), GetShaderTagID("Always"),
                                                       GetShaderTagID("ShadowCaster")};

    Material* safeRead = NewBareMaterial();
    SafeReadInto(stored, *safeRead);
    Material* binaryRead = NewBareMaterial();
    ASSERT_TRUE(Read(*binaryRead, WriteBinary(stored)));
    // The same stored data went through both readers, so one set of expectations must fit the two
    // results.
    for (Material* material : {safeRead, binaryRead})
    {
        std::vector<std::pair<ShaderTagID, ShaderTagID>> overrides = Overrides(*material);
        // Both sides are sorted because only the contents of the overrides matter here. The
        // disabled tags below are compared unsorted, so their order counts.
        std::sort(overrides.begin(), overrides.end());
        std::vector<std::pair<ShaderTagID, ShaderTagID>> expected = expectedOverrides;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(overrides, expected);
        const dynamic_array<ShaderTagID>& disabled = material->PeekSharedMaterialData()->disabledPassTags;
        EXPECT_EQ(std::vector<ShaderTagID>(disabled.begin(), disabled.end()), expectedDisabled);
        EXPECT_EQ(material->GetSavedProperties().m_Floats.at(FastPropertyName("_Twice")), 1.0f);
    }
}

TEST_F(MaterialSerializationTest, StreamWithoutTagFieldsLeavesNoOverrides)
{
    Material* material = NewBareMaterial();
    // Gives the read something to clear; on a material without overrides the test would pass even
    // if missing fields were skipped.
    material->SetTagOverride(GetShaderTagID("Old"), GetShaderTagID("Value"));
    StoredMaterial stored;
    TypeTree tree;
    BuildTypeTree(stored, tree);
    // Renamed fields are fields the reader does not find.
    for (size_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        TypeTreeIterator node(&tree, i);
        // Only the names in the tree change. It still describes the layout of the bytes, so the
        // fields around the renamed ones can still be found.
        if (std::strcmp(node.Name(), "stringTagMap") == 0 || std::strcmp(node.Name(), "disabledShaderPasses") == 0)
            tree.GetNode(i).m_NameStrOffset = tree.StoreName("somethingElse");
    }
    const std::vector<uint8_t> bytes = WriteBinary(stored);
    BytesCache cache(bytes);
    SafeReader reader(kNoTransferFlags, kMemDefault, tree.Root(), 0, bytes.size());
    reader.GetCachedReader().InitRead(cache.Cache(), 0, bytes.size());
    material->DispatchTransferSafeRead(reader);
    // A missing tag map empties the overrides instead of keeping them, unlike the keywords of old
    // versions, which stay as they were.
    EXPECT_TRUE(Overrides(*material).empty());
    EXPECT_TRUE(material->PeekSharedMaterialData()->disabledPassTags.empty());
}

TEST_F(MaterialSerializationTest, TextureEnvironmentIsWrittenTextureScaleOffset)
{
    Material* material = NewBareMaterial();
    VeltoTexEnv& env = material->GetSavedProperties().m_TexEnvs[FastPropertyName("_OnlyTex")];
    env.m_Texture = PPtr<Texture>::FromInstanceID(1234);
    env.m_Scale = Vector2f(2.0f, 3.0f);
    env.m_Offset = Vector2f(4.0f, 5.0f);
    const std::vector<uint8_t> bytes = Write(*material);
    const size_t name = Find(bytes, "_OnlyTex");
    // Fatal because the offset is added to a pointer next, and npos would point far outside the
    // buffer.
    ASSERT_NE(name, std::string::npos);
    // "_OnlyTex" has 8 characters, a multiple of 4, so the value follows the name without padding:
    // 4 bytes of file id, 8 of path id, then four floats, 28 bytes in all.
    const uint8_t* value = bytes.data() + name + 8;
    int32_t fileID = 0;
    // Starts at -1 so that the 0 expected below must have come from the stream.
    int64_t pathID = -1;
    float floats[4] = {};
    // Copied byte by byte, since the name's place in the stream promises no alignment for the
    // 8-byte path id.
    std::memcpy(&fileID, value, 4);
    std::memcpy(&pathID, value + 4, 8);
    std::memcpy(floats, value + 12, 16);
    // In this plain write the instance id stands in the file id's place and the path id is 0.
    EXPECT_EQ(fileID, 1234);
    EXPECT_EQ(pathID, 0);
    // The four numbers differ, so swapping scale with offset, or x with y, would show.
    EXPECT_EQ(std::vector<float>(floats, floats + 4), (std::vector<float>{2, 3, 4, 5}));
}

TEST_F(MaterialSerializationTest, TypeTreeNamesVersionsAndFlags)
{
    Material* material = NewBareMaterial();
    TypeTree tree;
    GenerateTypeTree(*material, tree, kNoTransferFlags);
    std::vector<std::string> topLevel;
    for (size_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        TypeTreeIterator node(&tree, i);
        const TypeTreeNode& record = tree.GetNode(i);
        const std::string name = node.Name();
        // Level 1 holds the root's direct children; deeper nodes, such as the parts of a map, are
        // left out of the list.
        if (record.m_Level == 1)
            topLevel.push_back(name);
        if (i == 0)
        {
            EXPECT_EQ(std::string(node.Type()), "Material");
            EXPECT_EQ(record.m_Version, 6);
        }
        else if (name == "m_SavedProperties")
        {
            EXPECT_EQ(std::string(node.Type()), "VeltoPropertySheet");
            EXPECT_EQ(record.m_Version, 3);
        }
        else
        {
            // Covers every node other than the root and the property sheet, so giving a version to
            // any nested type makes this fail with that node's name.
            EXPECT_EQ(record.m_Version, 1) << name;
        }
        if (name == "m_Scale" || name == "m_Offset")
        {
            EXPECT_NE(record.m_MetaFlag & 0x200000u, 0u) << name;
        }
        if (name == "m_TexEnvs" || name == "m_Floats" || name == "m_Colors" || name == "stringTagMap")
        {
            EXPECT_EQ(std::string(node.Type()), "map") << name;
        }
        if (name == "disabledShaderPasses")
        {
            EXPECT_EQ(std::string(node.Type()), "vector");
        }
    }
    // The order is that of the fields in the binary stream, which carries no names; moving a field
    // changes how existing bytes are read.
    EXPECT_EQ(topLevel, (std::vector<std::string>{"m_Name", "m_Shader", "m_ShaderKeywords", "m_LightmapFlags", "m_EnableInstancingVariants",
                                                  "m_DoubleSidedGI", "m_CustomRenderQueue", "stringTagMap", "disabledShaderPasses",
                                                  "m_SavedProperties"}));
}

// Notes each id it is asked about and answers with one 1000 higher, so a test can check both the
// order of the visits and that the answers are stored.
class RecordingIDFunctor : public GenerateIDFunctor
{
public:
    int32_t GenerateInstanceID(int32_t instanceID, FieldMetaFlags) override
    {
        seen.push_back(instanceID);
        return instanceID + 1000;
    }
    std::vector<int32_t> seen;
};

TEST_F(MaterialSerializationTest, RemapVisitsTheShaderThenTexturesInIdOrder)
{
    Material* material = NewBareMaterial();
    // Named first, so it gets the smaller id. Visiting by id gives 30 before 20, where visiting by
    // name would give 20 before 30.
    material->GetSavedProperties().m_TexEnvs[FastPropertyName("_Second")].m_Texture = PPtr<Texture>::FromInstanceID(30);
    material->GetSavedProperties().m_TexEnvs[FastPropertyName("_First")].m_Texture = PPtr<Texture>::FromInstanceID(20);
    const FastPropertyName second("_Second");
    RecordingIDFunctor functor;
    PPtrRemapTransfer remap(kNoTransferFlags, true);
    remap.SetGenerateIDFunctor(&functor);
    material->DispatchTransferRemapPPtrs(remap);
    EXPECT_EQ(functor.seen, (std::vector<int32_t>{0, 30, 20}));
    // The texture held 30 and the functor answered 1030, so the remap writes its answers back into
    // the saved map.
    EXPECT_EQ(material->GetSavedProperties().m_TexEnvs[second].m_Texture.GetInstanceID(), 1030);
}

TEST_F(MaterialSerializationTest, HostileCountFailsTheReadWithoutSizingAnything)
{
    // Name, shader, keywords, flags, bools, queue: 36 bytes; then a tag map
    // claiming 0x7FFFFFFF pairs in the last 4.
    ByteWriter withTags;
    // Name length 4, shader 4 and 8, keyword length 4, flags 4, the two bools with padding 4 and
    // the queue 4 put the pair count at byte 32. One zero int follows it, which makes 40 bytes.
    withTags.Put<int32_t>(0).Put<int32_t>(0).Put<int64_t>(0).Put<int32_t>(0).Put<uint32_t>(4).Put<uint32_t>(0).Put<int32_t>(-1)
        .Put<int32_t>(0x7FFFFFFF).Put<int32_t>(0);
    ByteWriter withFloats;
    // The same 32 bytes, then empty counts for the tags, the disabled passes and the textures, so
    // the huge count is that of the floats and ends the stream at 48 bytes.
    withFloats.Put<int32_t>(0).Put<int32_t>(0).Put<int64_t>(0).Put<int32_t>(0).Put<uint32_t>(4).Put<uint32_t>(0).Put<int32_t>(-1)
        .Put<int32_t>(0).Put<int32_t>(0).Put<int32_t>(0).Put<int32_t>(0x7FFFFFFF);
    for (const std::vector<uint8_t>& bytes : {withTags.Bytes(), withFloats.Bytes()})
    {
        ASSERT_EQ(bytes.size() % 4, 0u);
        Material* material = NewBareMaterial();
        LogCapture log;
        // 0x7FFFFFFF is the largest int32 and not negative, so a sign check would let it through;
        // it has to be held against the bytes that are left.
        EXPECT_FALSE(Read(*material, bytes));
        EXPECT_TRUE(Overrides(*material).empty());
        EXPECT_TRUE(material->GetSavedProperties().m_Floats.empty());
    }
    EXPECT_EQ(withTags.Bytes().size(), 40u);
}
} // namespace
