/*
 * Resets, loads, checks and applies the player settings. One field table is expanded twice, for
 * the defaults and for the transfer, so a new row takes part in both. CheckConsistency brings
 * loaded values into range, and AwakeAfterLoad hands them to the cursor, the logger and the
 * engine's colour space. The colour space is global: the settings object in the manager slot sets
 * it, and an object that has set it puts gamma back when destroyed.
 */
#include "Runtime/Misc/PlayerSettings/PlayerSettings.h"

#include <algorithm>
#include <type_traits>

#include "Runtime/BaseClasses/ObjectJsonTransfer.h"
#include "Runtime/BaseClasses/GUIEventManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Misc/PlayerGfxDevice.h"
#include "Runtime/Serialize/FieldRenamingTable.h"

namespace
{
constexpr int32_t kNewStackTraceType = kStackTraceLogScriptOnly;
constexpr int kMinTargetPixelDensity = 30;
constexpr int kMaxTargetPixelDensity = 1000;
constexpr uint32_t kMaxPresentImmediateThreshold = 100;

// The names the settings' fields were stored under before, tried by the
// type-converting reader when the current name is missing.
constexpr const char* kPlayerSettingsRenamings[][2] = {
    {"defaultWebScreenWidth", "defaultScreenWidthWeb"},
    {"defaultWebScreenHeight", "defaultScreenHeightWeb"},
    {"iPhoneBundleVersion", "bundleVersion"},
    {"enableHWStatistics", "submitAnalytics"},
    {"Override IPod Music", "muteOtherAudioSources"},
    {"singlePassStereoRendering", "m_StereoRenderingPath"},
};

// A row of any other kind keeps its content here, so its member has to be reset outside the table.
template <PlayerSettingsRowKind Kind, class T> void ResetPlayerSettingsRow(T& member, const T& defaultValue)
{
    if constexpr (Kind == kPlayerSettingsValue)
        member = defaultValue;
    else if constexpr (Kind == kPlayerSettingsInline)
        member.Reset();
}

// An inline member transfers its own fields straight into the enclosing level, so the row's name
// goes unused for it.
template <PlayerSettingsRowKind Kind, class T, class TransferFunction>
void TransferPlayerSettingsRow(TransferFunction& transfer, T& member, const char* name, bool align)
{
    if constexpr (Kind == kPlayerSettingsInline)
        member.Transfer(transfer);
    else
        transfer.Transfer(member, name);
    // Alignment is part of the stored layout: changing a row's align flag moves the fields behind
    // it in binary data.
    if (align)
        transfer.Align();
}
} // namespace

VELTO_IMPLEMENT_OBJECT_CLASS(PlayerSettings, 129, "")

PlayerSettings::PlayerSettings(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode, kPlayerSettingsSlot)
{
}

PlayerSettings::~PlayerSettings()
{
    if (m_SetEngineColorSpace)
        SetActiveColorSpace(kGammaColorSpace);
}

PlayerSettings* GetPlayerSettings()
{
    return GetManagerFromSlotAs<PlayerSettings>(kPlayerSettingsSlot);
}

void PlayerSettings::Reset()
{
    Super::Reset();
#define VELTO_PLAYER_SETTINGS_RESET(kind, Type, member, name, defaultValue, align) ResetPlayerSettingsRow<kind, Type>(member, defaultValue);
    VELTO_PLAYER_SETTINGS_FIELDS(VELTO_PLAYER_SETTINGS_RESET)
#undef VELTO_PLAYER_SETTINGS_RESET
    ResizeStackTraceTypes();
    m_ColorGamuts.clear();
    // Cleared first, so a repeated Reset still leaves exactly one entry.
    m_ColorGamuts.push_back(0);
    m_PreloadedAssets.clear();
}

void PlayerSettings::ResizeStackTraceTypes()
{
    // Keeps the leading entries and fixes the length. With six types, eight stored entries lose
    // the last two, and four stored entries gain two of kNewStackTraceType.
    if (m_StackTraceTypes.size() > static_cast<size_t>(kStackTraceTypeCount))
        m_StackTraceTypes.resize_uninitialized(kStackTraceTypeCount);
    while (m_StackTraceTypes.size() < static_cast<size_t>(kStackTraceTypeCount))
        m_StackTraceTypes.push_back(kNewStackTraceType);
}

void PlayerSettings::CheckConsistency()
{
    Super::CheckConsistency();
    // Out-of-range data is pulled to the nearest bound, not rejected: a colour space of 5 becomes
    // 1, and a density of 20 becomes 30.
    m_ActiveColorSpace = std::clamp(m_ActiveColorSpace, 0, 1);
    m_TargetPixelDensity = std::clamp(m_TargetPixelDensity, kMinTargetPixelDensity, kMaxTargetPixelDensity);
    ResizeStackTraceTypes();
    // The value is unsigned, so an upper bound is enough: 250 becomes 100.
    m_XboxOnePresentImmediateThreshold = std::min(m_XboxOnePresentImmediateThreshold, kMaxPresentImmediateThreshold);
}

void PlayerSettings::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    // When settings load before a graphics device exists, the cursor is skipped here and
    // InitializeClassGraphics applies it later.
    if ((mode == kAwakeLoadedFromDisk || mode == kAwakeLoadedThreaded) && GetPlayerGfxDevice().Exists())
        ApplyDefaultCursor();
    // The logger reads exactly six policies, whatever the data held.
    ResizeStackTraceTypes();
    for (int logType = 0; logType < kStackTraceTypeCount; ++logType)
        SetStackTraceLogType(logType, m_StackTraceTypes[logType]);
    // A settings object outside the manager slot must not change the global colour space. The flag
    // set below tells the destructor that there is something to undo.
    if (GetPlayerSettings() == this)
    {
        SetActiveColorSpace(m_ActiveColorSpace >= 1 ? kLinearColorSpace : kGammaColorSpace);
        m_SetEngineColorSpace = true;
    }
}

void PlayerSettings::ApplyDefaultCursor() const
{
    // The stored reference may resolve to nothing or to an object of another class; the default
    // cursor then stays as it was.
    Object* texture = PPtrBase::Resolve(m_DefaultCursor.GetInstanceID());
    if (texture == nullptr || !texture->IsDerivedFrom(TypeOf<Texture2D>()))
        return;
    SetDefaultCursor(texture, m_CursorHotspot);
}

void PlayerSettings::InitializeClass()
{
    // Each pair holds the old name, then the current one. The pairs must be registered before
    // older data is read, or fields under old names keep their defaults.
    for (const auto& renaming : kPlayerSettingsRenamings)
        RegisterFieldRenaming("PlayerSettings", renaming[0], renaming[1]);
}

void PlayerSettings::InitializeClassGraphics()
{
    if (const PlayerSettings* settings = GetPlayerSettings())
        settings->ApplyDefaultCursor();
}

void PlayerSettings::CleanupClass()
{
}

bool PlayerSettings::IsOrientationAllowed(int orientation) const
{
    // Index 2 is landscape right and 3 is landscape left. An index outside 0 to 3 reports an error
    // and counts as not allowed.
    switch (orientation)
    {
        case 0:
            return m_AllowedAutorotateToPortrait;
        case 1:
            return m_AllowedAutorotateToPortraitUpsideDown;
        case 2:
            return m_AllowedAutorotateToLandscapeRight;
        case 3:
            return m_AllowedAutorotateToLandscapeLeft;
        default:
            ErrorString("orientation out of range");
            return false;
    }
}

// The type-converting read starts from the defaults, so that fields older
// data lacks keep them; the plain binary read does not reset.
template <class TransferFunction> void PlayerSettings::Transfer(TransferFunction& transfer)
{
    if constexpr (std::is_same_v<TransferFunction, SafeReader>)
        Reset();
    Super::Transfer(transfer);
    transfer.SetVersion(kVersion);
#define VELTO_PLAYER_SETTINGS_TRANSFER(kind, Type, member, name, defaultValue, align)                                                       \
    TransferPlayerSettingsRow<kind>(transfer, member, name, align);
    // Row order is the stored order. The plain binary read goes by position, not by name, so
    // inserting or moving a row changes the format.
    VELTO_PLAYER_SETTINGS_FIELDS(VELTO_PLAYER_SETTINGS_TRANSFER)
#undef VELTO_PLAYER_SETTINGS_TRANSFER
    // Data from before the clamp became a setting was clamped.
    if constexpr (std::is_same_v<TransferFunction, SafeReader>)
    {
        // This asks about the field transferred last, so it depends on which row ends the table; a
        // row appended there changes the question. It must also run after the rows, to override
        // the default set by Reset.
        if (!transfer.DidReadLastField())
            m_LegacyClampBlendShapeWeights = true;
    }
}

VELTO_IMPLEMENT_OBJECT_TRANSFER(PlayerSettings)
VELTO_IMPLEMENT_OBJECT_JSON_READ(PlayerSettings)
