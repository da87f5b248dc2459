/*
 * Tests the line renderer from its default state to its draw call: copying of shared blocks on
 * write, clamping, reading of old and current data, bounds, transform updates, geometry jobs,
 * render nodes and the animation binding. The fixture registers the classes once and removes the
 * objects each test made. Tests that need a device install a GeometryTestDevice and a buffer pool,
 * and those about shared blocks take an extra reference to stand in for a running job. Device,
 * pool and animation interface are process-wide, so each test that replaces one does so for its
 * own duration.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Allocator/PagedBuffer.h"
#include "Runtime/Animation/Binding/GenericPropertyBinding.h"
#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectTransfer.h"
#include "Runtime/BaseClasses/Tests/GameObjectTestSupport.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Camera/Culling/CullingCameraInfo.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNode.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNodeQueue.h"
#include "Runtime/Camera/RendererScene/RendererScene.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/Graphics/LineNodeDraw/LineNodeDraw.h"
#include "Runtime/Graphics/LineRenderer/Component/LineRenderer.h"
#include "Runtime/Graphics/LineRenderer/Component/LineRendererAnimation.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/Tests/GeometryTestDevice.h"
#include "Runtime/Graphics/RendererUpdates/RendererTypeUpdates.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/SafeReader.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

namespace
{
void EnsureLineRendererClassesForTests()
{
    // The static initialiser runs this once per process. The order counts: the classes are
    // registered before the type registry is initialised, the message handler is initialised
    // before the class initialisers run, and its support table is built after them.
    static const bool registered = []
    {
        EnsureObjectModelClassesRegisteredForTests();
        RegisterGameObjectTestClasses();
        VELTO_ENSURE_CLASS_FOR_TESTS(Renderer, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(LineRenderer, "Core");
        InitializeTypeRegistry();
        MessageHandler& handler = GetMessageHandler();
        handler.Initialize();
        Renderer::InitializeClass();
        LineRenderer::InitializeClass();
        handler.BuildSupportTable();
        return true;
    }();
    (void)registered;
}

// Keeps two kinds of line: components on game objects, removed with their game object, and loose
// renderers, tracked by instance ID.
class LineRendererTest : public testing::Test
{
protected:
    void SetUp() override { EnsureLineRendererClassesForTests(); }
    void TearDown() override
    {
        // Loose renderers read from a written one name its game object:
        // they go first.
        for (InstanceID id : m_Objects)
            if (Object* object = InstanceIDToObjectIfLoaded(id))
                Object::DeleteInstance(object);
        for (GameObject* gameObject : m_GameObjects)
            DestroyObjectChecked(gameObject);
        // A line that stayed in the scene would show up in this count and disturb later tests.
        EXPECT_EQ(GetRendererScene().GetNodeCount(), 0u);
    }

    // An empty list leaves the line's points alone, so NewLine() has the two default points, not
    // zero.
    LineRenderer& NewLine(const std::vector<Vector3f>& points = {})
    {
        GameObject& gameObject = MakeTestGameObject("Line", true);
        m_GameObjects.push_back(&gameObject);
        Component* component = AddComponentInternal(gameObject, TypeOf<LineRenderer>(), nullptr);
        EXPECT_NE(component, nullptr);
        LineRenderer& line = *static_cast<LineRenderer*>(component);
        if (!points.empty())
            line.SetPositions(points.data(), points.size());
        return line;
    }
    // Has no game object, so the transform pass can't be used on it. It starts without points,
    // unlike a line from NewLine, and the read test below depends on that.
    LineRenderer& NewLoose()
    {
        LineRenderer* line = CreateObjectFromCode<LineRenderer>();
        m_Objects.push_back(line->GetInstanceID());
        return *line;
    }

    std::vector<GameObject*> m_GameObjects;
    std::vector<InstanceID> m_Objects;
};

void ExpectVector(const Vector3f& actual, const Vector3f& expected)
{
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
    EXPECT_FLOAT_EQ(actual.z, expected.z);
}

TEST_F(LineRendererTest, ANewLineIsAWorldSpaceSegmentWithoutProbesOrMotionVectorsAndResetKeepsTheLoop)
{
    LineRenderer& line = NewLine();
    EXPECT_EQ(line.GetRendererType(), kRendererLine);
    // The mask covers bits 10-11, 13-14 and 15-17: 0xC00 | 0x6000 | 0x38000 = 0x3EC00. A new line
    // must have all of them zero.
    EXPECT_EQ(line.GetFlags() & ((3u << 10) | (3u << 13) | (7u << 15)), 0u);
    EXPECT_TRUE(line.GetUseWorldSpace());
    EXPECT_FALSE(line.GetLoop());
    ASSERT_EQ(line.GetPositions().points.size(), 2u);
    ExpectVector(line.GetPositions().points[1], Vector3f(0, 0, 1));
    EXPECT_FLOAT_EQ(line.GetParameters().shadowBias, 0.5f);
    EXPECT_EQ(line.GetGeometryRecord().vertexCount, 0u);

    // All three values are moved off their defaults, so the checks below can tell what Reset
    // restores from what it leaves.
    line.SetLoop(true);
    line.SetUseWorldSpace(false);
    line.GetWritableParameters().numCornerVertices = 4;
    line.Reset();
    EXPECT_TRUE(line.GetLoop()) << "the loop flag survives a reset";
    EXPECT_TRUE(line.GetUseWorldSpace());
    EXPECT_EQ(line.GetParameters().numCornerVertices, 0);
}

TEST_F(LineRendererTest, SetPositionOutsideThePointsLogsTheErrorAndAWriteLeavesAHeldBlockAsItWas)
{
    LineRenderer& line = NewLine({Vector3f(0, 0, 0), Vector3f(1, 0, 0)});
    // With two points the valid indices are 0 and 1, so -1 and 2 are the nearest ones outside on
    // either side.
    for (int32_t index : {-1, 2})
    {
        // A fresh capture for each index, so that exactly one record is expected each time.
        LogCapture log;
        line.SetPosition(index, Vector3f(9, 9, 9));
        const std::vector<LogCapture::Entry> records = log.Records();
        ASSERT_EQ(records.size(), 1u) << index;
        EXPECT_EQ(records[0].message, "LineRenderer.SetPosition index out of bounds!");
        EXPECT_EQ(records[0].type, kLogTypeError);
        EXPECT_EQ(records[0].instanceID, line.GetInstanceID());
        ExpectVector(line.GetPositions().points[0], Vector3f(0, 0, 0));
        ExpectVector(line.GetPositions().points[1], Vector3f(1, 0, 0));
    }

    // A geometry job holds the block: the write goes to a copy.
    LinePositions& held = const_cast<LinePositions&>(line.GetPositions());
    // This brings the reference count to 2, which is what makes the block shared and forces
    // SetPosition to copy it. The cast is needed because the getter returns a const reference.
    held.AddRef();
    line.SetPosition(1, Vector3f(5, 0, 0));
    EXPECT_NE(&line.GetPositions(), &held);
    ExpectVector(held.points[1], Vector3f(1, 0, 0));
    ExpectVector(line.GetPositions().points[1], Vector3f(5, 0, 0));
    // The line gave up its own reference when it moved to the copy, so the test's is the last one
    // and the Release below ends the block.
    EXPECT_EQ(held.GetRefCount(), 1);
    held.Release();
}

TEST_F(LineRendererTest, CheckConsistencyClampsCornerAndCapVerticesOnAPrivateBlock)
{
    struct Case
    {
        int32_t stored;
        int32_t kept;
    };
    // One value below the range, one above and one inside: the kept values show a range of 0 to
    // 90.
    for (const Case c : {Case{-5, 0}, Case{200, 90}, Case{7, 7}})
    {
        LineRenderer& line = NewLine();
        // Writing through GetWritableParameters does not clamp, so the out-of-range value really
        // is stored until CheckConsistency runs.
        line.GetWritableParameters().numCornerVertices = c.stored;
        line.GetWritableParameters().numCapVertices = c.stored;
        LineParameters& held = const_cast<LineParameters&>(line.GetParameters());
        // Taken after the writes above, so they land in this very block and it holds the unclamped
        // value when CheckConsistency has to copy it.
        held.AddRef();
        line.CheckConsistency();
        EXPECT_EQ(line.GetParameters().numCornerVertices, c.kept) << c.stored;
        EXPECT_EQ(line.GetParameters().numCapVertices, c.kept) << c.stored;
        EXPECT_EQ(held.numCornerVertices, c.stored) << "the held block is not written";
        held.Release();
    }
}

// A line renderer as a version-1 file stored it: widths and colours at the
// two ends, and the world-space flag under its old name.
struct StoredVersion1Parameters
{
    // The stored type carries the name of the real one, so its data is read as that of the current
    // class.
    static const char* GetTypeString() { return "LineParameters"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The version number marks the data as the old layout with two widths and two colours.
        transfer.SetVersion(1);
        transfer.Transfer(startWidth, "startWidth");
        transfer.Transfer(endWidth, "endWidth");
        transfer.Transfer(startColor, "m_StartColor");
        transfer.Transfer(endColor, "m_EndColor");
    }
    float startWidth = 4.0f;
    float endWidth = 1.0f;
    ColorRGBA32 startColor{255, 0, 0, 255};
    // An alpha of 51 is 51 / 255 = 0.2, the value expected at the end of the gradient.
    ColorRGBA32 endColor{0, 0, 255, 51};
};

struct StoredVersion1LineRenderer
{
    static const char* GetTypeString() { return "LineRenderer"; }
    // Writes just the fields this test needs. The base renderer's fields are absent, as is the
    // loop flag, so the read also has to cope with missing members.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(positions, "m_Positions");
        transfer.Transfer(parameters, "m_Parameters");
        transfer.Transfer(worldSpace, "m_WorldSpace");
        transfer.Align();
    }
    dynamic_array<Vector3f> positions{kMemDefault};
    StoredVersion1Parameters parameters;
    bool worldSpace = false;
};

TEST_F(LineRendererTest, AVersion1RecordBecomesAMultiplierWithATwoKeyCurveAndGradientAndNoShadowBias)
{
    StoredVersion1LineRenderer stored;
    stored.positions.push_back(Vector3f(1, 2, 3));
    LineRenderer& line = NewLoose();
    SafeReadInto(stored, line);

    ASSERT_EQ(line.GetPositions().points.size(), 1u);
    ExpectVector(line.GetPositions().points[0], Vector3f(1, 2, 3));
    EXPECT_FALSE(line.GetUseWorldSpace()) << "\"m_WorldSpace\" is read as \"m_UseWorldSpace\"";
    const LineParameters& parameters = line.GetParameters();
    // Multiplier times curve gives the stored widths back: 4 * 1 = 4 at the start and 4 * 0.25 = 1
    // at the end.
    EXPECT_FLOAT_EQ(parameters.widthMultiplier, 4.0f);
    EXPECT_FLOAT_EQ(parameters.widthCurve.Evaluate(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(parameters.widthCurve.Evaluate(1.0f), 0.25f);
    // A new line has a shadow bias of 0.5, so this 0 comes from the conversion and not from the
    // defaults.
    EXPECT_FLOAT_EQ(parameters.shadowBias, 0.0f);
    // The gradient is evaluated at four times at once. Lane 0 is the start and lane 1 the end; the
    // last two lanes only fill the array and are not checked.
    const float times[4] = {0.0f, 1.0f, 0.0f, 0.0f};
    const GradientColors4 colors = parameters.colorGradient.EvaluateBlend(times);
    EXPECT_FLOAT_EQ(colors.r[0], 1.0f);
    EXPECT_FLOAT_EQ(colors.a[0], 1.0f);
    EXPECT_FLOAT_EQ(colors.b[1], 1.0f);
    EXPECT_FLOAT_EQ(colors.r[1], 0.0f);
    EXPECT_NEAR(colors.a[1], 0.2f, 1e-6f);

    // Narrow ends keep a multiplier of 1.
    stored.parameters.startWidth = 0.5f;
    stored.parameters.endWidth = 0.25f;
    LineRenderer& narrow = NewLoose();
    SafeReadInto(stored, narrow);
    EXPECT_FLOAT_EQ(narrow.GetParameters().widthMultiplier, 1.0f);
    // With a multiplier of 1 the curve holds the stored width itself, 1 * 0.5 = 0.5.
    EXPECT_FLOAT_EQ(narrow.GetParameters().widthCurve.Evaluate(0.0f), 0.5f);
}

TEST_F(LineRendererTest, AWrittenLineReadsBackAndAReadLeavesAHeldBlockAlone)
{
    LineRenderer& line = NewLine({Vector3f(1, 0, 0), Vector3f(2, 0, 0), Vector3f(3, 1, 0)});
    // The flags, the width multiplier, the corner count and the shadow bias all differ from a new
    // line's values, so a field lost on the way would be noticed. The fractions are exact in
    // binary.
    line.SetLoop(true);
    line.SetUseWorldSpace(false);
    LineParameters& parameters = line.GetWritableParameters();
    parameters.widthMultiplier = 0.75f;
    parameters.numCornerVertices = 3;
    parameters.numCapVertices = 2;
    parameters.alignment = 1;
    parameters.textureMode = 2;
    parameters.shadowBias = 0.125f;
    parameters.generateLightingData = true;

    TypeTree tree;
    // The tree describes the layout of the bytes written next, so both have to come from the same
    // line with the same transfer flags.
    GenerateTypeTree(line, tree, kNoTransferFlags);
    const std::vector<uint8_t> bytes = WriteBinaryWith([&line](StreamBinaryWriter& writer) { line.DispatchTransferWrite(writer); });
    // The last fields are two single-byte flags, so the total is a multiple of four only through
    // the Align that ends the transfer.
    EXPECT_EQ(bytes.size() % 4, 0u);

    LineRenderer& copy = NewLoose();
    LinePositions& held = const_cast<LinePositions&>(copy.GetPositions());
    // The block is empty at this point. Holding it makes the read replace it, and it must still be
    // empty afterwards although three points were read.
    held.AddRef();
    BytesCache blocks(bytes);
    // The safe reader finds fields through the type tree; the plain binary reader further down has
    // no tree and relies on the order of the fields alone.
    SafeReader reader(kNoTransferFlags, kMemDefault, tree.Root(), 0, bytes.size());
    reader.GetCachedReader().InitRead(blocks.Cache(), 0, bytes.size());
    copy.DispatchTransferSafeRead(reader);
    EXPECT_TRUE(held.points.empty()) << "the read went to a private block";
    held.Release();

    ASSERT_EQ(copy.GetPositions().points.size(), 3u);
    ExpectVector(copy.GetPositions().points[2], Vector3f(3, 1, 0));
    EXPECT_TRUE(copy.GetLoop());
    EXPECT_FALSE(copy.GetUseWorldSpace());
    const LineParameters& read = copy.GetParameters();
    EXPECT_FLOAT_EQ(read.widthMultiplier, 0.75f);
    EXPECT_EQ(read.numCornerVertices, 3);
    EXPECT_EQ(read.numCapVertices, 2);
    EXPECT_EQ(read.alignment, 1);
    EXPECT_EQ(read.textureMode, 2);
    EXPECT_FLOAT_EQ(read.shadowBias, 0.125f);
    EXPECT_TRUE(read.generateLightingData);

    LineRenderer& binary = NewLoose();
    BytesCache binaryBlocks(bytes);
    StreamBinaryReader binaryReader;
    binaryReader.GetCachedReader().InitRead(binaryBlocks.Cache(), 0, bytes.size());
    binary.DispatchTransferRead(binaryReader);
    // Ending exactly at the last byte shows that reading and writing agree on each field's size
    // and padding.
    EXPECT_EQ(binaryReader.GetCachedReader().End(), bytes.size());
    EXPECT_FLOAT_EQ(binary.GetParameters().shadowBias, 0.125f);
    EXPECT_EQ(binary.GetPositions().points.size(), 3u);
}

TEST_F(LineRendererTest, BoundsAreThePointsBoxWidenedByHalfTheWidthInTheLinesOwnSpace)
{
    LineRenderer& line = NewLoose();
    const Vector3f points[2] = {Vector3f(0, 0, 0), Vector3f(2, 0, 0)};
    line.SetPositions(points, 2);
    Matrix4x4f world;
    world.SetTranslate(Vector3f(10, 0, 0));

    line.UpdateBoundsFromMatrix(world);
    const TransformInfo& info = line.GetRendererData().transformInfo;
    // The points span x 0 to 2, so the centre is 1 and the half size 1; half the width of 1 adds
    // 0.5 to each axis, giving extents (1.5, 0.5, 0.5).
    ExpectVector(info.worldAABB.GetCenter(), Vector3f(1, 0, 0));
    ExpectVector(info.worldAABB.GetExtent(), Vector3f(1.5f, 0.5f, 0.5f));
    // World-space points give the world box directly, and the local one comes from the inverse
    // matrix: 1 - 10 = -9.
    ExpectVector(info.localAABB.GetCenter(), Vector3f(-9, 0, 0));

    // The same points now count as local, so the boxes swap roles: the local centre is 1 and the
    // world centre 1 + 10 = 11.
    line.SetUseWorldSpace(false);
    line.UpdateBoundsFromMatrix(world);
    ExpectVector(info.localAABB.GetCenter(), Vector3f(1, 0, 0));
    ExpectVector(info.worldAABB.GetCenter(), Vector3f(11, 0, 0));
    ExpectVector(info.worldAABB.GetExtent(), Vector3f(1.5f, 0.5f, 0.5f));
}

TEST_F(LineRendererTest, TheTransformPassReachesMovedLinesAcrossReparentingAndLeavesADisabledOneAsItWas)
{
    GameObject& root = MakeTestGameObject("Root", true);
    m_GameObjects.push_back(&root);
    LineRenderer& moved = NewLine({Vector3f(0, 0, 0), Vector3f(2, 0, 0)});
    LineRenderer& disabled = NewLine({Vector3f(0, 0, 0), Vector3f(0, 2, 0)});
    // In local space the world box follows the transform, so a missed update shows in the bounds
    // as well as in the matrix.
    for (LineRenderer* line : {&moved, &disabled})
        line->SetUseWorldSpace(false);
    moved.GetGameObject().GetTransform().SetParent(&root.GetTransform());
    RendererTypeUpdates& updates = GetRendererTypeUpdates();
    // The context value plays the part of the frame number and comes back through
    // GetLastTransformUpdateFrame for each line that was updated.
    updates.SetContextValue(1);
    // This pass uses up the changes made by creating and parenting the objects, so the later ones
    // see only the moves in between.
    updates.UpdateType(nullptr, kRendererLine);

    disabled.SetEnabled(false);
    // A copy, not a reference: the comparison below needs the values from before the move.
    const TransformInfo kept = disabled.GetRendererData().transformInfo;
    root.GetTransform().SetLocalPosition(Vector3f(0.0f, 3.0f, 0.0f));
    disabled.GetGameObject().GetTransform().SetLocalPosition(Vector3f(5.0f, 5.0f, 5.0f));
    updates.SetContextValue(2);
    updates.UpdateType(nullptr, kRendererLine);
    // This one is a reference, so the checks after the second reparenting read the updated values
    // through it.
    const TransformInfo& info = moved.GetRendererData().transformInfo;
    ExpectVector(info.worldMatrix.GetPosition(), Vector3f(0.0f, 3.0f, 0.0f));
    // The points' centre (1, 0, 0) is carried by the parent's move of 3 along y.
    ExpectVector(info.worldAABB.GetCenter(), Vector3f(1.0f, 3.0f, 0.0f));
    EXPECT_EQ(moved.GetLastTransformUpdateFrame(), 2);
    EXPECT_EQ(std::memcmp(&disabled.GetRendererData().transformInfo, &kept, sizeof(TransformInfo)), 0) << "a disabled line is not reached";

    GameObject& other = MakeTestGameObject("OtherRoot", true);
    m_GameObjects.push_back(&other);
    // The local position stays (0, 0, 0), so from now on the line's world position equals that of
    // its new parent.
    moved.GetGameObject().GetTransform().SetParent(&other.GetTransform(), kLocalPositionStays);
    updates.SetContextValue(3);
    updates.UpdateType(nullptr, kRendererLine);
    other.GetTransform().SetLocalPosition(Vector3f(0.0f, 0.0f, 6.0f));
    // The former parent moves too. If the line still followed it, the y expected as 0 below would
    // be 9.
    root.GetTransform().SetLocalPosition(Vector3f(0.0f, 9.0f, 0.0f));
    updates.SetContextValue(4);
    updates.UpdateType(nullptr, kRendererLine);
    ExpectVector(info.worldMatrix.GetPosition(), Vector3f(0.0f, 0.0f, 6.0f));
    ExpectVector(info.worldAABB.GetCenter(), Vector3f(1.0f, 0.0f, 6.0f));
    EXPECT_EQ(moved.GetLastTransformUpdateFrame(), 4);
}

TEST_F(LineRendererTest, ShadowCasterGeometryTakesTheShadowBiasAndAlignedLinesLookFromBehindAlongTheirZ)
{
    LineRenderer& line = NewLoose();
    Matrix4x4f toCamera = Matrix4x4f::identity;
    Matrix4x4f cameraToWorld = Matrix4x4f::identity;
    LineGeometryJobData data{};
    // The loose line has no points; the count of 2 is merely stored in the record, since nothing
    // is built here.
    line.FillGeometryJobData(data, toCamera, cameraToWorld, 2, true);
    EXPECT_FLOAT_EQ(data.shadowBias, 0.5f);
    line.FillGeometryJobData(data, toCamera, cameraToWorld, 2, false);
    EXPECT_FLOAT_EQ(data.shadowBias, 0.0f);

    // Along Z: world position (0, 0, 5), bounds extent 2 at most.
    TransformInfo& info = line.GetRendererData().transformInfo;
    // Matrix and bounds are written directly, because a loose line gets none from the transform
    // pass.
    info.worldMatrix.SetTranslate(Vector3f(0, 0, 5));
    info.worldAABB = AABB(Vector3f(0, 0, 5), Vector3f(1, 2, 0.5f));
    line.GetWritableParameters().alignment = 1;
    line.FillGeometryJobData(data, toCamera, cameraToWorld, 2, false);
    // The largest extent is 2, so the viewpoint lies 1 + 2 = 3 behind the line: 5 - 3 = 2.
    ExpectVector(data.cameraToWorld.GetPosition(), Vector3f(0, 0, 2));
    ExpectVector(Vector3f(data.cameraToWorld(0, 2), data.cameraToWorld(1, 2), data.cameraToWorld(2, 2)), Vector3f(0, 0, -1));
    // The two matrices must be inverse to each other, so the viewpoint itself maps to the origin.
    // That holds here because the line is in world space and no world matrix is multiplied in.
    ExpectVector(data.toCamera.MultiplyPoint3(Vector3f(0, 0, 2)), Vector3f(0, 0, 0));
}

// Vertex x of the ribbon vertex at the byte, as the job wrote it.
float VertexX(const GeometryTestDevice::Buffer& buffer, uint64_t byte)
{
    float x = 0.0f;
    // The bytes are copied because the buffer is a plain byte array, not an array of floats.
    std::memcpy(&x, buffer.bytes.data() + byte, sizeof(x));
    return x;
}

TEST_F(LineRendererTest, OneCameraPlacesItsLinesAtMultiplesOfTheirStridesAndTheJobsWriteThemAndLetGo)
{
    GeometryTestDevice device;
    ScopedDynamicGeometry geometry(device);
    // The temporary buffer comes from a pool of the device's buffers.
    static GeometryTestDevice* s_Device;
    // The pool's functions capture nothing and reach the device through this static pointer. It
    // outlives the test, so it is set anew on each run.
    s_Device = &device;
    const TempGeometryBufferPool pool = {[](uint64_t size, uint32_t target) -> GfxBuffer*
                                         {
                                             GfxBufferDesc desc;
                                             desc.size = size;
                                             desc.target = target;
                                             return s_Device->CreateBuffer(desc);
                                         },
                                         [](GfxBuffer*) {}};
    Seam<TempGeometryBufferPool>::ScopedOverride poolSeam(pool);

    LineRenderer& unlit = NewLine({Vector3f(0, 0, 0), Vector3f(0, 1, 0)});
    LineRenderer& single = NewLine({Vector3f(0, 0, 0)});
    LineRenderer& lit = NewLine({Vector3f(3, 0, 0), Vector3f(3, 1, 0)});
    lit.GetWritableParameters().generateLightingData = true;
    single.GetWritableParameters();

    // The line without geometry sits in the middle, so the lit line's list index 2 differs from
    // its job slot 1.
    BaseRenderer* const renderers[3] = {&unlit, &single, &lit};
    CullingCameraInfo camera;
    LineRenderer::ScheduleGeometryJobs(renderers, 3, camera);

    const LineGeometryRecord& first = unlit.GetGeometryRecord();
    const LineGeometryRecord& second = lit.GetGeometryRecord();
    // Two points give two vertices each. At 24 bytes per vertex the unlit line fills 4 * 24 = 96
    // bytes, and the lit one, at 52 bytes per vertex, starts at 2 * 52 = 104.
    EXPECT_EQ(first.vertexCount, 4u);
    EXPECT_EQ(first.firstByte, 0u);
    EXPECT_EQ(first.generateLightingData, 0);
    EXPECT_EQ(single.GetGeometryRecord().vertexCount, 0u) << "one point draws nothing";
    EXPECT_EQ(second.vertexCount, 4u);
    EXPECT_EQ(second.firstByte, 104u) << "the first multiple of 52 at or after 96";
    EXPECT_EQ(second.generateLightingData, 1);
    ASSERT_NE(first.buffer.buffer, nullptr);
    // Both lines belong to one batch, so they share the buffer and the fence and differ only in
    // their first byte.
    EXPECT_EQ(first.buffer.buffer, second.buffer.buffer);
    EXPECT_EQ(first.fenceId, second.fenceId);
    EXPECT_GE(first.fenceId, 0);

    int fence = first.fenceId;
    // The vertex bytes and the reference counts below are settled only once the jobs are done, so
    // this wait comes first.
    device.WaitGeometryJob(fence);
    const GeometryTestDevice::Buffer& bytes = GeometryTestDevice::AsBuffer(first.buffer.buffer);
    // The width of 1 puts the vertices at x -0.5 and 0.5. The absolute value leaves open which
    // side is written first.
    EXPECT_FLOAT_EQ(std::fabs(VertexX(bytes, 0)), 0.5f) << "a unit-wide ribbon across the segment";
    // The pair lies half a width to either side of x 3, so the sum is 2.5 + 3.5 = 6 in either
    // order.
    EXPECT_FLOAT_EQ(VertexX(bytes, 104) + VertexX(bytes, 104 + 52), 6.0f) << "the lit line's first pair straddles x 3";
    EXPECT_EQ(unlit.GetPositions().GetRefCount(), 1) << "the jobs dropped their references";
    EXPECT_EQ(lit.GetParameters().GetRefCount(), 1);

    // The node draws the line's strip from its first vertex.
    RenderNodeQueue queue(kMemRenderer);
    // Room for a single node, which the fill below must return as index 0.
    queue.GetNodes().resize_uninitialized(1);
    PagedBuffer allocator(queue.GetPageAllocator());
    lit.SetMaterialCount(0);
    const RenderNodeFillContext context{0.0f, 0, &allocator};
    ASSERT_EQ(lit.FillRenderNode(queue, context), 0u);
    const RenderNode& node = queue.GetNode(0);
    EXPECT_EQ(node.drawFlags, 1u);
    // The kind 12 combined with the lighting byte 1.
    EXPECT_EQ(node.batchKey, 13u);
    ASSERT_EQ(node.drawCallback, &DrawGeometryJobNode);
    EXPECT_EQ(node.multiDrawCallback, &DrawGeometryJobNodesBatched);
    node.drawCallback(queue, 0, 0xFFFFFFFF, 0);
    ASSERT_EQ(device.draws.size(), 1u);
    // The draw counts in vertices, not bytes: 104 / 52 = 2. This is why a line has to start at a
    // multiple of its stride.
    EXPECT_EQ(device.draws[0].range.firstVertex, 2);
    EXPECT_EQ(device.draws[0].range.vertexCount, 4);
    EXPECT_EQ(device.draws[0].range.topology, kPrimitiveTriangleStrip);

    EXPECT_EQ(single.FillRenderNode(queue, context), 0xFFFFFFFFu) << "no vertices, no node";
}

TEST_F(LineRendererTest, AGeometryRecordOfAnEarlierFrameDrawsNothingOnceTheFramesWaitPointHasPassed)
{
    GeometryTestDevice device;
    ScopedDynamicGeometry geometry(device);
    static GeometryTestDevice* s_Device;
    static std::vector<GfxBuffer*>* s_Returned;
    // Collects the buffers given back to the pool, so the test can see when the wait point
    // releases them.
    std::vector<GfxBuffer*> returned;
    s_Device = &device;
    s_Returned = &returned;
    const TempGeometryBufferPool pool = {[](uint64_t size, uint32_t target) -> GfxBuffer*
                                         {
                                             GfxBufferDesc desc;
                                             desc.size = size;
                                             desc.target = target;
                                             return s_Device->CreateBuffer(desc);
                                         },
                                         [](GfxBuffer* buffer) { s_Returned->push_back(buffer); }};
    Seam<TempGeometryBufferPool>::ScopedOverride poolSeam(pool);

    LineRenderer& earlier = NewLine({Vector3f(0, 0, 0), Vector3f(0, 1, 0)});
    LineRenderer& later = NewLine({Vector3f(2, 0, 0), Vector3f(2, 1, 0)});
    earlier.SetMaterialCount(0);
    later.SetMaterialCount(0);
    // Starts from a fresh wait point, so that the fence ids begin at 0 in this frame as they do in
    // the next. The comparison of the two ids below depends on it.
    GfxDevice::SyncFrameWork(device);
    BaseRenderer* const firstFrame[1] = {&earlier};
    LineRenderer::ScheduleGeometryJobs(firstFrame, 1, CullingCameraInfo());
    const LineGeometryRecord earlierRecord = earlier.GetGeometryRecord();
    ASSERT_EQ(earlierRecord.vertexCount, 4u);

    // The frame's wait point: its jobs complete and its temporary buffers go
    // back to their pool; the next frame's fence ids start again at 0.
    GfxDevice::SyncFrameWork(device);
    ASSERT_EQ(returned, std::vector<GfxBuffer*>{earlierRecord.buffer.buffer});
    BaseRenderer* const nextFrame[1] = {&later};
    LineRenderer::ScheduleGeometryJobs(nextFrame, 1, CullingCameraInfo());
    // Since the ids repeat, a fence id alone can't show that a record is out of date; the stored
    // wait point count can.
    EXPECT_EQ(later.GetGeometryRecord().fenceId, earlierRecord.fenceId) << "the fence id is the next frame's job now";

    // A command buffer draws both lines outside any camera's culling: the
    // one culled last frame has no geometry of this frame.
    RenderNodeQueue queue(kMemRenderer);
    queue.GetNodes().resize_uninitialized(1);
    PagedBuffer allocator(queue.GetPageAllocator());
    const RenderNodeFillContext context{0.0f, 0, &allocator};
    // The earlier record still holds its 4 vertices. It is refused only because its wait point
    // count no longer matches.
    EXPECT_EQ(earlier.FillRenderNode(queue, context), 0xFFFFFFFFu) << "its buffer went back to the pool at the wait point";
    ASSERT_EQ(later.FillRenderNode(queue, context), 0u);
    queue.GetNode(0).drawCallback(queue, 0, 0xFFFFFFFF, 0);
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.draws[0].vertexBuffer, later.GetGeometryRecord().buffer.buffer);
}

TEST_F(LineRendererTest, WithoutADeviceNoLineKeepsVerticesAndTheBlocksAreLetGo)
{
    // The device is global, so the previous one is remembered here and put back at the end for the
    // other tests.
    const bool hadDevice = HasGfxDevice();
    GfxDevice* previous = hadDevice ? &GetGfxDevice() : nullptr;
    SetGfxDevice(nullptr);
    // The default two points would give vertices if there were a device, so the count of 0 comes
    // from its absence.
    LineRenderer& line = NewLine();
    BaseRenderer* const renderers[1] = {&line};
    LineRenderer::ScheduleGeometryJobs(renderers, 1, CullingCameraInfo());
    EXPECT_EQ(line.GetGeometryRecord().vertexCount, 0u);
    // Scheduling raised the count to 2 before it found no device, so 1 shows that the failure path
    // released the record's reference.
    EXPECT_EQ(line.GetPositions().GetRefCount(), 1);
    EXPECT_EQ(line.GetParameters().GetRefCount(), 1);
    SetGfxDevice(previous);
}
// The animation module as the class initialisation meets it.
class RecordingAnimationInterface final : public IAnimationInterface
{
public:
    // The three lists grow together, so one index describes one registration. The binding is
    // noted, not owned.
    void RegisterBinding(const Type* type, int32_t kind, IAnimationBinding* binding) override
    {
        types.push_back(type);
        kinds.push_back(kind);
        bindings.push_back(binding);
    }
    std::vector<const Type*> types;
    std::vector<int32_t> kinds;
    std::vector<IAnimationBinding*> bindings;
};

TEST_F(LineRendererTest, TheAnimationModuleBindsTheWidthMultiplierWhichItsSetterWritesIntoPrivateParameters)
{
    // The fixture has already initialised the class, so it is cleaned up first to let the test run
    // the initialisation under its own animation interface.
    LineRenderer::CleanupClass();
    {
        Seam<IAnimationInterface>::ScopedOverride absent;
        // Installing null stands for a missing animation module. The inner scope ends this
        // override before the recording one is installed.
        absent.Install(nullptr);
        LineRenderer::InitializeClass();
        EXPECT_EQ(GetLineRendererAnimationBinding(), nullptr) << "nothing without the animation module";
        LineRenderer::CleanupClass();
    }
    RecordingAnimationInterface animation;
    Seam<IAnimationInterface>::ScopedOverride seam;
    seam.Install(&animation);
    LineRenderer::InitializeClass();
    ASSERT_EQ(animation.kinds.size(), 1u);
    EXPECT_EQ(animation.kinds[0], 29);
    EXPECT_EQ(animation.types[0], TypeOf<LineRenderer>());
    ASSERT_EQ(animation.bindings[0], static_cast<const IAnimationBinding*>(GetLineRendererAnimationBinding()));
    const IAnimationBinding& binding = *animation.bindings[0];

    GenericBinding generic;
    // The path is the right one here; the second argument alone makes the binding refuse it.
    EXPECT_FALSE(binding.GenerateBinding("m_Parameters.widthMultiplier", true, generic)) << "a reference curve";
    // The curve is a parameter of the line too, but the binding has no entry for it.
    EXPECT_FALSE(binding.GenerateBinding("m_Parameters.widthCurve", false, generic));
    ASSERT_TRUE(binding.GenerateBinding("m_Parameters.widthMultiplier", false, generic));
    EXPECT_EQ(generic.attribute, 0xED6606ECu) << "the CRC-32 of \"m_Parameters.widthMultiplier\"";

    LineRenderer& line = NewLine();
    // GetBindingValueType sets this, and the curve built from it tells the getter and setter which
    // property of which line is meant.
    int32_t bound = -1;
    EXPECT_EQ(binding.GetBindingValueType(&line, generic, bound).kind, kAnimationValueFloat);
    const BoundCurve curve{bound, &line};
    LineParameters& held = const_cast<LineParameters&>(line.GetParameters());
    // A shared block makes the setter copy first: the line then reads 3 while the held block keeps
    // the default of 1.
    held.AddRef();
    binding.SetFloatValue(curve, 3.0f);
    EXPECT_FLOAT_EQ(binding.GetFloatValue(curve), 3.0f);
    EXPECT_FLOAT_EQ(line.GetParameters().widthMultiplier, 3.0f);
    EXPECT_FLOAT_EQ(held.widthMultiplier, 1.0f) << "a held block is not written";
    held.Release();

    LineRenderer::CleanupClass();
    EXPECT_EQ(GetLineRendererAnimationBinding(), nullptr);
    // The fixture's registration won't run again in this process, so the class is left initialised
    // for the tests that follow.
    LineRenderer::InitializeClass();
}
} // namespace
