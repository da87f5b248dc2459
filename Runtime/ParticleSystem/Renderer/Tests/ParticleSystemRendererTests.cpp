/*
 * Drives the particle renderer through its own calls and checks what it stores, which meshes it
 * accepts, how stream lists become vertex layouts and how many particles a mesh draw takes. The
 * fixture creates renderers and meshes, records them, and destroys them after the test. A typical
 * test changes a setting, lets SetMesh or UpdateVertexStreamLayout rebuild the derived data, and
 * reads that data back. Two small structs take the renderer's place on the stored side, so that
 * chosen fields can be read, or older data written, by name. The layout hash is the recurring
 * signal: 0 means the layout must be rebuilt.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectTransfer.h"
#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/BaseClasses/Tests/GameObjectTestSupport.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Misc/ModuleRegistration.h"
#include "Runtime/ParticleSystem/Component/ParticleSystem.h"
#include "Runtime/ParticleSystem/Component/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemState.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/Renderer/ParticleSystemRenderer.h"
#include "Runtime/ParticleSystem/Renderer/ParticleSystemRendererModule.h"
#include "Runtime/ParticleSystem/Renderer/Tests/ParticleRendererTestSupport.h"
#include "Runtime/Scripting/InternalCallManifest.h"
#include "Runtime/Serialize/SafeReader.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tests/RuntimeShaderTestSupport.h"

// Stands at global scope, ahead of the unnamed namespace, because the last test reaches the
// module's manifest through velto_module_calls_VeltoParticleSystemRenderer. Inside the unnamed
// namespace the same declarations would belong to this translation unit alone.
VELTO_MODULE_INTERNAL_CALLS(VeltoParticleSystemRenderer)

namespace
{
const char kOneSubMesh[] = "Particle system meshes will only work with exactly one (1) sub mesh";

// Compares whole messages, not substrings, so a test that expects 1 also pins the exact wording,
// including the mesh and object names built into it.
size_t CountMessages(const LogCapture& log, const std::string& text)
{
    size_t count = 0;
    for (const std::string& message : log.Messages())
        count += message == text ? 1u : 0u;
    return count;
}

// The stored fields a test reads back, by name, from a written renderer.
struct StoredRendererExcerpt
{
    // Carries the same type name as the renderer, since the excerpt is read from bytes described
    // by the renderer's own type tree.
    static const char* GetTypeString() { return "ParticleSystemRenderer"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(maxParticleSize, "m_MaxParticleSize");
        transfer.Transfer(lengthScale, "m_LengthScale");
        transfer.Transfer(normalDirection, "m_NormalDirection");
        transfer.Transfer(vertexStreams, "m_VertexStreams");
    }
    // The initial values differ from what the default-settings test expects (0.5, 2 and 1, and
    // four stream ids), so a field that is not found by its stored name shows up as a failure
    // instead of passing by luck.
    float maxParticleSize = 0.0f;
    float lengthScale = 0.0f;
    float normalDirection = 0.0f;
    dynamic_array<uint8_t> vertexStreams{kMemDefault};
};

// Data of an older version: the fields the conversions read.
struct StoredOldRenderer
{
    static const char* GetTypeString() { return "ParticleSystemRenderer"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The version is given before the fields because the reader chooses its conversions by it.
        // Changing this number alone makes the same values be read as different generations of
        // data.
        transfer.SetVersion(version);
        transfer.Transfer(renderMode, "m_RenderMode");
        transfer.Transfer(alignment, "m_RenderAlignment");
        transfer.Transfer(pivot, "m_Pivot");
        // From version 3 on no mask is written, so a renderer reading such data has nothing to
        // convert and keeps the stream list it started with.
        if (version <= 2)
            transfer.Transfer(mask, "m_VertexStreamMask");
    }
    int version = 2;
    uint16_t renderMode = 0;
    int32_t alignment = 0;
    Vector3f pivot = Vector3f::zero;
    int32_t mask = 27;
};

// Turns a terminated id buffer into a list that compares directly with int literals. The loop
// stops at the end marker or at kParticleVertexStreamCount, whichever comes first, so a buffer
// without a marker is not read past that count.
std::vector<int> StreamList(const uint8_t* ids)
{
    std::vector<int> list;
    for (int i = 0; i < kParticleVertexStreamCount && ids[i] != kParticleStreamListEnd; ++i)
        list.push_back(ids[i]);
    return list;
}

// Owns what the tests create, in two groups with different lifetimes: game objects, which take
// their components with them, and objects that belong to no game object, such as meshes, materials
// and loose renderers.
class ParticleSystemRendererTest : public testing::Test
{
protected:
    void SetUp() override { EnsureParticleRendererClassesForTests(); }
    void TearDown() override
    {
        // Loose renderers read from a written one name its game object:
        // they go first.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            if (Object* object = InstanceIDToObjectIfLoaded(*it))
                Object::DeleteInstance(object);
        for (GameObject* gameObject : m_GameObjects)
            DestroyObjectImmediate(gameObject);
    }

    // Makes a renderer without a game object, for tests that read serialized data into it. It goes
    // into m_Objects because no game object will destroy it.
    ParticleSystemRenderer& NewLoose()
    {
        ParticleSystemRenderer* renderer = CreateObjectFromCode<ParticleSystemRenderer>();
        m_Objects.push_back(renderer->GetInstanceID());
        return *renderer;
    }

    // Makes a renderer as a component of a new game object. Only the game object is recorded,
    // since destroying it destroys the component; recording the renderer as well would give it two
    // owners. The name matters to tests that expect it in a warning.
    ParticleSystemRenderer& NewRenderer(const char* name = "Sparks")
    {
        GameObject& gameObject = MakeTestGameObject(name, true);
        m_GameObjects.push_back(&gameObject);
        Component* component = AddComponentInternal(gameObject, TypeOf<ParticleSystemRenderer>(), nullptr);
        EXPECT_NE(component, nullptr);
        return *static_cast<ParticleSystemRenderer*>(component);
    }

    // One triangle sub-mesh (or `subMeshes` copies of it) over three vertices.
    Mesh& NewMesh(const char* name, bool readable = true, uint32_t subMeshes = 1)
    {
        Mesh* mesh = CreateObjectFromCode<Mesh>();
        mesh->SetName(name);
        m_Objects.push_back(mesh->GetInstanceID());
        // These corners give bounds of x from -1 to 1 and y from 0 to 2, which the mesh bounds
        // checks rely on. Changing them means changing those expectations too.
        const Vector3f positions[] = {Vector3f(-1, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 2, 0)};
        mesh->SetVertices(positions, 3);
        mesh->SetSubMeshCount(subMeshes, false);
        const uint32_t indices[] = {0, 1, 2};
        for (uint32_t s = 0; s < subMeshes; ++s)
            EXPECT_TRUE(mesh->SetIndices(indices, 3, s, kPrimitiveTriangles, true, 0));
        // Set last, so vertices and indices go in before a mesh is marked unreadable.
        mesh->SetIsReadable(readable);
        return *mesh;
    }

    // Raw pointers, so a test must not destroy one of these game objects itself. m_Objects holds
    // IDs instead, which allows a test to delete a mesh early.
    std::vector<GameObject*> m_GameObjects;
    std::vector<InstanceID> m_Objects;
};
} // namespace

TEST_F(ParticleSystemRendererTest, ANewRendererStoresTheDefaultStreamsAndSizes)
{
    ParticleSystemRenderer& renderer = NewRenderer();
    EXPECT_EQ(renderer.GetRendererType(), static_cast<uint32_t>(kRendererParticleSystem));
    EXPECT_EQ(renderer.GetShadowCastingMode(), 0u);
    EXPECT_FALSE(renderer.GetReceiveShadows());

    TypeTree tree;
    // The type tree describes the layout of the bytes written next. With it the excerpt can pick
    // four fields out by name and pass over the rest of the renderer's data.
    GenerateTypeTree(renderer, tree, kNoTransferFlags);
    const std::vector<uint8_t> bytes = WriteBinaryWith([&renderer](StreamBinaryWriter& writer) { renderer.DispatchTransferWrite(writer); });
    StoredRendererExcerpt stored;
    SafeReadValue(bytes, tree, stored);
    EXPECT_EQ(std::vector<uint8_t>(stored.vertexStreams.begin(), stored.vertexStreams.end()), (std::vector<uint8_t>{0, 1, 3, 4}));
    EXPECT_FLOAT_EQ(stored.maxParticleSize, 0.5f);
    EXPECT_FLOAT_EQ(stored.lengthScale, 2.0f);
    EXPECT_FLOAT_EQ(stored.normalDirection, 1.0f);
}

// Writes a renderer with settings changed from their defaults and reads the bytes into a second
// one, so a field missed on either side shows up as a default value or as a wrong byte count.
TEST_F(ParticleSystemRendererTest, AWrittenRendererReadsBackWithItsSettingsAndAStaleLayout)
{
    ParticleSystemRenderer& renderer = NewRenderer();
    renderer.SetRenderMode(kParticleRenderStretched);
    renderer.SetLengthScale(3.5f);
    renderer.SetPivot(Vector3f(0.25f, 0.5f, 1.0f));
    renderer.SetMaskInteraction(kMaskInteractionOutsideMask);
    const uint8_t streams[] = {kParticleStreamPosition, kParticleStreamColor, kParticleStreamTexCoord0, kParticleStreamCenter};
    renderer.SetVertexStreams(streams, 4);
    renderer.SetUseCustomVertexStreams(true);
    const std::vector<uint8_t> bytes = WriteBinaryWith([&renderer](StreamBinaryWriter& writer) { renderer.DispatchTransferWrite(writer); });

    ParticleSystemRenderer& copy = NewLoose();
    // Builds a layout before the read. Without a nonzero hash here, the check for 0 at the end
    // would hold even if reading left the layout untouched.
    copy.UpdateVertexStreamLayout(false);
    ASSERT_NE(copy.GetStreamLayoutHash(), 0u);
    BytesCache blocks(bytes);
    StreamBinaryReader reader;
    reader.GetCachedReader().InitRead(blocks.Cache(), 0, bytes.size());
    copy.DispatchTransferRead(reader);
    // The read must end exactly at the last written byte. A field written but not read, or read
    // with another size, would leave the position elsewhere even if the values checked below
    // happened to match.
    EXPECT_EQ(reader.GetCachedReader().End(), bytes.size());
    EXPECT_EQ(copy.GetRenderMode(), kParticleRenderStretched);
    EXPECT_FLOAT_EQ(copy.GetLengthScale(), 3.5f);
    EXPECT_FLOAT_EQ(copy.GetPivot().z, 1.0f);
    EXPECT_EQ(copy.GetMaskInteraction(), kMaskInteractionOutsideMask);
    EXPECT_TRUE(copy.GetUseCustomVertexStreams());
    EXPECT_EQ(StreamList(copy.GetVertexStreams()), (std::vector<int>{0, 3, 4, 10}));
    EXPECT_EQ(copy.GetStreamLayoutHash(), 0u) << "every read marks the layout stale";
}

// Calls CheckConsistency after setting values that are out of range, in the wrong order or not a
// number. The expected results are compared with EXPECT_FLOAT_EQ, which a NaN can never satisfy,
// so a NaN that survives the check fails the test.
TEST_F(ParticleSystemRendererTest, TheConsistencyCheckKeepsSizesOrderedAndFlipAndNormalsInTheUnitRange)
{
    struct Case
    {
        float min, max, normal;
        Vector3f flip;
        float expectedMin, expectedMax, expectedNormal;
        Vector3f expectedFlip;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The maximum is raised to the minimum, not the reverse: 0.3 and 0.1 become 0.3 and 0.3. A NaN
    // counts as 0 first, so a minimum of 0.2 with a NaN maximum ends as 0.2 and 0.2. Normal
    // direction and each flip component are clamped to 0..1, as when a flip of (-0.5, 0.5, 7)
    // becomes (0, 0.5, 1).
    const Case cases[] = {
        {-1.0f, -2.0f, 1.0f, Vector3f(-0.5f, 0.5f, 7.0f), 0.0f, 0.0f, 1.0f, Vector3f(0.0f, 0.5f, 1.0f)},
        {0.3f, 0.1f, 2.0f, Vector3f::zero, 0.3f, 0.3f, 1.0f, Vector3f::zero},
        {nan, 0.4f, -3.0f, Vector3f::zero, 0.0f, 0.4f, 0.0f, Vector3f::zero},
        {0.2f, nan, nan, Vector3f(nan, 1.0f, nan), 0.2f, 0.2f, 0.0f, Vector3f(0.0f, 1.0f, 0.0f)},
    };
    for (const Case& c : cases)
    {
        // A new renderer for each case keeps the values of one row from reaching the next.
        ParticleSystemRenderer& renderer = NewRenderer();
        renderer.SetMinParticleSize(c.min);
        renderer.SetMaxParticleSize(c.max);
        renderer.SetNormalDirection(c.normal);
        renderer.SetFlip(c.flip);
        renderer.CheckConsistency();
        EXPECT_FLOAT_EQ(renderer.GetMinParticleSize(), c.expectedMin) << c.min;
        EXPECT_FLOAT_EQ(renderer.GetMaxParticleSize(), c.expectedMax) << c.max;
        EXPECT_FLOAT_EQ(renderer.GetNormalDirection(), c.expectedNormal) << c.normal;
        EXPECT_FLOAT_EQ(renderer.GetFlip().x, c.expectedFlip.x);
        EXPECT_FLOAT_EQ(renderer.GetFlip().y, c.expectedFlip.y);
        EXPECT_FLOAT_EQ(renderer.GetFlip().z, c.expectedFlip.z);
    }
}

// Separates the mesh slots a caller sets from the cached table the renderer draws from. Slots may
// have gaps; the cached table has none, so a cached index is not a slot number.
TEST_F(ParticleSystemRendererTest, UsableMeshesArePackedFromTheFirstEntryAndCountedBySlot)
{
    ParticleSystemRenderer& renderer = NewRenderer();
    Mesh& first = NewMesh("First");
    Mesh& third = NewMesh("Third");
    renderer.SetMesh(0, first.GetInstanceID());
    // Slot 1 stays empty. The mesh from slot 2 therefore lands at cached index 1, and the count is
    // 2 because two slots are filled.
    renderer.SetMesh(2, third.GetInstanceID());
    EXPECT_EQ(renderer.GetCachedMesh(0), &first);
    EXPECT_EQ(renderer.GetCachedMesh(1), &third);
    EXPECT_EQ(renderer.GetCachedMesh(2), nullptr);
    EXPECT_EQ(renderer.GetMeshCount(), 2);
    // A cached mesh lists the renderer among its users, which is how the renderer hears of changes
    // to it. One entry per mesh is the rule: a second would remain after a single removal.
    EXPECT_EQ(first.GetObjectUsers().size_slow(), 1u);
    EXPECT_EQ(third.GetObjectUsers().size_slow(), 1u);
    ASSERT_TRUE(renderer.HasMeshBounds());
    EXPECT_FLOAT_EQ(renderer.GetMeshBoundsMin().x, -1.0f);
    EXPECT_FLOAT_EQ(renderer.GetMeshBoundsMax().y, 2.0f);

    // The same meshes again: each stays listed once.
    renderer.UpdateCachedMeshes();
    EXPECT_EQ(first.GetObjectUsers().size_slow(), 1u);

    // A destroyed mesh leaves the table through its message.
    renderer.SetMesh(2, kInstanceIDNone);
    Object::DeleteInstance(&first);
    EXPECT_EQ(renderer.GetCachedMesh(0), nullptr);
    EXPECT_EQ(third.GetObjectUsers().size_slow(), 0u);
}

// Contrasts two kinds of rejection. An unreadable mesh loses its slot, while a mesh with two
// sub-meshes keeps its slot and is only left out of the cached table.
TEST_F(ParticleSystemRendererTest, AnUnreadableMeshIsDroppedWithItsWarningAndOneWithTwoSubMeshesIsKeptButIgnored)
{
    ParticleSystemRenderer& renderer = NewRenderer("Smoke");
    Mesh& locked = NewMesh("Locked", false);
    Mesh& split = NewMesh("Split", true, 2);
    // Capturing starts before both SetMesh calls. The unreadable mesh warns exactly once across
    // them, because its reference is gone by the time the second call is made.
    LogCapture log;
    renderer.SetMesh(0, locked.GetInstanceID());
    renderer.SetMesh(1, split.GetInstanceID());
    EXPECT_EQ(CountMessages(log, "No mesh data available for mesh Locked on particle system Smoke. Make sure Read/Write Enabled is set in "
                                 "the importer to work on the particle system renderer"),
              1u);
    EXPECT_TRUE(renderer.GetMesh(0).IsNull()) << "the unreadable mesh's reference is dropped";
    EXPECT_EQ(renderer.GetMesh(1).GetInstanceID(), split.GetInstanceID()) << "the two-sub-mesh mesh stays referenced";
    EXPECT_GE(CountMessages(log, kOneSubMesh), 1u);
    EXPECT_EQ(renderer.GetCachedMesh(0), nullptr);
    // GetMeshCount counts filled slots, not usable meshes: Split is counted although nothing is
    // cached, there are no bounds and the mesh does not list the renderer as a user.
    EXPECT_EQ(renderer.GetMeshCount(), 1);
    EXPECT_FALSE(renderer.HasMeshBounds());
    EXPECT_EQ(split.GetObjectUsers().size_slow(), 0u);
}

TEST_F(ParticleSystemRendererTest, MeshesOfLinesPointsOrQuadsAreKeptButIgnoredWithAnError)
{
    struct Case
    {
        const char* name;
        int topology;
        std::vector<uint32_t> indices;
        bool cached;
    };
    // The index lists are valid for their topology over three vertices, so topology alone decides
    // the outcome: only triangles and triangle strips are cached.
    const Case cases[] = {
        {"Lines", kPrimitiveLines, {0, 1, 1, 2, 2, 0}, false}, {"LineStrip", kPrimitiveLineStrip, {0, 1, 2, 0}, false},
        {"Points", kPrimitivePoints, {0, 1, 2}, false},        {"Quads", kPrimitiveQuads, {0, 1, 2, 0}, false},
        {"Triangles", kPrimitiveTriangles, {0, 1, 2}, true},   {"TriangleStrip", kPrimitiveTriangleStrip, {0, 1, 2}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ParticleSystemRenderer& renderer = NewRenderer("Embers");
        Mesh& mesh = NewMesh(c.name);
        // Replaces the triangle that NewMesh put into sub-mesh 0, before the renderer sees the
        // mesh. SetMesh then meets the tested topology on its first look, and one message is
        // expected for each rejected mesh.
        ASSERT_TRUE(mesh.SetIndices(c.indices.data(), static_cast<uint32_t>(c.indices.size()), 0, c.topology, true, 0));
        LogCapture log;
        renderer.SetMesh(0, mesh.GetInstanceID());
        const std::string message = std::string("Particle system meshes will only work with triangles or triangle strips (mesh ") + c.name +
                                    " on particle system Embers has lines, points or quads)";
        EXPECT_EQ(CountMessages(log, message.c_str()), c.cached ? 0u : 1u);
        EXPECT_EQ(renderer.GetCachedMesh(0), c.cached ? &mesh : nullptr);
        EXPECT_EQ(renderer.GetMesh(0).GetInstanceID(), mesh.GetInstanceID()) << "the reference stays";
        EXPECT_EQ(renderer.GetMeshCount(), 1);
        EXPECT_EQ(mesh.GetObjectUsers().size_slow(), c.cached ? 1u : 0u);
        EXPECT_EQ(renderer.HasMeshBounds(), c.cached);
    }
}

// After the single SetMesh call the mesh is edited only directly. Each edit must reach the
// renderer and rebuild its table; a stale strip copy could hold indices beyond a vertex buffer
// that has since become shorter.
TEST_F(ParticleSystemRendererTest, AChangedMeshRebuildsTheTableSoNoStripCopyOutlivesItsIndices)
{
    ParticleSystemRenderer& renderer = NewRenderer();
    renderer.SetRenderMode(kParticleRenderMesh);
    Mesh& mesh = NewMesh("Ribbon");
    const Vector3f five[] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0), Vector3f(0, 2, 0)};
    mesh.SetVertices(five, 5);
    const uint32_t longStrip[] = {0, 1, 2, 3, 4};
    ASSERT_TRUE(mesh.SetIndices(longStrip, 5, 0, kPrimitiveTriangleStrip, true, 0));
    renderer.SetMesh(0, mesh.GetInstanceID());
    // Strips are kept as expanded triangle lists: 5 strip indices make 5 - 2 = 3 triangles, or 9
    // indices.
    ASSERT_EQ(renderer.GetStripIndices(0).size(), 9u);

    ParticleSystemParticles particles(kMemTempAlloc);
    particles.Reserve(32);
    // The expected totals follow the 4 particles in use, not the 32 reserved: 4 particles times 3
    // indices gives 12.
    particles.Resize(4);
    ParticleMeshBlock block{};

    // A triangle list now: the mesh's own indices, 16-bit, drawable there.
    const uint32_t triangle[] = {0, 1, 2};
    ASSERT_TRUE(mesh.SetIndices(triangle, 3, 0, kPrimitiveTriangles, true, 0));
    EXPECT_TRUE(renderer.GetStripIndices(0).empty());
    EXPECT_TRUE(renderer.PrepareMeshDraw(block, particles, false));
    EXPECT_EQ(block.totalIndexCount, 4u * 3u);
    EXPECT_EQ(block.indexFormat, 0);

    // A shorter strip over fewer vertices: the copy holds only indices
    // below the new vertex count.
    const uint32_t shortStrip[] = {2, 1, 0};
    ASSERT_TRUE(mesh.SetIndices(shortStrip, 3, 0, kPrimitiveTriangleStrip, true, 0));
    const Vector3f three[] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    mesh.SetVertices(three, 3);
    ASSERT_EQ(mesh.GetVertexCount(), 3u);
    // Three strip indices make one triangle, so the copy shrinks from 9 entries to {2, 1, 0}.
    // Index 4 of the first strip would now lie outside the 3 vertices.
    const dynamic_array<uint32_t>& strip = renderer.GetStripIndices(0);
    EXPECT_EQ(std::vector<uint32_t>(strip.begin(), strip.end()), (std::vector<uint32_t>{2, 1, 0}));
    EXPECT_TRUE(renderer.PrepareMeshDraw(block, particles, true));
    EXPECT_EQ(block.totalVertexCount, 4u * 3u);
    EXPECT_EQ(block.totalIndexCount, 4u * 3u);

    // Lines now: the mesh leaves the table with its error.
    LogCapture log;
    const uint32_t lines[] = {0, 1, 1, 2};
    ASSERT_TRUE(mesh.SetIndices(lines, 4, 0, kPrimitiveLines, true, 0));
    EXPECT_EQ(renderer.GetCachedMesh(0), nullptr);
    EXPECT_TRUE(renderer.GetStripIndices(0).empty());
    EXPECT_EQ(log.Messages().size(), 1u);
    // A true result does not mean there is something to draw. With an empty table the call
    // succeeds and reports zero meshes, so callers need to look at meshCount.
    EXPECT_TRUE(renderer.PrepareMeshDraw(block, particles, true));
    EXPECT_EQ(block.meshCount, 0);
}

// Feeds data of versions 1 to 3 through the renderer's conversions. The stored pivot is (1, 2, 3)
// and the stored alignment is world in each case, so differences in the results come from version,
// render mode and mask.
TEST_F(ParticleSystemRendererTest, OldStreamMasksBecomeListsAndOldPivotsAndMeshAlignmentsAreConverted)
{
    struct Case
    {
        int version;
        uint16_t mode;
        int32_t mask;
        std::vector<int> streams;
        bool custom;
        Vector3f pivot;
        int32_t alignment;
    };
    // Mask 27 has bits 0, 1, 3 and 4 set and does not turn custom streams on; 59 adds bit 5 and
    // does. Version 3 has no mask, so the default list stays. The stretched case halves the pivot,
    // giving (0.5, 1, 1.5), and the mesh case turns world alignment into local.
    const Case cases[] = {
        {2, kParticleRenderBillboard, 27, {0, 1, 3, 4, 5}, false, Vector3f(1, 2, 3), kParticleAlignWorld},
        {1, kParticleRenderBillboard, 59, {0, 1, 3, 4, 5, 5, 8, 9}, true, Vector3f(1, 2, 3), kParticleAlignWorld},
        {3, kParticleRenderStretched, 0, {0, 1, 3, 4}, false, Vector3f(0.5f, 1.0f, 1.5f), kParticleAlignWorld},
        {3, kParticleRenderMesh, 0, {0, 1, 3, 4}, false, Vector3f(1, 2, 3), kParticleAlignLocal},
    };
    for (const Case& c : cases)
    {
        StoredOldRenderer stored;
        stored.version = c.version;
        stored.renderMode = c.mode;
        stored.mask = c.mask;
        stored.pivot = Vector3f(1, 2, 3);
        stored.alignment = kParticleAlignWorld;
        ParticleSystemRenderer& renderer = NewLoose();
        SafeReadInto(stored, renderer);
        EXPECT_EQ(StreamList(renderer.GetVertexStreams()), c.streams) << c.version << " " << c.mask;
        EXPECT_EQ(renderer.GetUseCustomVertexStreams(), c.custom) << c.version << " " << c.mask;
        EXPECT_FLOAT_EQ(renderer.GetPivot().x, c.pivot.x) << c.version;
        EXPECT_FLOAT_EQ(renderer.GetPivot().z, c.pivot.z) << c.version;
        EXPECT_EQ(renderer.GetRenderAlignment(), c.alignment) << c.version;
        EXPECT_FALSE(renderer.GetEnableGPUInstancing()) << "instancing is off before version 5";
        EXPECT_FALSE(renderer.GetApplyActiveColorSpace());
    }
}

// Follows one renderer through building, invalidating and rebuilding its layout, using the hash to
// tell the states apart.
TEST_F(ParticleSystemRendererTest, TheQuadLayoutAndACustomListGiveTheirStridesAndOnlyTheFirstMaterialInvalidatesThem)
{
    ParticleSystemRenderer& renderer = NewRenderer();
    uint16_t formats[kParticleVertexChannelCount] = {};
    renderer.UpdateVertexStreamLayout(false, formats);
    // The four default streams add up to 12 + 12 + 4 + 8 = 36 bytes. They fill channels 0, 1, 3
    // and 4, which is binary 11011 or 0x1B.
    EXPECT_EQ(renderer.GetLayout().stride, 36u);
    EXPECT_EQ(renderer.GetLayout().channelMask, 0x1Bu);
    EXPECT_EQ(formats[kParticleVertexChannelTexCoord0], kParticleChannelFloat2);
    EXPECT_NE(renderer.GetVertexFormat(), nullptr);
    const uint32_t hash = renderer.GetStreamLayoutHash();
    ASSERT_NE(hash, 0u);

    // Slot 1 must exist before it can be set. Clearing slot 0 invalidates the layout even though
    // no real material is involved, so callers must update the layout again after touching that
    // slot.
    renderer.SetMaterialCount(2);
    renderer.SetMaterial(kInstanceIDNone, 1);
    EXPECT_EQ(renderer.GetStreamLayoutHash(), hash) << "slot 1 keeps the layout";
    renderer.SetMaterial(kInstanceIDNone, 0);
    EXPECT_EQ(renderer.GetStreamLayoutHash(), 0u) << "slot 0 decides on instancing";
    renderer.UpdateVertexStreamLayout(false);
    EXPECT_EQ(renderer.GetStreamLayoutHash(), hash) << "the same list hashes the same";

    const uint8_t custom[] = {kParticleStreamPosition, kParticleStreamColor, kParticleStreamTexCoord0, kParticleStreamCenter,
                              kParticleStreamSize1};
    renderer.SetVertexStreams(custom, 5);
    renderer.SetUseCustomVertexStreams(true);
    renderer.UpdateVertexStreamLayout(false, formats);
    // Position 12, color 4, texture coordinates 8, center 12 and size 4 make 40 bytes. The last
    // three are 2 + 3 + 1 = 6 floats packed without gaps, so the first texture coordinate channel
    // takes four and the next takes the remaining two.
    EXPECT_EQ(renderer.GetLayout().stride, 40u);
    EXPECT_EQ(formats[kParticleVertexChannelTexCoord0], kParticleChannelFloat4);
    EXPECT_EQ(formats[kParticleVertexChannelTexCoord0 + 1], kParticleChannelFloat2);
}

// Passes 60 ids where 45 fit. The extra ones are dropped and the end marker sits at index 45, so
// code that walks the list still finds its end. Repeated ids are kept and use up room like others.
TEST_F(ParticleSystemRendererTest, AStoredListLongerThanTheBufferIsCutAfter45Ids)
{
    ParticleSystemRenderer& renderer = NewRenderer();
    std::vector<uint8_t> ids(60, kParticleStreamCenter);
    renderer.SetVertexStreams(ids.data(), static_cast<int>(ids.size()));
    EXPECT_EQ(StreamList(renderer.GetVertexStreams()).size(), 45u);
    EXPECT_EQ(renderer.GetVertexStreams()[45], kParticleStreamListEnd);
}

// Resets a particle system twice on one game object, then uses the renderer that the first reset
// added to check the service functions, which find it from the game object alone.
TEST_F(ParticleSystemRendererTest, AResetToDefaultsGivesTheSystemARendererAndTheSeamsAnswerThroughIt)
{
    GameObject& gameObject = MakeTestGameObject("Fire", true);
    m_GameObjects.push_back(&gameObject);
    Component* component = AddComponentInternal(gameObject, TypeOf<ParticleSystem>(), nullptr);
    ASSERT_NE(component, nullptr);
    static_cast<ParticleSystem*>(component)->ResetToDefaults();
    ParticleSystemRenderer* renderer = gameObject.QueryComponent<ParticleSystemRenderer>();
    ASSERT_NE(renderer, nullptr);
    static_cast<ParticleSystem*>(component)->ResetToDefaults();
    int renderers = 0;
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
        renderers += dynamic_cast<ParticleSystemRenderer*>(&gameObject.GetComponentAtIndex(i)) != nullptr ? 1 : 0;
    EXPECT_EQ(renderers, 1) << "a second reset adds none";

    // The overrides come before the install call, so the functions it puts in place last only for
    // this test.
    Seam<ParticleSystemRendererServices>::ScopedOverride system;
    Seam<ParticleRendererPreparationServices>::ScopedOverride preparation;
    InstallParticleSystemRendererServices();
    renderer->SetRenderMode(kParticleRenderMesh);
    EXPECT_EQ(GetParticleSystemRendererServices().renderMode(gameObject), kParticleRenderMesh);
    // Back to billboards before the layout is refreshed: in mesh mode with no cached mesh the
    // stride would be 0, not 36.
    renderer->SetRenderMode(kParticleRenderBillboard);
    EXPECT_EQ(GetParticleRendererPreparationServices().refreshVertexLayout(gameObject, false), 36u);
    EXPECT_EQ(GetParticleRendererPreparationServices().geometryBlock(gameObject), &renderer->GetGeometryBlock());
    // The two ids are an inclusive range, so passing the same id twice asks about a single stream.
    // Center and the ids after it are not in the default list, which makes the second answer
    // false.
    EXPECT_TRUE(GetParticleSystemRendererServices().hasVertexStreamIn(gameObject, kParticleStreamColor, kParticleStreamColor));
    EXPECT_FALSE(GetParticleSystemRendererServices().hasVertexStreamIn(gameObject, kParticleStreamCenter, kParticleStreamCurrentNoise3));
}

// In mesh mode the active streams depend on what the first cached mesh contains, so the order
// counts: normals and both UV sets are filled in before SetMesh, and the layout is updated after
// it.
TEST_F(ParticleSystemRendererTest, TheMeshModeListFollowsMeshZerosChannelsAndAnEmptyTableGivesAnEmptyList)
{
    ParticleSystemRenderer& renderer = NewRenderer();
    renderer.SetRenderMode(kParticleRenderMesh);
    renderer.UpdateVertexStreamLayout(false);
    EXPECT_TRUE(StreamList(renderer.GetLayout().activeStreams).empty()) << "no cached mesh";
    EXPECT_EQ(renderer.GetLayout().stride, 0u);

    Mesh& mesh = NewMesh("Shard");
    const Vector3f normals[] = {Vector3f(0, 0, -1), Vector3f(0, 0, -1), Vector3f(0, 0, -1)};
    mesh.SetNormals(normals, 3);
    const float uvs[] = {0, 0, 1, 0, 0.5f, 1};
    mesh.SetUVs(0, uvs, 3, 2);
    mesh.SetUVs(1, uvs, 3, 2);
    renderer.SetMesh(0, mesh.GetInstanceID());
    EXPECT_FALSE(renderer.CanUseProceduralInstancing()) << "no material";
    uint16_t formats[kParticleVertexChannelCount] = {};
    // Passing true does not force instancing. Without a material the renderer cannot use it, and
    // the list stays the one for meshes copied on the CPU.
    renderer.UpdateVertexStreamLayout(true, formats);
    EXPECT_EQ(StreamList(renderer.GetLayout().activeStreams), (std::vector<int>{0, 1, 3, 4, 5}));
    // The first four streams take 36 bytes, as for quads, and the Float4 in the second texture
    // coordinate channel adds 16, which gives 52.
    EXPECT_EQ(renderer.GetLayout().stride, 52u);
    EXPECT_EQ(formats[kParticleVertexChannelTexCoord0], kParticleChannelFloat2);
    EXPECT_EQ(formats[kParticleVertexChannelTexCoord0 + 1], kParticleChannelFloat4);
}

// Uses one block for a series of draws and changes the index width, the mesh kind and the
// instanced flag, to show which of them limits the particle count or stops the draw.
TEST_F(ParticleSystemRendererTest, TheMeshDrawFitsParticlesUnderTheSixteenBitLimitAndRefusesAStripThere)
{
    ParticleSystemRenderer& renderer = NewRenderer();
    renderer.SetRenderMode(kParticleRenderMesh);
    // 300 vertices, one triangle.
    Mesh& wide = NewMesh("Wide");
    std::vector<Vector3f> positions(300, Vector3f(0, 0, 0));
    wide.SetVertices(positions.data(), 300);
    const uint32_t triangle[] = {0, 1, 2};
    ASSERT_TRUE(wide.SetIndices(triangle, 3, 0, kPrimitiveTriangles, true, 0));
    renderer.SetMesh(0, wide.GetInstanceID());
    ParticleSystemParticles particles(kMemTempAlloc);
    particles.Reserve(512);
    particles.Resize(500);
    ParticleMeshBlock block{};
    LogCapture log;
    EXPECT_TRUE(renderer.PrepareMeshDraw(block, particles, false));
    EXPECT_EQ(block.meshCount, 1);
    // With 16-bit indices only whole particles are kept: 65535 / 300 rounds down to 218, which
    // uses 65400 vertices. The message gives the unclamped need, 500 * 300 = 150000. The draw
    // still succeeds with fewer particles, and 32-bit indices bring back all 500.
    EXPECT_EQ(block.totalVertexCount, 218u * 300u);
    EXPECT_EQ(block.totalIndexCount, 218u * 3u);
    EXPECT_EQ(block.indexFormat, 0);
    EXPECT_EQ(
        CountMessages(log, "Mesh particle system has too many vertices - some particles will be ignored (150000 exceeds limit of 65535)"),
        1u);
    EXPECT_TRUE(renderer.PrepareMeshDraw(block, particles, true));
    EXPECT_EQ(block.indexFormat, 1);
    EXPECT_EQ(block.totalVertexCount, 500u * 300u);

    // A strip mesh needs 32-bit output indices.
    Mesh& strip = NewMesh("Strip");
    // The repeated 2 makes the second and third triangles degenerate, but the first one, 0 1 2, is
    // real, so the strip copy cannot be empty.
    const uint32_t indices[] = {0, 1, 2, 2, 1};
    ASSERT_TRUE(strip.SetIndices(indices, 5, 0, kPrimitiveTriangleStrip, true, 0));
    renderer.SetMesh(0, strip.GetInstanceID());
    ASSERT_FALSE(renderer.GetStripIndices(0).empty());
    // 500 particles of 3 vertices need only 1500, far below the limit, so this refusal comes from
    // the strip and not from size.
    EXPECT_FALSE(renderer.PrepareMeshDraw(block, particles, false));
    EXPECT_TRUE(renderer.PrepareMeshDraw(block, particles, true));

    // Instanced: the meshes only, no limit.
    block.instanced = 1;
    EXPECT_TRUE(renderer.PrepareMeshDraw(block, particles, false));
    EXPECT_EQ(block.totalVertexCount, 0u);
}

// Keeps the mesh, material and shader variant ready for instancing and varies only the compute
// shader capability, so a changed answer can come from nothing else.
TEST_F(ParticleSystemRendererTest, InstancedMeshParticlesNeedADeviceThatRunsComputeShaders)
{
    // A static initializer runs once per process, and the name checks skip classes another test
    // has registered. The registry is initialized after the additions so that it includes them.
    static const bool registered = []
    {
        if (FindTypeByName("Shader") == nullptr)
            VELTO_ENSURE_CLASS_FOR_TESTS(Shader, "Core");
        if (FindTypeByName("ScriptMapper") == nullptr)
            VELTO_ENSURE_CLASS_FOR_TESTS(ScriptMapper, "Core");
        if (FindTypeByName("Material") == nullptr)
            VELTO_ENSURE_CLASS_FOR_TESTS(Material, "Core");
        InitializeTypeRegistry();
        return true;
    }();
    (void)registered;
    Seam<MaterialServices>::ScopedOverride materialServices;
    // Answers yes for instancing support in general, which leaves the compute capability as the
    // deciding condition.
    materialServices->isInstancingSupported = [] { return true; };
    Seam<ParticleSystemRendererServices>::ScopedOverride system;
    Seam<ParticleRendererPreparationServices>::ScopedOverride preparation;
    InstallParticleSystemRendererServices();
    // A shader on the null device whose only pass has a procedural instancing variant.
    ScopedGfxDeviceEnvironment environment;
    RecordingGfxDevice device;
    device.SetRenderer(kGfxRendererNull);
    SetGfxDevice(&device);
    SerializedPass pass = MakePass("P", nullptr);
    pass.m_HasProceduralInstancingVariant = true;
    Shader* shader = CreateObjectFromCode<Shader>();
    m_Objects.push_back(shader->GetInstanceID());
    BuildShaderFromParsedForm(shader, MakeParsedShader("Instanced particles", {MakeSubShader({pass})}));
    Material* material = Material::CreateMaterial(shader, 0);
    m_Objects.push_back(material->GetInstanceID());

    ParticleSystemRenderer& renderer = NewRenderer();
    renderer.SetRenderMode(kParticleRenderMesh);
    renderer.SetMesh(0, NewMesh("Shard").GetInstanceID());
    renderer.SetMaterial(material->GetInstanceID(), 0);
    GraphicsCaps& caps = GetGraphicsCaps();
    // The capabilities are shared by the whole process, so the original bits are saved and put
    // back. The loop changes the compute bit only and leaves the others as they were.
    const uint32_t savedCaps = caps.shaderCaps;
    for (bool compute : {true, false})
    {
        SCOPED_TRACE(compute);
        caps.shaderCaps = compute ? savedCaps | kShaderCapsComputeShaders : savedCaps & ~kShaderCapsComputeShaders;
        // Without compute shaders the instance buffer has no device storage:
        // the meshes are copied on the CPU with the non-instanced list.
        EXPECT_EQ(renderer.CanUseProceduralInstancing(), compute);
        // The service must agree with the renderer's own answer. If they differed, the layout
        // could be built for one path and the geometry prepared for the other.
        EXPECT_EQ(GetParticleRendererPreparationServices().usesInstancing(renderer.GetGameObject()), compute);
        renderer.UpdateVertexStreamLayout(true);
        // The mesh has positions only, so the CPU list is position and color. The instanced list
        // adds stream 9 to them.
        EXPECT_EQ(StreamList(renderer.GetLayout().activeStreams), compute ? (std::vector<int>{0, 3, 9}) : (std::vector<int>{0, 3}));
    }
    // The checks above are EXPECT, not ASSERT, so a failure still reaches this cleanup. The device
    // is a local object and must be unset before it goes out of scope, or the global pointer would
    // dangle.
    caps.shaderCaps = savedCaps;
    renderer.SetMaterial(kInstanceIDNone, 0);
    Shader::ProcessPendingUnsupported();
    SetGfxDevice(nullptr);
}

// The module's own manifest binds every particle call to its function: the
// player registers them with the module, with no line elsewhere.
TEST_F(ParticleSystemRendererTest, TheModulesManifestBindsEveryParticleCall)
{
    size_t count = 0;
    // The call returns the entries and writes their number into count, which bounds the loop
    // below.
    const InternalCallManifestEntry* entries = velto_module_calls_VeltoParticleSystemRenderer::GetInternalCallManifest(count);
    std::vector<std::string> names;
    for (size_t i = 0; i < count; ++i)
    {
        names.push_back(entries[i].name);
        EXPECT_NE(entries[i].registerCall, nullptr) << entries[i].name;
    }
    // Compares the full list in order, so adding, removing or reordering a bound call means
    // updating it here. A slash separates a nested class from its outer class, and the double
    // colon precedes the method.
    EXPECT_EQ(names, (std::vector<std::string>{
                         "VeltoEngine.ParticleSystem::Internal_EmitOld",
                         "VeltoEngine.ParticleSystem::Emit_Internal",
                         "VeltoEngine.ParticleSystem::Emit_Injected",
                         "VeltoEngine.ParticleSystem/EmissionModule::SetRateOverTime",
                         "VeltoEngine.ParticleSystem/MainModule::SetStartColor",
                         "VeltoEngine.ParticleSystem/MainModule::GetStartColor",
                         "VeltoEngine.ParticleSystemRenderer::Internal_GetMeshCount",
                     }));
}
