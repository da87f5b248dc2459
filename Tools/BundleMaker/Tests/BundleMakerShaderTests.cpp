/*
 * Checks that the shaders the bundle maker writes come back as described, from data folder to
 * runtime hand-over. The parameterised fixture installs a recording device for one platform and a
 * shader service that keeps copies of the program data and parsed form it is given, so a test can
 * make a folder, load its files and compare the copies with the tool's own descriptions. A second
 * group works on shader text alone: it checks how defines are put in and vertex inputs found, then
 * runs the external glslangValidator over the texts and their variants. The last test feeds in
 * entries whose shader name is not one of their kind and expects an error with no files made.
 */
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/Shaders/PassState.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderAssetServices.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Runtime/Shaders/ShaderProgramData.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Tools/BundleMaker/Kinds/ShaderAssetBuilder.h"
#include "Tools/BundleMaker/Kinds/ShaderKind.h"
#include "Tools/BundleMaker/Kinds/ShaderSources.h"
#include "Tools/BundleMaker/Tests/BundleMakerTestSupport.h"

// POSIX leaves this declaration to the program. It is handed to posix_spawnp so that the validator
// runs with this process's environment.
extern char** environ;

namespace
{
// What a shader held when it was built: its program data and parsed form,
// as the runtime shader will take them. No runtime shader is made.
struct CapturedShader
{
    // The bytes as they stand after loading, compared one for one with the block the tool builds
    // for the running platform.
    dynamic_array<uint8_t> programData;
    SerializedShader parsedForm;
};

// Stands in for the runtime's shader creation and files what it is handed under the shader's
// parsed name. Two shaders of one name share an entry, and the later one overwrites the earlier.
class CapturingShaderServices : public ShaderAssetServices
{
public:
    // Both the parsed form and the owner are references, so what the tests need later is copied
    // out during the call. The null result means that nothing here depends on a real runtime
    // shader.
    Prismal::IntShader* CreateRuntimeShader(SerializedShader& parsedForm, std::vector<PPtr<Shader>>&, bool, Shader& owner) override
    {
        // The subscript makes the entry when a name is first seen. A later load of that name fills
        // the same entry again.
        CapturedShader& captured = shaders[std::string(std::string_view(parsedForm.m_Name))];
        captured.programData = owner.GetProgramData();
        captured.parsedForm = parsedForm;
        return nullptr;
    }

    std::map<std::string, CapturedShader> shaders;
};

// The loader below is a free function with no fixture to hand, so it finds the manager here. SetUp
// sets it before the loader is installed and TearDown clears it after the loaded objects are gone.
PathNamePersistentManager* s_BuiltinResourceManager = nullptr;

// The built-in resource manager's part: the error shader at its table id.
Shader* LoadBuiltinResourceShader(const char* name)
{
    const ShaderDescription* description = FindBuiltinShaderDescription(name);
    // An unknown name and a description whose local ID is 0 both give null, so no lookup is tried
    // with an ID that has no place in the file.
    if (description == nullptr || description->resourceLocalID == 0)
        return nullptr;
    // The path and local ID are first turned into an instance ID, and the pointer made from that
    // is then resolved to the object.
    return PPtr<Shader>::FromInstanceID(
               s_BuiltinResourceManager->InstanceIDForPathAndLocalID("velto default resources", description->resourceLocalID))
        .Get();
}

// One platform as three parts of the code name it: the renderer the device reports, the number
// that labels the tool's blocks, and the program type in each sub program record. The three must
// belong together, or the tests look for the wrong block or skip every record.
struct PlatformCase
{
    GfxDeviceRenderer renderer;
    uint32_t platform;
    int32_t gpuProgramType;
};

class BundleMakerShaderTest : public BundleMakerTest, public ::testing::WithParamInterface<PlatformCase>
{
    Seam<ShaderAssetServices>::ScopedOverride m_ShaderAssetServicesSeam;

protected:
    void SetUp() override
    {
        // The base goes first because m_Manager, read further down, belongs to it.
        BundleMakerTest::SetUp();
        // The renderer is chosen before the device is installed, so code that asks the device
        // finds the platform of this case from the start.
        m_Device.SetRenderer(GetParam().renderer);
        SetBackendGfxDevice(&m_Device);
        m_ShaderAssetServicesSeam.Install(&m_Services);
        s_BuiltinResourceManager = m_Manager;
        m_BuiltinShaderServicesSeam->load = &LoadBuiltinResourceShader;
    }
    void TearDown() override
    {
        // Takes things down from the top: the loaded objects go while the manager, the shader
        // services and the device they were loaded with are still in place. The class cleanup
        // follows, then the pointers are cleared, and the base comes last.
        UnloadEverythingLoaded();
        Shader::CleanupClass();
        s_BuiltinResourceManager = nullptr;
        m_ShaderAssetServicesSeam.Install(nullptr);
        SetBackendGfxDevice(nullptr);
        BundleMakerTest::TearDown();
    }

    RecordingGfxDevice m_Device;
    CapturingShaderServices m_Services;
    Seam<BuiltinShaderServices>::ScopedOverride m_BuiltinShaderServicesSeam;
};

TEST_P(BundleMakerShaderTest, MadeShadersLoadWithTheRunningPlatformsProgramsOnly)
{
    const PlatformCase platform = GetParam();
    // The default with the shaders made only on request as well.
    DataFolderDescription described = MakeCubeDataFolderDescription();
    // Adding the on-request shaders to the default folder puts every built-in shader into the
    // captured map, which the loop further down looks up name by name.
    for (const ShaderDescription& shader : GetBuiltinShaderDescriptions())
        if (shader.onRequest)
        {
            AssetDescription& asset = described.assets.emplace_back();
            asset.kind = kShaderAssetKind;
            asset.name = shader.name;
        }
    Make(described);
    // Loading is what fills the captured map, so all three files are read before the first
    // comparison. A true result from LoadFileCompletely counts as failure.
    for (const char* file : {"globalgamemanagers", "globalgamemanagers.assets", "velto default resources"})
        ASSERT_FALSE(m_Manager->LoadFileCompletely(file)) << file;

    for (const ShaderDescription& description : GetBuiltinShaderDescriptions())
    {
        SCOPED_TRACE(description.name);
        // The tool's own block for this platform, made again.
        Shader* reference = CreateObjectFromCode<Shader>();
        // Only the blobs are wanted from this build. They are held outside the reference shader,
        // which can therefore be deleted before they are read.
        ShaderProgramBlobs blobs;
        std::string error;
        ASSERT_TRUE(BuildShaderAsset(description, *reference, blobs, error)) << error;
        Object::DeleteInstance(reference);
        const std::vector<uint8_t>* expectedBlock = nullptr;
        // platforms and blocks run in parallel: the block at index i belongs to the platform at
        // index i.
        for (size_t i = 0; i < blobs.platforms.size(); ++i)
            if (blobs.platforms[i] == platform.platform)
                expectedBlock = &blobs.blocks[i];
        ASSERT_NE(expectedBlock, nullptr);

        // Checked before the subscript below, which would otherwise add an empty capture for a
        // missing name and hide the real cause.
        ASSERT_EQ(m_Services.shaders.count(description.name), 1u);
        const CapturedShader& loaded = m_Services.shaders[description.name];
        // Equality over the whole length shows that no other platform's programs came along, since
        // any extra bytes would make the two differ.
        EXPECT_EQ(std::vector<uint8_t>(loaded.programData.begin(), loaded.programData.end()), *expectedBlock);

        // Every entry of this platform reads back to the variant the tool
        // made: its keywords, its code and the channels of its inputs.
        size_t entries = 0;
        const std::vector<ShaderSubShaderDescription> subShaders = GetSubShaderDescriptions(description);
        // Equal sizes are asserted, not just expected, because the loop uses one index for both
        // lists. The pass lists below are treated the same way.
        ASSERT_EQ(loaded.parsedForm.m_SubShaders.size(), subShaders.size());
        for (size_t s = 0; s < subShaders.size(); ++s)
        {
            const SerializedSubShader& subShader = loaded.parsedForm.m_SubShaders[s];
            // The size check rules out extra tags; the lookups after it show that each described
            // tag is there with its value.
            EXPECT_EQ(subShader.m_Tags.tags.size(), subShaders[s].tags.size());
            for (const auto& tag : subShaders[s].tags)
            {
                // The parsed form stores tag names and tag values as IDs, so both strings go
                // through GetShaderTagID before they are compared.
                const auto found = subShader.m_Tags.tags.find(GetShaderTagID(tag.first.c_str()));
                ASSERT_NE(found, subShader.m_Tags.tags.end()) << tag.first;
                EXPECT_EQ(found->second, GetShaderTagID(tag.second.c_str())) << tag.first;
            }
            ASSERT_EQ(subShader.m_Passes.size(), subShaders[s].passes.size());
            for (size_t p = 0; p < subShaders[s].passes.size(); ++p)
            {
                const ShaderPassDescription& passDescription = subShaders[s].passes[p];
                const SerializedPass& pass = subShader.m_Passes[p];
                // The file is the pass's source name plus a suffix: the first target's for
                // platform 9, the second target's for any other number.
                const std::string fileName =
                    passDescription.source + (platform.platform == 9 ? kShaderPlatformTargets[0] : kShaderPlatformTargets[1]).fileSuffix;
                const ShaderSourceText* source = FindShaderSourceText(fileName);
                ASSERT_NE(source, nullptr) << fileName;
                for (int32_t slot : {kShaderSlotVertex, kShaderSlotFragment})
                {
                    // Starts again for each stage. Records carry no variant number, so the nth
                    // record of this platform is taken to be the nth entry of the pass's variants;
                    // the order the tool writes them in matters.
                    size_t variant = 0;
                    for (const SerializedSubProgram& record : pass.m_Programs[slot].m_SubPrograms)
                    {
                        // The parsed form can list records for other program types too. They are
                        // passed over without moving the variant index, as their programs are not
                        // in the loaded data.
                        if (record.m_GpuProgramType != platform.gpuProgramType)
                            continue;
                        // Guards the subscript that follows: one record too many stops the test
                        // here, and one too few shows up after the loop.
                        ASSERT_LT(variant, passDescription.variants.size());
                        const std::vector<std::string>& keywords = passDescription.variants[variant++];
                        const uint8_t* bytes = nullptr;
                        uint32_t size = 0;
                        // The record's blob index picks an entry in the loaded data, and the
                        // parser takes that entry as a begin and end pointer.
                        ASSERT_TRUE(GetProgramDataEntry(loaded.programData, record.m_BlobIndex, bytes, size));
                        std::unique_ptr<SerializedSubProgram> parsed(ParseBinarySubProgram(bytes, bytes + size));
                        ASSERT_NE(parsed, nullptr);
                        // Adds one for a vertex record and nothing for a fragment record. The
                        // total is later compared with the number of entries stored, so the two
                        // stages of a variant have to share one entry.
                        entries += slot == kShaderSlotVertex;
                        EXPECT_EQ(parsed->m_GpuProgramType, platform.gpuProgramType);
                        ShaderKeywordSet expectedKeywords;
                        for (const std::string& keyword : keywords)
                            expectedKeywords.Enable(ShaderKeyword::Find(keyword.c_str()));
                        // The keywords are held twice, in the binary entry and in the parsed
                        // form's record, and both must match the description.
                        EXPECT_TRUE(parsed->m_KeywordSet == expectedKeywords);
                        EXPECT_TRUE(record.m_KeywordSet == expectedKeywords);
                        std::string code;
                        // The expected code is made from the shipped text and this variant's
                        // defines, so the stored program must equal it character for character.
                        ASSERT_TRUE(MakeShaderVariantSource(source->text, GetShaderVariantDefines(passDescription, keywords), code));
                        EXPECT_EQ(std::string(parsed->m_ProgramCode.begin(), parsed->m_ProgramCode.end()), code);
                        EXPECT_EQ(parsed->m_Channels.m_SourceMap, record.m_Channels.m_SourceMap);
                        EXPECT_EQ(parsed->m_Channels.m_Channels.size(), record.m_Channels.m_Channels.size());
                    }
                    // With the bound checked inside the loop, this shows that the platform has
                    // exactly one record for each variant, no more and no fewer.
                    EXPECT_EQ(variant, passDescription.variants.size());
                }
            }
        }
        // The program data opens with a 32-bit count of its entries. Comparing it with the vertex
        // records shows that no entry is left without a record that uses it.
        const uint32_t* count = reinterpret_cast<const uint32_t*>(loaded.programData.data());
        EXPECT_EQ(*count, entries);
    }

    Shader* unlitColor = GetScriptMapper().FindShader("Unlit/Color");
    ASSERT_NE(unlitColor, nullptr);
    EXPECT_EQ(std::string(unlitColor->GetNameString().c_str()), "Unlit/Color");
    EXPECT_NE(GetScriptMapper().FindShader("Standard"), nullptr);
    // The UI shaders blend over what is drawn from both sides, leave depth
    // alone and take their depth test from the canvas code's global.
    for (const char* name : {"UI/Default", "UI/DefaultETC1"})
    {
        SCOPED_TRACE(name);
        ASSERT_NE(GetScriptMapper().FindShader(name), nullptr);
        const SerializedPass& pass = m_Services.shaders[name].parsedForm.m_SubShaders[0].m_Passes[0];
        EXPECT_EQ(pass.m_State.culling.val, 0.0f);
        EXPECT_EQ(pass.m_State.zWrite.val, 0.0f);
        // State values can be tied to a material property by name. Here the name is what counts,
        // while the culling state below has index -1, which marks a fixed value.
        EXPECT_EQ(pass.m_State.zTest.name.index, FastPropertyName("velto_GUIZTestMode").index);
        EXPECT_EQ(pass.m_State.rtBlend[0].srcBlend.val, 5.0f);
        EXPECT_EQ(pass.m_State.rtBlend[0].destBlend.val, 10.0f);
        EXPECT_EQ(pass.m_State.culling.name.index, -1);
        // Masks drive the stencil test and colour mask through the material;
        // unset, the test always passes, keeps the buffer and all channels
        // are written.
        const struct
        {
            // Refers into the captured parsed form, which stays where it is in the map while the
            // cases are checked.
            const SerializedShaderFloatValue& state;
            // Null for a state that no material property drives.
            const char* property;
            // Expected in two places: as the value stored in the pass state and, where a property
            // is named, as that property's default.
            float value;
        } stateCases[] = {
            {pass.m_State.stencilRef, "_StencilRef", 0.0f},
            {pass.m_State.stencilOp.comp, "_StencilComp", 8.0f},
            {pass.m_State.stencilOp.pass, "_StencilOp", 0.0f},
            {pass.m_State.stencilReadMask, "_StencilReadMask", 255.0f},
            {pass.m_State.stencilWriteMask, "_StencilWriteMask", 255.0f},
            {pass.m_State.rtBlend[0].colMask, "_ColorMask", 15.0f},
            {pass.m_State.stencilOp.fail, nullptr, 0.0f},
            {pass.m_State.stencilOp.zFail, nullptr, 0.0f},
        };
        // Default of each property by name, taken from the first component of its default value.
        std::map<std::string, float> defaults;
        for (const SerializedProperty& property : m_Services.shaders[name].parsedForm.m_Props)
            defaults[std::string(property.m_Name.c_str())] = property.m_DefValue[0];
        for (const auto& c : stateCases)
        {
            SCOPED_TRACE(c.property != nullptr ? c.property : "fixed");
            EXPECT_EQ(c.state.val, c.value);
            EXPECT_EQ(c.state.name.index, c.property != nullptr ? FastPropertyName(c.property).index : -1);
            if (c.property != nullptr)
            {
                // The count has to come first: the subscript gives 0 for a missing name, which
                // would pass unnoticed for _StencilRef, whose expected default is 0.
                ASSERT_EQ(defaults.count(c.property), 1u);
                EXPECT_EQ(defaults[c.property], c.value);
            }
        }
        ASSERT_EQ(defaults.count("_UseAlphaClip"), 1u);
        EXPECT_EQ(defaults["_UseAlphaClip"], 0.0f);
        // The comparison covers order as well as content, both of the variants and of the keywords
        // within one, because records are matched to variants by position.
        const std::vector<std::vector<std::string>> variants = {
            {}, {"VELTO_UI_CLIP_RECT"}, {"VELTO_UI_ALPHACLIP"}, {"VELTO_UI_CLIP_RECT", "VELTO_UI_ALPHACLIP"}};
        EXPECT_EQ(FindBuiltinShaderDescription(name)->passes[0].variants, variants);
    }
    Shader* errorShader = Shader::GetErrorShader();
    ASSERT_NE(errorShader, nullptr);
    EXPECT_EQ(std::string(errorShader->GetNameString().c_str()), "Hidden/Internal-ErrorShader");
    // The error shader reached by name through the installed loader must be the very object found
    // at local ID 17, not a second copy.
    EXPECT_EQ(errorShader, LoadAt<Shader>("velto default resources", 17));
}

// A pass that names no stencil property draws with the stencil test off
// once the runtime resolves its state (it would otherwise test every sample
// against an always-passing comparison), whatever its culling; the passes
// that name them keep the test the material drives.
TEST_P(BundleMakerShaderTest, PassesWithoutAStencilPropertyDrawWithTheStencilTestOff)
{
    // Counts of the passes seen on either side, checked at the end so that the test cannot pass
    // with one of the two branches never taken.
    size_t withoutStencil = 0;
    size_t withStencil = 0;
    for (const ShaderDescription& description : GetBuiltinShaderDescriptions())
    {
        SCOPED_TRACE(description.name);
        Shader* shader = CreateObjectFromCode<Shader>();
        ShaderProgramBlobs blobs;
        std::string error;
        // The shader is built directly in memory here; no folder is made or loaded.
        ASSERT_TRUE(BuildShaderAsset(description, *shader, blobs, error)) << error;
        ASSERT_NE(shader->GetParsedForm(), nullptr);
        const std::vector<ShaderSubShaderDescription> subShaders = GetSubShaderDescriptions(description);
        ASSERT_EQ(shader->GetParsedForm()->m_SubShaders.size(), subShaders.size());
        for (size_t s = 0; s < subShaders.size(); ++s)
            for (size_t p = 0; p < subShaders[s].passes.size(); ++p)
            {
                const ShaderPassDescription& passDescription = subShaders[s].passes[p];
                SCOPED_TRACE(passDescription.name);
                // Naming any one of the three properties is enough for the pass to count as driven
                // by the material.
                const bool stencilProperties = !passDescription.stencilComparisonProperty.empty() ||
                                               !passDescription.stencilOperationProperty.empty() ||
                                               !passDescription.stencilRefProperty.empty();
                Prismal::PassState state;
                dynamic_array<int32_t> names(kMemTempAlloc);
                state.Build(shader->GetParsedForm()->m_SubShaders[s].m_Passes[p].m_State, names);
                GfxBlendState blend{};
                GfxDepthState depth{};
                GfxRasterState raster{};
                GfxStencilState stencil{};
                // Culled front, back and not at all: each face's operations
                // are read.
                for (const int cull : {0, 1, 2})
                {
                    // A fresh copy for each round, so replacing the culling leaves the built state
                    // as it was for the next one.
                    Prismal::PassRenderState culled = state.GetRenderState();
                    // The index -1 makes this a fixed value and cuts any link to a property, so
                    // the pass's own culling has no say in the result.
                    culled.culling = Prismal::PassStateValue{static_cast<float>(cull), -1};
                    Prismal::ResolveRenderStateDescriptions(culled, nullptr, nullptr, blend, depth, raster, stencil);
                    if (stencilProperties)
                        EXPECT_EQ(stencil.stencilEnable, 1) << "cull " << cull;
                    else
                        EXPECT_EQ(stencil.stencilEnable, 0) << "cull " << cull;
                }
                (stencilProperties ? withStencil : withoutStencil) += 1;
            }
        // Each description gets its own shader, deleted once all its passes have been resolved
        // because the parsed form is read from it until then.
        Object::DeleteInstance(shader);
    }
    EXPECT_GT(withoutStencil, 10u);
    EXPECT_GT(withStencil, 0u);
}

// The loading test picks the source suffix by asking whether the platform is 9, so a third case
// here would need that choice extended too.
INSTANTIATE_TEST_SUITE_P(Platforms, BundleMakerShaderTest,
                         ::testing::Values(PlatformCase{kGfxRendererOpenGLES3x, 9, 4}, PlatformCase{kGfxRendererOpenGLES20, 5, 5}));

TEST(BundleMakerShaderSourceTest, VariantKeywordsFollowTheVersionLineAndInputsBindTheirChannels)
{
    std::string code;
    // GLSL allows nothing but comments and white space before the version line, so the defines
    // have to go after it. Each keyword becomes a define with the value 1, in the order given.
    ASSERT_TRUE(MakeShaderVariantSource("#version 100\nvoid main() {}\n", {"A", "B"}, code));
    EXPECT_EQ(code, "#version 100\n#define A 1\n#define B 1\nvoid main() {}\n");
    // A comment ahead of the version line is legal GLSL, yet the text is refused: the version must
    // be on its first line.
    EXPECT_FALSE(MakeShaderVariantSource("// no version\n#version 100\n", {}, code));

    // Names in the fragment section do not count; both names of a channel
    // bind it once.
    const ParserBindChannels channels = FindShaderVertexInputs("#version 300 es\n#ifdef VERTEX\nin vec4 in_POSITION0;\n#if 1\n#endif\n"
                                                               "in vec4 _glesVertex;\nin vec2 in_TEXCOORD0;\n#endif\n"
                                                               "#ifdef FRAGMENT\nin vec3 in_NORMAL0;\n#endif\n");
    // Position is channel 0 and the first texture coordinate is channel 4, giving 1 + 16 = 17. The
    // inner #if and #endif must not close the vertex section, or the texture coordinate after them
    // would be lost; the fragment section's normal adds no bit.
    EXPECT_EQ(channels.m_SourceMap, (1 << 0) | (1 << 4));
    ASSERT_EQ(channels.m_Channels.size(), 2u);
    EXPECT_EQ(channels.m_Channels[0].source, 0);
    EXPECT_EQ(channels.m_Channels[1].target, 4);
}

// Runs the validator on one file; its exit status, and its output in log.
int RunGlslangValidator(const std::vector<std::string>& arguments, const std::string& outputPath, std::string& log)
{
    std::vector<char*> argv;
    // posix_spawnp wants pointers to writable characters, so the arguments are copied. The program
    // name is put in before any pointer is taken, as growing the vector later could leave those
    // pointers dangling.
    std::vector<std::string> owned = arguments;
    owned.insert(owned.begin(), "glslangValidator");
    for (std::string& argument : owned)
        argv.push_back(argument.data());
    // The argument list ends at a null pointer; no count is passed.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The order matters: standard output is pointed at the file first, so the copy made for
    // standard error leads to the same file and both end up in one log.
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "glslangValidator", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns an error number, not -1 with errno. There is no child to wait for in
    // this case.
    if (spawned != 0)
    {
        log = "glslangValidator could not be started (package glslang-tools, installed by scripts/install-deps.sh)";
        return -1;
    }
    int status = 0;
    // The log is read only after the child has ended, when it is complete.
    waitpid(pid, &status, 0);
    std::ifstream output(outputPath);
    std::stringstream text;
    text << output.rdbuf();
    log = text.str();
    // A child ended by a signal has no exit status and gives -1, so 0 always means a normal exit
    // with success.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Each stage of a text compiles: "-S vert -DVERTEX" and "-S frag -DFRAGMENT"
// (the defines need the link step, -l).
void ExpectTextValidates(const std::string& fileName, std::string_view text)
{
    // One folder per process: test runs of other builds share the temporary folder.
    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / ("BundleMakerShaders-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / fileName).string();
    {
        // The inner scope closes the stream, so the whole text is written out before the validator
        // opens the file.
        std::ofstream file(path, std::ios::binary);
        file.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    struct Stage
    {
        const char* name;
        const char* define;
    };
    // One text holds both stages, so the same file is compiled twice with a different define each
    // time. The second run truncates the log of the first, which has already been read.
    for (const Stage& stage : {Stage{"vert", "-DVERTEX"}, Stage{"frag", "-DFRAGMENT"}})
    {
        std::string log;
        EXPECT_EQ(RunGlslangValidator({"-l", "-S", stage.name, stage.define, path}, path + ".log", log), 0)
            << fileName << " " << stage.name << "\n"
            << log;
    }
    std::filesystem::remove(path);
    std::filesystem::remove(path + ".log");
    std::error_code ignored;
    // Removing a folder that still holds files is an error; with the error code passed in, it is
    // ignored and does not throw.
    std::filesystem::remove(folder, ignored);
}

TEST(BundleMakerShaderSourceTest, EveryShippedTextAndVariantPassesTheGlslValidator)
{
    // Two texts (ES 3.00 and ES 1.00) for every source a pass names.
    std::set<std::string> sources;
    std::vector<ShaderPassDescription> passes;
    for (const ShaderDescription& description : GetBuiltinShaderDescriptions())
        for (const ShaderSubShaderDescription& subShader : GetSubShaderDescriptions(description))
            for (const ShaderPassDescription& pass : subShader.passes)
            {
                // The set keeps one name for passes that share a source, while the list below
                // keeps every pass, since variants differ from pass to pass.
                sources.insert(pass.source);
                passes.push_back(pass);
            }
    // A new source needs a text for each of the two targets: three sources, for example, call for
    // six texts.
    ASSERT_EQ(GetShaderSourceTexts().size(), 2 * sources.size());
    for (const ShaderSourceText& source : GetShaderSourceTexts())
        ExpectTextValidates(source.fileName, source.text);
    for (const ShaderPassDescription& pass : passes)
        for (const ShaderPlatformTarget& target : kShaderPlatformTargets)
            for (const std::vector<std::string>& keywords : pass.variants)
            {
                const std::vector<std::string> defines = GetShaderVariantDefines(pass, keywords);
                // Without defines the variant is the shipped text itself, which the loop above has
                // already validated.
                if (defines.empty())
                    continue;
                const ShaderSourceText* source = FindShaderSourceText(pass.source + target.fileSuffix);
                ASSERT_NE(source, nullptr);
                std::string code;
                ASSERT_TRUE(MakeShaderVariantSource(source->text, defines, code));
                // The defines become part of the file name, so a failure names its variant: source
                // X with defines A and B is written as X-A-B plus the suffix.
                std::string name = pass.source;
                for (const std::string& define : defines)
                    name += "-" + define;
                ExpectTextValidates(name + target.fileSuffix, code);
            }
}
} // namespace

namespace
{
TEST(BundleMakerShaderKindTest, EntriesNameAShaderOfTheirKind)
{
    // This test has no fixture to prepare the tool, so it registers the classes itself.
    InitializeBundleMaker(&RegisterBundleMakerTestClasses);
    for (const auto& [kind, name] : {std::pair<std::string, std::string>{"Shader", "Unlit/Nothing"},
                                     std::pair<std::string, std::string>{"Shader", "Internal-ErrorShader.shader"},
                                     std::pair<std::string, std::string>{"BuiltinShader", "Standard"}})
    {
        DataFolderDescription description = MakeCubeDataFolderDescription();
        // Replaces the folder's assets, so the faulty entry is the only one and the error must
        // speak of assets[0].
        description.assets = {AssetDescription{kind, name, 0, "{}"}};
        std::vector<MadeFile> files;
        std::string error;
        // The second argument is the label that error messages begin with, as the expected text
        // below shows.
        EXPECT_FALSE(MakeDataFolderFiles(description, "test", ArchiveMode::kNone, files, error));
        EXPECT_NE(error.find("test: assets[0]: no "), std::string::npos) << error;
        EXPECT_NE(error.find("named \"" + name + "\""), std::string::npos) << error;
        // A refused description leaves no files behind, not even those that do not depend on the
        // faulty entry.
        EXPECT_TRUE(files.empty());
    }
}
} // namespace
