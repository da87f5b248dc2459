/*
 * Checks how PlayerSettings gets its defaults, how its record is written and read back, and how it
 * pushes values into the engine. A test fills a small field struct inside StoredSettings, reads it
 * into a settings object by field name, and then looks at getters, at fields read back by name or
 * at engine state. The command line, stack trace policies, color space and default cursor outlive
 * a single settings object, so the order of steps matters: read first, then awake or check
 * consistency, then compare. The fixture owns the objects made through Make and deletes them after
 * each test.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GUIEventManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Misc/CommandLine.h"
#include "Runtime/Misc/PlayerGfxDevice.h"
#include "Runtime/Misc/PlayerSettings/Tests/PlayerSettingsTestSupport.h"

namespace
{
class PlayerSettingsTest : public testing::Test
{
    // Holds the replaced graphics device for the length of one test; TearDown sets it back to null
    // so that no test leaves a device behind.
    Seam<IPlayerGfxDevice>::ScopedOverride m_IPlayerGfxDeviceSeam;

protected:
    void SetUp() override
    {
        EnsurePlayerSettingsClassesForTests();
        InitializeManagerContext();
    }
    void TearDown() override
    {
        // Deletes in order of creation and expects each pointer to be live. A test that deletes an
        // object itself must take it off this list first, or create it without Make.
        for (Object* object : m_Objects)
            Object::DeleteInstance(object);
        // Parsing zero arguments drops the options a test has set; otherwise a stack trace
        // override would carry over into the next test that awakes settings.
        ParseCommandLine(0, nullptr);
        m_IPlayerGfxDeviceSeam.Install(nullptr);
    }

    // Creates the object and records it for TearDown, so the caller gets a reference it must not
    // delete while the pointer is still listed. The object is not reset or awakened here; tests
    // that need either step call it themselves.
    template <class T> T& Make()
    {
        T* object = CreateObjectFromCode<T>();
        m_Objects.push_back(object);
        return *object;
    }
    // Settings as loading would leave them before the awake step: reset.
    PlayerSettings& MakeSettings()
    {
        PlayerSettings& settings = Make<PlayerSettings>();
        settings.Reset();
        return settings;
    }

    // Owning list of the objects from Make. Each pointer may appear once, since TearDown deletes
    // every entry.
    std::vector<Object*> m_Objects;
};

// The top-level fields of the stored record in order; " |" marks the fields
// followed by an alignment point.
constexpr const char kStoredFieldOrder[] = R"(productGUID
AndroidProfiler
AndroidFilterTouchesWhenObscured
AndroidEnableSustainedPerformanceMode |
defaultScreenOrientation
targetDevice
useOnDemandResources |
accelerometerFrequency |
companyName
productName
defaultCursor
cursorHotspot
m_SplashScreenBackgroundColor
m_ShowVeltoSplashScreen
m_ShowVeltoSplashLogo |
m_SplashScreenOverlayOpacity
m_SplashScreenAnimation
m_SplashScreenLogoStyle
m_SplashScreenDrawMode |
m_SplashScreenBackgroundAnimationZoom
m_SplashScreenLogoAnimationZoom
m_SplashScreenBackgroundLandscapeAspect
m_SplashScreenBackgroundPortraitAspect
m_SplashScreenBackgroundLandscapeUvs
m_SplashScreenBackgroundPortraitUvs
m_SplashScreenLogos
m_SplashScreenBackgroundLandscape
m_SplashScreenBackgroundPortrait
m_VirtualRealitySplashScreen
m_HolographicTrackingLossScreen
defaultScreenWidth
defaultScreenHeight
defaultScreenWidthWeb
defaultScreenHeightWeb
m_StereoRenderingPath
m_ActiveColorSpace
m_MTRendering |
m_StackTraceTypes
iosShowActivityIndicatorOnLoading
androidShowActivityIndicatorOnLoading
displayResolutionDialog
iosUseCustomAppBackgroundBehavior
iosAllowHTTPDownload
allowedAutorotateToPortrait
allowedAutorotateToPortraitUpsideDown
allowedAutorotateToLandscapeRight
allowedAutorotateToLandscapeLeft
useOSAutorotation
use32BitDisplayBuffer
preserveFramebufferAlpha
disableDepthAndStencilBuffers
androidStartInFullscreen
androidRenderOutsideSafeArea |
androidBlitType |
defaultIsNativeResolution
macRetinaSupport
runInBackground
captureSingleScreen
muteOtherAudioSources
Prepare IOS For Recording
Force IOS Speakers When Recording |
deferSystemGesturesMode
hideHomeButton
submitAnalytics
usePlayerLog
bakeCollisionMeshes
forceSingleInstance
resizableWindow |
macAppStoreCategory
gpuSkinning
graphicsJobs
xboxPIXTextureCapture
xboxEnableAvatar
xboxEnableKinect
xboxEnableKinectAutoTracking
xboxEnableFitness
visibleInBackground
allowFullscreenSwitch |
graphicsJobMode
fullscreenMode |
xboxSpeechDB
xboxEnableHeadOrientation |
xboxEnableGuest |
xboxEnablePIXSampling |
metalFramebufferOnly |
xboxOneResolution
xboxOneSResolution
xboxOneXResolution
xboxOneMonoLoggingLevel
xboxOneLoggingLevel
xboxOneDisableEsram |
xboxOnePresentImmediateThreshold
switchQueueCommandMemory
switchQueueControlMemory
switchQueueComputeMemory
switchNVNShaderPoolsGranularity
switchNVNDefaultPoolsGranularity
switchNVNOtherPoolsGranularity |
vulkanEnableSetSRGBWrite |
m_SupportedAspectRatios
bundleVersion
preloadedAssets
metroInputSource
wsaTransparentSwapchain |
m_HolographicPauseOnTrackingLoss
xboxOneDisableKinectGpuReservation
xboxOneEnable7thCore |
isWsaHolographicRemotingEnabled |
vrSettings |
protectGraphicsMemory
enableFrameTimingStats |
useHDRDisplay |
m_ColorGamuts
targetPixelDensity
resolutionScalingMode
androidSupportedAspectRatio
androidMaxAspectRatio |
cloudProjectId
framebufferDepthMemorylessMode
projectName
organizationId
cloudEnabled
enableNativePlatformBackendsForNewInputSystem
disableOldInputManagerSupport
legacyClampBlendShapeWeights)";

dynamic_array<int32_t> Ints(std::initializer_list<int32_t> values)
{
    dynamic_array<int32_t> array;
    array.assign(values.begin(), values.end());
    return array;
}

// Lists the direct children of a node in tree order and does not descend, so nested fields need a
// call on their own node. A child whose flags contain kAlignBytesFlag gets " |" appended: the last
// aspect ratio comes out as "Others |", while "16:9" stays bare.
std::vector<std::string> FieldsWithAlignMarks(TypeTreeIterator parent)
{
    std::vector<std::string> fields;
    for (TypeTreeIterator child = parent.FirstChild(); child; child = child.Next())
        fields.push_back(std::string(child.Name()) + ((child.MetaFlags() & kAlignBytesFlag) != 0 ? " |" : ""));
    return fields;
}

// A record that can leave out the clamp field. With hasField false the field is never passed to
// the transfer, so the stored data has no trace of it, which is different from storing false.
struct LegacyClampField
{
    // Controls Transfer and is not stored itself.
    bool hasField = true;
    bool clamp = false;
    int screenWidth = 1280;
    template <class T> void Transfer(T& transfer)
    {
        transfer.Transfer(screenWidth, "defaultScreenWidth");
        if (hasField)
            transfer.Transfer(clamp, "legacyClampBlendShapeWeights");
    }
};

// The four fields that the consistency test drives out of range, stored together so that each
// record overwrites everything the one before it left behind.
struct ConsistencyFields
{
    int colorSpace = 0;
    int pixelDensity = 0;
    // Unsigned, so that the largest 32-bit value can be stored and must come out clamped rather
    // than being taken for -1.
    uint32_t presentThreshold = 0;
    dynamic_array<int32_t> stackTraceTypes;
    template <class T> void Transfer(T& transfer)
    {
        transfer.Transfer(colorSpace, "m_ActiveColorSpace");
        transfer.Transfer(stackTraceTypes, "m_StackTraceTypes");
        transfer.Transfer(presentThreshold, "xboxOnePresentImmediateThreshold");
        transfer.Transfer(pixelDensity, "targetPixelDensity");
    }
};

struct StackTraceTypesField
{
    dynamic_array<int32_t> types;
    template <class T> void Transfer(T& transfer) { transfer.Transfer(types, "m_StackTraceTypes"); }
};

struct CursorFields
{
    PPtr<Texture2D> cursor;
    // Differs from the zero hotspot that CurrentDefaultCursor passes, so a match proves that the
    // stored hotspot arrived.
    Vector2f hotspot = Vector2f(3.0f, 4.0f);
    template <class T> void Transfer(T& transfer)
    {
        transfer.Transfer(cursor, "defaultCursor");
        transfer.Transfer(hotspot, "cursorHotspot");
    }
};

// Fields that Reset must leave alone, plus a stack trace array that it may extend but not
// overwrite.
struct Identity
{
    GUID guid;
    core::string company = "Velto Works";
    core::string cloud = "cloud-7";
    dynamic_array<int32_t> stackTraceTypes;
    template <class T> void Transfer(T& transfer)
    {
        transfer.Transfer(guid, "productGUID");
        transfer.Transfer(company, "companyName");
        transfer.Transfer(stackTraceTypes, "m_StackTraceTypes");
        transfer.Transfer(cloud, "cloudProjectId");
    }
};

// The instance IDs 1 to 9 follow the order of the fields in the settings record, with 2 and 3 for
// the logos and 8 and 9 for the preloaded assets. A remap that walks the settings in stored order
// therefore sees them counting up.
struct References
{
    PPtr<Texture2D> cursor = PPtr<Texture2D>::FromInstanceID(1);
    dynamic_array<SplashScreenLogo> logos;
    PPtr<Texture2D> landscape = PPtr<Texture2D>::FromInstanceID(4);
    PPtr<Texture2D> portrait = PPtr<Texture2D>::FromInstanceID(5);
    PPtr<Texture2D> vrSplash = PPtr<Texture2D>::FromInstanceID(6);
    PPtr<Texture2D> trackingLoss = PPtr<Texture2D>::FromInstanceID(7);
    dynamic_array<PPtr<Object>> preloaded;
    template <class T> void Transfer(T& transfer)
    {
        // Written in the reverse of the settings' own field order. If the remap followed the order
        // of the incoming record, it would see 8, 9, 7 first instead of 1, 2, 3.
        transfer.Transfer(preloaded, "preloadedAssets");
        transfer.Transfer(trackingLoss, "m_HolographicTrackingLossScreen");
        transfer.Transfer(vrSplash, "m_VirtualRealitySplashScreen");
        transfer.Transfer(portrait, "m_SplashScreenBackgroundPortrait");
        transfer.Transfer(landscape, "m_SplashScreenBackgroundLandscape");
        transfer.Transfer(logos, "m_SplashScreenLogos");
        transfer.Transfer(cursor, "defaultCursor");
    }
};

// Values such as 9 and "4.5.6" differ from the reset defaults of 3 and "1.0", so a field dropped
// on the way shows up as a default instead of passing unnoticed.
struct StoredOnly
{
    int xboxOneXResolution = 9;
    core::string bundleVersion = "4.5.6";
    bool cloudEnabled = true;
    uint32_t speech = 12345u;
    AspectRatios aspects;
    template <class T> void Transfer(T& transfer)
    {
        transfer.Transfer(xboxOneXResolution, "xboxOneXResolution");
        transfer.Transfer(bundleVersion, "bundleVersion");
        transfer.Transfer(cloudEnabled, "cloudEnabled");
        transfer.Transfer(speech, "xboxSpeechDB");
        transfer.Transfer(aspects, "m_SupportedAspectRatios");
    }
};

// Answers that a graphics device exists, the condition under which the awake step may apply the
// default cursor.
class ExistingGfxDevice : public IPlayerGfxDevice
{
public:
    bool Exists() override { return true; }
};

// The cursor the engine holds now (creating the state does not change it).
CursorRecord CurrentDefaultCursor()
{
    // The cursor is copied out of the state that the call returns. Tests count on the null texture
    // and zero hotspot not replacing the held cursor: after a hotspot of (3, 4) was applied, this
    // still has to return (3, 4).
    return SetDefaultCursor(nullptr, Vector2f(0.0f, 0.0f)).defaultCursor;
}

// Logs each ID a remap visits and moves it up by 1000, so 3 becomes 1003. Zero, the null
// reference, stays zero and so does not turn into a reference to object 1000.
struct RecordingFunctor : GenerateIDFunctor
{
    int32_t GenerateInstanceID(int32_t instanceID, FieldMetaFlags) override
    {
        // Recorded before mapping, so the list holds the original IDs; a visited null reference
        // would appear as 0.
        seen.push_back(instanceID);
        return instanceID == 0 ? 0 : instanceID + 1000;
    }
    std::vector<int32_t> seen;
};
} // namespace

TEST_F(PlayerSettingsTest, ConstructionAndResetDefaults)
{
    PlayerSettings& settings = Make<PlayerSettings>();
    // The new object is the one returned as the current settings right after creation, with no
    // awake step in between.
    EXPECT_EQ(GetPlayerSettings(), &settings);
    EXPECT_EQ(settings.GetProductGUID(), GUID());
    EXPECT_TRUE(settings.GetStackTraceTypes().empty()) << "arrays start empty";
    EXPECT_TRUE(ReadBackField<AspectRatios>(settings, "m_SupportedAspectRatios").others);

    // The checks above see the constructor's values and those below see Reset's. The stack trace
    // array, for one, goes from empty to six entries.
    settings.Reset();
    EXPECT_EQ(settings.GetDefaultScreenOrientation(), 4);
    EXPECT_EQ(settings.GetAccelerometerFrequency(), 60);
    EXPECT_EQ(std::vector<int32_t>(settings.GetStackTraceTypes().begin(), settings.GetStackTraceTypes().end()),
              std::vector<int32_t>(6, kStackTraceLogScriptOnly));
    ASSERT_EQ(settings.GetColorGamuts().size(), 1u);
    EXPECT_EQ(settings.GetColorGamuts()[0], 0);
    EXPECT_EQ(settings.GetTargetPixelDensity(), 0);
    EXPECT_FALSE(settings.GetLegacyClampBlendShapeWeights());
    EXPECT_EQ(ReadBackField<core::string>(settings, "macAppStoreCategory"), "public.app-category.games");
    EXPECT_EQ(ReadBackField<core::string>(settings, "bundleVersion"), "1.0");
    EXPECT_EQ(ReadBackField<int>(settings, "xboxOneXResolution"), 3);
    EXPECT_FLOAT_EQ(ReadBackField<float>(settings, "androidMaxAspectRatio"), 2.1f);
    EXPECT_EQ(ReadBackField<int>(settings, "switchQueueCommandMemory"), 1048576);
}

// Reset runs on settings that already hold stored data. The GUID, company name and cloud project
// ID have to survive it, and the three stored stack trace types stay in front while three entries
// of value 1 bring the array to six.
TEST_F(PlayerSettingsTest, ResetLeavesIdentityAndNamesAndKeepsStoredStackTraceTypes)
{
    PlayerSettings& settings = Make<PlayerSettings>();
    StoredSettings<Identity> stored;
    stored.fields.guid.data[2] = 77;
    stored.fields.stackTraceTypes = Ints({0, 0, 2});
    SafeReadStoredInto(stored, settings);

    settings.Reset();
    EXPECT_EQ(settings.GetProductGUID().data[2], 77u);
    EXPECT_EQ(ReadBackField<core::string>(settings, "companyName"), "Velto Works");
    EXPECT_EQ(settings.GetCloudProjectId(), "cloud-7");
    EXPECT_EQ(std::vector<int32_t>(settings.GetStackTraceTypes().begin(), settings.GetStackTraceTypes().end()),
              (std::vector<int32_t>{0, 0, 2, 1, 1, 1}));
}

TEST_F(PlayerSettingsTest, DefaultRecordRoundTripsByteIdentical)
{
    PlayerSettings& source = MakeSettings();
    // Taken before the source is deleted, since the bytes are all that is left to compare the copy
    // with.
    const std::vector<uint8_t> bytes = WriteSettingsBinary(source);
    Object::DeleteInstance(&source);
    // The source was the single entry, so clearing the list keeps TearDown from deleting it a
    // second time.
    m_Objects.clear();

    // Not reset, so matching bytes have to come from reading the record and not from defaults
    // filled in by Reset.
    PlayerSettings& copy = Make<PlayerSettings>();
    // The returned count must equal the whole size; a smaller one would mean that the reader
    // stopped before the end of the record.
    EXPECT_EQ(ReadSettingsBinary(bytes, copy), bytes.size());
    EXPECT_EQ(WriteSettingsBinary(copy), bytes);
    EXPECT_EQ(copy.GetVRSettings().daydream.maximumSupportedHeadTracking, 1);
    EXPECT_EQ(copy.GetVRSettings().hololens.depthFormat, 1);
    EXPECT_EQ(copy.GetSplashScreen().m_SplashScreenBackgroundColor, SplashScreenSettings::DefaultBackgroundColor());
}

// Compares the generated tree with kStoredFieldOrder by name, position and alignment mark. Adding,
// moving or renaming a stored field, or changing its alignment, needs the same change in that
// list.
TEST_F(PlayerSettingsTest, TypeTreeFollowsTheStoredFieldList)
{
    PlayerSettings& settings = MakeSettings();
    TypeTree tree;
    GenerateTypeTree(settings, tree, kNoTransferFlags);
    const TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.Type(), "PlayerSettings");
    EXPECT_EQ(root.Version(), 18);

    std::vector<std::string> expected;
    // The raw string opens directly with the first name and closes directly after the last, so
    // splitting at line ends yields one entry per field and no empty ones.
    std::istringstream lines(kStoredFieldOrder);
    for (std::string line; std::getline(lines, line);)
        expected.push_back(line);
    // Guards the list itself: a row lost from both the list and the settings would still compare
    // equal on the next line.
    EXPECT_EQ(expected.size(), 125u) << "108 rows and the 17 splash fields inline";
    EXPECT_EQ(FieldsWithAlignMarks(root), expected);

    // Nested nodes are checked separately because the list above covers the top level alone.
    EXPECT_EQ(FieldsWithAlignMarks(root.FindByPath("m_SupportedAspectRatios")),
              (std::vector<std::string>{"4:3", "5:4", "16:10", "16:9", "Others |"}));
    EXPECT_STREQ(root.FindByPath("m_SupportedAspectRatios").Type(), "AspectRatios");
    EXPECT_NE(root.FindByPath("cursorHotspot").MetaFlags() & 0x200000u, 0u);
    EXPECT_STREQ(root.FindByPath("productGUID").Type(), "GUID");
    EXPECT_EQ(FieldsWithAlignMarks(root.FindByPath("productGUID")), (std::vector<std::string>{"data[0]", "data[1]", "data[2]", "data[3]"}));
    EXPECT_STREQ(root.FindByPath("defaultCursor").Type(), "PPtr<Texture2D>");
    EXPECT_STREQ(root.FindByPath("m_StackTraceTypes").Type(), "vector");
    EXPECT_STREQ(root.FindByPath("xboxSpeechDB").Type(), "unsigned int");
    EXPECT_STREQ(root.FindByPath("macAppStoreCategory").Type(), "string");
    EXPECT_STREQ(root.FindByPath("vrSettings").Type(), "VRSettings");
}

// A record without the clamp field reads as true, although Reset sets false. Data stored without
// the field thus gets a different value from freshly reset settings.
TEST_F(PlayerSettingsTest, MissingLegacyClampReadsTrueAndAStoredValueStays)
{
    PlayerSettings& settings = Make<PlayerSettings>();
    StoredSettings<LegacyClampField> lacking;
    lacking.fields.hasField = false;
    SafeReadStoredInto(lacking, settings);
    EXPECT_TRUE(settings.GetLegacyClampBlendShapeWeights());
    EXPECT_EQ(ReadBackField<int>(settings, "defaultScreenWidth"), 1280);
    EXPECT_EQ(settings.GetAccelerometerFrequency(), 60) << "missing fields keep their defaults";

    // The earlier read left the value at true, so storing false first shows that a stored value
    // wins over the one used for a missing field.
    for (bool value : {false, true})
    {
        StoredSettings<LegacyClampField> stored;
        stored.fields.clamp = value;
        SafeReadStoredInto(stored, settings);
        EXPECT_EQ(settings.GetLegacyClampBlendShapeWeights(), value);
    }
}

// Stores each value under a former field name and reads it back under the current one. Width and
// height use different numbers, 1111 and 2222, so a mix-up of the two names would fail.
TEST_F(PlayerSettingsTest, OldFieldNamesFillTheCurrentFields)
{
    struct Case
    {
        const char* oldName;
        const char* currentName;
        int stored;
    };
    const Case cases[] = {
        {"defaultWebScreenWidth", "defaultScreenWidthWeb", 1111}, {"defaultWebScreenHeight", "defaultScreenHeightWeb", 2222},
        {"enableHWStatistics", "submitAnalytics", 0},             {"Override IPod Music", "muteOtherAudioSources", 1},
        {"singlePassStereoRendering", "m_StereoRenderingPath", 2},
    };
    PlayerSettings& settings = Make<PlayerSettings>();
    for (const Case& c : cases)
    {
        StoredSettings<OneField<int>> stored;
        stored.fields.name = c.oldName;
        stored.fields.value = c.stored;
        SafeReadStoredInto(stored, settings);
        EXPECT_EQ(ReadBackField<int>(settings, c.currentName), c.stored) << c.oldName;
    }

    StoredSettings<OneField<core::string>> bundle;
    bundle.fields.name = "iPhoneBundleVersion";
    bundle.fields.value = "3.2.1";
    SafeReadStoredInto(bundle, settings);
    EXPECT_EQ(ReadBackField<core::string>(settings, "bundleVersion"), "3.2.1");
}

TEST_F(PlayerSettingsTest, ConsistencyCheckClampsOutOfRangeValues)
{
    struct Case
    {
        int colorSpace;
        int pixelDensity;
        uint32_t threshold;
        std::vector<int32_t> stackTraceTypes;
        int expectedColorSpace;
        int expectedPixelDensity;
        uint32_t expectedThreshold;
        std::vector<int32_t> expectedStackTraceTypes;
    };
    // Color space is held to 0..1 (7 becomes 1, -3 becomes 0), pixel density to 30..1000 (0
    // becomes 30, 5000 becomes 1000) and the threshold to at most 100. The stack trace array
    // always ends with six entries: three stored ones are padded with 1, eight are cut after the
    // sixth, and an empty one is filled with 1. The last row is in range, so its numbers stay.
    const Case cases[] = {
        {7, 0, 4294967295u, {0, 0, 2}, 1, 30, 100u, {0, 0, 2, 1, 1, 1}},
        {-3, 5000, 100u, {2, 2, 2, 2, 2, 2, 0, 0}, 0, 1000, 100u, {2, 2, 2, 2, 2, 2}},
        {1, 500, 99u, {}, 1, 500, 99u, {1, 1, 1, 1, 1, 1}},
    };
    PlayerSettings& settings = Make<PlayerSettings>();
    for (const Case& c : cases)
    {
        StoredSettings<ConsistencyFields> stored;
        stored.fields.colorSpace = c.colorSpace;
        stored.fields.pixelDensity = c.pixelDensity;
        stored.fields.presentThreshold = c.threshold;
        // The range is built from pointer and size, so the empty row gives an empty array without
        // reading an element.
        stored.fields.stackTraceTypes.assign(c.stackTraceTypes.data(), c.stackTraceTypes.data() + c.stackTraceTypes.size());
        SafeReadStoredInto(stored, settings);
        // Has to follow the read, as it corrects the values the settings hold at that moment.
        settings.CheckConsistency();
        EXPECT_EQ(settings.GetActiveColorSpace(), c.expectedColorSpace);
        EXPECT_EQ(settings.GetTargetPixelDensity(), c.expectedPixelDensity);
        EXPECT_EQ(ReadBackField<uint32_t>(settings, "xboxOnePresentImmediateThreshold"), c.expectedThreshold);
        EXPECT_EQ(std::vector<int32_t>(settings.GetStackTraceTypes().begin(), settings.GetStackTraceTypes().end()), c.expectedStackTraceTypes);
    }
}

// Valid orientations are 0 to 3, and each one answers from its own autorotate flag; clearing the
// landscape left flag turns off 3 alone among those checked. The values next to either end, 4 and
// -1, must return false and log an error.
TEST_F(PlayerSettingsTest, OrientationOutOfRangeIsRefusedWithAnError)
{
    PlayerSettings& settings = MakeSettings();
    StoredSettings<OneField<bool>> stored;
    stored.fields.name = "allowedAutorotateToLandscapeLeft";
    stored.fields.value = false;
    SafeReadStoredInto(stored, settings);
    EXPECT_TRUE(settings.IsOrientationAllowed(0));
    EXPECT_TRUE(settings.IsOrientationAllowed(2));
    EXPECT_FALSE(settings.IsOrientationAllowed(3));

    for (int orientation : {4, -1})
    {
        // Created anew for each value, so the comparison demands exactly one message per refused
        // call.
        LogCapture log;
        EXPECT_FALSE(settings.IsOrientationAllowed(orientation));
        EXPECT_EQ(log.Messages(), std::vector<std::string>{"orientation out of range"});
    }
}

// The awake step hands the six stack trace types to the logging code, with command line options
// taking precedence over the stored ones.
TEST_F(PlayerSettingsTest, AwakePushesTheStackTracePoliciesUnderTheCommandLineOverrides)
{
    PlayerSettings& settings = Make<PlayerSettings>();
    StoredSettings<StackTraceTypesField> stored;
    // One entry short of the six log types, so the awake step has to supply the last. The five
    // zeros mean no stack trace, which keeps them distinct from the supplied script-only entry.
    stored.fields.types = Ints({0, 0, 0, 0, 0});
    SafeReadStoredInto(stored, settings);

    settings.AwakeAfterLoad(kAwakeLoadedByPersistentManager);
    for (int logType = 0; logType < 5; ++logType)
        EXPECT_EQ(GetStackTraceLogType(logType), kStackTraceLogNone) << logType;
    EXPECT_EQ(GetStackTraceLogType(5), kStackTraceLogScriptOnly) << "a sixth entry was added";

    const char* all[] = {"player", "-stackTraceLogType", "Full"};
    // The count includes the program name in the first slot. Parsing comes before the awake step
    // because that step applies the override.
    ParseCommandLine(3, all);
    settings.AwakeAfterLoad(kAwakeLoadedByPersistentManager);
    // With no log type named, the option covers all six, including the entry that was not stored.
    for (int logType = 0; logType < 6; ++logType)
        EXPECT_EQ(GetStackTraceLogType(logType), kStackTraceLogFull) << logType;

    const char* warning[] = {"player", "-forceFullStacktrace", "Warning"};
    ParseCommandLine(3, warning);
    // Types other than Warning must fall back to their stored policy here. That works because the
    // new command line replaces the previous one and the earlier override did not alter the
    // settings' own array.
    settings.AwakeAfterLoad(kAwakeLoadedByPersistentManager);
    for (int logType = 0; logType < 6; ++logType)
        EXPECT_EQ(GetStackTraceLogType(logType), logType == kLogTypeWarning   ? kStackTraceLogFull
                                                 : logType == 5               ? kStackTraceLogScriptOnly
                                                                              : kStackTraceLogNone)
            << logType;
}

TEST_F(PlayerSettingsTest, DefaultCursorOnlyInLoadModesOneAndTwoWithADevice)
{
    Seam<IPlayerGfxDevice>::ScopedOverride playerGfxDeviceSeam;
    TestCursorTexture& texture = Make<TestCursorTexture>();
    PlayerSettings& settings = Make<PlayerSettings>();
    StoredSettings<CursorFields> stored;
    stored.fields.cursor = PPtr<Texture2D>::FromInstanceID(texture.GetInstanceID());
    SafeReadStoredInto(stored, settings);
    const int32_t before = CurrentDefaultCursor().textureInstanceID;
    // If the engine already held this texture, the final comparison would pass without the cursor
    // ever being applied.
    ASSERT_NE(before, texture.GetInstanceID());

    settings.AwakeAfterLoad(kAwakeLoadedFromDisk);
    EXPECT_EQ(CurrentDefaultCursor().textureInstanceID, before) << "no graphics device";

    ExistingGfxDevice device;
    playerGfxDeviceSeam.Install(&device);
    // These modes must leave the cursor alone even with a device present. They run before the
    // threaded mode, because that one changes the cursor and would make the reference value
    // useless.
    for (AwakeFromLoadMode mode : {kAwakeCreated, kAwakeLoadedByPersistentManager, kAwakeCreatedFromCode})
    {
        settings.AwakeAfterLoad(mode);
        EXPECT_EQ(CurrentDefaultCursor().textureInstanceID, before) << mode;
    }
    settings.AwakeAfterLoad(kAwakeLoadedThreaded);
    const CursorRecord cursor = CurrentDefaultCursor();
    EXPECT_EQ(cursor.textureInstanceID, texture.GetInstanceID());
    EXPECT_EQ(cursor.hotspot, Vector2f(3.0f, 4.0f));
}

TEST_F(PlayerSettingsTest, GraphicsHookAppliesTheCursorOfTheLoadedSettingsOnly)
{
    // Called while no settings object exists, which the hook has to tolerate.
    PlayerSettings::InitializeClassGraphics();
    const int32_t before = CurrentDefaultCursor().textureInstanceID;

    TestCursorTexture& texture = Make<TestCursorTexture>();
    PlayerSettings& settings = Make<PlayerSettings>();
    StoredSettings<CursorFields> stored;
    // Points at the settings object itself: the ID belongs to a live object, but not to a texture,
    // so the hook must find nothing to apply.
    stored.fields.cursor = PPtr<Texture2D>::FromInstanceID(settings.GetInstanceID());
    SafeReadStoredInto(stored, settings);
    PlayerSettings::InitializeClassGraphics();
    EXPECT_EQ(CurrentDefaultCursor().textureInstanceID, before) << "a reference to no texture changes nothing";

    // The same record is changed and read again, so the second hook call differs from the first in
    // its cursor data alone. No device is installed in this test, and the hook still applies the
    // cursor.
    stored.fields.cursor = PPtr<Texture2D>::FromInstanceID(texture.GetInstanceID());
    stored.fields.hotspot = Vector2f(1.0f, 2.0f);
    SafeReadStoredInto(stored, settings);
    PlayerSettings::InitializeClassGraphics();
    EXPECT_EQ(CurrentDefaultCursor().textureInstanceID, texture.GetInstanceID());
    EXPECT_EQ(CurrentDefaultCursor().hotspot, Vector2f(1.0f, 2.0f));
}

TEST_F(PlayerSettingsTest, LoadedSettingsSetTheEngineColorSpaceUntilTheyGo)
{
    // Holds because earlier tests delete their settings; a leaked object would show up here.
    EXPECT_EQ(GetPlayerSettings(), nullptr);
    // Created without Make, since the test deletes the object itself and TearDown would otherwise
    // delete it again.
    PlayerSettings* settings = CreateObjectFromCode<PlayerSettings>();
    StoredSettings<OneField<int>> stored;
    stored.fields.name = "m_ActiveColorSpace";
    stored.fields.value = 1;
    SafeReadStoredInto(stored, *settings);
    settings->AwakeAfterLoad(kAwakeLoadedByPersistentManager);
    EXPECT_EQ(settings->GetActiveColorSpace(), 1);
    EXPECT_EQ(GetActiveColorSpace(), kLinearColorSpace);

    // Deleting the settings must clear the global pointer and put the engine back to gamma. The
    // local pointer is dangling from here on.
    Object::DeleteInstance(settings);
    EXPECT_EQ(GetPlayerSettings(), nullptr);
    EXPECT_EQ(GetActiveColorSpace(), kGammaColorSpace);
}

TEST_F(PlayerSettingsTest, RemapVisitsReferencesInStoredOrder)
{
    StoredSettings<References> stored;
    for (int32_t id : {2, 3})
        stored.fields.logos.push_back(SplashScreenLogo{PPtr<Sprite>::FromInstanceID(id), 1.0f});
    for (int32_t id : {8, 9})
        stored.fields.preloaded.push_back(PPtr<Object>::FromInstanceID(id));
    PlayerSettings& settings = Make<PlayerSettings>();
    SafeReadStoredInto(stored, settings);

    RecordingFunctor functor;
    PPtrRemapTransfer remap(kNoTransferFlags, true);
    remap.SetGenerateIDFunctor(&functor);
    settings.DispatchTransferRemapPPtrs(remap);
    // An exact match also shows that no reference is visited twice and that no further one is
    // visited.
    EXPECT_EQ(functor.seen, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // The remapped IDs must be written back into the settings, not just reported: 1 becomes 1001,
    // the second logo's 3 becomes 1003 and the second asset's 9 becomes 1009.
    EXPECT_EQ(settings.GetDefaultCursor().GetInstanceID(), 1001);
    EXPECT_EQ(settings.GetSplashScreen().m_SplashScreenLogos[1].logo.GetInstanceID(), 1003);
    EXPECT_EQ(settings.GetPreloadedAssets()[1].GetInstanceID(), 1009);
}

TEST_F(PlayerSettingsTest, StoredOnlyFieldsSurviveEveryTransferKind)
{
    StoredSettings<StoredOnly> stored;
    stored.fields.aspects.aspect5by4 = false;
    PlayerSettings& source = Make<PlayerSettings>();
    SafeReadStoredInto(stored, source);
    RecordingFunctor functor;
    PPtrRemapTransfer remap(kNoTransferFlags, true);
    remap.SetGenerateIDFunctor(&functor);
    // Run before writing, so that the bytes already reflect a remap; a field damaged by it would
    // fail the value checks on both copies.
    source.DispatchTransferRemapPPtrs(remap);
    const std::vector<uint8_t> bytes = WriteSettingsBinary(source);

    // Through the binary reader, then through the type-converting one.
    PlayerSettings& binaryCopy = Make<PlayerSettings>();
    ReadSettingsBinary(bytes, binaryCopy);
    TypeTree tree;
    // The converting reader needs a description of the layout of the bytes, so the tree is
    // generated from the same object and with the same flags-free setup as the remap.
    GenerateTypeTree(source, tree, kNoTransferFlags);
    PlayerSettings& convertedCopy = Make<PlayerSettings>();
    SafeReadSettings(bytes, tree, convertedCopy);
    for (PlayerSettings* copy : {&binaryCopy, &convertedCopy})
    {
        // Equal bytes cover the whole record, including the speech and cloud fields that are not
        // read back one by one. The checks below pin actual values, because equal bytes alone
        // would also pass if the source had lost them.
        EXPECT_EQ(WriteSettingsBinary(*copy), bytes);
        EXPECT_EQ(ReadBackField<int>(*copy, "xboxOneXResolution"), 9);
        EXPECT_EQ(ReadBackField<core::string>(*copy, "bundleVersion"), "4.5.6");
        EXPECT_FALSE(ReadBackField<AspectRatios>(*copy, "m_SupportedAspectRatios").aspect5by4);
    }
}
