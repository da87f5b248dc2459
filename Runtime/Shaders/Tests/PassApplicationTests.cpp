/*
 * Applies shader passes against a recording graphics device and checks what ApplyPass returns,
 * which programs it writes to the out array and which device calls it leaves in the log. The
 * fixture first registers a program factory and hooks that answer state creation with coded
 * addresses, and each test then builds a shader, fills property sheets and the shared pass
 * context, clears the log and applies. Because the addresses carry the described value, a logged
 * Set call shows which state description reached the device. Further tests cover material data,
 * the keyword scope and the hashes over program values and state properties.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/GpuProgramParameters.h"
#include "Runtime/Shaders/PassApplication.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Shaders/Tests/RuntimeShaderTestSupport.h"
#include "Runtime/Utilities/xxHash.h"

namespace
{
// MakeProgram reports this mask for its programs, so ApplyPass returning it shows that the mask
// came through from the chosen program. It differs from -1, the result expected when there is
// nothing to draw.
constexpr int32_t kPassTestChannelMask = 0x13;

// Sheets are given back through Release() instead of delete, so the smart pointer needs its own
// deleter.
struct PassSheetRelease
{
    void operator()(ShaderPropertySheet* sheet) const { sheet->Release(); }
};
using PassSheetPtr = std::unique_ptr<ShaderPropertySheet, PassSheetRelease>;

// The returned pointer owns the sheet; raw pointers taken with get() are good only while it lives.
PassSheetPtr NewPassSheet()
{
    return PassSheetPtr(ShaderPropertySheet::Create(kMemShader));
}

// The result slot is untyped, so T must be exactly the type the hooked device call returns.
// Nothing here checks that, and a T of another size would write too many or too few bytes.
template <class T> void AnswerWith(void* result, const T& value)
{
    std::memcpy(result, &value, sizeof(T));
}

// State objects that tell which description they were made from: the
// address encodes the value that matters to a test.
const void* FakeStateObject(uintptr_t kind, uintptr_t value)
{
    // Kind 3 with value 2 gives 0x30028. The low 0x8 keeps the address non-null even for value 0,
    // and a value has to stay below 0x1000 or it would run into the bits of the kind. These
    // addresses are for comparing and must not be dereferenced.
    return reinterpret_cast<const void*>((kind << 16) | (value << 4) | 0x8);
}

// A device that uploads parameters itself from the sheets (the main-thread
// road).
class MainThreadValuesDevice : public RecordingGfxDevice
{
public:
    // Clearing the flag moves ApplyPass from the SetShadersThreadable call to
    // SetShadersMainThread.
    MainThreadValuesDevice() { m_IsThreadable = false; }
};

// GLSL programs (type 5) on an OpenGL ES device; each made program reads the
// test's channel mask.
class PassApplicationTest : public RuntimeShaderTest
{
    // As a member, this override lasts as long as the fixture object and so covers SetUp, the test
    // body and TearDown.
    Seam<GrabPassServices>::ScopedOverride m_GrabPassServicesSeam;

protected:
    void SetUp() override
    {
        // The base fixture is set up first. The factory, the renderer and the hooks must all be in
        // place before a test builds a shader, because building already creates the state blocks
        // for key 0.
        RuntimeShaderTest::SetUp();
        SetGpuProgramFactory(kGpuProgramBackendGLES, &MakeProgram);
        UseRenderer(kGfxRendererOpenGLES3x, {5});
        InstallStateObjects(device);
    }
    void TearDown() override
    {
        RuntimeShaderTest::TearDown();
    }

    // Ignores the code bytes, so the text given to a variant has no effect on the program. The
    // caller takes over the new object.
    static GpuProgram* MakeProgram(int32_t, const uint8_t*, uint32_t, GpuProgramCreationRecord& record)
    {
        GpuProgram* program = new GpuProgram();
        program->m_KindWord = kGpuProgramKindGLSL;
        record.sourceChannelMask = kPassTestChannelMask;
        return program;
    }

    // Blend objects by source factor, depth by compare function, raster by
    // cull mode, stencil by read mask.
    static void InstallStateObjects(RecordingGfxDevice& target)
    {
        // Argument 0 of each create call is the description. Only one field of it goes into the
        // address, so two descriptions that differ elsewhere get the same object. The kinds 1 to 4
        // keep the four sorts apart: cull mode 3 and depth function 3 still give different
        // addresses.
        target.SetHook(kGfxOpCreateBlendState, [](void*, RecordingGfxDevice&, const GfxRecordedCall& call, void* result)
                       { AnswerWith(result, FakeStateObject(1, call.Get<const GfxBlendState&>(0).renderTargets[0].srcBlend)); }, nullptr);
        target.SetHook(kGfxOpCreateDepthState, [](void*, RecordingGfxDevice&, const GfxRecordedCall& call, void* result)
                       { AnswerWith(result, FakeStateObject(2, call.Get<const GfxDepthState&>(0).depthFunc)); }, nullptr);
        target.SetHook(kGfxOpCreateRasterState, [](void*, RecordingGfxDevice&, const GfxRecordedCall& call, void* result)
                       { AnswerWith(result, FakeStateObject(3, static_cast<uintptr_t>(call.Get<const GfxRasterState&>(0).cullMode))); }, nullptr);
        target.SetHook(kGfxOpCreateStencilState, [](void*, RecordingGfxDevice&, const GfxRecordedCall& call, void* result)
                       { AnswerWith(result, FakeStateObject(4, call.Get<const GfxStencilState&>(0).readMask)); }, nullptr);
    }

    // A shader of one pass whose vertex program reads "_Color"; the state
    // changes what the test needs.
    Shader* BuildColorShader(const char* name, void (*editState)(SerializedShaderState&) = nullptr, std::vector<SerializedProperty> props = {})
    {
        // The type 5 must match the list SetUp passes to UseRenderer.
        SerializedSubProgram variant = MakeVariant(5, {}, "code");
        variant.AddVectorParam("_Color", 0, 0, 0, 4);
        SerializedPass pass = MakePass("P", nullptr, true, true, {variant});
        // The edit has to come before MakeSubShader, since the braced list copies the pass and
        // later changes to the local one would be lost.
        if (editState != nullptr)
            editState(pass.m_State);
        SerializedShader parsed = MakeParsedShader(name, {MakeSubShader({pass})});
        // The defaults matter beyond their values: a state name with a float default leaves the
        // state cached per key, while a name without one makes it property driven.
        parsed.m_Props = std::move(props);
        return BuildShader(parsed);
    }

    // A float default sits in the first element of m_DefValue.
    static SerializedProperty FloatProperty(const char* name, float value)
    {
        SerializedProperty property;
        property.m_Name = name;
        property.m_Type = kSerializedPropertyFloat;
        property.m_DefValue[0] = value;
        return property;
    }

    static Prismal::Pass& FirstPass(Shader* shader) { return shader->GetParsedShader()->GetSubShader(0).GetPass(0); }

    // Keeps the log order, so a test can compare both which state calls were made and their
    // sequence. Storing a bare stencil reference counts as a state call too.
    std::vector<GfxOperation> StateCalls() const
    {
        std::vector<GfxOperation> calls;
        for (const GfxRecordedCall& call : device.GetLog())
        {
            const GfxOperation op = call.GetOperation();
            if (op == kGfxOpSetBlendState || op == kGfxOpSetDepthState || op == kGfxOpSetRasterState || op == kGfxOpSetStencilState ||
                op == kGfxOpStoreStencilRef)
                calls.push_back(op);
        }
        return calls;
    }

    // Scans the log since the last ClearLog and lets later calls overwrite earlier ones. Null
    // comes back when the operation was not recorded, which looks the same as a recorded null
    // argument. T must be the pointee type of that argument.
    template <class T> const void* LastArgument(GfxOperation operation, int index = 0) const
    {
        const void* value = nullptr;
        for (const GfxRecordedCall& call : device.GetLog())
            if (call.GetOperation() == operation)
                value = call.Get<const T*>(index);
        return value;
    }

    // GoogleTest constructs a new fixture for each test, so keywords and properties set here do
    // not leak into the next one.
    ShaderPassContext context{kMemShader};
};

// What the grab hooks were called with.
struct GrabCalls
{
    int immediate = 0;
    int prepared = 0;
    GrabPassMap* map = nullptr;
};
// Kept at namespace scope because the hooks are lambdas without captures and have no other place
// to count.
GrabCalls s_GrabCalls;

TEST_F(PassApplicationTest, GrabPassesGrabByTheirRoadAndReturnNothingToDraw)
{
    Seam<GrabPassServices>::ScopedOverride grabPassServicesSeam;
    // The counters outlive the test, so a repeated run would otherwise start from old numbers.
    s_GrabCalls = GrabCalls();
    grabPassServicesSeam->grabPassImmediate = [](const FastPropertyName*, ShaderPassContext&) { ++s_GrabCalls.immediate; };
    grabPassServicesSeam->applyPreparedGrabPass = [](const FastPropertyName*, ShaderPassContext&, GrabPassMap& map)
    {
        ++s_GrabCalls.prepared;
        s_GrabCalls.map = &map;
    };
    // The grab pass comes first because FirstPass returns pass 0.
    SerializedShader parsed = MakeParsedShader("Grabbing", {MakeSubShader({MakeGrabPass("G"), MakePass("P", nullptr, true, true, {MakeVariant(5)})})});
    Shader* shader = BuildShader(parsed);
    Prismal::Pass& grab = FirstPass(shader);
    ASSERT_EQ(grab.GetKind(), Prismal::kPassKindGrab);

    Prismal::SubProgram* out[kShaderProgramSlotCount];
    // Filled with a non-null pattern so that the null checks below prove that ApplyPass cleared
    // the slots.
    for (Prismal::SubProgram*& slot : out)
        slot = reinterpret_cast<Prismal::SubProgram*>(0x10);
    device.ClearLog();
    // A null grab map selects the immediate hook, and a grab pass returns -1.
    EXPECT_EQ(grab.ApplyPass(0, nullptr, context, shader, 0, nullptr, out, nullptr), -1);
    for (Prismal::SubProgram* slot : out)
        EXPECT_EQ(slot, nullptr);
    // The made-up address is only passed on and compared. A non-null map selects the prepared
    // hook, and this call also shows that the out array may be null.
    GrabPassMap* map = reinterpret_cast<GrabPassMap*>(0x20);
    EXPECT_EQ(grab.ApplyPass(0, nullptr, context, shader, 0, map, nullptr, nullptr), -1);
    EXPECT_EQ(s_GrabCalls.immediate, 1);
    EXPECT_EQ(s_GrabCalls.prepared, 1);
    EXPECT_EQ(s_GrabCalls.map, map);
    // Both applies count as a set pass call although neither sets shaders or state.
    EXPECT_EQ(device.CountCalls(kGfxOpCountSetPassCall), 2);
    EXPECT_TRUE(StateCalls().empty());
}

TEST_F(PassApplicationTest, SelectionThatEndsInARecheckSetsNothingOnTheDevice)
{
    std::vector<SerializedSubProgram> variants;
    // More failing variants than selection rounds, and no error shader.
    const char* names[] = {"KW_0", "KW_1", "KW_2", "KW_3", "KW_4", "KW_5", "KW_6", "KW_7", "KW_8", "KW_9", "KW_10"};
    for (const char* name : names)
        variants.push_back(MakeVariant(5, {name}, "code"));
    Shader* shader = BuildShader(MakeParsedShader("Failing", {MakeSubShader({MakePass("P", nullptr, true, true, variants)})}));
    // Swapped in after the shader is built but before the apply, so every program that selection
    // asks for comes back unsupported.
    SetGpuProgramFactory(kGpuProgramBackendGLES, [](int32_t, const uint8_t*, uint32_t, GpuProgramCreationRecord&) -> GpuProgram*
                         {
                             GpuProgram* program = new GpuProgram();
                             program->m_Unsupported = 1;
                             return program;
                         });
    // Gives selection a variant that matches the enabled keywords to start from.
    context.keywords.Enable(ShaderKeyword::Create("KW_0", kShaderKeywordTypeUser));
    device.ClearLog();
    // Left uninitialised: ApplyPass must write null to each slot even when selection fails.
    Prismal::SubProgram* out[kShaderProgramSlotCount];
    EXPECT_EQ(FirstPass(shader).ApplyPass(0, nullptr, context, shader, 0, nullptr, out, nullptr), -1);
    // The set pass is counted even though selection fails, while no shader or state call follows.
    EXPECT_EQ(device.CountCalls(kGfxOpCountSetPassCall), 1);
    EXPECT_EQ(device.CountCalls(kGfxOpSetShadersThreadable), 0);
    EXPECT_EQ(device.CountCalls(kGfxOpSetShadersMainThread), 0);
    EXPECT_TRUE(StateCalls().empty());
    for (Prismal::SubProgram* slot : out)
        EXPECT_EQ(slot, nullptr);
}

TEST_F(PassApplicationTest, AThreadableDeviceGetsTheValuesWrittenIntoOneBuffer)
{
    Shader* shader = BuildColorShader("Values");
    PassSheetPtr sheet = NewPassSheet();
    sheet->SetVector(FastPropertyName("_Color"), Vector4f(0.25f, 0.5f, 0.75f, 1.0f), 0);

    // Filled by the hook through its self pointer, so it must stay alive until the apply has
    // returned.
    struct Upload
    {
        int calls = 0;
        std::vector<uint8_t> vertexValues;
        bool sameBuffer = false;
    } upload;
    device.SetHook(kGfxOpSetShadersThreadable,
                   [](void* self, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
                   {
                       Upload& seen = *static_cast<Upload*>(self);
                       ++seen.calls;
                       const uint8_t* const* values = call.Get<const uint8_t* const*>(2);
                       GpuProgramParameters* const* parameters = call.Get<GpuProgramParameters* const*>(1);
                       dynamic_array<uint8_t> expected(kMemTempAlloc);
                       // Writes the vertex parameters without any sheet just to learn their size;
                       // the values do not matter here.
                       parameters[kShaderSlotVertex]->WriteValues(nullptr, nullptr, expected, 0, nullptr, nullptr);
                       // Copied while the call runs, so the comparison after the apply does not
                       // depend on how long the device's buffer lives.
                       seen.vertexValues.assign(values[kShaderSlotVertex], values[kShaderSlotVertex] + expected.size());
                       // One shared buffer means the fragment values begin exactly where the
                       // vertex values end: with n vertex bytes the pointers differ by n. The
                       // greater-than test also rules out an empty vertex block.
                       seen.sameBuffer = values[kShaderSlotFragment] > values[kShaderSlotVertex] &&
                                         values[kShaderSlotFragment] - values[kShaderSlotVertex] == static_cast<ptrdiff_t>(expected.size());
                   },
                   &upload);
    // Clearing drops the recorded calls but keeps the hooks, as the upload count below relies on.
    device.ClearLog();
    Prismal::SubProgram* out[kShaderProgramSlotCount];
    EXPECT_EQ(FirstPass(shader).ApplyPass(0, sheet.get(), context, shader, 0, nullptr, out, nullptr), kPassTestChannelMask);
    EXPECT_EQ(upload.calls, 1);
    EXPECT_EQ(device.CountCalls(kGfxOpSetShadersMainThread), 0);
    EXPECT_TRUE(upload.sameBuffer);
    dynamic_array<uint8_t> expected(kMemTempAlloc);
    // Builds the reference bytes from the same two sources, the material sheet and then the
    // context's properties, so the uploaded block must match byte for byte.
    out[kShaderSlotVertex]->GetParameters().WriteValues(sheet.get(), &context.properties, expected, 0, nullptr, nullptr);
    EXPECT_EQ(upload.vertexValues, std::vector<uint8_t>(expected.begin(), expected.end()));
    // The fragment slot is filled as well, although the builder passes MakePass a single variant.
    EXPECT_NE(out[kShaderSlotFragment], nullptr);
}

TEST_F(PassApplicationTest, ADeviceThatUploadsItselfGetsTheSubProgramsAndBothSheets)
{
    Shader* shader = BuildColorShader("MainThread");
    MainThreadValuesDevice mainThreadDevice;
    mainThreadDevice.SetRenderer(kGfxRendererOpenGLES3x);
    // Hooks belong to one device, so the second device needs its own set before it is applied to.
    InstallStateObjects(mainThreadDevice);
    SetGfxDevice(&mainThreadDevice);
    PassSheetPtr sheet = NewPassSheet();
    struct Seen
    {
        Prismal::SubProgram* vertex = nullptr;
        const ShaderPropertySheet* contextSheet = nullptr;
        const ShaderPropertySheet* materialSheet = nullptr;
    } seen;
    // Stores pointers only. The entry for each stage carries the subprogram and the context sheet,
    // while the material sheet is a separate argument of the call.
    mainThreadDevice.SetHook(kGfxOpSetShadersMainThread,
                             [](void* self, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
                             {
                                 Seen& out = *static_cast<Seen*>(self);
                                 const GfxShaderStageEntry* entries = call.Get<const GfxShaderStageEntry*>(0);
                                 out.vertex = entries[kShaderSlotVertex].subProgram;
                                 out.contextSheet = entries[kShaderSlotVertex].contextProperties;
                                 out.materialSheet = call.Get<const ShaderPropertySheet*>(1);
                             },
                             &seen);
    Prismal::SubProgram* out[kShaderProgramSlotCount];
    EXPECT_EQ(FirstPass(shader).ApplyPass(0, sheet.get(), context, shader, 0, nullptr, out, nullptr), kPassTestChannelMask);
    // The fixture's device goes back in before the local one is destroyed, or the global device
    // pointer would dangle. The checks before this point must therefore not leave the test early.
    SetGfxDevice(&device);
    EXPECT_EQ(mainThreadDevice.CountCalls(kGfxOpSetShadersThreadable), 0);
    EXPECT_EQ(seen.vertex, out[kShaderSlotVertex]);
    // Comparing addresses shows that the device gets the context's own sheet and not a copy.
    EXPECT_EQ(seen.contextSheet, &context.properties);
    EXPECT_EQ(seen.materialSheet, sheet.get());
}

TEST_F(PassApplicationTest, StateGoesOnTheDeviceInOrderAfterTheShaders)
{
    Shader* shader = BuildColorShader("Ordered");
    device.GetBuiltinShaderValues();
    // Also drops anything the call above has recorded, so the log starts with the apply.
    device.ClearLog();
    FirstPass(shader).ApplyPass(0, nullptr, context, shader, 0, nullptr, nullptr, nullptr);
    std::vector<GfxOperation> order;
    // Depth 0 keeps the calls made directly on the device and skips those recorded inside another
    // call.
    for (const GfxRecordedCall& call : device.GetLog())
        if (call.GetDepth() == 0)
            order.push_back(call.GetOperation());
    // One counting call plus the five in the tail. As an assertion it stops the test before end()
    // - 5 could step outside the vector.
    ASSERT_GE(order.size(), 6u);
    EXPECT_EQ(order.front(), kGfxOpCountSetPassCall);
    // Only the first call and the last five are pinned; what is recorded between them may vary.
    const std::vector<GfxOperation> tail(order.end() - 5, order.end());
    EXPECT_EQ(tail, (std::vector<GfxOperation>{kGfxOpSetShadersThreadable, kGfxOpSetBlendState, kGfxOpSetDepthState, kGfxOpSetRasterState,
                                                kGfxOpSetStencilState}));
}

TEST_F(PassApplicationTest, AKeyWithoutBlocksUsesTheKeyZeroBlocks)
{
    Shader* shader = BuildColorShader(
        "Keyed", [](SerializedShaderState& state) { state.culling.name = FastPropertyName("_Cull"); }, {FloatProperty("_Cull", 2.0f)});
    Prismal::Pass& pass = FirstPass(shader);
    // "_Cull" has a float default, so the state is not property driven and the apply looks up
    // blocks by key.
    ASSERT_FALSE(pass.GetState().IsPropertyDriven());
    PassSheetPtr front = NewPassSheet();
    front->SetFloat(FastPropertyName("_Cull"), 0, 1.0f);
    // Only key 7 gets blocks made from the sheet with cull mode 1.
    shader->GetParsedShader()->CreateStateBlocksForKey(7, front.get(), nullptr);

    const struct
    {
        int32_t key;
        // Key 7 finds its own blocks with cull 1. Key 99 was never created and falls back to key
        // 0, whose cull is 0 and not the property default of 2.
        uintptr_t cull;
    } cases[] = {{7, 1}, {0, 0}, {99, 0}};
    for (const auto& c : cases)
    {
        device.ClearLog();
        pass.ApplyPass(c.key, nullptr, context, shader, 0, nullptr, nullptr, nullptr);
        EXPECT_EQ(LastArgument<DeviceRasterState>(kGfxOpSetRasterState), FakeStateObject(3, c.cull)) << c.key;
        // Cached blocks are reused, so applying creates no raster object.
        EXPECT_EQ(device.CountCalls(kGfxOpCreateRasterState), 0) << c.key;
    }
}

TEST_F(PassApplicationTest, APropertyDrivenStateIsResolvedAtEveryApplyFromTheMaterialThenTheContext)
{
    // The name gets no default value, which is what makes the state property driven.
    Shader* shader = BuildColorShader("Driven", [](SerializedShaderState& state) { state.zTest.name = FastPropertyName("_ZTestMode"); });
    Prismal::Pass& pass = FirstPass(shader);
    ASSERT_TRUE(pass.GetState().IsPropertyDriven());
    PassSheetPtr material = NewPassSheet();
    // Different values in the two sheets show which one was read: 3 for the material, 5 for the
    // context.
    material->SetFloat(FastPropertyName("_ZTestMode"), 0, 3.0f);
    context.properties.SetFloat(FastPropertyName("_ZTestMode"), 0, 5.0f);

    device.ClearLog();
    pass.ApplyPass(0, material.get(), context, shader, 0, nullptr, nullptr, nullptr);
    EXPECT_EQ(LastArgument<DeviceDepthState>(kGfxOpSetDepthState), FakeStateObject(2, 3));
    // The object is created anew during the apply instead of coming from the key cache; the second
    // apply again records exactly one creation.
    EXPECT_EQ(device.CountCalls(kGfxOpCreateDepthState), 1);
    device.ClearLog();
    // Without a material sheet the context's value 5 is used.
    pass.ApplyPass(0, nullptr, context, shader, 0, nullptr, nullptr, nullptr);
    EXPECT_EQ(LastArgument<DeviceDepthState>(kGfxOpSetDepthState), FakeStateObject(2, 5));
    EXPECT_EQ(device.CountCalls(kGfxOpCreateDepthState), 1);
}

TEST_F(PassApplicationTest, EachOverrideBitReplacesOnlyItsBlock)
{
    Shader* shader = BuildColorShader("Overridden");
    Prismal::Pass& pass = FirstPass(shader);
    Prismal::StateBlockOverride stateOverride;
    // Made-up addresses that are only compared. They differ from each other and from the coded
    // addresses of the hooks, so a mix-up between blocks would show.
    stateOverride.blend = reinterpret_cast<const DeviceBlendState*>(0x1001);
    stateOverride.raster = reinterpret_cast<const DeviceRasterState*>(0x1002);
    stateOverride.depth = reinterpret_cast<const DeviceDepthState*>(0x1004);
    stateOverride.stencil = reinterpret_cast<const DeviceStencilState*>(0x1008);
    stateOverride.stencilRef = 77;
    // Refers to the blocks cached for key 0 inside the pass; the test adds no keys while it holds
    // the reference.
    const Prismal::PassStateBlocks& own = *pass.GetState().FindStateBlocks(0);
    for (int32_t bit = 0; bit < 4; ++bit)
    {
        // One bit per round: round 2 gives mask 4 and must replace the depth block alone. The bits
        // run blend, raster, depth, stencil, while the device calls set depth before raster.
        stateOverride.mask = 1 << bit;
        device.ClearLog();
        pass.ApplyPass(0, nullptr, context, shader, 0, nullptr, nullptr, &stateOverride);
        const bool blend = bit == 0, raster = bit == 1, depth = bit == 2, stencil = bit == 3;
        EXPECT_EQ(LastArgument<DeviceBlendState>(kGfxOpSetBlendState), blend ? stateOverride.blend : own.blend) << bit;
        EXPECT_EQ(LastArgument<DeviceRasterState>(kGfxOpSetRasterState), raster ? stateOverride.raster : own.raster) << bit;
        EXPECT_EQ(LastArgument<DeviceDepthState>(kGfxOpSetDepthState), depth ? stateOverride.depth : own.depth) << bit;
        EXPECT_EQ(LastArgument<DeviceStencilState>(kGfxOpSetStencilState), stencil ? stateOverride.stencil : own.stencil) << bit;
        // Starts at -1 so that a missing stencil call cannot pass as reference 0.
        int32_t reference = -1;
        for (const GfxRecordedCall& call : device.GetLog())
            if (call.GetOperation() == kGfxOpSetStencilState)
                reference = call.Get<int>(1);
        // The override's reference is used only together with its stencil block; the other three
        // rounds keep the pass's own 0.
        EXPECT_EQ(reference, stencil ? 77 : 0) << bit;
    }
}

TEST_F(PassApplicationTest, WithoutTheApplyStencilFlagOnlyTheReferenceIsSet)
{
    Shader* shader = BuildColorShader(
        "StencilRef", [](SerializedShaderState& state) { state.stencilRef.name = FastPropertyName("_Ref"); }, {FloatProperty("_Ref", 0.0f)});
    PassSheetPtr material = NewPassSheet();
    // 6.9 tells truncation from rounding: the expected reference is 6, not 7.
    material->SetFloat(FastPropertyName("_Ref"), 0, 6.9f);
    // With the flag off, the stencil state call is replaced by one that stores just the reference.
    context.applyStencil = 0;
    device.ClearLog();
    FirstPass(shader).ApplyPass(0, material.get(), context, shader, 0, nullptr, nullptr, nullptr);
    EXPECT_EQ(StateCalls(), (std::vector<GfxOperation>{kGfxOpSetBlendState, kGfxOpSetDepthState, kGfxOpSetRasterState, kGfxOpStoreStencilRef}));
    int32_t reference = -1;
    for (const GfxRecordedCall& call : device.GetLog())
        if (call.GetOperation() == kGfxOpStoreStencilRef)
            reference = call.Get<int>(0);
    EXPECT_EQ(reference, 6);
}

TEST_F(PassApplicationTest, MaterialDataAppliesWithItsKeyAndSheetAndLendsItsKeywordsForTheCall)
{
    // The two variants differ only in the material's keyword, so the chosen one tells whether that
    // keyword took part in selection.
    SerializedSubProgram plain = MakeVariant(5, {}, "plain");
    SerializedSubProgram keyed = MakeVariant(5, {"KW_MATERIAL"}, "keyed");
    Shader* shader = BuildShader(MakeParsedShader("Keyworded", {MakeSubShader({MakePass("P", nullptr, true, true, {plain, keyed})})}));
    Prismal::Pass& pass = FirstPass(shader);
    SharedMaterialData* data = SharedMaterialData::Create(kMemMaterial);
    const int32_t keyword = ShaderKeyword::Create("KW_MATERIAL", kShaderKeywordTypeUser);
    data->keywords.Enable(keyword);
    // A keyword already in the context makes the later comparison meaningful: restoring must bring
    // back this set and not an empty one.
    context.keywords.Enable(ShaderKeyword::Create("KW_CONTEXT", kShaderKeywordTypeUser));
    const ShaderKeywordSet before = context.keywords;

    Prismal::SubProgram* out[kShaderProgramSlotCount];
    // The plain call leaves the material's keywords out of selection, so the variant without
    // keywords is chosen.
    data->ApplyPass(context, shader, pass, 0, nullptr, out, nullptr);
    EXPECT_FALSE(out[kShaderSlotVertex]->GetKeywords().IsEnabled(keyword));
    // Here the material's keywords join the context's for the length of the call, and the keyed
    // variant wins.
    data->ApplyPassWithKeywords(context, shader, pass, 0, nullptr, out, nullptr);
    EXPECT_TRUE(out[kShaderSlotVertex]->GetKeywords().IsEnabled(keyword));
    EXPECT_EQ(context.keywords, before);
    // Balances Create; the data has no smart pointer here.
    data->Release();
}

TEST_F(PassApplicationTest, TheKeywordScopePutsTheSetBackWhenUnwinding)
{
    ShaderKeywordSet added;
    added.Enable(40);
    context.keywords.Enable(3);
    const ShaderKeywordSet before = context.keywords;
    try
    {
        // Must be a named object: an unnamed temporary would be destroyed at the end of this
        // statement, before the checks. The scope adds to the set, so keyword 3 stays enabled
        // beside 40.
        const PassContextKeywordScope scope(context, added);
        EXPECT_TRUE(context.keywords.IsEnabled(40));
        EXPECT_TRUE(context.keywords.IsEnabled(3));
        // Leaves the block by exception, so that only the scope's destructor can restore the set.
        throw 1;
    }
    catch (int)
    {
    }
    EXPECT_EQ(context.keywords, before);
}

TEST_F(PassApplicationTest, HashesFollowTheValuesTheyCover)
{
    Shader* shader = BuildColorShader(
        "Hashed", [](SerializedShaderState& state) { state.culling.name = FastPropertyName("_Cull"); }, {FloatProperty("_Cull", 2.0f)});
    Prismal::Pass& pass = FirstPass(shader);
    // The two sheets differ in colour but agree in cull mode, which separates the program hash
    // from the state hash.
    PassSheetPtr a = NewPassSheet();
    a->SetVector(FastPropertyName("_Color"), Vector4f(1, 0, 0, 1), 0);
    a->SetFloat(FastPropertyName("_Cull"), 0, 1.0f);
    PassSheetPtr b = NewPassSheet();
    b->SetVector(FastPropertyName("_Color"), Vector4f(0, 1, 0, 1), 0);
    b->SetFloat(FastPropertyName("_Cull"), 0, 1.0f);

    const uint32_t valuesA = pass.ComputeProgramValuesHash(shader, context, *a);
    // The same input must hash the same twice, or the inequality checks below would prove nothing.
    EXPECT_EQ(pass.ComputeProgramValuesHash(shader, context, *a), valuesA);
    EXPECT_NE(pass.ComputeProgramValuesHash(shader, context, *b), valuesA);
    // This overload takes a keyword set in place of the context. One more keyword changes the hash
    // even though the shader's only variant uses none.
    ShaderKeywordSet other = context.keywords;
    other.Enable(50);
    EXPECT_NE(pass.ComputeProgramValuesHash(shader, other, *a), valuesA);

    const uint32_t stateA = pass.GetState().ComputeStatePropertyHash(a.get(), nullptr);
    EXPECT_EQ(pass.GetState().ComputeStatePropertyHash(b.get(), nullptr), stateA) << "the colour drives no state";
    // Changes the one property that the state reads, so now the state hash must move.
    b->SetFloat(FastPropertyName("_Cull"), 0, 2.0f);
    EXPECT_NE(pass.GetState().ComputeStatePropertyHash(b.get(), nullptr), stateA);
    // With a single state name the hash covers just the four bytes of its float value; the name
    // itself does not enter.
    const float one = 1.0f;
    EXPECT_EQ(stateA, ComputeXXHash32(&one, sizeof(one), kXXHashDefaultSeed));
    // An empty name list yields 0.
    EXPECT_EQ(ComputeStatePropertyHash(dynamic_array<int32_t>(kMemTempAlloc), a.get(), nullptr), 0u);
}
} // namespace
