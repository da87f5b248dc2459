/*
 * Warms shader variant collections on a recording graphics device and checks what reached it:
 * programs created, frames begun and ended, triangles drawn and instance counts bound. The fixture
 * puts in a program factory that counts its calls and a dynamic buffer kept in memory, so a
 * warm-up can be judged from the device's log, the counter and the list of draws together. Further
 * tests walk the selected passes without drawing, send a collection through its stored form and
 * back, and warm one through the graphics settings services that the module fills.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/Camera/GraphicsSettings/GraphicsSettings.h"
#include "Runtime/GfxDevice/InstancingMode.h"
#include "Runtime/GfxDevice/Tests/TestDynamicVBO.h"
#include "Runtime/Misc/ModuleRegistration.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"
#include "Runtime/Shaders/GpuPrograms/ShaderVariantCollection.h"
#include "Runtime/Shaders/InstancedProperties.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/Tests/RuntimeShaderTestSupport.h"

namespace
{
// The device's own inside-a-frame flag, which BeginFrame does not set on the
// recording device.
struct InsideFrameFlag : GfxDevice
{
    // Naming the member through the derived struct meets the access rule for protected members,
    // while the pointer's type stays that of GfxDevice, so it applies to the fixture's device
    // without a cast.
    static constexpr bool GfxDevice::*kMember = &InsideFrameFlag::m_InsideFrame;
};

// At file scope because the factory is a plain function with no user data to carry a counter;
// SetUp sets it back to 0 so that one test's programs do not count in the next.
int s_ProgramsMade = 0;

// Ignores the program code it is given, so the text "code" in the variants never has to compile.
// The result comes from plain new and passes to the caller.
GpuProgram* MakeProgram(int32_t, const uint8_t*, uint32_t, GpuProgramCreationRecord& record)
{
    ++s_ProgramsMade;
    GpuProgram* program = new GpuProgram();
    program->m_KindWord = kGpuProgramKindGLSL;
    record.sourceChannelMask = 0x3;
    return program;
}

void EnsureCollectionClass()
{
    // The initialiser of a local static runs once per process, so the class is registered a single
    // time however many tests call this. Registration comes before the type registry is
    // initialised, which then takes the class in.
    static const bool registered = []
    {
        VELTO_ENSURE_CLASS_FOR_TESTS(ShaderVariantCollection, "Core");
        InitializeTypeRegistry();
        return true;
    }();
    (void)registered;
}

// Passes a warm-up reached, as "subshader:pass name".
struct VisitedPasses
{
    std::vector<std::string> passes;
};

// Has the signature of the warm-up's callback but applies and draws nothing, so the selection of
// passes can be checked by itself. The user data must point to a VisitedPasses, as the cast is
// unchecked.
bool RecordPass(Shader&, int32_t subShader, Prismal::Pass& pass, const ShaderVariant&, DynamicVBO*, void* userData, ShaderPassContext&)
{
    static_cast<VisitedPasses*>(userData)->passes.push_back(std::to_string(subShader) + ":" + std::string(pass.GetName().c_str()));
    return true;
}

// GLSL programs (type 5) on an OpenGL ES recording device that draws through
// a dynamic buffer in memory; every program the device makes is counted.
class ShaderVariantWarmupTest : public RuntimeShaderTest
{
protected:
    void SetUp() override
    {
        RuntimeShaderTest::SetUp();
        EnsureCollectionClass();
        // The factory is set for the GLES backend to go with the OpenGL ES renderer chosen on the
        // next line; its list {5} matches the program type that Glsl() gives each variant.
        SetGpuProgramFactory(kGpuProgramBackendGLES, &MakeProgram);
        UseRenderer(kGfxRendererOpenGLES3x, {5});
        TestDynamicVBO::Install(m_VBOMaker);
        // Set back last, so that nothing made during set-up is counted.
        s_ProgramsMade = 0;
    }
    void TearDown() override
    {
        // The dynamic buffer goes before the base class tears down. The maker it came from is a
        // member of the fixture and so lives until after TearDown.
        device.ReleaseDynamicVBO();
        RuntimeShaderTest::TearDown();
    }

    ShaderVariantCollection* NewCollection()
    {
        ShaderVariantCollection* collection = CreateObjectFromCode<ShaderVariantCollection>();
        // Tests hold plain pointers and delete none; each collection is entered in the fixture's
        // list of created objects instead.
        created.push_back(collection);
        return collection;
    }

    // A GLSL variant with the keywords.
    static SerializedSubProgram Glsl(std::initializer_list<const char*> keywords = {})
    {
        return MakeVariant(5, keywords, "code");
    }

    // Keywords go into a set, so the order of their names does not matter: {"ZED", "ALPHA"} and
    // {"ALPHA", "ZED"} compare equal, which the stored form's test relies on.
    static ShaderVariant Variant(int32_t passType, std::initializer_list<const char*> keywords = {})
    {
        ShaderVariant variant;
        variant.passType = passType;
        for (const char* keyword : keywords)
            variant.keywords.Enable(ShaderKeyword::Create(keyword, kShaderKeywordTypeUser));
        return variant;
    }

    std::vector<TestDynamicVBO::Draw>& Draws() { return TestDynamicVBO::Of(device).draws; }

    TestDynamicVBO::ScopedMaker m_VBOMaker;
};

TEST_F(ShaderVariantWarmupTest, EveryVariantsProgramsAreMadeByTheWarmUpAndNoneByTheFirstDrawAfterIt)
{
    // Two keyword variants of a FORWARDBASE pass; the collection lists both.
    Shader* shader = BuildShader(MakeParsedShader("Warm", {MakeSubShader({MakePass("Base", "FORWARDBASE", true, true,
                                                                                     {Glsl(), Glsl({"RED_ON"})})})}));
    ShaderVariantCollection* collection = NewCollection();
    // Pass type 4 is the LightMode index that selects FORWARDBASE passes in these tests.
    ASSERT_TRUE(collection->Add(shader, Variant(4)));
    ASSERT_TRUE(collection->Add(shader, Variant(4, {"RED_ON"})));
    EXPECT_FALSE(collection->Add(shader, Variant(4, {"RED_ON"}))) << "listed once";

    // Read before the warm-up to show that building the shader and listing its variants make no
    // program by themselves.
    const int before = device.CountCalls(kGfxOpCreateGpuProgram);
    collection->WarmUp();
    const int after = device.CountCalls(kGfxOpCreateGpuProgram);
    EXPECT_EQ(0, before);
    // Vertex and fragment programs of both variants.
    EXPECT_EQ(4, after);
    // The factory's own count must agree with the device's log: 2 variants times 2 stages is 4.
    EXPECT_EQ(4, s_ProgramsMade);
    EXPECT_TRUE(collection->IsWarmedUp());

    // One zeroed triangle of three 60-byte vertices, drawn once a variant.
    ASSERT_EQ(2u, Draws().size());
    EXPECT_EQ(3u, Draws()[0].vertexCount);
    EXPECT_EQ(60u, Draws()[0].vertexStride);
    EXPECT_EQ(std::vector<uint8_t>(180, 0), Draws()[0].vertices);
    EXPECT_EQ(1, TestDynamicVBO::Of(device).chunkRequests) << "the triangle is written once a warm-up";

    // Drawing a warmed variant makes no program; a second warm-up does nothing.
    ShaderPassContext context(kMemShader);
    context.keywords = Variant(4, {"RED_ON"}).keywords;
    Prismal::Pass& pass = shader->GetParsedShader()->GetSubShader(0).GetPass(0);
    // The context's keywords pick the RED_ON variant, and a result other than -1 shows that the
    // pass really was applied. Without that check, an unchanged program count could just mean that
    // nothing happened.
    EXPECT_NE(-1, pass.ApplyPass(0, nullptr, context, shader, 0, nullptr, nullptr, nullptr));
    collection->WarmUp();
    EXPECT_EQ(4, device.CountCalls(kGfxOpCreateGpuProgram));
    // ApplyPass does not draw by itself, so a count still at 2 shows that the second WarmUp
    // returned without drawing.
    EXPECT_EQ(2u, Draws().size());
}

TEST_F(ShaderVariantWarmupTest, OnlyPassesOfTheTypeInSubShadersWithinTheMaximumLODAreApplied)
{
    SerializedSubShader high = MakeSubShader({MakePass("HighBase", "FORWARDBASE", true, true, {Glsl()})}, 300);
    // The grab pass carries the LightMode of the variant too.
    SerializedPass grab = MakeGrabPass("Grab");
    // With this tag the grab pass matches the variant's LightMode, so only its kind can be the
    // reason for leaving it out.
    grab.m_Tags.tags[GetShaderTagID("LIGHTMODE")] = GetShaderTagID("FORWARDBASE");
    SerializedSubShader low = MakeSubShader({MakePass("LowAdd", "FORWARDADD", true, true, {Glsl()}), MakePass("LowBase", "FORWARDBASE", true, true, {Glsl()}),
                                             grab, MakePass("LowBase2", "FORWARDBASE", true, true, {Glsl()})},
                                            100);
    Shader* shader = BuildShader(MakeParsedShader("Lod", {high, low}));
    // With a maximum of 200 the subshader of LOD 300 is passed over and the one of LOD 100 is
    // visited. It keeps its index in the shader, so the visited names start with "1:" and not
    // "0:".
    Shader::SetGlobalMaximumLOD(200);
    ShaderVariantCollection* collection = NewCollection();
    collection->Add(shader, Variant(4));
    // 15 is one above kMaxPassType.
    collection->Add(shader, Variant(15));

    VisitedPasses visited;
    ForEachVariantPass(*collection, &RecordPass, nullptr, &visited);
    // The grab pass is skipped, and pass type 15 selects nothing.
    EXPECT_EQ((std::vector<std::string>{"1:LowBase", "1:LowBase2"}), visited.passes);

    collection->WarmUp();
    EXPECT_EQ(2u, Draws().size());
    // Two passes with a vertex and a fragment program each make 4; HighBase would have brought the
    // count to 6.
    EXPECT_EQ(4, device.CountCalls(kGfxOpCreateGpuProgram));
}

TEST_F(ShaderVariantWarmupTest, AnEmptyCollectionAndTheNullDeviceOnlySetTheFlag)
{
    ShaderVariantCollection* empty = NewCollection();
    empty->WarmUp();
    EXPECT_TRUE(empty->IsWarmedUp());
    // With nothing listed, the warm-up does not even open a frame.
    EXPECT_EQ(0, device.CountCalls(kGfxOpBeginFrame));

    Shader* shader = BuildShader(MakeParsedShader("Null", {MakeSubShader({MakePass("Base", "FORWARDBASE", true, true, {Glsl()})})}));
    ShaderVariantCollection* collection = NewCollection();
    collection->Add(shader, Variant(4));
    // Switched only after the shader is built, so the listed variant would have something to warm
    // if the renderer were not the null one.
    device.SetRenderer(kGfxRendererNull);
    collection->WarmUp();
    EXPECT_TRUE(collection->IsWarmedUp());
    EXPECT_EQ(0, device.CountCalls(kGfxOpCreateGpuProgram));
    // Shaders can be set through either of two operations; neither count can be negative, so a sum
    // of 0 rules out both.
    EXPECT_EQ(0, device.CountCalls(kGfxOpSetShadersThreadable) + device.CountCalls(kGfxOpSetShadersMainThread));
    EXPECT_EQ(nullptr, GetWarmupTriangle());
    // Once in its life: the device back does not bring a second warm-up.
    device.SetRenderer(kGfxRendererOpenGLES3x);
    collection->WarmUp();
    EXPECT_EQ(0, device.CountCalls(kGfxOpCreateGpuProgram));
}

TEST_F(ShaderVariantWarmupTest, AFrameIsBegunAndEndedOnlyWhenNoneIsOpen)
{
    Shader* shader = BuildShader(MakeParsedShader("Frame", {MakeSubShader({MakePass("Base", "FORWARDBASE", true, true, {Glsl()})})}));
    ShaderVariantCollection* outside = NewCollection();
    outside->Add(shader, Variant(4));
    outside->WarmUp();
    EXPECT_EQ(1, device.CountCalls(kGfxOpBeginFrame));
    EXPECT_EQ(1, device.CountCalls(kGfxOpEndFrame));

    // A collection of its own is needed, as the first one has used up its single warm-up.
    ShaderVariantCollection* inside = NewCollection();
    // The shader has no program for OTHER, yet its pass is still selected and drawn with the
    // programs it has, which gives the second of the two draws expected below.
    inside->Add(shader, Variant(4, {"OTHER"}));
    device.*InsideFrameFlag::kMember = true;
    inside->WarmUp();
    device.*InsideFrameFlag::kMember = false;
    // Both counts still stand at 1 from the first collection: the second used the open frame and
    // left it open.
    EXPECT_EQ(1, device.CountCalls(kGfxOpBeginFrame));
    EXPECT_EQ(1, device.CountCalls(kGfxOpEndFrame));
    EXPECT_EQ(2u, Draws().size());
}

// Instance counts handed to the device by the warm-up's bindings without
// buffers.
std::vector<uint32_t> InstanceCounts(const RecordingGfxDevice& device)
{
    std::vector<uint32_t> counts;
    // Argument 2 is the number of buffers bound and argument 3 the instance count. The log's order
    // is kept, so the result also shows the sequence in which counts were set.
    for (const GfxRecordedCall& call : device.GetLog())
        if (call.GetOperation() == kGfxOpSetConstantBuffers && call.Get<int>(2) == 0)
            counts.push_back(call.Get<uint32_t>(3));
    return counts;
}

TEST_F(ShaderVariantWarmupTest, AnInstancedVariantIsDrawnOncePerThirtyTwoInstancesUpToItsLayoutsCount)
{
    RegisterBuiltinInstancedProperties();
    // An instancing buffer of one struct array of 2 elements holding a
    // colour.
    SerializedSubProgram instanced = Glsl({"INSTANCING_ON"});
    // 32 bytes are 2 elements of 16 bytes, each a colour of four 4-byte floats.
    instanced.AddConstantBuffer("VeltoInstancingProps", 32);
    instanced.AddStructParam("_Instances", 0, 2, 16);
    instanced.AddVectorParam("_Instances._Tint", 0, 0, 0, 4);
    SerializedPass pass = MakePass("Base", "FORWARDBASE", true, true, {Glsl(), instanced});
    pass.m_HasInstancingVariant = true;
    Shader* shader = BuildShader(MakeParsedShader("Instanced", {MakeSubShader({pass})}));
    ShaderVariantCollection* collection = NewCollection();
    collection->Add(shader, Variant(4, {"INSTANCING_ON"}));

    InstancingModeInfo mode;
    mode.mode = kInstancingSupported | kInstancingConstantBuffers | kInstancingExactBindingSize;
    mode.maxInstancingBufferSize = 65536;
    // This is the limit that decides: 65536 bytes would hold 4096 elements of 16 bytes, but the
    // array may have only 70.
    mode.maxInstanceArrayElements = 70;
    {
        // The mode holds just for the warm-up, which is when the programs are made and their
        // instancing layout is worked out.
        const ScopedInstancingMode scoped(mode);
        collection->WarmUp();
    }
    // Up to 70 instances in steps of 32 gives 32, 64 and then 70 in place of 96, so three draws;
    // the closing 0 puts the count back so that later draws are not instanced.
    EXPECT_EQ((std::vector<uint32_t>{32, 64, 70, 0}), InstanceCounts(device));
    EXPECT_EQ(3u, Draws().size());
    EXPECT_EQ(1, device.CountCalls(kGfxOpUpdateConstantBuffers)) << "the defaults are filled once";

    // A struct array of 4 elements keeps the per-instance values out of
    // constant buffers: the layout is not usable, nothing is drawn and the
    // count is still set back to 0.
    device.ClearLog();
    Draws().clear();
    SerializedSubProgram arrays = Glsl({"INSTANCING_ON"});
    arrays.AddConstantBuffer("VeltoInstancingProps", 64);
    arrays.AddStructParam("_Instances", 0, 4, 16);
    arrays.AddVectorParam("_Instances._Tint", 0, 0, 0, 4);
    SerializedPass arrayPass = MakePass("Base", "FORWARDBASE", true, true, {Glsl(), arrays});
    arrayPass.m_HasInstancingVariant = true;
    Shader* arrayShader = BuildShader(MakeParsedShader("Arrays", {MakeSubShader({arrayPass})}));
    ShaderVariantCollection* unusable = NewCollection();
    unusable->Add(arrayShader, Variant(4, {"INSTANCING_ON"}));
    {
        const ScopedInstancingMode scoped(mode);
        unusable->WarmUp();
    }
    EXPECT_EQ(2, device.CountCalls(kGfxOpCreateGpuProgram)) << "its programs are made all the same";
    EXPECT_EQ((std::vector<uint32_t>{0}), InstanceCounts(device));
    EXPECT_TRUE(Draws().empty());
}

TEST_F(ShaderVariantWarmupTest, MissingShadersAndShadersWithoutARuntimeShaderAreSkipped)
{
    Shader* shader = BuildShader(MakeParsedShader("Kept", {MakeSubShader({MakePass("Base", "FORWARDBASE", true, true, {Glsl()})})}));
    Shader* unbuilt = NewShader();
    ShaderVariantCollection* collection = NewCollection();
    // Listing a shader does not need the object to exist: keys are compared by instance id, so
    // this unresolvable reference counts among the three shaders and is skipped only when warming
    // up.
    collection->Add(PPtr<Shader>::FromInstanceID(InstanceID(987654)), Variant(4));
    collection->Add(unbuilt, Variant(4));
    collection->Add(shader, Variant(4));
    EXPECT_EQ(3, collection->GetShaderCount());
    collection->WarmUp();
    EXPECT_EQ(1u, Draws().size());
    // One variant of the one built shader: a vertex and a fragment program.
    EXPECT_EQ(2, device.CountCalls(kGfxOpCreateGpuProgram));
}

// ReadBinary calls Transfer on the object it is given; this adapter passes the call on to the
// collection's own reading entry.
struct CollectionReader
{
    ShaderVariantCollection& collection;
    void Transfer(StreamBinaryReader& reader) { collection.DispatchTransferRead(reader); }
};

TEST_F(ShaderVariantWarmupTest, TheStoredFormKeepsShadersVariantsAndKeywordNames)
{
    Shader* a = NewShader();
    Shader* b = NewShader();
    ShaderVariantCollection* collection = NewCollection();
    // The shader made second is listed first, and its keywords are out of alphabetical order, so
    // the checks after reading cannot depend on the order of insertion.
    collection->Add(b, Variant(5, {"ZED", "ALPHA"}));
    collection->Add(a, Variant(4));
    collection->Add(a, Variant(1, {"ALPHA"}));

    const std::vector<uint8_t> bytes = WriteBinaryWith([collection](StreamBinaryWriter& writer) { collection->DispatchTransferWrite(writer); });
    ShaderVariantCollection* read = NewCollection();
    CollectionReader reader{*read};
    // Reading must use up exactly the bytes written; a difference would mean that the two
    // directions disagree about the layout.
    EXPECT_EQ(ReadBinary(bytes, reader), bytes.size());
    ASSERT_EQ(2, read->GetShaderCount());
    EXPECT_EQ(3, read->GetVariantCount());
    EXPECT_TRUE(read->Contains(a, Variant(4)));
    EXPECT_TRUE(read->Contains(a, Variant(1, {"ALPHA"})));
    EXPECT_TRUE(read->Contains(b, Variant(5, {"ALPHA", "ZED"})));
    EXPECT_FALSE(read->Contains(b, Variant(4, {"ALPHA", "ZED"})));
    // Variants keep their order within a shader.
    EXPECT_EQ(4, read->GetVariants().at(PPtr<Shader>(a))[0].passType);

    EXPECT_TRUE(read->Remove(a, Variant(4)));
    // The second removal finds nothing and answers false, while the shader stays in the map
    // because its ALPHA variant is still listed.
    EXPECT_FALSE(read->Remove(a, Variant(4)));
    EXPECT_TRUE(read->Remove(a, Variant(1, {"ALPHA"})));
    EXPECT_EQ(1, read->GetShaderCount()) << "a shader without variants leaves";
}

TEST_F(ShaderVariantWarmupTest, TheGraphicsSettingsWarmTheirPreloadedCollectionsThroughTheModule)
{
    // Must stand before the fills run, so that they write into the overriding services, which last
    // only as long as this scope.
    Seam<GraphicsSettingsServices>::ScopedOverride graphicsSettingsServices;
    ModuleRegistration registration("VeltoShaderVariants");
    RegisterShaderVariantsModule(registration);
    // The module only records its fill functions; the test runs them itself so that the services
    // are in place.
    for (ModuleRegistration::Function fill : registration.GetSeamFills())
        fill();

    Shader* shader = BuildShader(MakeParsedShader("Preloaded", {MakeSubShader({MakePass("Base", "FORWARDBASE", true, true, {Glsl()})})}));
    ShaderVariantCollection* collection = NewCollection();
    collection->Add(shader, Variant(4));
    // The services take general objects, so telling a collection from a shader is part of what
    // they must do before one is warmed.
    EXPECT_TRUE(graphicsSettingsServices->isShaderVariantCollection(*collection));
    EXPECT_FALSE(graphicsSettingsServices->isShaderVariantCollection(*shader));
    graphicsSettingsServices->warmUpShaderVariantCollection(*collection);
    EXPECT_TRUE(collection->IsWarmedUp());
    EXPECT_EQ(2, device.CountCalls(kGfxOpCreateGpuProgram));
}
} // namespace
