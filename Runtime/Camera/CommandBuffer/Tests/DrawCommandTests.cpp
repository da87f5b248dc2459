/*
 * Follows draw commands from their recorded bytes to the calls they make on a recording device.
 * Prepare turns a buffer's materials, source textures and draw entries into the state of one
 * execution, appending nodes to the queue, and ExecuteRenderingCommands then runs the stream
 * against that state. Some tests fill the state by hand and watch a node callback that records
 * into s_Draws; others use real meshes, renderers and materials and watch device hooks. The state
 * has to be destroyed after each execution, and the queue emptied before the objects its nodes
 * refer to are deleted.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/BaseClasses/Tests/GameObjectTestSupport.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Camera/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Camera/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Camera/CommandBuffer/Tests/RenderCommandWriter.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNodeQueue.h"
#include "Runtime/GfxDevice/InstancingMode.h"
#include "Runtime/GfxDevice/Tests/TestDynamicVBO.h"
#include "Runtime/Graphics/GraphicsHelper/RenderTargetClear.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshGpu.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshRenderer.h"
#include "Runtime/Graphics/Mesh/Tests/MeshGpuTestSupport.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Shaders/GpuProgramParameters.h"
#include "Runtime/Shaders/InstancedProperties.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Shaders/ShaderAssetServices.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Shaders/Tests/GpuProgramStateSnapshot.h"
#include "Runtime/Shaders/Tests/RuntimeShaderTestSupport.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// What the node's draw callback saw: node, sub-mesh and whether the
// material's keyword was on.
struct SeenDraw
{
    uint32_t node;
    int32_t subMesh;
    bool materialKeyword;
};
// A draw callback is a plain function without a user pointer, so its results and inputs live at
// file level. SetUp resets all three for each test.
std::vector<SeenDraw> s_Draws;
const ShaderPassContext* s_Context = nullptr;
int32_t s_MaterialKeyword = -1;

// The keyword is read during the draw, because the material's keywords are only on for that time
// and would be gone after the execution.
void RecordDraw(const RenderNodeQueue&, uint32_t nodeIndex, uint32_t, int32_t subMesh)
{
    s_Draws.push_back(SeenDraw{nodeIndex, subMesh, s_Context->keywords.IsEnabled(s_MaterialKeyword)});
}

// A class is registered only when its name is not found yet, since other tests in the same process
// may have registered it. The registry is initialized after the last registration, and the static
// makes the block run once.
void EnsureDrawCommandClassesForTests()
{
    EnsureCameraClassesForTests();
    static const bool registered = []
    {
        if (FindTypeByName("Shader") == nullptr)
            VELTO_ENSURE_CLASS_FOR_TESTS(Shader, "Core");
        if (FindTypeByName("ScriptMapper") == nullptr)
            VELTO_ENSURE_CLASS_FOR_TESTS(ScriptMapper, "Core");
        if (FindTypeByName("Mesh") == nullptr)
            VELTO_ENSURE_CLASS_FOR_TESTS(Mesh, "Core");
        if (FindTypeByName("Material") == nullptr)
            VELTO_ENSURE_CLASS_FOR_TESTS(Material, "Core");
        InitializeTypeRegistry();
        return true;
    }();
    (void)registered;
}

// Shaders on the camera tests' recording device (the null renderer's
// programs), a material slot 0 and draw entry 0 whose node the test gives
// (the state is filled by hand, as the renderers and meshes would fill it).
class DrawCommandTest : public CameraTest
{
    Seam<ShaderAssetServices>::ScopedOverride m_ShaderAssetServicesSeam;
    Seam<BuiltinShaderServices>::ScopedOverride m_BuiltinShaderServicesSeam;

protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        EnsureDrawCommandClassesForTests();
        ShaderRegistriesTest::ResetShaderRegistries();
        m_ShaderAssetServicesSeam.Install(nullptr);
        m_BuiltinShaderServicesSeam->load = nullptr;
        // Taken before the program services are installed, so that TearDown can put back what was
        // there.
        m_SavedPrograms.Take();
        m_Device.SetRenderer(kGfxRendererNull);
        SetBackendGfxDevice(&m_Device);
        InstallGpuProgramDeviceServices();
        // Messages that are logged once are remembered between tests; without this, an earlier
        // test could swallow a message that a later one expects.
        ClearLogMessageOnceHistory();
        m_Buffer = RenderingCommandBuffer::Create(kMemCommandBuffer);
        m_Buffer->name = "Draw buffer";
        s_Draws.clear();
        s_Context = &m_Context;
        // Created after the registries are reset, so that the index is valid for this test's
        // keywords.
        s_MaterialKeyword = ShaderKeyword::Create("_DRAW_TEST_KEYWORD", kShaderKeywordTypeUser);
    }
    void TearDown() override
    {
        m_Buffer->Release();
        // The nodes go before the materials and objects they may point to.
        m_Queue.Clear(false);
        // Each material data holds a plain pointer to its shader, so the references are released
        // before the shaders in m_Created are deleted.
        for (SharedMaterialData* material : m_Materials)
            material->Release();
        for (Object* object : m_Created)
            Object::DeleteInstance(object);
        s_Context = nullptr;
        // A default-constructed mode undoes the one set by the instanced draw test.
        SetInstancingMode(InstancingModeInfo());
        Shader::ProcessPendingUnsupported();
        Shader::CleanupClass();
        SetBackendGfxDevice(nullptr);
        m_SavedPrograms.Restore();
        CameraTest::TearDown();
    }

    // A material of a shader with one subshader of passCount passes, its
    // keyword on.
    SharedMaterialData* MakeMaterial(int32_t passCount)
    {
        std::vector<SerializedPass> passes;
        // Passes are named P0, P1 and so on; a count of 0 gives a subshader with no passes at all.
        for (int32_t i = 0; i < passCount; ++i)
            passes.push_back(MakePass(std::string("P").append(std::to_string(i)).c_str(), nullptr));
        Shader* shader = CreateObjectFromCode<Shader>();
        m_Created.push_back(shader);
        BuildShaderFromParsedForm(shader, MakeParsedShader("Draw test", {MakeSubShader(passes)}));
        SharedMaterialData* material = SharedMaterialData::Create(kMemShader);
        material->shader = shader;
        material->keywords.Enable(s_MaterialKeyword);
        // The fixture keeps the reference from Create and releases it in TearDown, so callers get
        // a borrowed pointer.
        m_Materials.push_back(material);
        return material;
    }

    static RenderNode Node(uint16_t firstSubMesh, uint16_t subMeshCount)
    {
        // Value-initialized, so the fields not set here are zero and do not vary from run to run.
        RenderNode node = RenderNode();
        node.worldMatrix = Matrix4x4f::identity;
        node.staticBatchFirstSubMesh = firstSubMesh;
        node.staticBatchSubMeshCount = subMeshCount;
        node.drawCallback = &RecordDraw;
        return node;
    }

    void Execute(SharedMaterialData* material, const RenderNode& node)
    {
        // The tests that call this list no materials or draw entries in the buffer, so Prepare
        // leaves the arrays empty and the elements pushed below land at index 0, which is what the
        // recorded commands name.
        CommandBufferState* state = CommandBufferState::Prepare(*m_Buffer, m_Queue, nullptr, nullptr);
        // This reference belongs to the state, which gives it back when it is destroyed; the
        // fixture's own one stays.
        material->AddRef();
        state->materials.push_back(nullptr);
        state->shaders.push_back(material->shader);
        state->materialData.push_back(material);
        m_Queue.GetNodes().push_back(node);
        // The queue is not emptied between executions in one test, so the new node's index comes
        // from the count: 0 the first time, 1 the second.
        state->nodeIndices.push_back(static_cast<int32_t>(m_Queue.GetNodeCount() - 1));
        ExecuteRenderingCommands(*m_Buffer, m_Context, m_Queue, *state, 0, kRenderCommandGraphicsQueue);
        CommandBufferState::Destroy(state);
    }

    void DrawRenderer(int16_t subMesh, int16_t pass)
    {
        RenderCommandWriter writer(*m_Buffer);
        // Sub-mesh and pass are 16-bit values packed between two 32-bit indices. Both indices are
        // 0, so the command uses material 0 and draw entry 0.
        uint8_t* a = writer.Begin(kRenderCommandDrawRenderer);
        RenderCommandWriter::Put(a, 0, int32_t{0});
        RenderCommandWriter::Put(a, 4, subMesh);
        RenderCommandWriter::Put(a, 6, pass);
        RenderCommandWriter::Put(a, 8, int32_t{0});
    }

    RenderingCommandBuffer* m_Buffer = nullptr;
    ShaderPassContext m_Context{kMemTempAlloc};
    RenderNodeQueue m_Queue{kMemTempAlloc};
    // One reference is held on each of these until TearDown.
    std::vector<SharedMaterialData*> m_Materials;
    // Deleted in order of creation. A test that deletes them itself has to clear the list, or
    // TearDown would delete them again.
    std::vector<Object*> m_Created;
    GpuProgramStateSnapshot m_SavedPrograms;
    // Outlives the objects the tear-down deletes.
    MeshGpuJournal m_Journal;
};

TEST_F(DrawCommandTest, DrawRendererClampsTheSubMeshToTheNodesLastAndOffsetsIt)
{
    struct Case
    {
        uint16_t first;
        uint16_t count;
        int16_t subMesh;
        int32_t drawn;
    };
    // The third row checks both steps at once: without the clamp 5 would become 9, and without the
    // offset it would be drawn as 1.
    const Case cases[] = {
        {0, 3, 7, 2}, // past the count: the last
        {0, 3, 1, 1},
        {4, 2, 5, 5}, // clamped to 1, then offset by 4
        {0, 0, 7, 7}, // no count: no clamp
    };
    SharedMaterialData* material = MakeMaterial(1);
    for (const Case& c : cases)
    {
        // The buffer is reused for each row; if the old stream stayed, the earlier draws would run
        // again and more than one would be seen.
        m_Buffer->stream.clear();
        s_Draws.clear();
        DrawRenderer(c.subMesh, 0);
        Execute(material, Node(c.first, c.count));
        ASSERT_EQ(1u, s_Draws.size()) << c.subMesh;
        EXPECT_EQ(c.drawn, s_Draws[0].subMesh) << c.first << " " << c.count << " " << c.subMesh;
    }
}

TEST_F(DrawCommandTest, PassMinusOneDrawsEveryPassWithTheMaterialKeywordsOnlyForTheDraw)
{
    SharedMaterialData* material = MakeMaterial(3);
    // Pass -1 asks for all passes of the subshader, so three passes give three callbacks from a
    // single command.
    DrawRenderer(0, -1);
    Execute(material, Node(0, 1));
    ASSERT_EQ(3u, s_Draws.size());
    for (const SeenDraw& draw : s_Draws)
        EXPECT_TRUE(draw.materialKeyword);
    // The keywords are merged into the context for the draw and taken out again, so the commands
    // that follow do not see them.
    EXPECT_FALSE(m_Context.keywords.IsEnabled(s_MaterialKeyword));
}

TEST_F(DrawCommandTest, PassMinusOneOnAPasslessSubShaderDrawsNothingSilently)
{
    LogCapture log;
    SharedMaterialData* material = MakeMaterial(0);
    // With no passes, -1 has nothing to go through. This is not an invalid index, so neither a
    // draw nor a message is expected.
    DrawRenderer(0, -1);
    Execute(material, Node(0, 1));
    EXPECT_TRUE(s_Draws.empty());
    EXPECT_TRUE(log.Messages().empty());
}

TEST_F(DrawCommandTest, AnInvalidPassIndexSkipsTheDrawAndIsReportedOncePerCommand)
{
    struct Case
    {
        RenderCommandId id;
        size_t passOffset;
        // True where the command stores its pass as a 32-bit value; the others use 16 bits.
        bool wide;
        const char* message;
    };
    const Case cases[] = {
        {kRenderCommandDrawRenderer, 6, false, "RenderingCommandBuffer: invalid pass index 5 in DrawRenderer"},
        {kRenderCommandDrawMesh, 70, false, "RenderingCommandBuffer: invalid pass index 5 in DrawMesh"},
        {kRenderCommandDrawProcedural, 68, true, "RenderingCommandBuffer: invalid pass index 5 in DrawProcedural"},
        {kRenderCommandDrawProceduralIndirect, 68, true, "RenderingCommandBuffer: invalid pass index 5 in DrawProceduralIndirect"},
        {kRenderCommandDrawMeshInstanced, 6, false, "RenderingCommandBuffer: invalid pass index 5 in DrawMeshInstanced"},
        {kRenderCommandDrawMeshInstancedIndirect, 6, false, "RenderingCommandBuffer: invalid pass index 5 in DrawMeshInstancedIndirect"},
    };
    // Two passes make 0 and 1 the valid indices, so 5 is out of range for each command in the
    // table.
    SharedMaterialData* material = MakeMaterial(2);
    for (const Case& c : cases)
    {
        LogCapture log;
        m_Buffer->stream.clear();
        RenderCommandWriter writer(*m_Buffer);
        // The same command is recorded twice, yet one message is expected. The next row's text
        // names another command, so it is reported even though the history is not cleared in
        // between.
        for (int repeat = 0; repeat < 2; ++repeat)
        {
            // Material 0, entry 0 and sheet -1 wherever the command names them.
            uint8_t* a = writer.Begin(c.id);
            // The width has to match the command's layout: a 32-bit write into a 16-bit field
            // would also overwrite the two bytes after it.
            if (c.wide)
                RenderCommandWriter::Put(a, c.passOffset, int32_t{5});
            else
                RenderCommandWriter::Put(a, c.passOffset, int16_t{5});
        }
        // Drops the calls left from the previous row, so that the search below sees this execution
        // alone.
        m_Device.ClearLog();
        Execute(material, Node(0, 1));
        EXPECT_EQ((std::vector<std::string>{c.message}), log.Messages());
        EXPECT_TRUE(s_Draws.empty());
        // An empty s_Draws says nothing about draws that bypass the node's callback, so the device
        // log is also searched for a world matrix, which would show that a draw had begun.
        for (const GfxRecordedCall& call : m_Device.GetLog())
            EXPECT_NE(kGfxOpSetWorldMatrixAndType, call.GetOperation()) << c.message;
    }
}

TEST_F(DrawCommandTest, ADrawEntryWithoutANodeDrawsNothing)
{
    SharedMaterialData* material = MakeMaterial(1);
    DrawRenderer(0, 0);
    CommandBufferState* state = CommandBufferState::Prepare(*m_Buffer, m_Queue, nullptr, nullptr);
    material->AddRef();
    state->materials.push_back(nullptr);
    state->shaders.push_back(material->shader);
    state->materialData.push_back(material);
    // Same steps as Execute, but draw entry 0 exists with -1 for its node, the value Prepare gives
    // an entry that cannot be drawn.
    state->nodeIndices.push_back(-1);
    ExecuteRenderingCommands(*m_Buffer, m_Context, m_Queue, *state, 0, kRenderCommandGraphicsQueue);
    CommandBufferState::Destroy(state);
    EXPECT_TRUE(s_Draws.empty());
}
TEST_F(DrawCommandTest, MeshEntriesGetADrawRecordAndInstancedOnesNeedTheMaterialsInstancing)
{
    // Uploads hand the geometry back through the device.
    InstallMeshGpuUpload();
    LogCapture log;
    Mesh* mesh = CreateObjectFromCode<Mesh>();
    m_Created.push_back(mesh);
    const Vector3f corners[3] = {Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 1.0f, 0.0f), Vector3f(1.0f, 0.0f, 0.0f)};
    mesh->SetVertices(corners, 3);
    const uint32_t indices[3] = {0, 1, 2};
    mesh->SetIndices(indices, 3, 0, 0, true, 0);
    Material* material = CreateObjectFromCode<Material>();
    m_Created.push_back(material);
    material->SetName("Plain");
    // Only the shader of the shared data is used here. Prepare finds materials by instance id, so
    // this test needs a real Material object.
    material->SetShader(MakeMaterial(1)->shader);
    m_Buffer->materials.push_back(material->GetInstanceID());
    RenderCommandDrawEntry plain;
    plain.meshID = mesh->GetInstanceID();
    RenderCommandDrawEntry instanced = plain;
    // Flag 1 marks the entry as one for instanced draws, which makes Prepare check the material
    // for instancing.
    instanced.flags = 1;
    // Names neither a mesh nor a renderer, so it can never get a valid node index.
    RenderCommandDrawEntry nothing;
    m_Buffer->drawEntries.push_back(plain);
    m_Buffer->drawEntries.push_back(instanced);
    m_Buffer->drawEntries.push_back(nothing);

    const auto prepare = [this]
    {
        CommandBufferState* state = CommandBufferState::Prepare(*m_Buffer, m_Queue, nullptr, nullptr);
        // Copied out because the state and its arrays are gone after Destroy.
        const std::vector<int32_t> indices(state->nodeIndices.begin(), state->nodeIndices.end());
        CommandBufferState::Destroy(state);
        return indices;
    };
    // Nodes are appended after those already in the queue.
    EXPECT_EQ((std::vector<int32_t>{0, -1, -1}), prepare());
    // Entries that end up with -1 still take a node in the queue: three entries leave three nodes,
    // so the second Prepare starts at 3 and returns 3 and 4.
    ASSERT_EQ(3u, m_Queue.GetNodeCount());
    EXPECT_NE(nullptr, m_Queue.GetNode(0).typeData);
    // The refused instanced entry's node was added but never given a draw record.
    EXPECT_EQ(nullptr, m_Queue.GetNode(1).typeData);
    const std::vector<std::string> message = {
        "CommandBuffer: material 'Plain' cannot be used with DrawMeshInstanced because it doesn't enable instancing."};
    EXPECT_EQ(message, log.Messages());

    material->SetEnableInstancingVariants(true);
    EXPECT_EQ((std::vector<int32_t>{3, 4, -1}), prepare());
    // Still the single message from the first Prepare: with instancing enabled the second one adds
    // nothing to the log.
    EXPECT_EQ(message, log.Messages());
    // Order matters here: the nodes hold draw records of the mesh, so they go first, and the
    // objects are deleted while the upload functions are still installed.
    m_Queue.Clear(false);
    for (Object* object : m_Created)
        Object::DeleteInstance(object);
    // Keeps TearDown from deleting the same objects a second time.
    m_Created.clear();
    UninstallMeshGpuUpload();
}
// What an instanced mesh draw handed the device: the sheets applied (copied
// at the call) and the instance count of each draw.
struct InstancedDrawSeen
{
    // Copies owned by this struct, since the sheet passed to the device belongs to the caller and
    // may change or go after the call. The hooks get the struct by address, so there is only one
    // owner.
    std::vector<ShaderPropertySheet*> applied;
    std::vector<uint32_t> instances;
    ~InstancedDrawSeen()
    {
        for (ShaderPropertySheet* sheet : applied)
            delete sheet;
    }
};

void RecordAppliedSheet(void* user, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
{
    // Argument 0 of the call is the sheet; a call without one is not recorded.
    if (const ShaderPropertySheet* sheet = call.Get<const ShaderPropertySheet*>(0))
        static_cast<InstancedDrawSeen*>(user)->applied.push_back(new ShaderPropertySheet(*sheet, kMemShader));
}

void RecordInstancedDraw(void* user, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
{
    // Argument 4 points to the draw's ranges. Only the first range's instance count is kept, so
    // each draw adds one number.
    if (const DrawBuffersRange* ranges = call.Get<const DrawBuffersRange*>(4))
        static_cast<InstancedDrawSeen*>(user)->instances.push_back(ranges[0].instanceCount);
}

TEST_F(DrawCommandTest, AnInstancedMeshDrawAppliesTheSheetsSharedValuesAndDrawsItsMatricesInChunks)
{
    // The mesh's buffers are made by the journal.
    m_Journal.Attach(m_Device);
    InstallMeshGpuUpload();
    RegisterBuiltinInstancedProperties();
    InstancingModeInfo mode;
    mode.mode = 1; // instancing, per-instance arrays outside constant buffers
    // Room for 65536 / 64 = 1024 matrices, so this limit does not decide the chunk size; the array
    // size of 2 declared below does.
    mode.maxInstancingBufferSize = 65536;
    SetInstancingMode(mode);
    Mesh* mesh = CreateObjectFromCode<Mesh>();
    m_Created.push_back(mesh);
    const Vector3f corners[3] = {Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 1.0f, 0.0f), Vector3f(1.0f, 0.0f, 0.0f)};
    mesh->SetVertices(corners, 3);
    const uint32_t indices[3] = {0, 1, 2};
    mesh->SetIndices(indices, 3, 0, 0, true, 0);

    // The pass's vertex program: a struct array of 2 holding the world
    // matrix per instance; "_Scale" read once for every instance.
    Shader* shader = MakeMaterial(1)->shader;
    // A reference to the shader's own vertex program: the parameters added below change it in
    // place, so they have to be there before the draw is executed.
    Prismal::SubProgram& program = *shader->GetParsedShader()->GetSubShader(0).GetPass(0).GetState().GetProgram(kShaderSlotVertex)->GetVariant(0);
    GpuProgramParameters::ConstantBuffer buffer;
    buffer.nameID = FastPropertyName("VeltoInstancing_Props").index;
    // Two elements of 64 bytes, each exactly one 4x4 float matrix.
    buffer.size = 128;
    buffer.kind = kGpuConstantBufferInstancing;
    GpuProgramParameters::StructParameter structure;
    structure.nameID = FastPropertyName("_Instances").index;
    structure.elementSize = 64;
    structure.arraySize = 2;
    structure.members.push_back({FastPropertyName("velto_ObjectToWorldArray").index, 0, 0, 4, 4});
    buffer.structs.push_back(structure);
    program.GetParameters().GetConstantBuffers().push_back(buffer);
    // Added to the program itself and not to the instancing buffer, so the draw has to take its
    // value from the sheet once for all instances.
    program.GetParameters().AddVectorParam("_Scale", 0, 2, 0, 1, -1, -1, nullptr);

    Material* material = CreateObjectFromCode<Material>();
    m_Created.push_back(material);
    material->SetShader(shader);
    // Without this, Prepare would refuse the instanced entry with a message and leave it with node
    // index -1.
    material->SetEnableInstancingVariants(true);
    m_Buffer->materials.push_back(material->GetInstanceID());
    RenderCommandDrawEntry entry;
    entry.meshID = mesh->GetInstanceID();
    entry.flags = 1;
    m_Buffer->drawEntries.push_back(entry);
    // Three instances, a shared "_Scale" and a texture.
    ShaderPropertySheet* sheet = ShaderPropertySheet::Create(kMemShader);
    Matrix4x4f matrices[3] = {Matrix4x4f::identity, Matrix4x4f::identity, Matrix4x4f::identity};
    // None of the arguments recorded below is an instance count; the three matrices in this array
    // are what make it three instances.
    sheet->SetArray(FastPropertyName("velto_ObjectToWorldArray"), kShaderPropMatrix, matrices, 3);
    sheet->SetVector(FastPropertyName("_Scale"), Vector4f(2.0f, 3.0f, 4.0f, 5.0f), kShaderPropFlagNone);
    sheet->SetTextureID(FastPropertyName("_MainTex"), 5, 2, 0);
    // The command names the sheet by its index in this list, here 0. The buffer keeps the sheet,
    // and the test does not release it.
    m_Buffer->propertySheets.push_back(sheet);
    {
        RenderCommandWriter writer(*m_Buffer);
        uint8_t* a = writer.Begin(kRenderCommandDrawMeshInstanced);
        RenderCommandWriter::Put(a, 0, int32_t{0}); // material
        RenderCommandWriter::Put(a, 4, int16_t{0}); // sub-mesh
        RenderCommandWriter::Put(a, 6, int16_t{0}); // pass
        RenderCommandWriter::Put(a, 8, int32_t{0}); // sheet
        RenderCommandWriter::Put(a, 12, int32_t{0}); // draw entry
    }

    InstancedDrawSeen seen;
    m_Device.SetHook(kGfxOpApplyShaderProperties, &RecordAppliedSheet, &seen);
    m_Device.SetHook(kGfxOpDrawBuffers, &RecordInstancedDraw, &seen);
    CommandBufferState* state = CommandBufferState::Prepare(*m_Buffer, m_Queue, nullptr, nullptr);
    EXPECT_TRUE(state->nodeIndices.size() == 1 && state->nodeIndices[0] != -1) << "the mesh entry's node";
    ExecuteRenderingCommands(*m_Buffer, m_Context, m_Queue, *state, 0, kRenderCommandGraphicsQueue);
    CommandBufferState::Destroy(state);
    // The hooks hold the address of a local and the device outlives this test body, so they are
    // removed as soon as the execution is over.
    m_Device.SetHook(kGfxOpApplyShaderProperties, nullptr, nullptr);
    m_Device.SetHook(kGfxOpDrawBuffers, nullptr, nullptr);

    // Three matrices in chunks of two make one draw of 2 instances and one of the remaining 1.
    EXPECT_EQ((std::vector<uint32_t>{2, 1}), seen.instances) << "chunks of the declared array size";
    const ShaderPropertySheet* shared = nullptr;
    // More than one sheet can be applied during the execution. The one with velto_BaseInstanceID
    // is the instanced draw's own; if several have it, the last is kept.
    for (const ShaderPropertySheet* applied : seen.applied)
        if (applied->FindFloatPropertyIndex(FastPropertyName("velto_BaseInstanceID")) >= 0)
            shared = applied;
    EXPECT_NE(nullptr, shared);
    // Falls back to -1 when no such sheet was seen, so that a failure is reported without
    // following a null pointer.
    const int32_t scale = shared != nullptr ? shared->FindVectorPropertyIndex(FastPropertyName("_Scale")) : -1;
    EXPECT_GE(scale, 0) << "the sheet's value read without instancing";
    if (scale >= 0)
    {
        EXPECT_EQ(Vector4f(2.0f, 3.0f, 4.0f, 5.0f), *shared->GetValueAtOffset<Vector4f>(shared->GetDataOffset(scale)));
    }
    EXPECT_TRUE(shared != nullptr && shared->FindPropertyIndex(FastPropertyName("_MainTex"), kShaderPropTexture) >= 0) << "the sheet's texture";
    // The instancing keyword belongs to the draw alone and must be off again for the commands that
    // come after it.
    EXPECT_FALSE(m_Context.keywords.IsEnabled(kInstancingOnKeyword));

    m_Queue.Clear(false);
    for (Object* object : m_Created)
        Object::DeleteInstance(object);
    m_Created.clear();
    UninstallMeshGpuUpload();
}

// The renderer, mesh filter and mesh renderer classes, for draw entries that
// name a renderer.
void EnsureMeshRendererClassesForDrawTests()
{
    // The order inside counts: the types are registered and the registry initialized first, then
    // the classes initialize themselves, and the message table is built last so that it covers the
    // new classes.
    static const bool registered = []
    {
        if (FindTypeByName("Renderer") == nullptr)
            VELTO_ENSURE_CLASS_FOR_TESTS(Renderer, "Core");
        if (FindTypeByName("MeshRenderer") == nullptr)
            VELTO_ENSURE_CLASS_FOR_TESTS(MeshRenderer, "Core");
        if (FindTypeByName("MeshFilter") == nullptr)
            VELTO_ENSURE_CLASS_FOR_TESTS(MeshFilter, "Core");
        InitializeTypeRegistry();
        Renderer::InitializeClass();
        MeshRenderer::InitializeClass();
        MeshFilter::InitializeClass();
        GetMessageHandler().BuildSupportTable();
        return true;
    }();
    (void)registered;
}

// What a renderer entry's draw handed the device: the world matrix and each
// draw's first range.
struct RendererDrawSeen
{
    // Stored by value, because the matrix and ranges passed to a hook are only known to be valid
    // during the call.
    std::vector<Matrix4x4f> matrices;
    std::vector<DrawBuffersRange> ranges;
};

void RecordRendererMatrix(void* user, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
{
    static_cast<RendererDrawSeen*>(user)->matrices.push_back(call.Get<const Matrix4x4f&>(0));
}

void RecordRendererDraw(void* user, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
{
    if (const DrawBuffersRange* ranges = call.Get<const DrawBuffersRange*>(4))
        static_cast<RendererDrawSeen*>(user)->ranges.push_back(ranges[0]);
}

TEST_F(DrawCommandTest, ARendererEntryIsFilledByItsMeshRendererAndDrawsItsLastSubMeshPastTheCount)
{
    // Needed before the components are added below, since AddComponentInternal looks them up by
    // type.
    EnsureMeshRendererClassesForDrawTests();
    m_Journal.Attach(m_Device);
    InstallMeshGpuUpload();
    // Two triangle sub-meshes, indices 0-2 and 3-5.
    Mesh* mesh = CreateObjectFromCode<Mesh>();
    m_Created.push_back(mesh);
    const Vector3f positions[6] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0),
                                   Vector3f(3, 0, 0), Vector3f(4, 0, 0), Vector3f(3, 2, 0)};
    mesh->SetVertices(positions, 6);
    mesh->SetSubMeshCount(2, false);
    const uint32_t first[3] = {0, 1, 2};
    const uint32_t second[3] = {3, 4, 5};
    // These three indices follow the first sub-mesh's three, so sub-mesh 1 begins at index 3. The
    // assertion on firstIndexByte relies on this.
    ASSERT_TRUE(mesh->SetIndices(first, 3, 0, kPrimitiveTriangles, true, 0));
    ASSERT_TRUE(mesh->SetIndices(second, 3, 1, kPrimitiveTriangles, true, 0));
    mesh->RecalculateBounds();

    GameObject& gameObject = MakeTestGameObject("Drawn");
    MeshFilter* filter = static_cast<MeshFilter*>(AddComponentInternal(gameObject, TypeOf<MeshFilter>(), nullptr));
    MeshRenderer* renderer = static_cast<MeshRenderer*>(AddComponentInternal(gameObject, TypeOf<MeshRenderer>(), nullptr));
    ASSERT_TRUE(filter != nullptr && renderer != nullptr);
    filter->SetMesh(mesh);
    Transform* transform = gameObject.QueryComponent<Transform>();
    ASSERT_NE(nullptr, transform);
    // A position that differs on each axis, so that the matrix in the node and on the device can
    // be recognized as this transform's.
    transform->SetPosition(Vector3f(1.0f, 2.0f, 3.0f));

    Material* material = CreateObjectFromCode<Material>();
    m_Created.push_back(material);
    material->SetShader(MakeMaterial(1)->shader);
    m_Buffer->materials.push_back(material->GetInstanceID());
    RenderCommandDrawEntry entry;
    // The entry names a renderer and no mesh, so the node's matrix, callback and draw record have
    // to come from the renderer itself.
    entry.rendererID = renderer->GetInstanceID();
    entry.materialIndex = 0;
    m_Buffer->drawEntries.push_back(entry);
    // The mesh has two sub-meshes, so 7 is clamped to the last one, index 1.
    DrawRenderer(7, 0);

    RendererDrawSeen seen;
    m_Device.SetHook(kGfxOpSetWorldMatrixAndType, &RecordRendererMatrix, &seen);
    m_Device.SetHook(kGfxOpDrawBuffers, &RecordRendererDraw, &seen);
    CommandBufferState* state = CommandBufferState::Prepare(*m_Buffer, m_Queue, nullptr, nullptr);
    ASSERT_EQ(1u, state->nodeIndices.size());
    ASSERT_NE(-1, state->nodeIndices[0]) << "the renderer fills the entry's node";
    const RenderNode& node = m_Queue.GetNode(static_cast<uint32_t>(state->nodeIndices[0]));
    EXPECT_EQ(renderer->GetInstanceID(), node.instanceID);
    EXPECT_EQ(Vector3f(1.0f, 2.0f, 3.0f), node.worldMatrix.GetPosition());
    // With the mesh's own callback in the node, RecordDraw is not called, which is why the checks
    // below use the device hooks and not s_Draws.
    EXPECT_EQ(&MeshNodeDraw, node.drawCallback);
    EXPECT_NE(nullptr, node.typeData) << "the mesh's draw record";
    ExecuteRenderingCommands(*m_Buffer, m_Context, m_Queue, *state, 0, kRenderCommandGraphicsQueue);
    CommandBufferState::Destroy(state);
    m_Device.SetHook(kGfxOpSetWorldMatrixAndType, nullptr, nullptr);
    m_Device.SetHook(kGfxOpDrawBuffers, nullptr, nullptr);

    ASSERT_FALSE(seen.matrices.empty());
    EXPECT_EQ(Vector3f(1.0f, 2.0f, 3.0f), seen.matrices[0].GetPosition()) << "the renderer's matrix";
    ASSERT_EQ(1u, seen.ranges.size());
    EXPECT_EQ(3, seen.ranges[0].indexCount);
    // Sub-mesh 1 starts after three indices, so at byte 6 with 2-byte indices and at byte 12 with
    // 4-byte ones.
    EXPECT_EQ(static_cast<int32_t>(3 * mesh->GetSharedMeshData().GetIndexSize()), seen.ranges[0].firstIndexByte) << "the last sub-mesh";

    // The node refers to the renderer and the mesh, so the queue is emptied first, then the game
    // object goes with its components, and the mesh and material follow.
    m_Queue.Clear(false);
    DestroyObjectChecked(&gameObject);
    for (Object* object : m_Created)
        Object::DeleteInstance(object);
    m_Created.clear();
    UninstallMeshGpuUpload();
}

TEST_F(DrawCommandTest, AMaterialBlitDrawsWithUnitScaleAndZeroOffsetWhateverWasRecorded)
{
    // The blit's quad goes through a dynamic VBO that keeps it.
    TestDynamicVBO::ScopedMaker vbo;
    TestDynamicVBO::Install(vbo);
    DeclareFullScreenQuadFormat();
    RenderTexture* source = CreateObjectFromCode<RenderTexture>();
    m_Created.push_back(source);
    source->SetWidth(16);
    source->SetHeight(16);
    // The source is listed by instance id, and the command's first argument is its index in this
    // list.
    m_Buffer->sourceTextures.push_back(source->GetInstanceID());
    Material* material = CreateObjectFromCode<Material>();
    m_Created.push_back(material);
    material->SetShader(MakeMaterial(1)->shader);
    material->SetTexture(FastPropertyName("_MainTex"), nullptr);
    m_Buffer->materials.push_back(material->GetInstanceID());
    {
        RenderCommandWriter writer(*m_Buffer);
        uint8_t* a = writer.Begin(kRenderCommandBlit);
        RenderCommandWriter::Put(a, 0, int32_t{0}); // the listed source
        RenderCommandWriter::Put(a, 12, int32_t{-1});
        RenderCommandWriter::Put(a, 16, int32_t{2}); // the camera target
        RenderCommandWriter::Put(a, 20, int32_t{-1});
        RenderCommandWriter::Put(a, 24, int32_t{0}); // material
        RenderCommandWriter::Put(a, 28, int16_t{0}); // pass
        // Scale (2, 3) and offset (0.5, 0.25) differ from the expected 1 and 0 in all four
        // components, so any part that reached the material would show.
        RenderCommandWriter::Put(a, 32, Vector2f(2.0f, 3.0f));
        RenderCommandWriter::Put(a, 40, Vector2f(0.5f, 0.25f));
    }

    InstancedDrawSeen seen;
    // Nothing is done with the instance counts of this struct here; only the applied sheets are
    // recorded.
    m_Device.SetHook(kGfxOpApplyShaderProperties, &RecordAppliedSheet, &seen);
    CommandBufferState* state = CommandBufferState::Prepare(*m_Buffer, m_Queue, nullptr, nullptr);
    ExecuteRenderingCommands(*m_Buffer, m_Context, m_Queue, *state, 0, kRenderCommandGraphicsQueue);
    CommandBufferState::Destroy(state);
    m_Device.SetHook(kGfxOpApplyShaderProperties, nullptr, nullptr);

    std::vector<Vector4f> scaleOffsets;
    for (const ShaderPropertySheet* applied : seen.applied)
    {
        // Not each applied sheet has to carry _MainTex_ST, so sheets without it are passed over.
        // Comparing the whole list below checks the value and also that it was applied exactly
        // once.
        const int32_t index = applied->FindVectorPropertyIndex(FastPropertyName("_MainTex_ST"));
        if (index >= 0)
            scaleOffsets.push_back(*applied->GetValueAtOffset<Vector4f>(applied->GetDataOffset(index)));
    }
    EXPECT_EQ((std::vector<Vector4f>{Vector4f(1.0f, 1.0f, 0.0f, 0.0f)}), scaleOffsets) << "one pass drawn, the source unscaled";
    EXPECT_EQ(1u, TestDynamicVBO::Of(m_Device).draws.size());
    // Deleted here, while the local that supplies the dynamic VBO still exists; the cleared list
    // leaves nothing for TearDown to delete.
    for (Object* object : m_Created)
        Object::DeleteInstance(object);
    m_Created.clear();
}
} // namespace
