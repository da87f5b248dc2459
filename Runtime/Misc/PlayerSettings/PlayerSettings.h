/*
 * Keeps the project's player options in one object whose members, construction values, Reset and
 * transfers all come from a single list of rows, so they cannot drift apart. Construction fills in
 * the defaults, a load overwrites them, AwakeAfterLoad passes on what the engine needs at once,
 * and InitializeClassGraphics applies the cursor later. Other code takes the object from
 * GetPlayerSettings, which can answer null, and reads it through getters that return the held
 * values unchecked. InitializeClass has to run before older data is read, because the
 * type-converting reader tries the old field names it registers.
 */
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ObjectTransfer.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Misc/PlayerSettings/SplashScreenSettings.h"
#include "Runtime/Misc/PlayerSettings/VRSettings.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/Guid.h"
#include "Runtime/Utilities/dynamic_array.h"

// A forward declaration is enough, since this header only names the type as the argument of PPtr.
// Code that resolves the cursor or uses the texture needs the full definition.
class Texture2D;

// The screen aspect ratios a project supports: five flags stored in the order
// "4:3", "5:4", "16:10", "16:9", "Others", then an alignment point.
struct AspectRatios
{
    // All five flags start true. The settings row for this struct has AspectRatios() as its
    // default, so these initialisers are also what Reset brings back.
    bool aspect4by3 = true;
    bool aspect5by4 = true;
    bool aspect16by10 = true;
    bool aspect16by9 = true;
    bool others = true;

    // Holds as long as the struct stores plain flags only; a PPtr field added here would make it
    // untrue.
    static constexpr bool kSerializedMightContainPPtr = false;
    static const char* GetTypeString() { return "AspectRatios"; }
    // One template serves reading and writing: the fields go in by reference, and the transfer
    // object decides the direction. The order of the calls is the stored layout, so it must not
    // change for existing data.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The stored names are passed as strings because names such as "4:3" are not C++
        // identifiers, so no member could carry them.
        transfer.Transfer(aspect4by3, "4:3");
        transfer.Transfer(aspect5by4, "5:4");
        transfer.Transfer(aspect16by10, "16:10");
        transfer.Transfer(aspect16by9, "16:9");
        transfer.Transfer(others, "Others");
        // Five flags in a row would leave the next stored field, the string "bundleVersion", at an
        // uneven position. This point evens it out, which is why the m_SupportedAspectRatios row
        // carries no alignment point of its own.
        transfer.Align();
    }
};

// How a row of the player settings' field list is treated:
// - kPlayerSettingsValue: Reset sets the default;
// - kPlayerSettingsKept: set at construction, never by Reset (identity and names);
// - kPlayerSettingsArray: an array whose Reset is its own step;
// - kPlayerSettingsInline: a block with Reset and Transfer of its own whose
//   fields are stored inline, without a node.
enum PlayerSettingsRowKind
{
    // The usual kind, also for structs that can be assigned whole. For example,
    // m_DefaultScreenWidth is 1024 after construction, takes the loaded width, and is 1024 again
    // after Reset.
    kPlayerSettingsValue,
    // The default column still matters for these rows, because it initialises the member. A
    // company name that was loaded survives Reset, whereas m_CloudEnabled, although it sits among
    // such rows, is a plain value and goes back to false.
    kPlayerSettingsKept,
    // Used for the stack-trace policies, the preloaded assets and the colour gamuts. Their default
    // column is an empty array, which is only the state at construction.
    kPlayerSettingsArray,
    // Used by the splash-screen block alone, whose fields are therefore stored directly between
    // "cursorHotspot" and "m_HolographicTrackingLossScreen". Having no node, the block has no
    // version of its own either, and its transfer tests the version of the settings.
    kPlayerSettingsInline,
};

// The stored field list of the player settings, version 18, in stored order:
// X(kind, C++ type, member, stored name, default, alignment point after it).
// Every transfer kind runs this one list; the members, their construction
// values and Reset come from it too. Fields no part of the engine reads are
// kept so that stored settings read and write back unchanged.
#define VELTO_PLAYER_SETTINGS_FIELDS(X)                                                                                                    \
    X(kPlayerSettingsKept, GUID, m_ProductGUID, "productGUID", GUID(), false)                                                        \
    X(kPlayerSettingsValue, bool, m_AndroidProfiler, "AndroidProfiler", false, false)                                                     \
    X(kPlayerSettingsValue, bool, m_AndroidFilterTouchesWhenObscured, "AndroidFilterTouchesWhenObscured", false, false)                   \
    X(kPlayerSettingsValue, bool, m_AndroidEnableSustainedPerformanceMode, "AndroidEnableSustainedPerformanceMode", false, true)          \
    X(kPlayerSettingsValue, int, m_DefaultScreenOrientation, "defaultScreenOrientation", 4, false)                                        \
    X(kPlayerSettingsValue, int, m_TargetDevice, "targetDevice", 2, false)                                                                \
    X(kPlayerSettingsValue, bool, m_UseOnDemandResources, "useOnDemandResources", false, true)                                            \
    X(kPlayerSettingsValue, int, m_AccelerometerFrequency, "accelerometerFrequency", 60, true)                                            \
    X(kPlayerSettingsKept, core::string, m_CompanyName, "companyName", core::string(), false)                                             \
    X(kPlayerSettingsKept, core::string, m_ProductName, "productName", core::string(), false)                                             \
    X(kPlayerSettingsValue, PPtr<Texture2D>, m_DefaultCursor, "defaultCursor", PPtr<Texture2D>(), false)                                  \
    X(kPlayerSettingsValue, Vector2f, m_CursorHotspot, "cursorHotspot", Vector2f(0.0f, 0.0f), false)                                      \
    X(kPlayerSettingsInline, SplashScreenSettings, m_SplashScreen, "", SplashScreenSettings(), false)                                     \
    X(kPlayerSettingsValue, PPtr<Texture2D>, m_HolographicTrackingLossScreen, "m_HolographicTrackingLossScreen", PPtr<Texture2D>(), false) \
    X(kPlayerSettingsValue, int, m_DefaultScreenWidth, "defaultScreenWidth", 1024, false)                                                 \
    X(kPlayerSettingsValue, int, m_DefaultScreenHeight, "defaultScreenHeight", 768, false)                                                \
    X(kPlayerSettingsValue, int, m_DefaultScreenWidthWeb, "defaultScreenWidthWeb", 960, false)                                            \
    X(kPlayerSettingsValue, int, m_DefaultScreenHeightWeb, "defaultScreenHeightWeb", 600, false)                                          \
    X(kPlayerSettingsValue, int, m_StereoRenderingPath, "m_StereoRenderingPath", 0, false)                                                \
    X(kPlayerSettingsValue, int, m_ActiveColorSpace, "m_ActiveColorSpace", 0, false)                                                      \
    X(kPlayerSettingsValue, bool, m_MTRendering, "m_MTRendering", true, true)                                                             \
    X(kPlayerSettingsArray, dynamic_array<int32_t>, m_StackTraceTypes, "m_StackTraceTypes", dynamic_array<int32_t>(), false)              \
    X(kPlayerSettingsValue, int, m_IosShowActivityIndicatorOnLoading, "iosShowActivityIndicatorOnLoading", -1, false)                     \
    X(kPlayerSettingsValue, int, m_AndroidShowActivityIndicatorOnLoading, "androidShowActivityIndicatorOnLoading", -1, false)             \
    X(kPlayerSettingsValue, int, m_DisplayResolutionDialog, "displayResolutionDialog", 1, false)                                          \
    X(kPlayerSettingsValue, bool, m_IosUseCustomAppBackgroundBehavior, "iosUseCustomAppBackgroundBehavior", false, false)                 \
    X(kPlayerSettingsValue, bool, m_IosAllowHTTPDownload, "iosAllowHTTPDownload", true, false)                                            \
    X(kPlayerSettingsValue, bool, m_AllowedAutorotateToPortrait, "allowedAutorotateToPortrait", true, false)                              \
    X(kPlayerSettingsValue, bool, m_AllowedAutorotateToPortraitUpsideDown, "allowedAutorotateToPortraitUpsideDown", true, false)          \
    X(kPlayerSettingsValue, bool, m_AllowedAutorotateToLandscapeRight, "allowedAutorotateToLandscapeRight", true, false)                  \
    X(kPlayerSettingsValue, bool, m_AllowedAutorotateToLandscapeLeft, "allowedAutorotateToLandscapeLeft", true, false)                    \
    X(kPlayerSettingsValue, bool, m_UseOSAutorotation, "useOSAutorotation", true, false)                                                  \
    X(kPlayerSettingsValue, bool, m_Use32BitDisplayBuffer, "use32BitDisplayBuffer", true, false)                                          \
    X(kPlayerSettingsValue, bool, m_PreserveFramebufferAlpha, "preserveFramebufferAlpha", false, false)                                   \
    X(kPlayerSettingsValue, bool, m_DisableDepthAndStencilBuffers, "disableDepthAndStencilBuffers", false, false)                         \
    X(kPlayerSettingsValue, bool, m_AndroidStartInFullscreen, "androidStartInFullscreen", true, false)                                    \
    X(kPlayerSettingsValue, bool, m_AndroidRenderOutsideSafeArea, "androidRenderOutsideSafeArea", false, true)                            \
    X(kPlayerSettingsValue, int, m_AndroidBlitType, "androidBlitType", 0, true)                                                           \
    X(kPlayerSettingsValue, bool, m_DefaultIsNativeResolution, "defaultIsNativeResolution", true, false)                                  \
    X(kPlayerSettingsValue, bool, m_MacRetinaSupport, "macRetinaSupport", true, false)                                                    \
    X(kPlayerSettingsValue, bool, m_RunInBackground, "runInBackground", false, false)                                                     \
    X(kPlayerSettingsValue, bool, m_CaptureSingleScreen, "captureSingleScreen", false, false)                                             \
    X(kPlayerSettingsValue, bool, m_MuteOtherAudioSources, "muteOtherAudioSources", false, false)                                         \
    X(kPlayerSettingsValue, bool, m_PrepareIOSForRecording, "Prepare IOS For Recording", false, false)                                    \
    X(kPlayerSettingsValue, bool, m_ForceIOSSpeakersWhenRecording, "Force IOS Speakers When Recording", false, true)                      \
    X(kPlayerSettingsValue, int, m_DeferSystemGesturesMode, "deferSystemGesturesMode", 0, false)                                          \
    X(kPlayerSettingsValue, bool, m_HideHomeButton, "hideHomeButton", false, false)                                                       \
    X(kPlayerSettingsValue, bool, m_SubmitAnalytics, "submitAnalytics", true, false)                                                      \
    X(kPlayerSettingsValue, bool, m_UsePlayerLog, "usePlayerLog", true, false)                                                            \
    X(kPlayerSettingsValue, bool, m_BakeCollisionMeshes, "bakeCollisionMeshes", false, false)                                             \
    X(kPlayerSettingsValue, bool, m_ForceSingleInstance, "forceSingleInstance", false, false)                                             \
    X(kPlayerSettingsValue, bool, m_ResizableWindow, "resizableWindow", false, true)                                                      \
    X(kPlayerSettingsValue, core::string, m_MacAppStoreCategory, "macAppStoreCategory", core::string("public.app-category.games"), false) \
    X(kPlayerSettingsValue, bool, m_GpuSkinning, "gpuSkinning", false, false)                                                             \
    X(kPlayerSettingsValue, bool, m_GraphicsJobs, "graphicsJobs", false, false)                                                           \
    X(kPlayerSettingsValue, bool, m_XboxPIXTextureCapture, "xboxPIXTextureCapture", false, false)                                         \
    X(kPlayerSettingsValue, bool, m_XboxEnableAvatar, "xboxEnableAvatar", false, false)                                                   \
    X(kPlayerSettingsValue, bool, m_XboxEnableKinect, "xboxEnableKinect", false, false)                                                   \
    X(kPlayerSettingsValue, bool, m_XboxEnableKinectAutoTracking, "xboxEnableKinectAutoTracking", false, false)                           \
    X(kPlayerSettingsValue, bool, m_XboxEnableFitness, "xboxEnableFitness", false, false)                                                 \
    X(kPlayerSettingsValue, bool, m_VisibleInBackground, "visibleInBackground", true, false)                                              \
    X(kPlayerSettingsValue, bool, m_AllowFullscreenSwitch, "allowFullscreenSwitch", true, true)                                           \
    X(kPlayerSettingsValue, int, m_GraphicsJobMode, "graphicsJobMode", 0, false)                                                          \
    X(kPlayerSettingsValue, int, m_FullscreenMode, "fullscreenMode", 1, true)                                                             \
    X(kPlayerSettingsValue, uint32_t, m_XboxSpeechDB, "xboxSpeechDB", 0u, false)                                                          \
    X(kPlayerSettingsValue, bool, m_XboxEnableHeadOrientation, "xboxEnableHeadOrientation", false, true)                                  \
    X(kPlayerSettingsValue, bool, m_XboxEnableGuest, "xboxEnableGuest", false, true)                                                      \
    X(kPlayerSettingsValue, bool, m_XboxEnablePIXSampling, "xboxEnablePIXSampling", false, true)                                          \
    X(kPlayerSettingsValue, bool, m_MetalFramebufferOnly, "metalFramebufferOnly", false, true)                                            \
    X(kPlayerSettingsValue, int, m_XboxOneResolution, "xboxOneResolution", 0, false)                                                      \
    X(kPlayerSettingsValue, int, m_XboxOneSResolution, "xboxOneSResolution", 0, false)                                                    \
    X(kPlayerSettingsValue, int, m_XboxOneXResolution, "xboxOneXResolution", 3, false)                                                    \
    X(kPlayerSettingsValue, int, m_XboxOneMonoLoggingLevel, "xboxOneMonoLoggingLevel", 0, false)                                          \
    X(kPlayerSettingsValue, int, m_XboxOneLoggingLevel, "xboxOneLoggingLevel", 1, false)                                                  \
    X(kPlayerSettingsValue, bool, m_XboxOneDisableEsram, "xboxOneDisableEsram", false, true)                                              \
    X(kPlayerSettingsValue, uint32_t, m_XboxOnePresentImmediateThreshold, "xboxOnePresentImmediateThreshold", 0u, false)                  \
    X(kPlayerSettingsValue, int, m_SwitchQueueCommandMemory, "switchQueueCommandMemory", 1048576, false)                                  \
    X(kPlayerSettingsValue, int, m_SwitchQueueControlMemory, "switchQueueControlMemory", 16384, false)                                    \
    X(kPlayerSettingsValue, int, m_SwitchQueueComputeMemory, "switchQueueComputeMemory", 262144, false)                                   \
    X(kPlayerSettingsValue, int, m_SwitchNVNShaderPoolsGranularity, "switchNVNShaderPoolsGranularity", 33554432, false)                   \
    X(kPlayerSettingsValue, int, m_SwitchNVNDefaultPoolsGranularity, "switchNVNDefaultPoolsGranularity", 16777216, false)                 \
    X(kPlayerSettingsValue, int, m_SwitchNVNOtherPoolsGranularity, "switchNVNOtherPoolsGranularity", 16777216, true)                      \
    X(kPlayerSettingsValue, bool, m_VulkanEnableSetSRGBWrite, "vulkanEnableSetSRGBWrite", false, true)                                    \
    X(kPlayerSettingsValue, AspectRatios, m_SupportedAspectRatios, "m_SupportedAspectRatios", AspectRatios(), false)                      \
    X(kPlayerSettingsValue, core::string, m_BundleVersion, "bundleVersion", core::string("1.0"), false)                                   \
    X(kPlayerSettingsArray, dynamic_array<PPtr<Object>>, m_PreloadedAssets, "preloadedAssets", dynamic_array<PPtr<Object>>(), false)      \
    X(kPlayerSettingsValue, int, m_MetroInputSource, "metroInputSource", 0, false)                                                        \
    X(kPlayerSettingsValue, bool, m_WsaTransparentSwapchain, "wsaTransparentSwapchain", false, true)                                      \
    X(kPlayerSettingsValue, bool, m_HolographicPauseOnTrackingLoss, "m_HolographicPauseOnTrackingLoss", true, false)                      \
    X(kPlayerSettingsValue, bool, m_XboxOneDisableKinectGpuReservation, "xboxOneDisableKinectGpuReservation", false, false)               \
    X(kPlayerSettingsValue, bool, m_XboxOneEnable7thCore, "xboxOneEnable7thCore", true, true)                                             \
    X(kPlayerSettingsValue, bool, m_IsWsaHolographicRemotingEnabled, "isWsaHolographicRemotingEnabled", false, true)                      \
    X(kPlayerSettingsValue, VRSettings, m_VRSettings, "vrSettings", VRSettings(), true)                                                   \
    X(kPlayerSettingsValue, bool, m_ProtectGraphicsMemory, "protectGraphicsMemory", false, false)                                         \
    X(kPlayerSettingsValue, bool, m_EnableFrameTimingStats, "enableFrameTimingStats", false, true)                                        \
    X(kPlayerSettingsValue, bool, m_UseHDRDisplay, "useHDRDisplay", false, true)                                                          \
    X(kPlayerSettingsArray, dynamic_array<int32_t>, m_ColorGamuts, "m_ColorGamuts", dynamic_array<int32_t>(), false)                      \
    X(kPlayerSettingsValue, int, m_TargetPixelDensity, "targetPixelDensity", 0, false)                                                    \
    X(kPlayerSettingsValue, int, m_ResolutionScalingMode, "resolutionScalingMode", 0, false)                                              \
    X(kPlayerSettingsValue, int, m_AndroidSupportedAspectRatio, "androidSupportedAspectRatio", 1, false)                                  \
    X(kPlayerSettingsValue, float, m_AndroidMaxAspectRatio, "androidMaxAspectRatio", 2.1f, true)                                          \
    X(kPlayerSettingsKept, core::string, m_CloudProjectId, "cloudProjectId", core::string(), false)                                       \
    X(kPlayerSettingsValue, int, m_FramebufferDepthMemorylessMode, "framebufferDepthMemorylessMode", 0, false)                            \
    X(kPlayerSettingsKept, core::string, m_ProjectName, "projectName", core::string(), false)                                             \
    X(kPlayerSettingsKept, core::string, m_OrganizationId, "organizationId", core::string(), false)                                       \
    X(kPlayerSettingsValue, bool, m_CloudEnabled, "cloudEnabled", false, false)                                                           \
    X(kPlayerSettingsValue, bool, m_EnableNativePlatformBackendsForNewInputSystem, "enableNativePlatformBackendsForNewInputSystem", false, \
      false)                                                                                                                               \
    X(kPlayerSettingsValue, bool, m_DisableOldInputManagerSupport, "disableOldInputManagerSupport", false, false)                         \
    X(kPlayerSettingsValue, bool, m_LegacyClampBlendShapeWeights, "legacyClampBlendShapeWeights", false, false)

// The project's player options (manager slot 0), loaded from
// "globalgamemanagers" before every other manager and read only afterwards.
// Its own work: pushing the stack-trace policy of each log type into the
// logger and the colour space into the engine after load, and applying the
// default cursor once graphics exist.
//
// Threads: loaded, checked and awakened on the main thread; read on any
// engine thread without a lock, since nothing changes it after loading.
class PlayerSettings : public GlobalGameManager
{
    VELTO_DECLARE_OBJECT_CLASS(PlayerSettings, GlobalGameManager)
    VELTO_DECLARE_OBJECT_TRANSFER()
    VELTO_DECLARE_OBJECT_JSON_READ()

public:
    // Stored data is compared with this numbering when it is upgraded. The splash-screen block,
    // for instance, replaces the old default background colour in settings stored at version 12 or
    // lower and leaves the same colour alone from 13 on, where it can be a deliberate choice.
    static constexpr int kVersion = 18;
    // One policy per log type: "Error", "Assert", "Warning", "Log",
    // "Exception", "Debug".
    static constexpr int kStackTraceTypeCount = 6;

    // The member initialisers made from the field list have run before the constructor's body, so
    // each listed setting already holds its default there. An object made from code becomes the
    // one GetPlayerSettings answers.
    PlayerSettings(MemLabelId label, ObjectCreationMode mode);
    // Once the object is deleted, GetPlayerSettings answers null, and references returned by the
    // getters below dangle because they point into the object.
    ~PlayerSettings() override;

    // Works by row kind: values return to their defaults, each array has its own step, and the
    // splash-screen block is replaced by a newly made one. The product GUID and the names are left
    // as they are, so a reset project keeps its identity.
    void Reset() override;
    void CheckConsistency() override;
    // Hands over only what needs no graphics. The default cursor has to wait for
    // InitializeClassGraphics.
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;

    // Registers the old field names the type-converting reader tries.
    static void InitializeClass();
    // Applies the default cursor of the loaded settings.
    static void InitializeClassGraphics();
    static void CleanupClass();

    // Orientation 0 portrait, 1 portrait upside down, 2 landscape right, 3
    // landscape left; any other logs "orientation out of range" and is not allowed.
    bool IsOrientationAllowed(int orientation) const;
    // 0 gamma, 1 linear.
    int GetActiveColorSpace() const { return m_ActiveColorSpace; }

    const GUID& GetProductGUID() const { return m_ProductGUID; }
    // 0..3 an orientation, 4 automatic rotation among the allowed ones.
    int GetDefaultScreenOrientation() const { return m_DefaultScreenOrientation; }
    int GetAccelerometerFrequency() const { return m_AccelerometerFrequency; }
    // Returns the reference unresolved, so calling this loads nothing; resolving it may load the
    // texture.
    const PPtr<Texture2D>& GetDefaultCursor() const { return m_DefaultCursor; }
    // Has an effect only together with a cursor texture, since ApplyDefaultCursor does nothing
    // when the reference names none.
    const Vector2f& GetCursorHotspot() const { return m_CursorHotspot; }
    const SplashScreenSettings& GetSplashScreen() const { return m_SplashScreen; }
    // Gives direct write access to the block. GetPlayerSettings returns a non-const pointer, so a
    // call through it picks this overload even when the caller only reads; go through a const
    // pointer or reference to get the read-only one.
    SplashScreenSettings& GetSplashScreen() { return m_SplashScreen; }
    int GetStereoRenderingPath() const { return m_StereoRenderingPath; }
    // Indexed by log type in the order given at kStackTraceTypeCount, so entry 0 is for "Error"
    // and entry 3 for "Log". The member starts empty and is brought to six entries by
    // ResizeStackTraceTypes: if four were stored, those four stay and the fifth and sixth become
    // 1.
    const dynamic_array<int32_t>& GetStackTraceTypes() const { return m_StackTraceTypes; }
    bool GetIosUseCustomAppBackgroundBehavior() const { return m_IosUseCustomAppBackgroundBehavior; }
    bool GetUseOSAutorotation() const { return m_UseOSAutorotation; }
    bool GetDisableDepthAndStencilBuffers() const { return m_DisableDepthAndStencilBuffers; }
    bool GetMuteOtherAudioSources() const { return m_MuteOtherAudioSources; }
    // This setting and the next one are stored under names with spaces, "Prepare IOS For
    // Recording" and "Force IOS Speakers When Recording". A lookup by stored name has to use
    // exactly those.
    bool GetPrepareIOSForRecording() const { return m_PrepareIOSForRecording; }
    bool GetForceIOSSpeakersWhenRecording() const { return m_ForceIOSSpeakersWhenRecording; }
    int GetDeferSystemGesturesMode() const { return m_DeferSystemGesturesMode; }
    bool GetHideHomeButton() const { return m_HideHomeButton; }
    bool GetGpuSkinning() const { return m_GpuSkinning; }
    bool GetMetalFramebufferOnly() const { return m_MetalFramebufferOnly; }
    // The elements are references in their stored order, not objects, and the array is empty by
    // default.
    const dynamic_array<PPtr<Object>>& GetPreloadedAssets() const { return m_PreloadedAssets; }
    bool GetIsWsaHolographicRemotingEnabled() const { return m_IsWsaHolographicRemotingEnabled; }
    // Unlike the splash-screen block, this one is stored under a node of its own, "vrSettings",
    // and Reset replaces it as a single value.
    const VRSettings& GetVRSettings() const { return m_VRSettings; }
    bool GetEnableFrameTimingStats() const { return m_EnableFrameTimingStats; }
    // Empty until a load or SetColorGamuts fills it, so check the size before reading the first
    // entry.
    const dynamic_array<int32_t>& GetColorGamuts() const { return m_ColorGamuts; }
    // Copies the given array over the member without taking a lock, so no other thread may be
    // reading the gamuts during the call. A reference obtained earlier from GetColorGamuts names
    // the same member and sees the new content.
    void SetColorGamuts(const dynamic_array<int32_t>& gamuts) { m_ColorGamuts = gamuts; }
    int GetTargetPixelDensity() const { return m_TargetPixelDensity; }
    int GetResolutionScalingMode() const { return m_ResolutionScalingMode; }
    // Belongs to the kept rows: empty at construction and untouched by Reset.
    const core::string& GetCloudProjectId() const { return m_CloudProjectId; }
    // With 0 memoryless depth is neither forced nor allowed, and with 1 it is both. With 2 it is
    // never forced and is allowed only while the grab flag passed to MemorylessDepthAllowed is
    // set; a null flag counts as not set.
    int GetFramebufferDepthMemorylessMode() const { return m_FramebufferDepthMemorylessMode; }
    bool GetEnableNativePlatformBackendsForNewInputSystem() const { return m_EnableNativePlatformBackendsForNewInputSystem; }
    bool GetDisableOldInputManagerSupport() const { return m_DisableOldInputManagerSupport; }
    // The last row of the list, and a flag without an alignment point. A wider field placed after
    // it needs that point switched on to start aligned, as the other flag rows in front of wider
    // fields have it.
    bool GetLegacyClampBlendShapeWeights() const { return m_LegacyClampBlendShapeWeights; }

private:
    // Entries up to the sixth keep their values, new ones get 1 ("ScriptOnly").
    void ResizeStackTraceTypes();
    // Resolves "defaultCursor" (which may load it) and hands a texture to the
    // cursor with the hotspot; a reference to no texture changes nothing.
    void ApplyDefaultCursor() const;

// Uses only the type, member and default of a row, so the row for m_AndroidMaxAspectRatio becomes
// a float member initialised with 2.1f. Commas inside round brackets are fine, as in
// Vector2f(0.0f, 0.0f), but angle brackets do not protect them: a template type with two arguments
// would be split into two macro arguments and needs an alias first.
#define VELTO_PLAYER_SETTINGS_MEMBER(kind, Type, member, name, defaultValue, align) Type member = defaultValue;
    // The members are declared in stored order. The plain binary reader is given no type tree and
    // goes by position, so moving a row, changing its type or shifting an alignment point
    // displaces the fields after it. The three Android flags near the top show the pattern: the
    // third carries the point, so the int "defaultScreenOrientation" starts aligned.
    VELTO_PLAYER_SETTINGS_FIELDS(VELTO_PLAYER_SETTINGS_MEMBER)
#undef VELTO_PLAYER_SETTINGS_MEMBER

    // Whether this object set the engine's colour space, which it puts back
    // to gamma when it goes.
    bool m_SetEngineColorSpace = false;
};

// The loaded settings, or null while the global managers are not loaded.
PlayerSettings* GetPlayerSettings();

// Registers the class under the given engine module, which is "Core" for these settings. It must
// run once per process, because registering the same type id again stops the process.
void RegisterClass_PlayerSettings(const char* moduleName);
