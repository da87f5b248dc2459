/*
 * Declares the managed objects that scripts see (players, achievements, scores, leaderboards), the
 * fixed-layout records the platform fills, and the service that turns the second into the first. A
 * request leaves through a GameCenterPlatform operation, usually with a callback, and the answer
 * comes back through static members that convert the Gc records and run that callback. Friends,
 * users and achievement descriptions arrive in steps: a Clear call sizes a shared array, Set calls
 * fill its slots, and a Trigger call reports the end. Those arrays, the local player and some
 * pending callbacks sit in GameCenterPlatformStatics, so they do not belong to a single platform
 * object.
 */
#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/ClassLibrary/DateTime.h"
#include "Host/ManagedRuntime/ClassLibrary/Delegate.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Texture.h"

// "VeltoEngine.GameCenterModule.dll": the social platform over Game Center.
// Requests go out through internal calls; the platform layer answers by
// calling the static result members of GameCenterPlatform (and the
// leaderboard members of GcLeaderboard) by name.
namespace VeltoEngine
{
inline constexpr const char* kGameCenterModuleAssembly = "VeltoEngine.GameCenterModule.dll";
extern const managed::AssemblyRegistration kGameCenterModuleRegistration;

namespace SocialPlatforms
{
// Zero means Online, so a zero-filled field would show a player as present; PlayerProfile
// therefore starts its state at Offline explicitly.
enum class PresenceState : int32_t
{
    Online = 0,
    Away = 1,
    Busy = 2,
    Offline = 3,
    InGame = 4,
};
enum class PlayerScope : int32_t
{
    Global = 0,
    FriendsOnly = 1,
};
// Zero is Today, while a new leaderboard uses AllTime, so the default has to be written out and
// cannot come from zeroed memory.
enum class TimeWindow : int32_t
{
    Today = 0,
    Week = 1,
    AllTime = 2,
};
} // namespace SocialPlatforms
} // namespace VeltoEngine

// These stand at global scope with qualified names, which is why the namespaces are closed above
// and opened again below.
MANAGED_ENUM(VeltoEngine::SocialPlatforms::PresenceState)
MANAGED_ENUM(VeltoEngine::SocialPlatforms::PlayerScope)
MANAGED_ENUM(VeltoEngine::SocialPlatforms::TimeWindow)

namespace VeltoEngine
{
namespace SocialPlatforms
{
// The module's own texts (docs/decisions/scriptingapi.md#game-centers-own-texts-are-one): log messages,
// the text forms' separator and labels, the defaults and the enumeration
// value names.
struct GameCenterTexts
{
    // Logged once for each guarded call made before sign-in, even when the call has no callback to
    // answer.
    static constexpr const char* kNotSignedIn = "Game Center: the local player is not signed in";
    static constexpr const char* kBadDescriptionImageIndex = "Game Center: no achievement description at index %d to give the image";
    static constexpr const char* kNoDescriptions = "Game Center: no achievement descriptions were loaded";
    static constexpr const char* kNoAchievements = "Game Center: no achievements were loaded";
    // Takes two integers, the index and then the count; the other index texts take one. Arguments
    // must match the placeholders in number, order and type, since the compiler may not check a
    // format passed as a constant.
    static constexpr const char* kBadPlayerIndex = "Game Center: no player at index %d of %d to store";
    static constexpr const char* kBadImageIndex = "Game Center: no player at index %d to give the image";
    static constexpr const char* kImageListLength = "Game Center: the player list holds %d players";
    // Joins the parts of the short text forms, as in "a - 50 - True - False - 01/01/1970 00:00:00"
    // for an achievement.
    static constexpr const char* kSeparator = " - ";
    // Each label after the first carries its own leading comma, so a writer only alternates label
    // and value: "Rank: " 2 ", value: " 5 gives "Rank: 2, value: 5". The order here is the order
    // of the values in the text.
    static constexpr const char* kScoreLabels[5] = {"Rank: ", ", value: ", ", leaderboard: ", ", player: ", ", date: "};
    // Built like the score labels, in the order of the printed values. The two array-valued
    // entries, scores and user filter ids, are followed by a length, so a new board ends in "user
    // filter ids: 0".
    static constexpr const char* kLeaderboardLabels[10] = {
        "ID: ",       ", title: ",        ", loading: ",     ", range from: ",     ", range count: ", ", maximum range: ",
        ", scores: ", ", player scope: ", ", time window: ", ", user filter ids: "};
    static constexpr const char* kDefaultPlayerName = "Uninitialized";
    static constexpr const char* kDefaultID = "0";
    static constexpr const char* kDefaultLeaderboard = "unknown";
    static constexpr const char* kDefaultAchievementID = "unknown";
    // The overloads return the enumerator's own spelling, which goes into the text forms: a new
    // leaderboard prints "Global" and "AllTime". A renamed or added enumerator needs its text kept
    // in step.
    static const char* NameOf(PresenceState state);
    static const char* NameOf(PlayerScope scope);
    static const char* NameOf(TimeWindow window);
};

// Not final, because LocalPlayer extends it. Setters take raw pointers and store them in Ref
// fields, so the profile refers to the same string or texture object as the caller, not to a copy.
class PlayerProfile : public managed::Object
{
    MANAGED_CLASS(PlayerProfile, managed::Object)

public:
    // The default player: the default name and id, not a friend, offline,
    // and a new 32 by 32 texture.
    void Construct();
    // Friend flag and presence have no setters, so this is the way to give them values other than
    // the defaults without touching the fields directly.
    void ConstructWith(managed::String* name, managed::String* id, bool isFriend, PresenceState state, Texture2D* image);

    managed::Ref<managed::String> get_userName() const { return m_UserName; }
    managed::Ref<managed::String> get_id() const { return m_ID; }
    bool get_isFriend() const { return m_IsFriend; }
    PresenceState get_state() const { return m_State; }
    managed::Ref<Texture2D> get_image() const { return m_Image; }
    void SetUserName(managed::String* name) { m_UserName = name; }
    void SetUserID(managed::String* id) { m_ID = id; }
    void SetImage(Texture2D* image) { m_Image = image; }
    managed::Ref<managed::String> ToString() override;

    managed::Ref<managed::String> m_UserName;
    managed::Ref<managed::String> m_ID;
    bool m_IsFriend = false;
    PresenceState m_State = PresenceState::Offline;
    managed::Ref<Texture2D> m_Image;
};

// Adds the sign-in state and the friend list to a profile. One instance is shared through the
// statics, so a script that keeps the player sees the flags change when a sign-in result arrives.
class LocalPlayer final : public PlayerProfile
{
    MANAGED_CLASS(LocalPlayer, PlayerProfile)

public:
    using Players = managed::Array<managed::Ref<PlayerProfile>>;
    // Hides PlayerProfile::Construct instead of overriding it, so the version that runs depends on
    // the static type used for the call.
    void Construct();

    managed::Ref<Players> get_friends() const { return m_Friends; }
    bool get_authenticated() const { return m_Authenticated; }
    bool get_underage() const { return m_Underage; }
    void SetFriends(Players* friends) { m_Friends = friends; }
    void SetAuthenticated(bool value) { m_Authenticated = value; }
    void SetUnderage(bool value) { m_Underage = value; }

    managed::Ref<Players> m_Friends;
    bool m_Authenticated = false;
    bool m_Underage = false;
};

class AchievementRecord final : public managed::Object
{
    MANAGED_CLASS(AchievementRecord, managed::Object)

public:
    void Construct();
    void ConstructWithProgress(managed::String* id, double percent);
    // Completed, hidden and the report date have no setters; this constructor is how converted
    // platform data supplies them. Scripts can change only the id and the percentage through the
    // accessors.
    void ConstructFull(managed::String* id, double percent, bool completed, bool hidden, managed::DateTime lastReportedDate);

    managed::Ref<managed::String> get_id() const { return m_Identifier; }
    void set_id(managed::String* id) { m_Identifier = id; }
    // A percentage and not a fraction: 50.0 means half done and prints as "50".
    double get_percentCompleted() const { return m_PercentCompleted; }
    void set_percentCompleted(double percent) { m_PercentCompleted = percent; }
    bool get_completed() const { return m_Completed; }
    bool get_hidden() const { return m_Hidden; }
    managed::DateTime get_lastReportedDate() const { return m_LastReportedDate; }
    managed::Ref<managed::String> ToString() override;

    bool m_Completed = false;
    bool m_Hidden = false;
    managed::DateTime m_LastReportedDate;
    managed::Ref<managed::String> m_Identifier;
    double m_PercentCompleted = 0.0;
};

// The fixed facts about an achievement, as opposed to a player's progress in AchievementRecord;
// the two are matched by identifier. The image has its own setter because it can arrive after the
// rest of the description.
class AchievementInfo final : public managed::Object
{
    MANAGED_CLASS(AchievementInfo, managed::Object)

public:
    void ConstructFull(managed::String* id, managed::String* title, Texture2D* image, managed::String* achievedDescription,
                       managed::String* unachievedDescription, bool hidden, int32_t points);

    managed::Ref<managed::String> get_id() const { return m_Identifier; }
    void set_id(managed::String* id) { m_Identifier = id; }
    managed::Ref<managed::String> get_title() const { return m_Title; }
    managed::Ref<Texture2D> get_image() const { return m_Image; }
    void SetImage(Texture2D* image) { m_Image = image; }
    managed::Ref<managed::String> get_achievedDescription() const { return m_AchievedDescription; }
    managed::Ref<managed::String> get_unachievedDescription() const { return m_UnachievedDescription; }
    bool get_hidden() const { return m_Hidden; }
    int32_t get_points() const { return m_Points; }
    managed::Ref<managed::String> ToString() override;

    managed::Ref<managed::String> m_Title;
    managed::Ref<Texture2D> m_Image;
    managed::Ref<managed::String> m_AchievedDescription;
    managed::Ref<managed::String> m_UnachievedDescription;
    bool m_Hidden = false;
    int32_t m_Points = 0;
    managed::Ref<managed::String> m_Identifier;
};

class ScoreRecord final : public managed::Object
{
    MANAGED_CLASS(ScoreRecord, managed::Object)

public:
    // (leaderboard id, value): the default id as the player, now, no text,
    // rank -1.
    void Construct(managed::String* leaderboardID, int64_t value);
    // Takes every field, including the player, date and rank that the shorter constructor fills
    // with defaults; converted platform scores need this form.
    void ConstructFull(managed::String* leaderboardID, int64_t value, managed::String* userID, managed::DateTime date,
                       managed::String* formattedValue, int32_t rank);

    managed::Ref<managed::String> get_leaderboardID() const { return m_LeaderboardID; }
    void set_leaderboardID(managed::String* id) { m_LeaderboardID = id; }
    // Scores are 64-bit all the way through: 4294967301 must come out unchanged, where a 32-bit
    // step would leave 5.
    int64_t get_value() const { return m_Value; }
    void set_value(int64_t value) { m_Value = value; }
    managed::DateTime get_date() const { return m_Date; }
    managed::Ref<managed::String> get_formattedValue() const { return m_FormattedValue; }
    managed::Ref<managed::String> get_userID() const { return m_UserID; }
    int32_t get_rank() const { return m_Rank; }
    managed::Ref<managed::String> ToString() override;

    managed::DateTime m_Date;
    managed::Ref<managed::String> m_FormattedValue;
    managed::Ref<managed::String> m_UserID;
    // Zero is only the field's initial value; the two-argument constructor replaces it with -1,
    // which marks a score that has no rank yet.
    int32_t m_Rank = 0;
    managed::Ref<managed::String> m_LeaderboardID;
    int64_t m_Value = 0;
};

// A start and a length, not a start and an end: from 1 with count 10 covers 1 through 10. The
// zeros here are the bare struct's values; a new leaderboard starts with 1 and 10.
struct ScoreRange
{
    MANAGED_STRUCT(ScoreRange)
    int32_t from = 0;
    int32_t count = 0;
};

// Both the query and its result: id, scopes, range and user filter say what to load, while title,
// scores, local score and maximum range are filled in by the answer. Set the query part before
// loading the board.
class LeaderboardRecord final : public managed::Object
{
    MANAGED_CLASS(LeaderboardRecord, managed::Object)

public:
    using Scores = managed::Array<managed::Ref<ScoreRecord>>;
    using Ids = managed::Array<managed::Ref<managed::String>>;
    void Construct();

    // Reads the record's own flag, for which there is no setter;
    // GameCenterPlatform::IsBoardLoading is the separate question put to the service.
    bool get_loading() const { return m_Loading; }
    managed::Ref<ScoreRecord> get_localUserScore() const { return m_LocalUserScore; }
    void SetLocalUserScore(ScoreRecord* score) { m_LocalUserScore = score; }
    uint32_t get_maxRange() const { return m_MaxRange; }
    void SetMaxRange(uint32_t range) { m_MaxRange = range; }
    managed::Ref<Scores> get_scores() const { return m_Scores; }
    void SetScores(Scores* scores) { m_Scores = scores; }
    managed::Ref<managed::String> get_title() const { return m_Title; }
    void SetTitle(managed::String* title) { m_Title = title; }
    // Returns the stored array itself, so a change to its elements changes the filter.
    managed::Ref<Ids> GetUserFilter() const { return m_UserIDs; }
    // A zero-length array means no filter: the load then skips the player lookup. One or more ids
    // make the load look those players up first.
    void SetUserFilter(Ids* ids) { m_UserIDs = ids; }
    managed::Ref<managed::String> get_id() const { return m_ID; }
    void set_id(managed::String* id) { m_ID = id; }
    PlayerScope get_userScope() const { return m_UserScope; }
    void set_userScope(PlayerScope scope) { m_UserScope = scope; }
    ScoreRange get_range() const { return m_Range; }
    void set_range(ScoreRange range) { m_Range = range; }
    TimeWindow get_timeScope() const { return m_TimeScope; }
    void set_timeScope(TimeWindow window) { m_TimeScope = window; }
    managed::Ref<managed::String> ToString() override;

    bool m_Loading = false;
    managed::Ref<ScoreRecord> m_LocalUserScore;
    uint32_t m_MaxRange = 0;
    managed::Ref<Scores> m_Scores;
    managed::Ref<managed::String> m_Title;
    managed::Ref<Ids> m_UserIDs;
    managed::Ref<managed::String> m_ID;
    PlayerScope m_UserScope = PlayerScope::Global;
    ScoreRange m_Range;
    // Written out because zero would mean Today.
    TimeWindow m_TimeScope = TimeWindow::AllTime;
};

namespace GameCenter
{
// The records the platform layer writes (texts and textures are references).
struct GcUserProfileData
{
    // Field order and widths are a binary contract with the native side, so members cannot be
    // moved, resized or inserted on this side alone. The same holds for the other Gc records
    // below.
    MANAGED_STRUCT(GcUserProfileData)
    managed::Ref<managed::String> m_UserName;
    managed::Ref<managed::String> m_UserID;
    // Only exactly 1 makes a friend; 0, 2 and -1 all convert to false. This differs from the
    // completed flag of an achievement, where 3 counts as true.
    int32_t m_IsFriend = 0;
    // Takes up bytes 20 to 23, so the image reference that follows lies at offset 24 without
    // hidden padding.
    int32_t m_Reserved = 0;
    managed::Ref<Texture2D> m_Image;
};
// With 8-byte references the sum is 8 + 8 + 4 + 4 + 8 = 32. A wrong size would shift every later
// element in an array of records.
static_assert(sizeof(GcUserProfileData) == 32, "the platform writes 32-byte player records");

struct GcAchievementDescriptionData
{
    MANAGED_STRUCT(GcAchievementDescriptionData)
    managed::Ref<managed::String> m_Identifier;
    managed::Ref<managed::String> m_Title;
    managed::Ref<Texture2D> m_Image;
    managed::Ref<managed::String> m_AchievedDescription;
    managed::Ref<managed::String> m_UnachievedDescription;
    // The five references before it take 40 bytes, so the flag is at offset 40 and the points at
    // 44, which ends the record at 48 with no filler.
    int32_t m_Hidden = 0;
    int32_t m_Points = 0;
};
static_assert(sizeof(GcAchievementDescriptionData) == 48, "the platform writes 48-byte description records");

struct GcAchievementData
{
    MANAGED_STRUCT(GcAchievementData)
    managed::Ref<managed::String> m_Identifier;
    double m_PercentCompleted = 0.0;
    // A nonzero value counts as completed, so 3 reads back as True.
    int32_t m_Completed = 0;
    int32_t m_Hidden = 0;
    // Seconds since 1 January 1970 in 32 bits; 0 therefore converts to that date itself and not to
    // an empty one.
    int32_t m_LastReportedDate = 0;
    // Fills the record up to a multiple of 8, as the references and the double need when records
    // lie next to each other in an array.
    int32_t m_Reserved = 0;
};
static_assert(sizeof(GcAchievementData) == 32, "the platform writes 32-byte achievement records");

struct GcScoreData
{
    MANAGED_STRUCT(GcScoreData)
    managed::Ref<managed::String> m_Category;
    int64_t m_Value = 0;
    // Seconds since 1 January 1970, so 86400 becomes 2 January 1970 at midnight. The reserved word
    // after it keeps the next reference at offset 24.
    int32_t m_Date = 0;
    int32_t m_Reserved = 0;
    managed::Ref<managed::String> m_FormattedValue;
    managed::Ref<managed::String> m_PlayerID;
    int32_t m_Rank = 0;
    int32_t m_Reserved2 = 0;
};
static_assert(sizeof(GcScoreData) == 48, "the platform writes 48-byte score records");

// One leaderboard load: the native leaderboard and the record it fills.
class GcLeaderboard final : public managed::Object
{
    // Stands between the two sides: scripts hold the LeaderboardRecord, the platform holds this
    // object and delivers title, range and scores through it, piece by piece.
    MANAGED_CLASS(GcLeaderboard, managed::Object)

public:
    void Construct(LeaderboardRecord* board) { m_GenericLeaderboard = board; }
    // Collection and an explicit Dispose share one path, so cleanup belongs in Dispose and nowhere
    // else.
    void Finalize() override { Dispose(); }
    void Dispose();

    // The argument is an array of value records, while the leaderboard stores references to
    // ScoreRecord objects, so the elements have to be converted and not just assigned.
    void SetScores(managed::Array<GcScoreData>* scores);
    void SetLocalScore(GcScoreData score);
    void SetMaxRange(uint32_t range);
    void SetTitle(managed::String* title);

    // A native handle kept as an integer, which the collector does not follow; 0 means there is
    // none yet.
    intptr_t m_InternalLeaderboard = 0;
    // Keeps the script's leaderboard alive while its load can still write to it.
    managed::Ref<LeaderboardRecord> m_GenericLeaderboard;
};

// Has no instance fields: two platform objects share the same player, caches and pending sign-in.
class GameCenterPlatform final : public managed::Object
{
    MANAGED_CLASS(GameCenterPlatform, managed::Object)

public:
    using SignInCallback = managed::Action<bool, managed::String*>;
    using SuccessCallback = managed::Action<bool>;
    using DescriptionsCallback = managed::Action<managed::Array<managed::Ref<AchievementInfo>>*>;
    using AchievementsCallback = managed::Action<managed::Array<managed::Ref<AchievementRecord>>*>;
    using ScoresCallback = managed::Action<managed::Array<managed::Ref<ScoreRecord>>*>;
    using PlayersCallback = managed::Action<LocalPlayer::Players*>;

    // Service operations.
    static managed::Ref<LocalPlayer> GetLocalUser();
    // When the player is already signed in the callback runs before this returns, with true and a
    // null error. Otherwise it waits in s_AuthenticateCallback until the platform's result is
    // executed, so callers must cope with both timings.
    void AuthenticateUser(LocalPlayer* player, SignInCallback* callback);
    // Wraps the one-argument callback in a SuccessOnlyCallback so that it fits the two-argument
    // sign-in; the error text does not reach the caller.
    void AuthenticateUserSuccess(LocalPlayer* player, SuccessCallback* callback);
    void LoadFriendsOf(LocalPlayer* player, SuccessCallback* callback);
    void LoadAchievementDescriptions(DescriptionsCallback* callback);
    void ReportProgress(managed::String* id, double progress, SuccessCallback* callback);
    // Before sign-in this logs kNotSignedIn, answers with an empty array, not null, and sends
    // nothing to the platform.
    void LoadAchievements(AchievementsCallback* callback);
    // Follows the same guard, but answers false. A null callback is accepted there too.
    void ReportScore(int64_t score, managed::String* board, SuccessCallback* callback);
    void LoadScores(managed::String* category, ScoresCallback* callback);
    // Takes a plain object that must be a LeaderboardRecord. The callback may be null when the
    // caller only wants the board filled.
    void LoadBoardScores(managed::Object* board, SuccessCallback* callback);
    // False for a board that was never loaded; an object of another class raises
    // System.InvalidCastException.
    bool IsBoardLoading(managed::Object* board);
    void ShowAchievementsUI();
    void ShowLeaderboardUI();
    void LoadUsers(LeaderboardRecord::Ids* userIDs, PlayersCallback* callback);
    managed::Ref<LeaderboardRecord> NewLeaderboard();
    managed::Ref<AchievementRecord> NewAchievement();
    // The matching result member receives only a flag and no callback object, so the callback
    // waits in s_ResetAchievements meanwhile.
    static void ResetAchievementsWithCallback(SuccessCallback* callback);
    static void SetCompletionBanner(bool value);
    static void ShowBoardUI(managed::String* leaderboardID, TimeWindow window);

    // Result members, called by the platform layer.
    static void AuthenticateCallbackWrapper(int32_t result, managed::String* error);
    static void ClearFriends(int32_t size);
    // Starts a new list: size 3 gives an array of three null slots, which SetUser then fills by
    // index. It must come before the Set calls of the same answer.
    static void ClearUsers(int32_t size);
    static void ClearAchievementDescriptions(int32_t size);
    static void SetFriends(GcUserProfileData data, int32_t index);
    static void SetUser(GcUserProfileData data, int32_t index);
    // An index beyond the size given to ClearAchievementDescriptions raises
    // System.IndexOutOfRangeException, unlike the image member below, which only logs.
    static void SetAchievementDescription(GcAchievementDescriptionData data, int32_t index);
    static void SetFriendImage(Texture2D* texture, int32_t index);
    // An index outside the list logs two messages and leaves the list as it was.
    static void SetUserImage(Texture2D* texture, int32_t index);
    static void SetAchievementDescriptionImage(Texture2D* texture, int32_t index);
    static void TriggerFriendsCallbackWrapper(managed::Object* callback, int32_t result);
    // Carries no data, because the players were already stored slot by slot in s_users.
    static void TriggerUsersCallbackWrapper(managed::Object* callback);
    static void TriggerAchievementDescriptionCallback(managed::Object* callback);
    // Unlike the friends and users, achievements arrive in one array, so no Clear or Set calls
    // come before it.
    static void AchievementCallbackWrapper(managed::Object* callback, managed::Array<GcAchievementData>* result);
    static void ScoreLoaderCallbackWrapper(managed::Object* callback, managed::Array<GcScoreData>* result);
    static void ProgressCallbackWrapper(managed::Object* callback, bool success);
    static void ScoreCallbackWrapper(managed::Object* callback, bool success);
    static void LeaderboardCallbackWrapper(managed::Object* callback, bool success);
    static void TriggerResetAchievementCallback(bool result);
    static void PopulateLocalUser();

    // The common check of the guarded operations; on false the caller answers its callback itself
    // and does not go on to the platform.
    static bool RequireAuthentication();

    // Conversions.
    static managed::Ref<AchievementRecord> ToAchievementRecord(const GcAchievementData& data);
    static managed::Ref<AchievementInfo> ToAchievementInfo(const GcAchievementDescriptionData& data);
    static managed::Ref<ScoreRecord> ToScoreRecord(const GcScoreData& data);
    // The record has no presence, so the resulting player is Offline whatever the friend flag
    // says.
    static managed::Ref<PlayerProfile> ToPlayerProfile(const GcUserProfileData& data);
};

// The one-argument sign-in's callback: passes the success flag on (a null
// callback raises System.NullReferenceException when the result arrives).
class SuccessOnlyCallback final : public managed::Object
{
    MANAGED_CLASS(SuccessOnlyCallback, managed::Object)

public:
    // Has the parameter list of a sign-in callback so that it can stand in for one; the error is
    // dropped here.
    void Call(bool success, managed::String* error);
    managed::Ref<GameCenterPlatform::SuccessCallback> m_Callback;
};

// GameCenterPlatform's statics, in the managed order.
class GameCenterPlatformStatics final : public managed::Object
{
    MANAGED_CLASS(GameCenterPlatformStatics, managed::Object)

public:
    // A single slot, so there is one pending sign-in callback at a time; it is emptied once
    // answered.
    managed::Ref<GameCenterPlatform::SignInCallback> s_AuthenticateCallback;
    managed::Ref<managed::Array<managed::Ref<AchievementInfo>>> s_adCache;
    managed::Ref<LocalPlayer::Players> s_friends;
    managed::Ref<LocalPlayer::Players> s_users;
    managed::Ref<GameCenterPlatform::SuccessCallback> s_ResetAchievements;
    managed::Ref<LocalPlayer> m_LocalUser;
    // Holds the leaderboard loads that were started, which keeps them reachable while the platform
    // works. A board with no entry here counts as not loading.
    managed::Ref<managed::Array<managed::Ref<GcLeaderboard>>> m_GcBoards;
};
// Returns the one shared object by reference, so assignments through it are seen by every
// operation at once.
GameCenterPlatformStatics& GetGameCenterPlatformStatics();
} // namespace GameCenter
} // namespace SocialPlatforms
} // namespace VeltoEngine
