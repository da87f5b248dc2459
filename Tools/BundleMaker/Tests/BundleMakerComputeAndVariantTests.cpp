/*
 * Checks that compute shaders and shader variant collections described as JSON parameters come
 * back as the runtime objects they describe, and that malformed parameters are refused with a
 * reason. The first test makes a whole data folder, loads the two start-up files through the
 * persistent manager and looks the objects up by name. The second stays in memory: it calls
 * MakeDataFolderFiles and inspects the error text. The fixture installs its own shader services
 * for the length of each test, so that shaders can be loaded without building runtime shaders.
 */
#include <string>
#include <vector>

#include "Runtime/Camera/GraphicsSettings/GraphicsSettings.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/GpuPrograms/ShaderVariantCollection.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderAssetServices.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Tools/BundleMaker/Kinds/ComputeShaderKind.h"
#include "Tools/BundleMaker/Kinds/ShaderVariantCollectionKind.h"
#include "Tools/BundleMaker/Tests/BundleMakerTestSupport.h"

namespace
{
// No runtime shaders: the collections name the shaders only.
class CollectionShaderServices : public ShaderAssetServices
{
public:
    Prismal::IntShader* CreateRuntimeShader(SerializedShader&, std::vector<PPtr<Shader>>&, bool, Shader&) override { return nullptr; }
};

// Installs m_Services after the base fixture is set up and withdraws it before the base is torn
// down. m_Services is the last member and so is destroyed first, which is why TearDown has to take
// its pointer out of the seam rather than leave that to the destructors.
class BundleMakerComputeAndVariantTest : public BundleMakerTest
{
    Seam<ShaderAssetServices>::ScopedOverride m_ShaderAssetServicesSeam;

protected:
    void SetUp() override
    {
        BundleMakerTest::SetUp();
        m_ShaderAssetServicesSeam.Install(&m_Services);
    }
    void TearDown() override
    {
        // Loaded objects go first, while the shader class and the services they may need are still
        // in place. The steps then undo SetUp in reverse order.
        UnloadEverythingLoaded();
        Shader::CleanupClass();
        m_ShaderAssetServicesSeam.Install(nullptr);
        BundleMakerTest::TearDown();
    }

    static ShaderVariant Variant(int32_t passType, const char* keywords)
    {
        // The struct takes the keywords first and the pass type second, the reverse of this
        // helper's parameters.
        return ShaderVariant{ShaderKeywordSet::FromString(keywords), passType};
    }

    CollectionShaderServices m_Services;
};

// The text expected after loading. The description below repeats it with "\\n", which reaches the
// JSON as a backslash and an n and is decoded to a real newline, so the two spellings must be
// changed together.
const char kFillKernel[] = "#version 310 es\nlayout(local_size_x = 8) in;\nlayout(std430, binding = 0) buffer Out { uint v[]; };\n"
                           "void main() { v[gl_GlobalInvocationID.x] = 7u; }\n";

TEST_F(BundleMakerComputeAndVariantTest, ComputeShadersAndPreloadedCollectionsLoadBackFromTheStartUpAssets)
{
    DataFolderDescription description = MakeCubeDataFolderDescription();
    // The second kernel's code is no valid shader, yet the entry is accepted: making stores the
    // source text without compiling it.
    description.assets.push_back({kComputeShaderKind, "Fill", 0,
                                  std::string(R"({"kernels": [{"name": "CSMain", "code": ")") +
                                      "#version 310 es\\nlayout(local_size_x = 8) in;\\nlayout(std430, binding = 0) buffer Out { uint v[]; };\\n"
                                      "void main() { v[gl_GlobalInvocationID.x] = 7u; }\\n" +
                                      R"("}, {"name": "Second", "code": "x"}]})",
                                  ""});
    // The keywords are listed as B before A on purpose, and the second variant has none, to be
    // checked against differently written sets below.
    description.assets.push_back({kShaderVariantCollectionKind, "Warm", 0,
                                  R"({"preload": true, "shaders": [
                                      {"shader": "Unlit/Color", "variants": [{"passType": 0, "keywords": "B_ON A_ON"}, {"passType": 4}]},
                                      {"shader": "Standard", "variants": [{"passType": 4, "keywords": "INSTANCING_ON"}]}]})",
                                  ""});
    // The same kind without "preload", to show that such a collection is made and loaded but not
    // registered for preloading.
    description.assets.push_back({kShaderVariantCollectionKind, "Listed", 0,
                                  R"({"shaders": [{"shader": "Standard", "variants": [{"passType": 5}]}]})", ""});
    Make(description);
    // Both files are loaded in full before any lookup, since FindLoaded searches among objects
    // that are already loaded.
    for (const char* file : {"globalgamemanagers", "globalgamemanagers.assets"})
        ASSERT_FALSE(m_Manager->LoadFileCompletely(file)) << file;

    ComputeShader* fill = FindLoaded<ComputeShader>("Fill");
    ASSERT_NE(fill, nullptr);
    // The two kernels share one variant, for one renderer and level; they do not get a variant
    // each.
    ASSERT_EQ(fill->GetVariants().size(), 1u);
    const ComputeShaderVariant& variant = fill->GetVariants()[0];
    EXPECT_EQ(variant.targetRenderer, kGfxRendererOpenGLES3x);
    EXPECT_EQ(variant.targetLevel, 3);
    ASSERT_EQ(variant.kernels.size(), 2u);
    // Kernel names are kept as property name indices, so the expected names are turned into
    // indices too before comparing.
    EXPECT_EQ(variant.kernels[0].name, FastPropertyName("CSMain").index);
    EXPECT_EQ(variant.kernels[1].name, FastPropertyName("Second").index);
    // The string is built from a bare pointer and so relies on the stored code ending in a zero.
    // The next check shows that it does, because sizeof counts the literal's terminator.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(variant.kernels[0].code.data())), kFillKernel);
    EXPECT_EQ(variant.kernels[0].code.size(), sizeof(kFillKernel)) << "with its terminator";

    ShaderVariantCollection* warm = FindLoaded<ShaderVariantCollection>("Warm");
    ShaderVariantCollection* listed = FindLoaded<ShaderVariantCollection>("Listed");
    ASSERT_NE(warm, nullptr);
    ASSERT_NE(listed, nullptr);
    Shader* unlit = GetScriptMapper().FindShader("Unlit/Color");
    Shader* standard = GetScriptMapper().FindShader("Standard");
    ASSERT_NE(unlit, nullptr);
    ASSERT_NE(standard, nullptr);
    // Two shaders, with two variants for "Unlit/Color" and one for "Standard", make three.
    EXPECT_EQ(warm->GetShaderCount(), 2);
    EXPECT_EQ(warm->GetVariantCount(), 3);
    // The description says "B_ON A_ON": keyword order makes no difference to a match. In the same
    // way the next line shows that leaving "keywords" out equals an empty set.
    EXPECT_TRUE(warm->Contains(unlit, Variant(0, "A_ON B_ON")));
    EXPECT_TRUE(warm->Contains(unlit, Variant(4, "")));
    EXPECT_TRUE(warm->Contains(standard, Variant(4, "INSTANCING_ON")));
    // Being marked for preloading does not warm the collection up; loading the files leaves that
    // undone.
    EXPECT_FALSE(warm->IsWarmedUp());

    // Only the collection made with "preload" is among the preloaded ones.
    GraphicsSettings* graphics = GetGraphicsSettings();
    ASSERT_NE(graphics, nullptr);
    std::vector<InstanceID> preloaded;
    for (const PreloadedShaderCollection& entry : graphics->GetPreloadedShaders())
        preloaded.push_back(entry.collection.GetInstanceID());
    // Comparing the whole list rejects a missing entry, a duplicate and the "Listed" collection in
    // one check.
    EXPECT_EQ(preloaded, std::vector<InstanceID>{warm->GetInstanceID()});
}

TEST_F(BundleMakerComputeAndVariantTest, MalformedComputeShaderAndCollectionEntriesAreRefused)
{
    struct Case
    {
        const char* kind;
        const char* parameters;
        const char* reason;
    };
    // An empty kernel list is refused like a missing one, and an empty name like a missing member.
    // Pass type 15 is the first value above the range of 0 to 14. In the last case the pass type
    // is good and the keywords are a number, and the message is the same one that states the
    // range.
    const Case cases[] = {
        {kComputeShaderKind, "{}", "takes \"kernels\" alone"},
        {kComputeShaderKind, R"({"kernels": []})", "takes \"kernels\" alone"},
        {kComputeShaderKind, R"({"kernels": [{"name": "K"}]})", "a kernel is"},
        {kComputeShaderKind, R"({"kernels": [{"name": "", "code": "x"}]})", "a kernel is"},
        {kComputeShaderKind, R"({"kernels": [{"name": "K", "code": "x"}], "level": 5})", "takes \"kernels\" alone"},
        {kShaderVariantCollectionKind, "{}", "\"shaders\" is required"},
        {kShaderVariantCollectionKind, R"({"shaders": [], "warm": true})", "unknown parameter \"warm\""},
        {kShaderVariantCollectionKind, R"({"shaders": [{"shader": "Nope", "variants": []}]})", "no shader named \"Nope\""},
        {kShaderVariantCollectionKind, R"({"shaders": [{"shader": "Standard"}]})", "a \"shaders\" entry is"},
        {kShaderVariantCollectionKind, R"({"shaders": [{"shader": "Standard", "variants": [{"keywords": "A"}]}]})", "needs its \"passType\""},
        {kShaderVariantCollectionKind, R"({"shaders": [{"shader": "Standard", "variants": [{"passType": 15}]}]})", "from 0 to 14"},
        {kShaderVariantCollectionKind, R"({"shaders": [{"shader": "Standard", "variants": [{"passType": 4, "keywords": 3}]}]})", "from 0 to 14"},
    };
    for (const Case& entry : cases)
    {
        // Each case starts from a fresh copy of a description that is good by itself, so the one
        // added entry is the cause of the refusal.
        DataFolderDescription description = MakeCubeDataFolderDescription();
        description.assets.push_back({entry.kind, "Entry", 0, entry.parameters, ""});
        std::vector<MadeFile> files;
        std::string error;
        LogCapture quiet;
        EXPECT_FALSE(MakeDataFolderFiles(description, "test", ArchiveMode::kNone, files, error)) << entry.parameters;
        // A refusal must hand back no files, not those finished before the bad entry was reached.
        EXPECT_TRUE(files.empty());
        EXPECT_NE(error.find(entry.reason), std::string::npos) << entry.parameters << ": " << error;
    }
}
} // namespace
