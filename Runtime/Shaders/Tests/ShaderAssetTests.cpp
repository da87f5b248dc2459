/*
 * Checks the Shader asset from its stored bytes to its destruction. The transfer tests fill a
 * StoredShader, write it to bytes and read those into a Shader, or compare a Shader's own output
 * with such bytes. The behaviour tests fill the parsed form directly, awaken the shader and then
 * watch which runtime shader it ends on: its own, the shared default taken from the error shader,
 * or none. Create and destroy counts from the service double show who owns what, so many
 * expectations depend on exactly which shaders were built before them.
 */
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Serialize/Tests/SerializeTestSupport.h"
#include "Runtime/Shaders/Tests/ShaderAssetTestSupport.h"
#include "Runtime/Shaders/Tests/StoredShader.h"

namespace
{
// Program data of one entry holding the text.
std::vector<uint8_t> ProgramDataWith(const char* text)
{
    // strlen leaves out the terminating zero, so the entry holds just the characters and can be
    // compared with the text by size.
    return ProgramDataOf({std::vector<uint8_t>(text, text + std::strlen(text))});
}

std::vector<uint8_t> WriteShader(Shader& shader)
{
    return WriteBinaryWith([&shader](StreamBinaryWriter& writer) { shader.DispatchTransferWrite(writer); });
}

void ReadShader(Shader& shader, const std::vector<uint8_t>& bytes)
{
    // The cache and the vector behind it have to outlive the read, so both stay in scope until the
    // dispatch returns.
    BytesCache cache(bytes);
    StreamBinaryReader reader;
    reader.GetCachedReader().InitRead(cache.Cache(), 0, bytes.size());
    shader.DispatchTransferRead(reader);
}

class ShaderTransferTest : public ShaderAssetTest
{
};

TEST_F(ShaderTransferTest, ReadUnpacksOnlyTheRunningPlatformsBlock)
{
    StoredShader stored;
    stored.m_ParsedForm.m_Name = "Unlit/Color";
    // Three blocks for three platforms. The loop below asks for them in another order than they
    // are stored in, so a read that simply took the first block would fail at once.
    stored.AddBlock(14, ProgramDataWith("metal"));
    stored.AddBlock(9, ProgramDataWith("gles3"));
    stored.AddBlock(5, ProgramDataWith("gles2"));
    const std::vector<uint8_t> bytes = WriteBinary(stored);

    RecordingGfxDevice device;
    SetBackendGfxDevice(&device);
    for (const auto& [renderer, text] : {std::pair{kGfxRendererOpenGLES3x, "gles3"}, std::pair{kGfxRendererOpenGLES20, "gles2"},
                                         std::pair{kGfxRendererMetal, "metal"}})
    {
        device.SetRenderer(renderer);
        Shader* shader = NewShader();
        ReadShader(*shader, bytes);
        EXPECT_EQ(std::string_view(shader->GetNameString()), "Unlit/Color");
        // The whole unpacked block has to match, and GetProgramDataEntry then finds the text as
        // entry 0. Entry 1 is refused because each block was made with a single entry.
        EXPECT_EQ(std::vector<uint8_t>(shader->GetProgramData().begin(), shader->GetProgramData().end()), ProgramDataWith(text));
        const uint8_t* entry = nullptr;
        uint32_t size = 0;
        ASSERT_TRUE(shader->GetProgramDataEntry(0, entry, size));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(entry), size), text);
        EXPECT_FALSE(shader->GetProgramDataEntry(1, entry, size));
    }

    // A short "decompressedLengths" unpacks nothing for the entry beyond it.
    device.SetRenderer(kGfxRendererOpenGLES20);
    // The block for GLES 2.0 was added last, at index 2, and two lengths cover only indices 0 and
    // 1.
    stored.decompressedLengths.resize_uninitialized(2);
    Shader* shader = NewShader();
    // A marker byte: a size of 1 afterwards shows that the read neither unpacked anything nor
    // cleared what was there.
    shader->GetProgramData().push_back(7);
    ReadShader(*shader, WriteBinary(stored));
    EXPECT_EQ(shader->GetProgramData().size(), 1u);
}

TEST_F(ShaderTransferTest, WritingCarriesNoProgramsAndIsBaked)
{
    StoredShader stored;
    stored.m_ParsedForm.m_Name = "Unlit/Color";
    stored.m_ShaderIsBaked = false;
    stored.AddBlock(21, ProgramDataWith("code"));
    Shader* shader = NewShader();
    ReadShader(*shader, WriteBinary(stored));
    // Makes sure the shader really holds an unbaked flag and program data before writing;
    // otherwise the comparison below would prove nothing.
    EXPECT_FALSE(shader->IsBaked());
    EXPECT_FALSE(shader->GetProgramData().empty());

    // Only the name is set here, so equal bytes mean that neither the program block nor the false
    // baked flag was carried into the output.
    StoredShader expected;
    expected.m_ParsedForm.m_Name = "Unlit/Color";
    EXPECT_EQ(WriteShader(*shader), WriteBinary(expected));
}

TEST_F(ShaderTransferTest, WritingAReleasedParsedFormWritesAnEmptyOne)
{
    Shader* shader = NewShader();
    shader->SetName("Released");
    shader->GetParsedForm()->m_Name = "Released";
    shader->GetParsedForm()->m_SubShaders.emplace_back();
    // Building a form that has a subshader moves it into the runtime shader and releases it, which
    // is the state this test needs.
    shader->BuildFromParsedForm();
    ASSERT_EQ(shader->GetParsedForm(), nullptr);
    ShaderLogCapture log;
    const std::vector<uint8_t> bytes = WriteShader(*shader);
    ASSERT_EQ(log.Count(kLogTypeError), 1u);
    EXPECT_TRUE(log.Contains("Trying to clone shader (Released) at runtime."));
    // The write puts a new, empty parsed form in place of the released one. Even the name
    // "Released" stays out of the bytes, which equal those of an untouched StoredShader.
    ASSERT_NE(shader->GetParsedForm(), nullptr);
    EXPECT_TRUE(shader->GetParsedForm()->m_SubShaders.empty());
    StoredShader expected;
    EXPECT_EQ(bytes, WriteBinary(expected));
}

TEST_F(ShaderTransferTest, TypeTreeAndPointerVisit)
{
    Shader* shader = NewShader();
    shader->GetDependencies().push_back(PPtr<Shader>::FromInstanceID(1234));
    TypeTree tree;
    GenerateTypeTree(*shader, tree, kNoTransferFlags);
    for (const char* path : {"m_ParsedForm", "platforms", "offsets", "compressedLengths", "decompressedLengths", "compressedBlob",
                             "m_Dependencies", "m_NonModifiableTextures", "m_ShaderIsBaked"})
        EXPECT_FALSE(tree.Root().FindByPath(path).IsNull()) << path;
    const TypeTreeIterator pass = tree.Root().FindByPath("m_ParsedForm.m_SubShaders");
    EXPECT_FALSE(pass.IsNull());

    struct Collect : GenerateIDFunctor
    {
        std::vector<int32_t> visited;
        int32_t GenerateInstanceID(int32_t id, FieldMetaFlags) override
        {
            visited.push_back(id);
            // Returning a changed id proves that the result is stored back and not just visited:
            // 1234 becomes 1236.
            return id + 2;
        }
    } collect;
    PPtrRemapTransfer remap(kNoTransferFlags, true);
    remap.SetGenerateIDFunctor(&collect);
    shader->DispatchTransferRemapPPtrs(remap);
    EXPECT_EQ(collect.visited, (std::vector<int32_t>{1234}));
    EXPECT_EQ(shader->GetDependencies()[0].GetInstanceID(), 1236);
}
} // namespace

namespace
{
class ShaderAssetBehaviourTest : public ShaderAssetTest
{
protected:
    // A shader that is read, then awakened, as loading does.
    Shader* LoadedShader(const char* name, size_t subShaders, bool castsShadows = true)
    {
        Shader* shader = NewShader();
        shader->GetParsedForm()->m_Name = name;
        for (size_t i = 0; i < subShaders; ++i)
        {
            SerializedSubShader& subShader = shader->GetParsedForm()->m_SubShaders.emplace_back();
            // The double reads a level of 0 or more as casting shadows, so 100 and -1 select the
            // two cases.
            subShader.m_LOD = castsShadows ? 100 : -1;
            // Two passes make the double's shadow-caster index 1, which differs from the 0
            // reported when there is none.
            subShader.m_Passes.resize(2);
        }
        // Awakening builds the runtime shader, so the parsed form has to be complete before this
        // call.
        shader->AwakeAfterLoad(kAwakeLoadedFromDisk);
        return shader;
    }

    // The error shader, built, as the built-in resources would give it.
    Shader* InstallErrorShader()
    {
        // Built before load is set, so that the load function hands out a finished shader.
        // GetErrorShader then fetches it, and its runtime shader becomes the default.
        s_Error = LoadedShader("Hidden/InternalErrorShader", 1);
        // The lambda captures nothing and therefore reaches the shader through a static member.
        m_BuiltinShaderServicesSeam->load = [](const char* name)
        { return std::string_view(name) == "Internal-ErrorShader.shader" ? s_Error : nullptr; };
        return Shader::GetErrorShader();
    }
    static Shader* s_Error;
    // Hides the base fixture's member of the same name; InstallErrorShader sets load on this one.
    Seam<BuiltinShaderServices>::ScopedOverride m_BuiltinShaderServicesSeam;
};
Shader* ShaderAssetBehaviourTest::s_Error = nullptr;

TEST_F(ShaderAssetBehaviourTest, NameComesFromTheParsedFormWhileItExists)
{
    Shader* shader = NewShader();
    shader->SetName("Set/Name");
    EXPECT_EQ(std::string_view(shader->GetName()), "Set/Name");
    shader->GetParsedForm()->m_Name = "Parsed/Name";
    EXPECT_EQ(std::string_view(shader->GetNameString()), "Parsed/Name");
    // An empty parsed name does not count, so the name given to SetName shows through again.
    shader->GetParsedForm()->m_Name = "";
    EXPECT_EQ(std::string_view(shader->GetNameString()), "Set/Name");
    shader->GetParsedForm()->m_Name = "Parsed/Name";
    shader->GetParsedForm()->m_SubShaders.emplace_back();
    // Building releases the form, yet its name survives: the shader must have taken it over,
    // replacing "Set/Name".
    shader->BuildFromParsedForm();
    EXPECT_EQ(shader->GetParsedForm(), nullptr);
    EXPECT_EQ(std::string_view(shader->GetNameString()), "Parsed/Name");
}

TEST_F(ShaderAssetBehaviourTest, UnsupportedShaderEndsOnTheDefault)
{
    Shader* error = InstallErrorShader();
    ASSERT_NE(error, nullptr);
    ASSERT_NE(Shader::GetDefaultRuntimeShader(), nullptr);
    EXPECT_EQ(Shader::PeekErrorShader(), error);
    // A shader on the default counts as unsupported, and that includes the error shader whose
    // runtime shader is the default.
    EXPECT_FALSE(error->IsSupported());

    ShaderLogCapture log;
    Shader* unsupported = LoadedShader("Unsupported/Thing", 1);
    EXPECT_EQ(unsupported->GetParsedShader(), Shader::GetDefaultRuntimeShader());
    EXPECT_FALSE(unsupported->IsSupported());
    EXPECT_EQ(log.Console(), "WARNING: Shader Unsupported: 'Unsupported/Thing' - Setting to default shader.\n");
    // Capacity and not size is checked, since the memory of the unusable programs has to be given
    // back too.
    EXPECT_EQ(unsupported->GetProgramData().capacity(), 0u);

    Shader* empty = LoadedShader("No/SubShaders", 0);
    EXPECT_FALSE(empty->IsSupported());
    EXPECT_NE(log.Console().find("ERROR: Shader No/SubShaders - Has No SubShaders - Setting to default shader.\n"), std::string::npos);
    EXPECT_EQ(log.Count(kLogTypeError, "No valid subshaders in 'No/SubShaders'.shader"), 1u);

    Shader* supported = LoadedShader("Fine", 2);
    EXPECT_TRUE(supported->IsSupported());
    // Error, unsupported, empty and supported shader make four create calls; the refused one
    // counts although it returned null. The single destroy is the runtime shader built for the
    // form without subshaders, dropped in favour of the default.
    EXPECT_EQ(services.creates, 4);
    EXPECT_EQ(services.destroys, 1);
}

TEST_F(ShaderAssetBehaviourTest, ShadersOnTheDefaultLetGoOfItWhenTheClassIsCleanedUp)
{
    Shader* error = InstallErrorShader();
    ASSERT_NE(Shader::GetDefaultRuntimeShader(), nullptr);
    ShaderLogCapture log;
    Shader* unsupported = LoadedShader("Unsupported/Thing", 1);
    Shader* supported = LoadedShader("Fine", 1);
    Prismal::IntShader* own = supported->GetParsedShader();
    ASSERT_EQ(unsupported->GetParsedShader(), Shader::GetDefaultRuntimeShader());
    const int destroysBefore = services.destroys;

    const auto deleteShader = [this](Shader* shader)
    {
        // Taken off the list first, so TearDown does not delete the shader again.
        created.erase(std::find(created.begin(), created.end(), shader));
        Object::DeleteInstance(shader);
    };

    // Shaders that outlive the class's clean-up: the default goes once, the
    // shaders on it hold nothing, and their own destruction frees nothing more.
    Shader::CleanupClass();
    // The default is shared by the error shader and the unsupported one but is destroyed once.
    // Both pointers become null, so the two deletions add no destroy call, and only the supported
    // shader's own runtime shader brings the total to two.
    EXPECT_EQ(services.destroys, destroysBefore + 1);
    EXPECT_EQ(unsupported->GetParsedShader(), nullptr);
    EXPECT_EQ(error->GetParsedShader(), nullptr);
    EXPECT_EQ(supported->GetParsedShader(), own);
    deleteShader(unsupported);
    deleteShader(error);
    EXPECT_EQ(services.destroys, destroysBefore + 1);
    deleteShader(supported);
    EXPECT_EQ(services.destroys, destroysBefore + 2);
}

TEST_F(ShaderAssetBehaviourTest, LongNamesAreCutInTheNoSubShaderError)
{
    const std::string name(400, 'n');
    ShaderLogCapture log;
    LoadedShader(name.c_str(), 0);
    const std::vector<std::string> errors = log.Messages(kLogTypeError);
    ASSERT_EQ(errors.size(), 1u);
    // The name alone has 400 characters, so a message of 254 shows that the text is cut to a fixed
    // length and not dropped.
    EXPECT_EQ(errors[0].size(), 254u);
}

TEST_F(ShaderAssetBehaviourTest, MissingErrorShaderLeavesTheDefaultNull)
{
    ShaderLogCapture log;
    EXPECT_EQ(Shader::GetErrorShader(), nullptr);
    EXPECT_EQ(Shader::GetDefaultRuntimeShader(), nullptr);
    EXPECT_EQ(Shader::GetClearShader(), nullptr);
    Shader* unsupported = LoadedShader("Unsupported/Thing", 1);
    // With no error shader there is no default to fall back on, so users of GetParsedShader have
    // to expect null.
    EXPECT_EQ(unsupported->GetParsedShader(), nullptr);
}

TEST_F(ShaderAssetBehaviourTest, QueuedTwiceIsDowngradedOnce)
{
    InstallErrorShader();
    Shader* shader = LoadedShader("Fine", 1);
    Shader* recheck = LoadedShader("Recheck", 1);
    ASSERT_TRUE(shader->IsSupported());
    const int destroysBefore = services.destroys;
    Shader::QueueUseDefaultShader(shader);
    Shader::QueueUseDefaultShader(shader);
    // A null entry is tolerated and must not count as a shader.
    Shader::QueueUseDefaultShader(nullptr);
    // The double's RemoveUnsupportedSubShaders drops every subshader, so the recheck leaves this
    // shader with none and it goes to the default.
    Shader::QueueRecheckSupport(recheck);
    Shader::ProcessPendingUnsupported();
    EXPECT_FALSE(shader->IsSupported());
    EXPECT_FALSE(recheck->IsSupported());
    // One destroy for each of the two shaders; a second one for the shader queued twice would make
    // it three.
    EXPECT_EQ(services.destroys, destroysBefore + 2);
    // The materials are told once for the whole batch, with null instead of a particular shader.
    // The second call below finds the queues empty and tells them nothing.
    EXPECT_EQ(services.materialReplacements, (std::vector<Shader*>{nullptr}));
    Shader::ProcessPendingUnsupported();
    EXPECT_EQ(services.materialReplacements.size(), 1u);
}

TEST_F(ShaderAssetBehaviourTest, ShadowCasterPasses)
{
    Shader* casting = LoadedShader("Casting", 2);
    int32_t index = -1;
    EXPECT_NE(casting->GetShadowCasterPass(1, index), nullptr);
    EXPECT_EQ(index, 1);
    Shader* notCasting = LoadedShader("NotCasting", 1, false);
    // The subshader has two passes, so the double's own lookup would return pass 1. The null
    // therefore depends on the casting flag being asked as well, and index goes from 1 back to 0.
    EXPECT_EQ(notCasting->GetShadowCasterPass(0, index), nullptr);
    EXPECT_EQ(index, 0);
}

TEST_F(ShaderAssetBehaviourTest, ReloadRebuildsOnlyWhatItCan)
{
    InstallErrorShader();
    Shader* shader = LoadedShader("Unsupported/Thing", 1);
    shader->AfterReload();
    EXPECT_TRUE(shader->NeedsBuild());
    // After the reload the shader has let go of the default and holds nothing until EnsureBuilt
    // puts it back there.
    EXPECT_EQ(shader->GetParsedShader(), nullptr);
    shader->EnsureBuilt();
    EXPECT_FALSE(shader->NeedsBuild());
    EXPECT_EQ(shader->GetParsedShader(), Shader::GetDefaultRuntimeShader());
    // The largest 32-bit signed value, so the global maximum holds no shader back after a reload.
    EXPECT_EQ(Shader::GetGlobalMaximumLOD(), 2147483647);
}

TEST_F(ShaderAssetBehaviourTest, DestroyingTellsTheMaterials)
{
    Shader* shader = LoadedShader("Fine", 1);
    // The only shader in the list is deleted by hand on the next line, so TearDown must not see
    // it.
    created.clear();
    Object::DeleteInstance(shader);
    // By now the pointer is just an address to compare; the object behind it is gone.
    EXPECT_EQ(services.materialReplacements, (std::vector<Shader*>{shader}));
}
} // namespace
