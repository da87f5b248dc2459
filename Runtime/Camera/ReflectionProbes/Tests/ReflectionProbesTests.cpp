/*
 * Drives probes through the manager the way a frame would: RenderProbe puts work in a queue, and
 * GetReflectionProbes().Update() carries it out. The render hook leaves a CameraSnapshot in
 * s_Renders for every camera render, so tests can count renders and read the camera state without
 * a real picture. Other tests call the capture, the table rebuild or the conversions directly. The
 * last group covers the anchor manager, where adding and removing count users and Update takes
 * over moves and reparenting. The file-level variables outlive a test, so SetUp clears them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/Camera/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Camera/ReflectionProbes/ReflectionProbe.h"
#include "Runtime/Camera/ReflectionProbes/ReflectionProbeAnchorManager.h"
#include "Runtime/Camera/ReflectionProbes/ReflectionProbeCapture.h"
#include "Runtime/Camera/ReflectionProbes/ReflectionProbes.h"
#include "Runtime/Camera/ReflectionProbes/ReflectionProbesModule.h"
#include "Runtime/Camera/ReflectionProbes/ReflectionProbesServices.h"
#include "Runtime/Graphics/QualitySettings/QualitySettings.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Transform/Transform.h"

// The probes manager, its probes and their captures on the recording device:
// a quality level with real-time probes on, the camera's cull and render
// replaced by hooks that write down what the hidden camera was set to.
namespace
{
// The values are copied at render time because the camera is shared by later renders and the
// shadow distance is put back after a capture. The render hook fills this struct by position, so
// the order of the fields must match it.
struct CameraSnapshot
{
    bool orthographic;
    float orthographicSize;
    float aspect;
    ColorRGBAf background;
    float shadowDistance;
    bool hdr;
};
std::vector<CameraSnapshot> s_Renders;
// Called from inside the render hook when set, to act in the middle of a render. It is a plain
// function pointer, so a lambda stored here cannot capture and must reach its objects through
// statics.
void (*s_DuringRender)() = nullptr;

class ReflectionProbesTest : public CameraTest
{
protected:
    Seam<CameraRenderServices>::ScopedOverride m_Hooks;
    Seam<ReflectionProbeTables>::ScopedOverride m_Tables;

    void SetUp() override
    {
        CameraTest::SetUp();
        // A static initialiser runs once per process, so the class is registered and the type
        // registry built for the first test only, not again for each fixture.
        static const bool registered = []
        {
            VELTO_ENSURE_CLASS_FOR_TESTS(ReflectionProbe, "Core");
            InitializeTypeRegistry();
            return true;
        }();
        (void)registered;
        CreateRenderBufferManager();
        m_Device.SetAnswer(kGfxOpIsValidFrame, true);
        m_Device.SetAnswer(kGfxOpGetDefaultHDRRTFormat, kRTFormatARGBHalf);
        m_Quality = CreateObjectFromCode<QualitySettings>();
        QualitySetting level;
        // The quality level allows real-time probes; with this off the queued work would wait. The
        // 40 set below is the shadow distance that captures must restore.
        level.realtimeReflectionProbes = true;
        level.shadowDistance = 40.0f;
        m_Quality->GetLevels().push_back(level);
        m_Quality->SetCurrentIndexNoApply(0);
        SetManagerInSlot(kQualitySettingsSlot, m_Quality);
        ReflectionProbesStaticInitialize();
        s_Renders.clear();
        s_DuringRender = nullptr;
        CameraRenderServices& hooks = *m_Hooks;
        // Only a non-null handle is needed. The address of s_Renders serves as one: these hooks
        // never read through it, and the destroy hook frees nothing.
        hooks.createCullResults = []() -> CullResults* { return reinterpret_cast<CullResults*>(&s_Renders); };
        hooks.destroyCullResults = [](CullResults*) {};
        hooks.cull = [](Camera&, CullResults&, uint32_t) {};
        hooks.render = [](Camera& camera, CullResults&, uint32_t, PerformRenderFunction*, void (*)())
        {
            s_Renders.push_back({camera.GetOrthographic(), camera.GetOrthographicSize(), camera.GetAspect(), camera.GetBackgroundColor(),
                                 GetCurrentShadowDistance(), camera.GetAllowHDR()});
            // Runs after the snapshot is stored, so what the callback does cannot alter the
            // recorded state.
            if (s_DuringRender != nullptr)
                s_DuringRender();
        };
    }
    void TearDown() override
    {
        // The probes go first, while their manager still exists. Further down the manager slot is
        // emptied before the settings object is deleted, so the slot never points at a deleted
        // object.
        for (GameObject* gameObject : m_GameObjects)
            DestroyObjectChecked(gameObject);
        m_GameObjects.clear();
        ReflectionProbesStaticDestroy();
        SetManagerInSlot(kQualitySettingsSlot, nullptr);
        Object::DeleteInstance(m_Quality);
        DestroyRenderBufferManager();
        CameraTest::TearDown();
    }

    ReflectionProbe& MakeProbe(const char* name, int32_t mode = kReflectionProbeRealtime, int32_t type = 0)
    {
        ReflectionProbe& probe = AddTestComponent<ReflectionProbe>(MakeGameObject(name));
        probe.m_Mode = mode;
        probe.m_Type = type;
        // With refresh mode 2 a complete render does not wait for GI, as one with mode 0 does.
        // Resolution 16 is the smallest allowed, so creating the texture logs no warning that a
        // LogCapture would pick up.
        probe.m_RefreshMode = 2;
        probe.m_Resolution = 16;
        return probe;
    }
    // Updates until the probe's render finishes; the number it took, or -1
    // after 20.
    int UpdatesUntilFinished(ReflectionProbe& probe)
    {
        for (int updates = 1; updates <= 20; ++updates)
        {
            GetReflectionProbes().Update();
            // Both conditions are needed: a probe that was never rendered is not in flight either,
            // but it has no valid texture. The limit of 20 turns a stuck render into a failure
            // instead of an endless loop.
            if (!probe.renderInFlight && probe.realtimeTextureValid)
                return updates;
        }
        return -1;
    }

    QualitySettings* m_Quality = nullptr;
};

TEST_F(ReflectionProbesTest, ResolutionsOutsideTheLimitsAreClampedWithAWarningNamingTheProbe)
{
    ReflectionProbe& small = MakeProbe("Small");
    small.m_Resolution = 8;
    ReflectionProbe& large = MakeProbe("Large");
    large.m_Resolution = 4096;
    LogCapture capture;
    small.CreateRealtimeTexture(false);
    large.CreateRealtimeTexture(false);
    ASSERT_NE(nullptr, small.realtimeTexture);
    ASSERT_NE(nullptr, large.realtimeTexture);
    EXPECT_EQ(16, small.realtimeTexture->GetDataWidth());
    EXPECT_EQ(2048, large.realtimeTexture->GetDataWidth());
    EXPECT_EQ(kTexDimCube, small.realtimeTexture->GetDimension());
    // The whole message list is compared, so an extra warning, a missing one or another order
    // fails.
    const std::vector<std::string> expected = {
        "The minimum cubemap resolution is 16. The reflection probe 'Small' will use this resolution instead when baking the cubemap.",
        "The maximum cubemap resolution is 2048. The reflection probe 'Large' will use this resolution instead when baking the cubemap.",
    };
    EXPECT_EQ(expected, capture.Messages());
}

TEST_F(ReflectionProbesTest, TheStoredFieldsInOrderWithTheirTypesAndFlags)
{
    ReflectionProbe& probe = MakeProbe("Probe");
    TypeTree tree;
    GenerateTypeTree(probe, tree, kNoTransferFlags);
    const TypeTreeIterator root = tree.Root();
    EXPECT_EQ(2, root.Version());
    std::vector<std::string> fields;
    for (TypeTreeIterator child = root.FirstChild(); child; child = child.Next())
        fields.push_back(std::string(child.Name()) + ":" + child.Type());
    // This is the order in which the fields are stored, so inserting, moving or retyping a field
    // changes the serialized layout and must be matched here.
    const std::vector<std::string> expected = {
        "m_GameObject:PPtr<GameObject>", "m_Enabled:UInt8",           "m_Type:int",
        "m_Mode:int",                    "m_RefreshMode:int",         "m_TimeSlicingMode:int",
        "m_Resolution:int",              "m_UpdateFrequency:int",     "m_BoxSize:Vector3f",
        "m_BoxOffset:Vector3f",          "m_NearClip:float",          "m_FarClip:float",
        "m_ShadowDistance:float",        "m_ClearFlags:unsigned int", "m_BackGroundColor:ColorRGBA",
        "m_CullingMask:BitField",        "m_IntensityMultiplier:float", "m_BlendDistance:float",
        "m_HDR:bool",                    "m_BoxProjection:bool",      "m_RenderDynamicObjects:bool",
        "m_UseOcclusionCulling:bool",    "m_Importance:SInt16",       "m_CustomBakedTexture:PPtr<Texture>",
        "m_BakedTexture:PPtr<Texture>",
    };
    EXPECT_EQ(expected, fields);
    for (TypeTreeIterator child = root.FirstChild(); child; child = child.Next())
    {
        const std::string name = child.Name();
        const bool hidden = name == "m_Type" || name == "m_Mode" || name == "m_RefreshMode" || name == "m_TimeSlicingMode" ||
                            name == "m_UpdateFrequency";
        // Compared both ways: the flag must be set on the five fields named above and clear on the
        // others.
        EXPECT_EQ(hidden, (child.MetaFlags() & 0x800000u) != 0) << name;
        if (name == "m_BoxSize" || name == "m_BoxOffset")
        {
            EXPECT_NE(0u, child.MetaFlags() & 0x200000u) << name;
        }
        if (name == "m_Importance")
        {
            EXPECT_NE(0u, child.MetaFlags() & kAlignBytesFlag);
        }
        if (name == "m_CullingMask")
        {
            EXPECT_EQ(2, child.Version());
            EXPECT_STREQ("m_Bits", child.FirstChild().Name());
            // Masking and comparing with the same value demands both bits; a test for non-zero
            // would accept either one alone.
            EXPECT_EQ(0x400001u, child.FirstChild().MetaFlags() & 0x400001u);
        }
    }
}

TEST_F(ReflectionProbesTest, VersionOneIntensitiesAreConvertedToGammaSpace)
{
    EXPECT_FLOAT_EQ(0.0f, ConvertProbeIntensityToGamma(-1.0f));
    EXPECT_FLOAT_EQ(0.002f * 12.92f, ConvertProbeIntensityToGamma(0.002f));
    EXPECT_NEAR(1.055f * std::pow(0.5f, 0.4166667f) - 0.055f, ConvertProbeIntensityToGamma(0.5f), 1e-6f);
    EXPECT_FLOAT_EQ(1.0f, ConvertProbeIntensityToGamma(1.0f));
    EXPECT_NEAR(std::pow(4.0f, 0.45454547f), ConvertProbeIntensityToGamma(4.0f), 1e-6f);
}

TEST_F(ReflectionProbesTest, ConsistencyCorrectsClipPlanesAndNegativeValues)
{
    ReflectionProbe& probe = MakeProbe("Probe");
    probe.m_NearClip = 0.001f;
    probe.m_FarClip = 0.0f;
    probe.m_Resolution = 1;
    probe.m_Importance = -3;
    probe.m_BlendDistance = -1.0f;
    probe.CheckConsistency();
    EXPECT_FLOAT_EQ(0.01f, probe.m_NearClip);
    // The far plane is kept 0.00001 beyond the corrected near plane, not the stored one: 0.01 +
    // 0.00001 = 0.01001. The near plane therefore has to be corrected first; measured from 0.001
    // the result would be 0.00101.
    EXPECT_FLOAT_EQ(0.01001f, probe.m_FarClip);
    // The consistency check raises the resolution only to 2. The limit of 16 belongs to
    // CreateRealtimeTexture, which clamps for the texture it makes.
    EXPECT_EQ(2, probe.m_Resolution);
    EXPECT_EQ(0, probe.m_Importance);
    EXPECT_FLOAT_EQ(0.0f, probe.m_BlendDistance);
}

// Baked and custom textures are plain render targets here, since only their instance IDs are
// compared.
TEST_F(ReflectionProbesTest, TheShownTextureFollowsTheModeAndAnUnfinishedRenderShowsTheBakedOne)
{
    RenderTexture& baked = MakeTarget(16, 16);
    RenderTexture& custom = MakeTarget(16, 16);
    ReflectionProbe& probe = MakeProbe("Probe");
    probe.m_BakedTexture = &baked;
    probe.m_CustomBakedTexture = &custom;
    probe.RenderProbe(0, kInstanceIDNone, false);
    GetReflectionProbes().Update();
    ASSERT_TRUE(probe.renderInFlight);
    EXPECT_EQ(baked.GetInstanceID(), probe.GetTexture());
    // One update has already run above, so two more make the three that time slicing mode 0 takes.
    ASSERT_EQ(3, UpdatesUntilFinished(probe) + 1);
    ASSERT_NE(nullptr, probe.realtimeTexture);
    EXPECT_EQ(probe.realtimeTexture->GetInstanceID(), probe.GetTexture());
    probe.m_Mode = kReflectionProbeCustom;
    EXPECT_EQ(custom.GetInstanceID(), probe.GetTexture());
    probe.m_Mode = kReflectionProbeBaked;
    EXPECT_EQ(baked.GetInstanceID(), probe.GetTexture());
    // A mode outside the known values must yield no texture and one logged message, not the
    // texture of the mode set before.
    probe.m_Mode = 7;
    LogCapture capture;
    EXPECT_EQ(kInstanceIDNone, probe.GetTexture());
    EXPECT_EQ(std::vector<std::string>{"Unknown probe mode: 7"}, capture.Messages());
}

TEST_F(ReflectionProbesTest, TimeSlicedRendersFinishAfterTheirNumberOfUpdates)
{
    struct Case
    {
        int32_t timeSlicing;
        int updates;
    };
    // Mode 1 spreads the work over eight updates, mode 0 over three, and mode 2 does it within
    // one. The six faces are rendered in each case, so with mode 1 at least two of the eight
    // updates render nothing.
    for (const Case& c : {Case{1, 8}, Case{0, 3}, Case{2, 1}})
    {
        SCOPED_TRACE(c.timeSlicing);
        ReflectionProbe& probe = MakeProbe("Probe");
        s_Renders.clear();
        probe.RenderProbe(c.timeSlicing, kInstanceIDNone, false);
        EXPECT_EQ(c.updates, UpdatesUntilFinished(probe));
        EXPECT_EQ(6u, s_Renders.size());
        EXPECT_FALSE(probe.dataDirty);
        // A finished render must have given its pool entry back; a probe that kept it would block
        // the entry for others.
        EXPECT_EQ(nullptr, probe.poolEntry);
    }
}

// No Update runs between the two requests. Without the guard the second one would add its own
// eight pieces and leave 16 in the queue.
TEST_F(ReflectionProbesTest, ASecondRenderInTheSameFrameReturnsTheSameIdAndQueuesNothing)
{
    ReflectionProbe& probe = MakeProbe("Probe");
    const int32_t first = probe.RenderProbe(1, kInstanceIDNone, false);
    const size_t queued = GetReflectionProbes().GetTimeSlicedQueueSize();
    EXPECT_EQ(8u, queued);
    EXPECT_EQ(first, probe.RenderProbe(1, kInstanceIDNone, false));
    EXPECT_EQ(queued, GetReflectionProbes().GetTimeSlicedQueueSize());
}

TEST_F(ReflectionProbesTest, AProbeThatIsNotListedWarnsAndQueuesNothing)
{
    ReflectionProbe& probe = MakeProbe("Probe");
    // Disabling takes the probe off the manager's list, and that is what RenderProbe checks before
    // it queues anything.
    probe.SetEnabled(false);
    LogCapture capture;
    probe.RenderProbe(0, kInstanceIDNone, false);
    EXPECT_EQ(std::vector<std::string>{"Attempting to update a disabled Reflection Probe. Action will be ignored."}, capture.Messages());
    EXPECT_EQ(0u, GetReflectionProbes().GetTimeSlicedQueueSize());
}

TEST_F(ReflectionProbesTest, ARenderScheduledWhileTheQueuesRunIsRefusedAsRecursive)
{
    // Static because the callback below is a captureless lambda. The pointer is stale once the
    // test ends, which does no harm as SetUp clears the callback before the next test.
    static ReflectionProbe* s_Other = nullptr;
    ReflectionProbe& probe = MakeProbe("Probe");
    s_Other = &MakeProbe("Other");
    s_DuringRender = [] { s_Other->RenderProbe(0, kInstanceIDNone, true); };
    probe.RenderProbe(2, kInstanceIDNone, false);
    LogCapture capture;
    GetReflectionProbes().Update();
    const std::vector<std::string> messages = capture.Messages();
    // The callback fires in each of the six face renders and may log more than once, so only the
    // first message is compared.
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ("Reflection Probe 'Other' cannot schedule a refresh at this point. Recursive rendering has been detected.", messages[0]);
    EXPECT_EQ(0u, GetReflectionProbes().GetTimeSlicedQueueSize());
    // The ban on scheduling holds only while the queues run. If Update left it in place, later
    // requests would be refused as well.
    EXPECT_TRUE(GetReflectionProbes().IsSchedulingAllowed());
}

// A card probe, type 1, gets no row in the tables, so the probe after it takes row 1 and not row
// 2. The card's dataIndex reads 0, the same as that of A, so the index alone does not prove that a
// probe owns the row; probeInstanceID in the row does.
TEST_F(ReflectionProbesTest, ProbesAfterACardProbeKeepConsecutiveIndices)
{
    ReflectionProbe& a = MakeProbe("A", kReflectionProbeBaked);
    ReflectionProbe& card = MakeProbe("Card", kReflectionProbeBaked, 1);
    ReflectionProbe& c = MakeProbe("C", kReflectionProbeBaked);
    c.GetGameObject().GetTransform().SetPosition(Vector3f(4.0f, 0.0f, 0.0f));
    c.m_BoxOffset = Vector3f(0.0f, 1.0f, 0.0f);
    c.m_BoxSize = Vector3f(-2.0f, 4.0f, 6.0f);
    GetReflectionProbes().RebuildProbeData();
    EXPECT_EQ(0, a.dataIndex);
    EXPECT_EQ(0, card.dataIndex);
    EXPECT_EQ(1, c.dataIndex);
    ReflectionProbeTables& tables = GetReflectionProbeTables();
    ASSERT_EQ(2u, tables.GetCount());
    ASSERT_EQ(2u, tables.bounds.size());
    EXPECT_EQ(c.GetInstanceID(), tables.data[1].probeInstanceID);
    // The centre is the transform's position plus the box offset: (4, 0, 0) + (0, 1, 0). The
    // extents are half the size without its sign, so (-2, 4, 6) becomes (1, 2, 3).
    EXPECT_EQ(Vector3f(4.0f, 1.0f, 0.0f), tables.bounds[1].GetCenter());
    EXPECT_EQ(Vector3f(1.0f, 2.0f, 3.0f), tables.bounds[1].GetExtent());
    card.CreateRealtimeTexture(false);
    ASSERT_NE(nullptr, card.realtimeTexture);
    EXPECT_EQ(kTexDim2D, card.realtimeTexture->GetDimension());
}

TEST_F(ReflectionProbesTest, ProbesOfEqualKeysShareOnePoolEntryWhenTheirRendersDoNotOverlap)
{
    ReflectionProbe& a = MakeProbe("A");
    ReflectionProbe& b = MakeProbe("B");
    // Mode 2 finishes within the next Update and frees its entry, so B can take the same one
    // afterwards.
    a.RenderProbe(2, kInstanceIDNone, false);
    GetReflectionProbes().Update();
    b.RenderProbe(2, kInstanceIDNone, false);
    GetReflectionProbes().Update();
    EXPECT_TRUE(a.realtimeTextureValid);
    EXPECT_TRUE(b.realtimeTextureValid);
    EXPECT_EQ(1u, GetReflectionProbes().GetPool().size());
    EXPECT_EQ(GetReflectionProbes().ComputePoolKey(a), GetReflectionProbes().ComputePoolKey(b));

    // A render that starts while another holds the entry takes a new one.
    a.RenderProbe(0, kInstanceIDNone, false);
    GetReflectionProbes().Update();
    // After one of its three updates A still holds the entry. B has an equal key but must not draw
    // into textures in use, so the pool grows to two.
    ASSERT_NE(nullptr, a.poolEntry);
    b.RenderProbe(2, kInstanceIDNone, false);
    GetReflectionProbes().Update();
    EXPECT_EQ(2u, GetReflectionProbes().GetPool().size());
    // The resolution is part of the key: 32 against 16 may not share textures.
    b.m_Resolution = 32;
    EXPECT_NE(GetReflectionProbes().ComputePoolKey(a), GetReflectionProbes().ComputePoolKey(b));
}

// At shut-down the engine may destroy every object before the probes
// module goes: the pool then frees only the textures that still live.
TEST_F(ReflectionProbesTest, ReleasingThePoolSkipsTexturesAlreadyDestroyed)
{
    ReflectionProbe& probe = MakeProbe("Probe");
    probe.RenderProbe(2, kInstanceIDNone, false);
    GetReflectionProbes().Update();
    ASSERT_EQ(1u, GetReflectionProbes().GetPool().size());
    ReflectionProbePoolEntry& entry = *GetReflectionProbes().GetPool()[0];
    ASSERT_TRUE(entry.free);
    ASSERT_NE(nullptr, entry.first);
    ASSERT_NE(nullptr, entry.second);
    // Copied before the release, because the entry is not to be read once the pool has been
    // emptied.
    const InstanceID second = entry.secondID;
    // The entry's pointer is left as it was and now refers to a deleted object. A pointer cannot
    // tell whether its object still lives, while a lookup by instance ID can, so the release must
    // not simply follow it.
    Object::DeleteInstance(entry.first);
    GetReflectionProbes().ReleasePool(true);
    EXPECT_TRUE(GetReflectionProbes().GetPool().empty());
    EXPECT_EQ(nullptr, InstanceIDToObjectIfLoaded(second)) << "the living one is still destroyed";
}

TEST_F(ReflectionProbesTest, WithRealtimeProbesOffByQualityTheQueuedWorkWaits)
{
    m_Quality->GetLevels()[0].realtimeReflectionProbes = false;
    // The manager keeps the quality setting in a flag of its own, so a change of the level has to
    // be announced before it takes effect.
    GetReflectionProbes().InvalidateQualityFlag();
    ReflectionProbe& probe = MakeProbe("Probe");
    probe.RenderProbe(0, kInstanceIDNone, false);
    EXPECT_FALSE(GetReflectionProbes().Update());
    // The three pieces of a mode 0 render are still queued: work is held back, not dropped.
    EXPECT_EQ(3u, GetReflectionProbes().GetTimeSlicedQueueSize());
}

// A complete render of a probe refreshed on awake waits while real-time GI
// has not converged; other refresh modes do not wait.
TEST_F(ReflectionProbesTest, AnOnAwakeProbesCompleteRenderWaitsForGIToConverge)
{
    static bool s_Converged = false;
    // The initialiser of a function's static runs only once, so a repeated run of this test in one
    // process needs the explicit reset.
    s_Converged = false;
    Seam<ReflectionProbesServices>::ScopedOverride gi(ReflectionProbesServices{[] { return s_Converged; }});
    ReflectionProbe& onAwake = MakeProbe("On Awake");
    onAwake.m_RefreshMode = 0;
    ReflectionProbe& scripted = MakeProbe("Scripted");
    // The waiting probe is queued first on purpose: the probe behind it must still render in the
    // first Update. The six renders counted below are those of the scripted probe alone.
    onAwake.RenderProbe(2, kInstanceIDNone, false);
    scripted.RenderProbe(2, kInstanceIDNone, false);
    GetReflectionProbes().Update();
    EXPECT_TRUE(scripted.realtimeTextureValid);
    EXPECT_FALSE(onAwake.realtimeTextureValid);
    EXPECT_TRUE(onAwake.renderInFlight);
    EXPECT_EQ(6u, s_Renders.size());
    GetReflectionProbes().Update();
    EXPECT_FALSE(onAwake.realtimeTextureValid);
    s_Converged = true;
    GetReflectionProbes().Update();
    EXPECT_TRUE(onAwake.realtimeTextureValid);
    EXPECT_FALSE(onAwake.renderInFlight);
    EXPECT_EQ(12u, s_Renders.size());
}

// An infinite box holds every renderer, and box projection is off, so the default reflection
// applies without regard to position. The two records are 15 floats each, which puts the blend
// factor at index 30, after both.
TEST_F(ReflectionProbesTest, TheDefaultReflectionFillsBothNoProbeSlots)
{
    RenderTexture& sky = MakeTarget(16, 16);
    GetReflectionProbes().SetDefaultReflection(sky.GetInstanceID(), 1.0f);
    const float* data = GetReflectionProbes().GetDefaultReflectionData();
    for (int slot = 0; slot < 2; ++slot)
    {
        const float* entry = data + slot * 15;
        SCOPED_TRACE(slot);
        EXPECT_EQ(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(entry[0], entry[1], entry[2]));
        EXPECT_TRUE(std::isinf(entry[3]) && std::isinf(entry[4]) && std::isinf(entry[5]));
        // The texture number travels as a float in this array; a float holds whole numbers exactly
        // up to 16777216.
        EXPECT_FLOAT_EQ(static_cast<float>(sky.GetTextureID().m_ID), entry[6]);
        EXPECT_FLOAT_EQ(1.0f, entry[7]);
        EXPECT_FLOAT_EQ(0.0f, entry[14]);
    }
    EXPECT_FLOAT_EQ(0.0f, data[30]);
    EXPECT_EQ(sky.GetInstanceID(), GetReflectionProbes().GetDefaultReflectionTexture());
}

TEST_F(ReflectionProbesTest, TheHiddenCameraIsMadeOnceDisabledAndOfTheProbeType)
{
    Camera& camera = GetReflectionProbes().GetRenderCamera();
    // The same camera serves every capture, so settings left on it by one are still there at the
    // next, and a capture has to set whatever it depends on.
    EXPECT_EQ(&camera, &GetReflectionProbes().GetRenderCamera());
    EXPECT_STREQ("Reflection Probes Camera", camera.GetGameObject().GetName());
    EXPECT_FALSE(camera.GetEnabled());
    EXPECT_EQ(16, camera.GetCameraType());
    EXPECT_EQ(kHideFlagsHiddenObject, camera.GetGameObject().GetHideFlags());
}

TEST_F(ReflectionProbesTest, CaptureSetsTheCameraFromTheProbeAndPutsTheShadowDistanceBack)
{
    ReflectionProbe& probe = MakeProbe("Probe");
    probe.m_BackGroundColor = ColorRGBAf(0.2f, 0.4f, 0.6f, 0.3f);
    probe.m_ShadowDistance = 7.0f;
    RenderTexture& texture = NewTexture<RenderTexture>("Capture");
    texture.SetWidth(16);
    texture.SetHeight(16);
    texture.SetDimension(kTexDimCube);
    texture.SetColorFormat(kRTFormatARGBHalf);
    ASSERT_TRUE(texture.Create());
    RenderReflectionProbe(texture, &probe, 63, true);
    ASSERT_EQ(6u, s_Renders.size());
    // The probe's background alpha of 0.3 must not reach the camera: a capture clears to an opaque
    // colour. The red channel is compared with a tolerance of one 8-bit step.
    EXPECT_FLOAT_EQ(1.0f, s_Renders[0].background.a);
    EXPECT_NEAR(0.2f, s_Renders[0].background.r, 1.0f / 255.0f);
    EXPECT_FLOAT_EQ(7.0f, s_Renders[0].shadowDistance);
    EXPECT_TRUE(s_Renders[0].hdr);
    EXPECT_FALSE(s_Renders[0].orthographic);
    // The shadow distance is state shared with other cameras. It is 7 while the faces render and
    // must be 40 again afterwards, or the probe's value would leak into later renders.
    EXPECT_FLOAT_EQ(40.0f, GetCurrentShadowDistance());
    EXPECT_EQ(0, GetReflectionProbeRendersInProgress());

    s_Renders.clear();
    // A probe of type 2 is never captured, even when asked for directly.
    probe.m_Type = 2;
    RenderReflectionProbe(texture, &probe, 63, true);
    EXPECT_TRUE(s_Renders.empty());
}

// A card is flat, so the same mask of 63 that gives six renders for a cube gives one here. Width
// and height come from the scale; left at zero, the aspect would be 0 / 0, which is not a number.
// With a floor of 0.01 for each it is 0.01 / 0.01 = 1.
TEST_F(ReflectionProbesTest, ACardProbeOfZeroScaleRendersOrthographicWithTheSmallestSize)
{
    ReflectionProbe& probe = MakeProbe("Card", kReflectionProbeRealtime, 1);
    probe.GetGameObject().GetTransform().SetLocalScale(Vector3f(0.0f, 0.0f, 1.0f));
    RenderTexture& texture = MakeTarget(16, 16);
    RenderReflectionProbe(texture, &probe, 63, false);
    ASSERT_EQ(1u, s_Renders.size());
    EXPECT_TRUE(s_Renders[0].orthographic);
    EXPECT_FLOAT_EQ(0.01f, s_Renders[0].orthographicSize);
    EXPECT_FLOAT_EQ(1.0f, s_Renders[0].aspect);
    EXPECT_FLOAT_EQ(40.0f, GetCurrentShadowDistance());
}
// The anchors of renderers' probe lookups.
TEST_F(ReflectionProbesTest, AnAnchorUsedTwiceKeepsOneRecordUntilItsLastUserGoes)
{
    ReflectionProbeAnchorManager& anchors = *ReflectionProbeAnchorManager::Get();
    Transform& transform = MakeGameObject("Anchor").GetTransform();
    transform.SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    const InstanceID id = transform.GetInstanceID();
    anchors.AddAnchor(kInstanceIDNone);
    anchors.RemoveAnchor(4242);
    EXPECT_EQ(0u, anchors.GetAnchorCount()) << "id 0 and an unknown id are ignored";

    anchors.AddAnchor(id);
    // Adding an anchor again raises the use count and makes no second record, so each AddAnchor
    // needs its own RemoveAnchor.
    anchors.AddAnchor(id);
    ASSERT_NE(nullptr, anchors.FindAnchor(id));
    EXPECT_EQ(2u, anchors.FindAnchor(id)->useCount);
    EXPECT_EQ(0u, anchors.FindAnchor(id)->pending);
    EXPECT_EQ(Vector3f(1.0f, 2.0f, 3.0f), anchors.GetAnchorPosition(transform));
    EXPECT_TRUE(GetTransformChangeDispatch().IsSystemInterested(transform.GetTransformAccess(), ReflectionProbeAnchorManager::GetChangeSystem()));

    anchors.RemoveAnchor(id);
    EXPECT_TRUE(anchors.IsAnchor(transform));
    anchors.RemoveAnchor(id);
    EXPECT_FALSE(anchors.IsAnchor(transform));
    // When the last user goes, both registrations must go too, the one for moves and the one for
    // hierarchy changes; otherwise the dispatchers would go on tracking a transform that has no
    // record.
    EXPECT_FALSE(GetTransformChangeDispatch().IsSystemInterested(transform.GetTransformAccess(), ReflectionProbeAnchorManager::GetChangeSystem()));
    EXPECT_FALSE(GetTransformHierarchyChangeDispatch().IsSystemInterested(transform.GetTransformAccess(),
                                                                           ReflectionProbeAnchorManager::GetHierarchyChangeSystem()));
}

TEST_F(ReflectionProbesTest, AnAnchorFollowsItsMovesAndIsPendingAfterReparentingUntilTheNextUpdate)
{
    ReflectionProbeAnchorManager& anchors = *ReflectionProbeAnchorManager::Get();
    Transform& parent = MakeGameObject("Parent").GetTransform();
    Transform& transform = MakeGameObject("Anchor").GetTransform();
    parent.SetPosition(Vector3f(10.0f, 0.0f, 0.0f));
    const InstanceID id = transform.GetInstanceID();
    anchors.AddAnchor(id);

    transform.SetPosition(Vector3f(0.0f, 5.0f, 0.0f));
    // The manager answers from its stored position, so a caller that reads it before Update gets
    // the place from the previous one.
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 0.0f), anchors.GetAnchorPosition(transform)) << "moves are taken by Update";
    anchors.Update();
    EXPECT_EQ(Vector3f(0.0f, 5.0f, 0.0f), anchors.GetAnchorPosition(transform));

    // Keeping the world position at (0, 5, 0) under a parent at x 10 gives a local x of -10. When
    // the parent then moves to 12 the anchor ends up at x 2, which shows that it follows its new
    // parent.
    transform.SetParent(&parent, kWorldPositionStays);
    ASSERT_NE(nullptr, anchors.FindAnchor(id));
    EXPECT_EQ(1u, anchors.FindAnchor(id)->pending);
    EXPECT_EQ(1u, anchors.GetPendingCount());
    parent.SetPosition(Vector3f(12.0f, 0.0f, 0.0f));
    anchors.Update();
    EXPECT_EQ(0u, anchors.FindAnchor(id)->pending);
    EXPECT_EQ(0u, anchors.GetPendingCount());
    // Resolving the pending state must not touch the use count, or the single RemoveAnchor below
    // would no longer balance the AddAnchor.
    EXPECT_EQ(1u, anchors.FindAnchor(id)->useCount);
    const Vector3f position = anchors.GetAnchorPosition(transform);
    EXPECT_NEAR(2.0f, position.x, 1e-5f);
    EXPECT_NEAR(5.0f, position.y, 1e-5f);
    anchors.RemoveAnchor(id);
    // The fixture destroys each object it made on its own.
    transform.SetParent(nullptr);
}

TEST_F(ReflectionProbesTest, AnAnchorWhoseObjectIsNotLoadedStaysPending)
{
    ReflectionProbeAnchorManager& anchors = *ReflectionProbeAnchorManager::Get();
    // An id that belongs to no loaded object. The record is kept and tried again by Update, so an
    // anchor may be added before its object exists.
    const InstanceID unloaded = 987654;
    anchors.AddAnchor(unloaded);
    anchors.Update();
    ASSERT_NE(nullptr, anchors.FindAnchor(unloaded));
    EXPECT_EQ(1u, anchors.FindAnchor(unloaded)->pending);
    EXPECT_EQ(1u, anchors.GetPendingCount());
    anchors.RemoveAnchor(unloaded);
    // Removing a record that is still pending must lower the pending count as well, or the count
    // would never return to zero.
    EXPECT_EQ(0u, anchors.GetPendingCount());
    EXPECT_EQ(nullptr, anchors.FindAnchor(unloaded));
}

TEST_F(ReflectionProbesTest, TheAnchorBoundsGiveTheAnchorsCubeProbeOrTheRendererExtentsAroundTheAnchor)
{
    ReflectionProbeAnchorManager& anchors = *ReflectionProbeAnchorManager::Get();
    const AABB renderer(Vector3f(1.0f, 1.0f, 1.0f), Vector3f(2.0f, 3.0f, 4.0f));
    AABB bounds;
    int16_t index = 0, importance = 0;
    // Without an anchor the renderer's own box comes back, with -1 for both index and importance
    // to say that no probe is fixed.
    EXPECT_EQ(nullptr, anchors.GetAnchorBounds(nullptr, renderer, bounds, index, importance));
    EXPECT_EQ(renderer.GetCenter(), bounds.GetCenter());
    EXPECT_EQ(-1, index);
    EXPECT_EQ(-1, importance);

    Transform& plain = MakeGameObject("Plain anchor").GetTransform();
    plain.SetPosition(Vector3f(-5.0f, 0.0f, 0.0f));
    anchors.AddAnchor(plain.GetInstanceID());
    EXPECT_EQ(nullptr, anchors.GetAnchorBounds(&plain, renderer, bounds, index, importance));
    // The box moves to the anchor but keeps the renderer's extents, so overlap is tested as if the
    // renderer stood there.
    EXPECT_EQ(Vector3f(-5.0f, 0.0f, 0.0f), bounds.GetCenter());
    EXPECT_EQ(renderer.GetExtent(), bounds.GetExtent());
    EXPECT_EQ(-1, index);

    ReflectionProbe& probe = MakeProbe("Probe anchor", kReflectionProbeBaked);
    probe.m_Importance = 7;
    // The rebuild gives the probe its row and copies its data, so it has to follow the change of
    // importance and precede the lookup.
    GetReflectionProbes().RebuildProbeData();
    Transform& probeTransform = probe.GetGameObjectPtr()->GetTransform();
    anchors.AddAnchor(probeTransform.GetInstanceID());
    EXPECT_EQ(&probe, anchors.GetAnchorBounds(&probeTransform, renderer, bounds, index, importance));
    // The previous call left the centre at -5 in bounds, so this also shows that the output is
    // written again and not just left alone.
    EXPECT_EQ(renderer.GetCenter(), bounds.GetCenter()) << "its own bounds unchanged";
    EXPECT_EQ(probe.dataIndex, index);
    EXPECT_EQ(7, importance);
    // The first rebuild ran before the probe's transform became an anchor. The isAnchor mark is
    // checked after a second one, which sees the new anchor.
    GetReflectionProbes().RebuildProbeData();
    EXPECT_EQ(1, GetReflectionProbes().data[static_cast<size_t>(probe.dataIndex)].isAnchor);
    anchors.RemoveAnchor(plain.GetInstanceID());
    anchors.RemoveAnchor(probeTransform.GetInstanceID());
}
} // namespace
