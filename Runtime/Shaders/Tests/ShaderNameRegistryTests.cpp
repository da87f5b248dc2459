/*
 * Tests how shaders are found by name, through the ScriptMapper, the table of legacy names and the
 * dependency search. Lookups use an index from name to shader that is derived from m_ObjectToName,
 * so the fixture's Listed fills the map and then rebuilds the index. Reading a stored map has to
 * rebuild it as well, which the transfer test checks.
 */
#include <string>
#include <vector>

#include "Runtime/Serialize/Tests/SerializeTestSupport.h"
#include "Runtime/Shaders/Tests/ShaderAssetTestSupport.h"

namespace
{
class ShaderNameRegistryTest : public ShaderAssetTest
{
protected:
    void SetUp() override
    {
        ShaderAssetTest::SetUp();
        mapper = CreateObjectFromCode<ScriptMapper>();
        created.push_back(mapper);
    }

    // A built shader listed in the map under the name.
    Shader* Listed(const char* name)
    {
        Shader* shader = NewShader();
        shader->SetName(name);
        // The parsed form's name stays empty, so the name from SetName remains valid, and one
        // subshader is enough for the double to build a usable shader.
        shader->GetParsedForm()->m_SubShaders.emplace_back();
        shader->EnsureBuilt();
        mapper->GetShaders().m_ObjectToName[PPtr<Shader>(shader)] = name;
        // Writing to m_ObjectToName does not update the index; without this call FindShader would
        // not see the new entry.
        mapper->GetShaders().RebuildNameIndex();
        return shader;
    }

    ScriptMapper* mapper = nullptr;
};

TEST_F(ShaderNameRegistryTest, LegacyNamesAreTriedOnce)
{
    EXPECT_EQ(&GetScriptMapper(), mapper);
    Shader* diffuse = Listed("Legacy Shaders/Diffuse");
    // Not listed under this name: the legacy table turns it into "Legacy Shaders/Diffuse", which
    // is. The variant with a leading blank has its own way there, while the lower-case one fails
    // because case matters.
    EXPECT_EQ(mapper->FindShader(core::string("Diffuse")), diffuse);
    EXPECT_EQ(mapper->FindShader(core::string(" Diffuse")), diffuse);
    EXPECT_EQ(mapper->FindShader(core::string("diffuse")), nullptr);
    EXPECT_EQ(mapper->FindShader(core::string("Legacy Shaders/Diffuse")), diffuse);
    EXPECT_EQ(mapper->FindShader(core::string("Specular")), nullptr);
    EXPECT_EQ(mapper->FindShader(core::string("")), nullptr);
}

TEST_F(ShaderNameRegistryTest, LegacyTable)
{
    int blanks = 0;
    // Counts the old names that begin with a blank; the comparison adds 1 or 0.
    for (const LegacyShaderName& entry : kLegacyShaderNameTable)
        blanks += entry.oldName[0] == ' ';
    EXPECT_EQ(blanks, 8);
    EXPECT_STREQ(LookupLegacyShaderName("RenderFX/Skybox"), "Skybox/6 Sided");
    EXPECT_STREQ(LookupLegacyShaderName(" Diffuse (fast)"), "Legacy Shaders/Diffuse Fast");
    EXPECT_STREQ(LookupLegacyShaderName("Hidden/TerrainEngine/Splatmap/Lightmap-AddPass"), "Hidden/TerrainEngine/Splatmap/Diffuse-AddPass");
    // A new name is not an old name, so the lookup gives null and a second translation cannot
    // follow the first.
    EXPECT_EQ(LookupLegacyShaderName("Legacy Shaders/Diffuse"), nullptr);
    // The first entry and entry 77 pin the order of the table as well as its content.
    EXPECT_STREQ(kLegacyShaderNameTable[0].oldName, "Diffuse");
    EXPECT_STREQ(kLegacyShaderNameTable[77].oldName, "Hidden/TerrainEngine/Splatmap/Lightmap-AddPass");
}

TEST_F(ShaderNameRegistryTest, EqualNamesPreferTheHigherIdUnlessHidden)
{
    Shader* x1 = Listed("X");
    Shader* x2 = Listed("X");
    // Run-time ids count down; the higher id wins.
    Shader* first = x1->GetInstanceID() < x2->GetInstanceID() ? x1 : x2;
    Shader* second = first == x1 ? x2 : x1;
    EXPECT_EQ(mapper->FindShader(core::string("X")), second);
    // 0x3C leaves the shader findable; 0x3D adds the lowest bit, and now the shader with the lower
    // id is found instead.
    second->SetHideFlags(0x3C);
    EXPECT_EQ(mapper->FindShader(core::string("X")), second);
    second->SetHideFlags(0x3D);
    EXPECT_EQ(mapper->FindShader(core::string("X")), first);

    // An entry that cannot be loaded is skipped.
    second->SetHideFlags(0);
    // This id lies 1000 above that of second and would win by the rule of the higher id, if it
    // could be loaded.
    mapper->GetShaders().m_ObjectToName[PPtr<Shader>::FromInstanceID(second->GetInstanceID() + 1000)] = "X";
    mapper->GetShaders().RebuildNameIndex();
    EXPECT_EQ(mapper->FindShader(core::string("X")), second);
}

TEST_F(ShaderNameRegistryTest, DependencyShaders)
{
    // other has no subshaders, so building it logs messages, which are captured here.
    ShaderLogCapture log;
    Shader* inList = Listed("Legacy Shaders/Diffuse");
    Shader* other = NewShader();
    other->SetName("Standard");
    // listOnly: only the ids given are searched, by name or legacy name.
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    ids.push_back(other->GetInstanceID());
    ids.push_back(inList->GetInstanceID());
    EXPECT_EQ(FindDependencyShader(core::string("Diffuse"), ids, true), inList);
    EXPECT_EQ(FindDependencyShader(core::string("Standard"), ids, true), other);
    // The search itself builds the shader it returns; the test never called EnsureBuilt on other.
    EXPECT_FALSE(other->NeedsBuild());
    ids.clear();
    // The map does list the shader, but with listOnly set it is not asked, and the list stays
    // empty.
    EXPECT_EQ(FindDependencyShader(core::string("Diffuse"), ids, true), nullptr);
    EXPECT_TRUE(ids.empty());

    // Otherwise the map is asked and the id joins the list once.
    EXPECT_EQ(FindDependencyShader(core::string("Diffuse"), ids, false), inList);
    EXPECT_EQ(FindDependencyShader(core::string("Legacy Shaders/Diffuse"), ids, false), inList);
    // Two searches, one by the old name and one by the new, lead to the same shader, so its id is
    // added once only.
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(ids[0], inList->GetInstanceID());
    EXPECT_EQ(FindDependencyShader(core::string("Missing"), ids, false), nullptr);
}

TEST_F(ShaderNameRegistryTest, TransferRebuildsTheIndexAndHonoursThePreloadFlag)
{
    Shader* a = Listed("A");
    Shader* b = Listed("B");
    const std::vector<uint8_t> bytes = WriteBinaryWith([this](StreamBinaryWriter& writer) { mapper->DispatchTransferWrite(writer); });
    NameToObjectMap read;
    // A leftover entry for a shader that is also in the stored data; it must be replaced, not kept
    // beside the new name.
    read.m_ObjectToName[PPtr<Shader>(a)] = "stale";
    // The last byte written is the preload flag, which belongs to the mapper, so it is cut off and
    // the rest read as the bare map. No RebuildNameIndex follows: the read has to do that.
    ReadBinary(std::vector<uint8_t>(bytes.begin(), bytes.end() - 1), read);
    ASSERT_EQ(read.m_NameToObject.size(), 2u);
    EXPECT_EQ(read.m_NameToObject.find(core::string("A"))->second, PPtr<Shader>(a));
    EXPECT_EQ(read.m_NameToObject.find(core::string("B"))->second, PPtr<Shader>(b));
    EXPECT_EQ(read.m_NameToObject.count(core::string("stale")), 0u);

    const std::vector<uint8_t> flagOnly =
        WriteBinaryWith([this](StreamBinaryWriter& writer) { mapper->DispatchTransferWrite(writer); }, kTransferFlagShaderMapOnlyWhenPreloaded);
    // With preloading off, this transfer flag leaves the map out and just the flag byte 0 remains.
    // With preloading on, the full size returns and the last byte is 1.
    EXPECT_EQ(flagOnly, std::vector<uint8_t>{0});
    mapper->SetPreloadShaders(true);
    const std::vector<uint8_t> preloaded =
        WriteBinaryWith([this](StreamBinaryWriter& writer) { mapper->DispatchTransferWrite(writer); }, kTransferFlagShaderMapOnlyWhenPreloaded);
    EXPECT_EQ(preloaded.size(), bytes.size());
    EXPECT_EQ(preloaded.back(), 1);

    TypeTree tree;
    GenerateTypeTree(*mapper, tree, kNoTransferFlags);
    EXPECT_FALSE(tree.Root().FindByPath("m_Shaders.m_ObjectToName").IsNull());
    EXPECT_FALSE(tree.Root().FindByPath("m_PreloadShaders").IsNull());
}
} // namespace
