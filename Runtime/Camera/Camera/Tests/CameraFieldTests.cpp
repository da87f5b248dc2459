#include <string>
#include <vector>

#include "Runtime/Camera/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/SafeReader.h"
#include "Runtime/Serialize/StreamBinaryReader.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
// Run both on a new camera and after Reset, so it leaves out the culling mask and the gate fit,
// which Reset keeps and the calling test checks itself.
void ExpectStoredDefaults(Camera& camera)
{
    EXPECT_EQ(1u, camera.GetClearFlags());
    EXPECT_EQ(ColorRGBAf(0.19215687f, 0.3019608f, 0.4745098f, 0.0f), camera.GetBackgroundColor());
    EXPECT_EQ(kProjectionModeImplicit, camera.GetProjectionMatrixMode());
    EXPECT_EQ(Vector2f(36.0f, 24.0f), camera.GetSensorSize());
    EXPECT_EQ(Vector2f(0.0f, 0.0f), camera.GetLensShift());
    EXPECT_EQ(50.0f, camera.GetFocalLength());
    EXPECT_EQ(Rectf(0.0f, 0.0f, 1.0f, 1.0f), camera.GetNormalizedViewportRectField());
    EXPECT_EQ(0.3f, camera.GetNear());
    EXPECT_EQ(1000.0f, camera.GetFar());
    EXPECT_EQ(60.0f, camera.GetFieldOfView());
    EXPECT_FALSE(camera.GetOrthographic());
    EXPECT_EQ(5.0f, camera.GetOrthographicSize());
    EXPECT_EQ(0.0f, camera.GetDepth());
    EXPECT_EQ(-1, camera.GetRenderingPathField());
    EXPECT_EQ(nullptr, camera.GetTargetTexture());
    EXPECT_EQ(0, camera.GetTargetDisplay());
    EXPECT_EQ(3, camera.GetTargetEye());
    EXPECT_TRUE(camera.GetAllowHDR());
    EXPECT_TRUE(camera.GetAllowMSAA());
    EXPECT_FALSE(camera.GetForceIntoRT());
    EXPECT_EQ(0.0f, camera.GetSavedFieldOfView());
    EXPECT_EQ(kSceneHandleNone, camera.GetScene());
}

// A camera as an older file stored it: only the orthographic flag, under its
// old name.
struct OldOrthographicCamera
{
    bool orthographic = true;
    static const char* GetTypeString() { return "Camera"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The same version the real camera's type tree reports, so what differs from the current
        // layout is the field name and the absent fields, not the version.
        transfer.SetVersion(2);
        transfer.Transfer(orthographic, "is ortho graphic");
        transfer.Align();
    }
};

// The fields the consistency rules look at, as stored.
struct StoredConsistencyCamera
{
    int32_t mode;
    Vector2f sensor;
    float nearPlane, farPlane, fieldOfView;
    bool orthographic;
    int32_t renderingPath;
    static const char* GetTypeString() { return "Camera"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(mode, "m_projectionMatrixMode");
        transfer.Transfer(sensor, "m_SensorSize");
        transfer.Transfer(nearPlane, "near clip plane");
        transfer.Transfer(farPlane, "far clip plane");
        transfer.Transfer(fieldOfView, "field of view");
        transfer.Transfer(orthographic, "orthographic");
        // Pads after the single bool so that the rendering path starts on an aligned offset, as it
        // does in the camera's own layout.
        transfer.Align();
        transfer.Transfer(renderingPath, "m_RenderingPath");
    }
};

// Searches direct children only and returns the first match. With no match it returns a default
// iterator, which callers here do not test for, so they must know the name exists.
TypeTreeIterator ChildNamed(TypeTreeIterator parent, const char* name)
{
    for (TypeTreeIterator child = parent.FirstChild(); child; child = child.Next())
        if (std::string(child.Name()) == name)
            return child;
    return TypeTreeIterator();
}
} // namespace

TEST_F(CameraTest, DefaultsAfterConstructionAndAfterResetKeepTheCullingMaskAndGateFit)
{
    Camera& camera = MakeCamera();
    ExpectStoredDefaults(camera);
    // From here on come defaults the shared helper leaves out. The culling mask and gate fit have
    // to be checked apart because their values differ after Reset.
    EXPECT_EQ(0xFFFFFFFFu, camera.GetCullingMask());
    EXPECT_EQ(0xFFFFFFFFu, camera.GetEventMask());
    EXPECT_EQ(kGateFitHorizontal, camera.GetGateFitMode());
    EXPECT_TRUE(camera.GetUseOcclusionCulling());
    EXPECT_FALSE(camera.GetAllowDynamicResolution());
    EXPECT_EQ(10.0f, camera.GetStereoConvergence());
    EXPECT_EQ(0.022f, camera.GetStereoSeparationField());
    EXPECT_EQ(1, camera.GetTargetColorBufferCount());
    EXPECT_EQ(kCameraTypeGame, camera.GetCameraType());
    EXPECT_EQ(0u, camera.GetDepthTextureMode());
    EXPECT_TRUE(camera.GetImplicitWorldToCameraMatrix());
    EXPECT_TRUE(camera.GetImplicitSkyboxProjectionMatrix());
    // A distance of zero is the default for all layers, so the loop covers the whole array.
    for (int layer = 0; layer < Camera::kLayerCount; ++layer)
        EXPECT_EQ(0.0f, camera.GetLayerCullDistances()[layer]);

    // Moves fields away from their defaults first; otherwise a Reset that did nothing would pass
    // the second check.
    camera.SetClearFlags(kCameraClearNothing);
    camera.SetBackgroundColor(ColorRGBAf(1, 1, 1, 1));
    camera.SetUsePhysicalProperties(true);
    camera.SetSensorSize(Vector2f(10.0f, 10.0f));
    camera.SetLensShift(Vector2f(0.1f, 0.2f));
    camera.SetFocalLength(20.0f);
    camera.SetNormalizedViewportRect(Rectf(0.5f, 0.5f, 0.5f, 0.5f));
    camera.SetNear(2.0f);
    camera.SetFar(20.0f);
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(3.0f);
    camera.SetDepth(4.0f);
    camera.SetRenderingPath(2);
    camera.SetTargetDisplay(1);
    camera.SetTargetEye(1);
    camera.SetAllowHDR(false);
    camera.SetAllowMSAA(false);
    camera.SetForceIntoRT(true);
    // This mask and the gate fit below must come through Reset unchanged, unlike the fields set
    // around them.
    camera.SetCullingMask(0x5u);
    camera.SetGateFitMode(kGateFitOverscan);
    camera.SetScene(7);
    camera.Reset();
    ExpectStoredDefaults(camera);
    EXPECT_EQ(0x5u, camera.GetCullingMask()) << "Reset keeps the culling mask";
    EXPECT_EQ(kGateFitOverscan, camera.GetGateFitMode()) << "Reset keeps the gate fit";
    // Reset changes the planes, field sizes and mode that the matrices are built from, so both
    // cached projections have to be rebuilt on next use.
    EXPECT_TRUE(camera.IsProjectionDirty());
    EXPECT_TRUE(camera.IsSkyboxProjectionDirty());
}

TEST_F(CameraTest, BinaryFormAgainstAHandLaidFixture)
{
    Camera& camera = MakeCamera();
    RenderTexture& target = MakeTarget(16, 16);
    // Nearly all values differ from the defaults and from their neighbours, so two swapped fields
    // or a field left unwritten would change the bytes.
    camera.SetClearFlags(kCameraClearSolidColor);
    camera.SetBackgroundColor(ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
    camera.SetUsePhysicalProperties(true);
    camera.SetSensorSize(Vector2f(30.0f, 20.0f));
    camera.SetLensShift(Vector2f(0.25f, -0.5f));
    camera.SetGateFitMode(kGateFitFill);
    camera.SetFocalLength(35.0f);
    camera.SetNormalizedViewportRect(Rectf(0.125f, 0.25f, 0.5f, 0.75f));
    camera.SetNear(0.5f);
    camera.SetFar(500.0f);
    camera.SetOrthographicSize(7.0f);
    camera.SetDepth(-2.0f);
    camera.SetCullingMask(0x00FF00FFu);
    camera.SetRenderingPath(3);
    camera.SetTargetTexture(&target);
    camera.SetTargetDisplay(2);
    camera.SetTargetEye(1);
    camera.SetAllowHDR(false);
    camera.SetAllowMSAA(true);
    camera.SetAllowDynamicResolution(true);
    camera.SetForceIntoRT(false);
    camera.SetUseOcclusionCulling(true);
    camera.SetStereoConvergence(12.0f);
    camera.SetStereoSeparation(0.05f);
    // The test never sets the field of view itself, so the fixture takes whatever the camera
    // reports after the physical settings above.
    const float fieldOfView = camera.GetFieldOfView();

    ByteWriter expected;
    // A reference is written as a 32-bit instance ID followed by a 64-bit zero, 12 bytes in all.
    // The read further down skips exactly these 12 bytes.
    expected.Put<int32_t>(camera.GetGameObject().GetInstanceID()).Put<int64_t>(0);
    expected.Put<uint8_t>(1).Align(); // m_Enabled
    expected.Put<uint32_t>(2).Put<float>(0.1f).Put<float>(0.2f).Put<float>(0.3f).Put<float>(0.4f);
    // Mode 2 is what SetUsePhysicalProperties(true) stores. The stream is already at offset 40
    // here, so a four-byte alignment adds nothing; it mirrors the align flag the type tree carries
    // on this field.
    expected.Put<int32_t>(2).Align();
    expected.Put<float>(30.0f).Put<float>(20.0f).Put<float>(0.25f).Put<float>(-0.5f);
    // Gate fit 3 is kGateFitFill. The focal length is read back from the camera instead of
    // repeating the 35 that was set.
    expected.Put<int32_t>(3).Put<float>(camera.GetFocalLength());
    expected.Put<float>(0.125f).Put<float>(0.25f).Put<float>(0.5f).Put<float>(0.75f);
    expected.Put<float>(0.5f).Put<float>(500.0f).Put<float>(fieldOfView);
    // The orthographic flag is one byte and the next field is a float, so three bytes of padding
    // follow.
    expected.Put<uint8_t>(0).Align();
    expected.Put<float>(7.0f).Put<float>(-2.0f).Put<uint32_t>(0x00FF00FFu).Put<int32_t>(3);
    expected.Put<int32_t>(target.GetInstanceID()).Put<int64_t>(0);
    // Display 2 and eye 1. The bools that follow run in the order HDR, MSAA, dynamic resolution,
    // force into RT and occlusion culling, which gives 0 1 1 0 1 and then three bytes of padding.
    expected.Put<int32_t>(2).Put<int32_t>(1);
    // Five consecutive bools, then alignment.
    expected.Put<uint8_t>(0).Put<uint8_t>(1).Put<uint8_t>(1).Put<uint8_t>(0).Put<uint8_t>(1).Align();
    expected.Put<float>(12.0f).Put<float>(0.05f);
    const std::vector<uint8_t> bytes = WriteBinaryWith([&](StreamBinaryWriter& writer) { camera.DispatchTransferWrite(writer); });
    EXPECT_EQ(expected.Bytes(), bytes);

    // Back into a camera on no game object, leaving out the game object.
    const std::vector<uint8_t> fields(bytes.begin() + 12, bytes.end());
    // This camera belongs to no game object, so the test has to delete it at the end.
    Camera* read = CreateObjectFromCode<Camera>();
    BytesCache cache(fields);
    // The flag must match the bytes cut off above. If the reader still expected the game object
    // reference, the fields after it would be read 12 bytes out of step.
    StreamBinaryReader reader(kIgnoreGameObjectField);
    reader.GetCachedReader().InitRead(cache.Cache(), 0, fields.size());
    read->DispatchTransferRead(reader);
    EXPECT_EQ(0x00FF00FFu, read->GetCullingMask());
    EXPECT_EQ(kGateFitFill, read->GetGateFitMode());
    // The stored instance ID has to resolve to the same live texture object, not to a copy.
    EXPECT_EQ(&target, read->GetTargetTexture());
    EXPECT_TRUE(read->GetAllowDynamicResolution());
    EXPECT_EQ(0.05f, read->GetStereoSeparationField());
    Object::DeleteInstance(read);
}

TEST_F(CameraTest, TypeTreeVersionMetaFlagsAndAlignment)
{
    Camera& camera = MakeCamera();
    TypeTree tree;
    GenerateTypeTree(camera, tree, kNoTransferFlags);
    const TypeTreeIterator root = tree.Root();
    EXPECT_EQ(2, root.Version());
    std::vector<std::string> names;
    // Gathers the names in tree order. Order matters because the plain binary stream carries no
    // names, so position alone tells which field a value belongs to.
    for (TypeTreeIterator child = root.FirstChild(); child; child = child.Next())
        names.push_back(child.Name());
    const std::vector<std::string> expected = {"m_GameObject", "m_Enabled",         "m_ClearFlags",     "m_BackGroundColor",
                                               "m_projectionMatrixMode", "m_SensorSize", "m_LensShift",
                                               "m_GateFitMode",     "m_FocalLength",    "m_NormalizedViewPortRect",
                                               "near clip plane",   "far clip plane",   "field of view",
                                               "orthographic",      "orthographic size", "m_Depth",
                                               "m_CullingMask",     "m_RenderingPath",  "m_TargetTexture",
                                               "m_TargetDisplay",   "m_TargetEye",      "m_HDR",
                                               "m_AllowMSAA",       "m_AllowDynamicResolution", "m_ForceIntoRT",
                                               "m_OcclusionCulling", "m_StereoConvergence", "m_StereoSeparation"};
    // An assert, not an expect: the lookups by name below rely on these children being present, so
    // the test must stop if the list differs.
    ASSERT_EQ(expected, names);

    for (const char* name : {"m_SensorSize", "m_LensShift"})
        EXPECT_NE(0u, ChildNamed(root, name).MetaFlags() & 0x200000u) << name;
    for (const char* name : {"m_FocalLength", "field of view", "m_RenderingPath", "m_TargetDisplay", "m_AllowDynamicResolution"})
        EXPECT_NE(0u, ChildNamed(root, name).MetaFlags() & 0x800000u) << name;
    // The mask is not stored as a bare integer but as a BitField node with one unsigned child. The
    // byte layout is still four bytes, as the binary fixture shows.
    const TypeTreeIterator mask = ChildNamed(root, "m_CullingMask");
    EXPECT_STREQ("BitField", mask.Type());
    EXPECT_STREQ("m_Bits", mask.FirstChild().Name());
    EXPECT_STREQ("unsigned int", mask.FirstChild().Type());
    // Compares with the full mask because both bits must be set; a test for nonzero would pass
    // with just one of them.
    EXPECT_EQ(0x400001u, mask.FirstChild().MetaFlags() & 0x400001u);
    EXPECT_STREQ("PPtr<RenderTexture>", ChildNamed(root, "m_TargetTexture").Type());
    for (const char* name : {"m_projectionMatrixMode", "orthographic", "m_OcclusionCulling"})
        EXPECT_NE(0u, ChildNamed(root, name).MetaFlags() & kAlignBytesFlag) << name;
    // The HDR flag opens the run of five bools. Alignment there would pad inside the run, while
    // the fixture expects padding only after the last one, m_OcclusionCulling.
    EXPECT_EQ(0u, ChildNamed(root, "m_HDR").MetaFlags() & kAlignBytesFlag);
}

TEST_F(CameraTest, AnOldFileWithIsOrthoGraphicReadsTheFlag)
{
    Camera& camera = MakeCamera();
    OldOrthographicCamera stored;
    // A new camera is not orthographic, so a true afterwards can come only from the field stored
    // under the old name.
    SafeReadInto(stored, camera);
    EXPECT_TRUE(camera.GetOrthographic());
}

TEST_F(CameraTest, RemapVisitsOnlyTheTargetTexture)
{
    Camera& camera = MakeCamera();
    RenderTexture& target = MakeTarget(8, 8);
    camera.SetTargetTexture(&target);
    // Records the IDs it is offered and returns them unchanged, so the camera still refers to the
    // same texture after the pass.
    struct Collector final : GenerateIDFunctor
    {
        std::vector<int32_t> seen;
        int32_t GenerateInstanceID(int32_t instanceID, FieldMetaFlags) override
        {
            seen.push_back(instanceID);
            return instanceID;
        }
    } collector;
    // The camera's own fields; the game object is the component's.
    PPtrRemapTransfer remap(kIgnoreGameObjectField, false);
    remap.SetGenerateIDFunctor(&collector);
    camera.DispatchTransferRemapPPtrs(remap);
    // Comparing the whole list also catches a reference visited twice or an additional one.
    EXPECT_EQ(std::vector<int32_t>{target.GetInstanceID()}, collector.seen);
}

TEST_F(CameraTest, CheckConsistencyTable)
{
    // One row holds the stored values and what CheckConsistency must make of them. An expected
    // field of view below zero is a marker for a value derived from the focal length, not a real
    // angle.
    struct Case
    {
        const char* what;
        bool orthographic;
        int32_t mode;
        int32_t renderingPath;
        float nearPlane, farPlane, fieldOfView;
        Vector2f sensor;
        int32_t expectedPath;
        float expectedNear, expectedFar, expectedFieldOfView;
        int32_t expectedMode;
        Vector2f expectedSensor;
    };
    // Examples: path -5 becomes -1 and 9 becomes 3. A perspective near plane of 0.001 rises to
    // 0.01, while an orthographic one may stay at -5. With near 2 and far 1, far moves to 2.01,
    // just past near. An orthographic camera in mode 0 ends in mode 1.
    const Case cases[] = {
        {"path below", false, 1, -5, 0.3f, 1000, 60, {36, 24}, -1, 0.3f, 1000, 60, 1, {36, 24}},
        {"path above", false, 1, 9, 0.3f, 1000, 60, {36, 24}, 3, 0.3f, 1000, 60, 1, {36, 24}},
        {"perspective near", false, 1, 0, 0.001f, 1000, 60, {36, 24}, 0, 0.01f, 1000, 60, 1, {36, 24}},
        {"orthographic near kept", true, 1, 0, -5.0f, 10, 60, {36, 24}, 0, -5.0f, 10, 60, 1, {36, 24}},
        {"far after near", false, 1, 0, 2.0f, 1.0f, 60, {36, 24}, 0, 2.0f, 2.01f, 60, 1, {36, 24}},
        {"orthographic forced implicit", true, 0, 0, 0.3f, 1000, 60, {36, 24}, 0, 0.3f, 1000, 60, 1, {36, 24}},
        {"field of view high", false, 1, 0, 0.3f, 1000, 200, {36, 24}, 0, 0.3f, 1000, 179, 1, {36, 24}},
        {"field of view low", false, 1, 0, 0.3f, 1000, 0, {36, 24}, 0, 0.3f, 1000, 0.00001f, 1, {36, 24}},
        {"physical sensor minimum", false, 2, 0, 0.3f, 1000, 60, {0.01f, 24}, 0, 0.3f, 1000, -1, 2, {0.1f, 24}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Camera& camera = MakeCamera();
        // Stored values arrive unchecked, as a read gives them.
        StoredConsistencyCamera stored{c.mode, c.sensor, c.nearPlane, c.farPlane, c.fieldOfView, c.orthographic, c.renderingPath};
        // Goes through a read instead of the setters, so a setter that limits its argument cannot
        // hide the values under test.
        SafeReadInto(stored, camera);
        camera.CheckConsistency();
        EXPECT_EQ(c.expectedPath, camera.GetRenderingPathField());
        EXPECT_FLOAT_EQ(c.expectedNear, camera.GetNear());
        EXPECT_FLOAT_EQ(c.expectedFar, camera.GetFar());
        EXPECT_EQ(c.expectedMode, camera.GetProjectionMatrixMode());
        EXPECT_EQ(c.expectedSensor, camera.GetSensorSize());
        if (c.expectedFieldOfView >= 0.0f)
            EXPECT_FLOAT_EQ(c.expectedFieldOfView, camera.GetFieldOfView());
        else
            EXPECT_FLOAT_EQ(2.0f * std::atan(12.0f / 50.0f) * 57.29578f, camera.GetFieldOfView()) << "from the focal length";
        EXPECT_TRUE(camera.GetImplicitSkyboxProjectionMatrix());
    }
}

TEST_F(CameraTest, SettersMarkBothProjectionsDirtyAndOrthographicLeavesCustomMode)
{
    Camera& camera = MakeCamera();
    using Setter = void (*)(Camera&);
    // The lambdas capture nothing, so they convert to plain function pointers and can share one
    // array.
    const Setter setters[] = {
        [](Camera& c) { c.SetNear(1.0f); },
        [](Camera& c) { c.SetFar(50.0f); },
        [](Camera& c) { c.SetOrthographicSize(2.0f); },
        [](Camera& c) { c.SetFieldOfView(45.0f); },
    };
    for (Setter set : setters)
    {
        // Asking for both matrices rebuilds them and clears their dirty marks. Without this, a
        // setter that marked nothing would pass on the marks left by the one before it.
        camera.GetProjectionMatrix();
        camera.GetSkyboxProjectionMatrix(0.1f);
        ASSERT_FALSE(camera.IsProjectionDirty());
        set(camera);
        EXPECT_TRUE(camera.IsProjectionDirty());
        EXPECT_TRUE(camera.IsSkyboxProjectionDirty());
    }

    camera.SetProjectionMatrix(Matrix4x4f::identity);
    EXPECT_EQ(kProjectionModeCustom, camera.GetProjectionMatrixMode());
    // The flag really changes from false to true here, and that change drops the custom matrix.
    camera.SetOrthographic(true);
    EXPECT_EQ(kProjectionModeImplicit, camera.GetProjectionMatrixMode());
    camera.SetProjectionMatrix(Matrix4x4f::identity);
    // The camera is already orthographic, so the call must return early; resetting the mode here
    // would throw away the custom matrix just set.
    camera.SetOrthographic(true);
    EXPECT_EQ(kProjectionModeCustom, camera.GetProjectionMatrixMode()) << "unchanged: nothing happens";
}
