/*
 * Bridges script-facing social types (players, achievements, scores, leaderboards) to the native
 * Game Center calls, and turns native results back into those types. Requests leave through
 * internal-call slots, and most first pass RequireAuthentication, which answers the callback with
 * false or an empty array when nobody is signed in. Results come back through the Set*, Clear* and
 * *CallbackWrapper members, which convert the Gc* data structs into records and invoke the
 * script's delegate. The shared state is one statics block holding the local player, the friend,
 * user and description arrays, the leaderboard loads and two waiting callbacks. Arrays are filled
 * in a fixed order: Clear* sets the size, Set* fills slots by index, then a Trigger* member hands
 * the array over.
 */
#include "ScriptingApi/GameCenter/GameCenterPlatform.h"

#include <cstdio>
#include <string>

#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/ClassLibrary/NumberFormatting.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Statics.h"
#include "ScriptingApi/Core/Debug.h"

namespace VeltoEngine
{
namespace SocialPlatforms
{
using managed::InternalCallSlot;
using managed::Ref;
using managed::String;

namespace
{
// Class prefixes, joined to each method signature by literal concatenation; they are undefined
// again once the slots are declared.
#define VELTO_GC_PLATFORM "VeltoEngine.SocialPlatforms.GameCenter.GameCenterPlatform::"
#define VELTO_GC_BOARD "VeltoEngine.SocialPlatforms.GameCenter.GcLeaderboard::"
// Each slot pairs a C++ function type with the managed signature text that identifies the call.
// The two must agree in parameter order and width, so change them together.
InternalCallSlot<void()> s_Authenticate(VELTO_GC_PLATFORM "Authenticate()");
InternalCallSlot<bool()> s_GetAuthenticated(VELTO_GC_PLATFORM "GetAuthenticated()");
InternalCallSlot<Ref<String>()> s_InternalUserName(VELTO_GC_PLATFORM "Internal_UserName()");
InternalCallSlot<Ref<String>()> s_InternalUserID(VELTO_GC_PLATFORM "Internal_UserID()");
InternalCallSlot<bool()> s_GetIsUnderage(VELTO_GC_PLATFORM "GetIsUnderage()");
InternalCallSlot<Ref<managed::Object>()> s_GetUserImage(VELTO_GC_PLATFORM "GetUserImage()");
// Script delegates travel as plain System.Object; the result members below cast them back to the
// delegate type they expect.
InternalCallSlot<void(managed::Object*)> s_LoadFriends(VELTO_GC_PLATFORM "LoadFriends(System.Object)");
InternalCallSlot<void(managed::Object*)> s_InternalLoadAchievementDescriptions(VELTO_GC_PLATFORM
                                                                               "InternalLoadAchievementDescriptions(System.Object)");
InternalCallSlot<void(managed::Object*)> s_InternalLoadAchievements(VELTO_GC_PLATFORM "InternalLoadAchievements(System.Object)");
InternalCallSlot<void(String*, double, managed::Object*)>
    s_InternalReportProgress(VELTO_GC_PLATFORM "InternalReportProgress(System.String,System.Double,System.Object)");
InternalCallSlot<void(int64_t, String*, managed::Object*)>
    s_InternalReportScore(VELTO_GC_PLATFORM "InternalReportScore(System.Int64,System.String,System.Object)");
InternalCallSlot<void(String*, managed::Object*)> s_InternalLoadScores(VELTO_GC_PLATFORM "InternalLoadScores(System.String,System.Object)");
InternalCallSlot<void()> s_InternalShowAchievementsUI(VELTO_GC_PLATFORM "Internal_ShowAchievementsUI()");
InternalCallSlot<void()> s_InternalShowLeaderboardUI(VELTO_GC_PLATFORM "Internal_ShowLeaderboardUI()");
InternalCallSlot<void(managed::ArrayBase*, managed::Object*)> s_InternalLoadUsers(VELTO_GC_PLATFORM
                                                                                  "Internal_LoadUsers(System.String[],System.Object)");
InternalCallSlot<void()> s_ResetAllAchievements(VELTO_GC_PLATFORM "ResetAllAchievements()");
InternalCallSlot<void(bool)> s_ShowDefaultAchievementBanner(VELTO_GC_PLATFORM "ShowDefaultAchievementBanner(System.Boolean)");
InternalCallSlot<void(String*, int32_t)> s_ShowSpecificLeaderboardUI(VELTO_GC_PLATFORM
                                                                     "ShowSpecificLeaderboardUI(System.String,System.Int32)");
// Returns the native handle that GcLeaderboard keeps. Player and time scope cross as 32-bit
// integers, and the last object is the script's callback.
InternalCallSlot<intptr_t(managed::Object*, String*, int32_t, int32_t, managed::ArrayBase*, int32_t, int32_t, managed::Object*)>
    s_GcLeaderboardLoadScores(VELTO_GC_BOARD
                              "GcLeaderboard_LoadScores(System.Object,System.String,System.Int32,System.Int32,System.String[],"
                              "System.Int32,System.Int32,System.Object)");
InternalCallSlot<bool(intptr_t)> s_GcLeaderboardLoading(VELTO_GC_BOARD "GcLeaderboard_Loading(System.IntPtr)");
InternalCallSlot<void(intptr_t)> s_GcLeaderboardDispose(VELTO_GC_BOARD "GcLeaderboard_Dispose(System.IntPtr)");
#undef VELTO_GC_PLATFORM
#undef VELTO_GC_BOARD

// Ticks of 100 ns from 0001-01-01 to 1970-01-01: 719162 days * 86400 s * 10,000,000.
constexpr int64_t kTicksAt1970 = 621355968000000000;

Ref<String> Text(const std::string& text)
{
    return String::Create(text);
}

// A null string reads as empty, so the ToString methods can join unset fields without checking
// them.
std::string Utf8(const String* text)
{
    return text != nullptr ? std::string(String::ToUTF8(text).c_str()) : std::string();
}

// Output is cut at 159 characters plus the terminator. A format with a single placeholder ignores
// b, which is why b can default to 0.
std::string Formatted(const char* format, int a, int b = 0)
{
    char buffer[160];
    std::snprintf(buffer, sizeof(buffer), format, a, b);
    return buffer;
}

void Log(const std::string& message)
{
    Debug::Log(Text(message).Get());
}

// Capitalised to match how the class library prints booleans.
std::string BoolText(bool value)
{
    return value ? "True" : "False";
}

// Each UTF-16 unit is narrowed to one char, which keeps the text intact only while the formatter
// yields ASCII, as digits, signs and exponents are.
std::string DoubleText(double value)
{
    dynamic_array<char16_t> out;
    managed::FormatDouble(value, u"", out);
    std::string text;
    for (char16_t unit : out)
        text.push_back(static_cast<char>(unit));
    return text;
}

// The class library's general date form in the invariant culture:
// "MM/dd/yyyy HH:mm:ss".
std::string DateText(const managed::DateTime& date)
{
    // Whole seconds since 0001-01-01; the fraction of a second is dropped. The remainder after
    // division by a day gives the clock time.
    const int64_t seconds = date.get_Ticks() / managed::DateTime::kTicksPerSecond;
    const int64_t inDay = seconds % 86400;
    // Days since 0001-01-01 as days since 1970-01-01, then the civil date
    // (proleptic Gregorian) in eras of 400 years from 0000-03-01.
    const int64_t z = seconds / 86400 - 719162 + 719468;
    // An era is 400 years, or 146097 days. The branch for negative z rounds down instead of toward
    // zero; with non-negative ticks z is at least 306, so it is not taken. For 1970-01-01 z is
    // 719468, giving era 4 and day 135080 within it.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // The year within the era, with leap days taken out before dividing by 365. Day 135080 gives
    // (135080 - 92 + 3 - 0) / 365 = 369, so the year starting in March is 1969.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t year = yoe + era * 400;
    // Day of that March-based year: 135080 - (134685 + 92 - 3) = 306. Starting in March puts the
    // leap day last, so it does not shift the other months.
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Month counted from March as 0, using the 153 days in each run of five months from March. Day
    // 306 gives mp 10, and the next line gives 306 - 306 + 1 = day 1.
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t day = doy - (153 * mp + 2) / 5 + 1;
    // Maps 0..9 to March..December and 10..11 to January and February; mp 10 becomes month 1.
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the year that began the March before, so the civil year is
    // one higher: 1969 becomes 1970.
    year += month <= 2 ? 1 : 0;
    char buffer[40];
    std::snprintf(buffer, sizeof(buffer), "%02d/%02d/%04d %02d:%02d:%02d", static_cast<int>(month), static_cast<int>(day),
                  static_cast<int>(year), static_cast<int>(inDay / 3600), static_cast<int>(inDay / 60 % 60), static_cast<int>(inDay % 60));
    return buffer;
}

// Converts seconds since 1970 to a date; 0 gives 1970-01-01, 86400 the day after, and negative
// values fall before 1970. The widening to 64 bits must come before the multiplication, which
// would overflow 32 bits after a few hundred seconds. The kind is left unspecified, so no time
// zone is implied.
managed::DateTime DateFromSeconds(int32_t seconds)
{
    return managed::DateTime(kTicksAt1970 + static_cast<int64_t>(seconds) * managed::DateTime::kTicksPerSecond,
                             managed::DateTimeKind::Unspecified);
}

// Lets a refused load answer its callback with a zero-length array, so scripts can iterate the
// result without a null check.
template <class T> Ref<managed::Array<Ref<T>>> EmptyArray()
{
    return managed::NewArray<Ref<T>>(0);
}

// Counts a null array as length 0, so the loops and size checks below need no separate null case.
template <class T> int32_t LengthOf(const T* array)
{
    return array != nullptr ? array->GetLength() : 0;
}

// ClearProfileArray: a new array of the size unless it has that size.
void ClearProfileArray(Ref<LocalPlayer::Players>& array, int32_t size)
{
    // An array of the right length is kept along with its entries, which the Set* calls then
    // overwrite. A negative size matches no length and yields an empty array, so the reference is
    // never null afterwards.
    if (!array || array->GetLength() != size)
        array = managed::NewArray<Ref<PlayerProfile>>(size < 0 ? 0 : size);
}

// Stores a converted profile in its slot. A null array or an index outside it is logged and the
// data dropped, so one bad index does not stop the rest of the list.
void AddToProfileArray(const GameCenter::GcUserProfileData& data, LocalPlayer::Players* array, int32_t index)
{
    if (array != nullptr && index >= 0 && index < array->GetLength())
    {
        array->Data()[index] = GameCenter::GameCenterPlatform::ToPlayerProfile(data);
        return;
    }
    Log(Formatted(GameCenterTexts::kBadPlayerIndex, index, LengthOf(array)));
}

// Attaches an image to a player already stored at the index, so the profile has to be set before
// its image. A bad index writes two log lines: the index, then the list length.
void SafeSetUserImage(LocalPlayer::Players* array, Texture2D* texture, int32_t index)
{
    if (array == nullptr || index < 0 || index >= array->GetLength())
    {
        Log(Formatted(GameCenterTexts::kBadImageIndex, index));
        Log(Formatted(GameCenterTexts::kImageListLength, LengthOf(array)));
        return;
    }
    // A slot not filled yet is skipped without a log line.
    if (PlayerProfile* player = array->Data()[index].Get())
        player->SetImage(texture);
}

// Behaves like a managed cast: null passes through as null, while an object of another class
// raises an invalid cast. Callers that need a record must still test for null.
Ref<LeaderboardRecord> AsLeaderboardRecord(managed::Object* board)
{
    Ref<LeaderboardRecord> record = managed::As<LeaderboardRecord>(board);
    if (board != nullptr && !record)
        managed::RaiseInvalidCastException(board->GetClass(), LeaderboardRecord::StaticClass());
    return record;
}
} // namespace

// ---- Texts ----

const char* GameCenterTexts::NameOf(PresenceState state)
{
    // The order must follow the numeric values of the enum, because the value is the index.
    static const char* const kNames[] = {"Online", "Away", "Busy", "Offline", "InGame"};
    const int32_t index = static_cast<int32_t>(state);
    // A value outside the table gives an empty name, so an unexpected number from a cast cannot
    // read past the array.
    return index >= 0 && index < 5 ? kNames[index] : "";
}

const char* GameCenterTexts::NameOf(PlayerScope scope)
{
    return scope == PlayerScope::Global ? "Global" : scope == PlayerScope::FriendsOnly ? "FriendsOnly" : "";
}

const char* GameCenterTexts::NameOf(TimeWindow window)
{
    // Indexed by value as well: 0 is Today, 1 Week and 2 AllTime.
    static const char* const kNames[] = {"Today", "Week", "AllTime"};
    const int32_t index = static_cast<int32_t>(window);
    return index >= 0 && index < 3 ? kNames[index] : "";
}

// ---- The players, achievements, scores and leaderboards ----

void PlayerProfile::Construct()
{
    // Each default profile gets its own 32 by 32 texture, so GetImage-style readers of a fresh
    // player find an object and not null.
    Ref<Texture2D> image = managed::New<Texture2D>();
    image->Construct(32, 32);
    // The temporaries made by Text live until the end of this statement, so the raw pointers stay
    // valid while ConstructWith stores them.
    ConstructWith(Text(GameCenterTexts::kDefaultPlayerName).Get(), Text(GameCenterTexts::kDefaultID).Get(), false, PresenceState::Offline,
                  image.Get());
}

void PlayerProfile::ConstructWith(String* name, String* id, bool isFriend, PresenceState state, Texture2D* image)
{
    m_UserName = name;
    m_ID = id;
    m_IsFriend = isFriend;
    m_State = state;
    m_Image = image;
}

Ref<String> PlayerProfile::ToString()
{
    // Order is ID, user name, friend flag, state.
    const char* s = GameCenterTexts::kSeparator;
    return Text(Utf8(m_ID.Get()) + s + Utf8(m_UserName.Get()) + s + BoolText(m_IsFriend) + s + GameCenterTexts::NameOf(m_State));
}

void LocalPlayer::Construct()
{
    // The base must run first: it sets the default ID, which GetLocalUser later compares against
    // to decide whether the account data still has to be fetched.
    PlayerProfile::Construct();
    m_Friends = managed::NewArray<Ref<PlayerProfile>>(0);
    m_Authenticated = false;
    m_Underage = false;
}

void AchievementRecord::Construct()
{
    ConstructWithProgress(Text(GameCenterTexts::kDefaultAchievementID).Get(), 0.0);
}

void AchievementRecord::ConstructWithProgress(String* id, double percent)
{
    // A new achievement is neither completed nor hidden, and its report date is a
    // default-constructed DateTime until native data supplies one.
    ConstructFull(id, percent, false, false, managed::DateTime());
}

void AchievementRecord::ConstructFull(String* id, double percent, bool completed, bool hidden, managed::DateTime lastReportedDate)
{
    m_Identifier = id;
    m_PercentCompleted = percent;
    m_Completed = completed;
    m_Hidden = hidden;
    m_LastReportedDate = lastReportedDate;
}

Ref<String> AchievementRecord::ToString()
{
    // The percentage goes through DoubleText and the date through DateText, so both keep the class
    // library's form whatever the C locale is.
    const char* s = GameCenterTexts::kSeparator;
    return Text(Utf8(m_Identifier.Get()) + s + DoubleText(m_PercentCompleted) + s + BoolText(m_Completed) + s + BoolText(m_Hidden) + s +
                DateText(m_LastReportedDate));
}

void AchievementInfo::ConstructFull(String* id, String* title, Texture2D* image, String* achievedDescription, String* unachievedDescription,
                                    bool hidden, int32_t points)
{
    m_Identifier = id;
    m_Title = title;
    m_Image = image;
    m_AchievedDescription = achievedDescription;
    m_UnachievedDescription = unachievedDescription;
    m_Hidden = hidden;
    m_Points = points;
}

Ref<String> AchievementInfo::ToString()
{
    const char* s = GameCenterTexts::kSeparator;
    return Text(Utf8(m_Identifier.Get()) + s + Utf8(m_Title.Get()) + s + Utf8(m_AchievedDescription.Get()) + s +
                Utf8(m_UnachievedDescription.Get()) + s + std::to_string(m_Points) + s + BoolText(m_Hidden));
}

void ScoreRecord::Construct(String* leaderboardID, int64_t value)
{
    // A locally made score has no native rank or formatted text: rank is -1, the text is empty,
    // the user is the default ID and the date is the current time.
    ConstructFull(leaderboardID, value, Text(GameCenterTexts::kDefaultID).Get(), managed::DateTime::get_Now(), Text("").Get(), -1);
}

void ScoreRecord::ConstructFull(String* leaderboardID, int64_t value, String* userID, managed::DateTime date, String* formattedValue,
                                int32_t rank)
{
    m_LeaderboardID = leaderboardID;
    m_Value = value;
    m_UserID = userID;
    m_Date = date;
    m_FormattedValue = formattedValue;
    m_Rank = rank;
}

Ref<String> ScoreRecord::ToString()
{
    // The labels sit between the values, so their order has to match the order of fields joined
    // here.
    const auto& l = GameCenterTexts::kScoreLabels;
    return Text(l[0] + std::to_string(m_Rank) + l[1] + std::to_string(m_Value) + l[2] + Utf8(m_LeaderboardID.Get()) + l[3] +
                Utf8(m_UserID.Get()) + l[4] + DateText(m_Date));
}

void LeaderboardRecord::Construct()
{
    // The ID is set first because the title shares this string and the local score below is built
    // from it.
    m_ID = Text(GameCenterTexts::kDefaultLeaderboard);
    m_Title = m_ID;
    // Start and count, not start and end: ranks 1 to 10.
    m_Range = {1, 10};
    m_UserScope = PlayerScope::Global;
    m_TimeScope = TimeWindow::AllTime;
    m_Loading = false;
    m_MaxRange = 0;
    m_Scores = managed::NewArray<Ref<ScoreRecord>>(0);
    // An empty ID list means no player filter; LoadBoardScores passes it to the native call as
    // null.
    m_UserIDs = managed::NewArray<Ref<String>>(0);
    m_LocalUserScore = managed::New<ScoreRecord>();
    m_LocalUserScore->Construct(m_ID.Get(), 0);
}

Ref<String> LeaderboardRecord::ToString()
{
    // Scores and user IDs are printed as counts only, and a null array prints 0.
    const auto& m = GameCenterTexts::kLeaderboardLabels;
    return Text(m[0] + Utf8(m_ID.Get()) + m[1] + Utf8(m_Title.Get()) + m[2] + BoolText(m_Loading) + m[3] + std::to_string(m_Range.from) +
                m[4] + std::to_string(m_Range.count) + m[5] + std::to_string(m_MaxRange) + m[6] + std::to_string(LengthOf(m_Scores.Get())) +
                m[7] + GameCenterTexts::NameOf(m_UserScope) + m[8] + GameCenterTexts::NameOf(m_TimeScope) + m[9] +
                std::to_string(LengthOf(m_UserIDs.Get())));
}

namespace GameCenter
{
// ---- The leaderboard load ----

void GcLeaderboard::Dispose()
{
    // Zero marks a load without a native handle. Clearing the handle after the native dispose
    // makes a second call do nothing.
    if (m_InternalLeaderboard == 0)
        return;
    s_GcLeaderboardDispose(m_InternalLeaderboard);
    m_InternalLeaderboard = 0;
}

void GcLeaderboard::SetScores(managed::Array<GcScoreData>* scores)
{
    // Without an attached leaderboard record there is nowhere to put results, so the setters of
    // this class return quietly.
    if (!m_GenericLeaderboard)
        return;
    // Null scores count as none, and the record then receives an empty array in place of its
    // former scores.
    const int32_t count = LengthOf(scores);
    Ref<LeaderboardRecord::Scores> converted = managed::NewArray<Ref<ScoreRecord>>(count);
    for (int32_t i = 0; i < count; ++i)
        converted->Data()[i] = GameCenterPlatform::ToScoreRecord(scores->Data()[i]);
    m_GenericLeaderboard->SetScores(converted.Get());
}

void GcLeaderboard::SetLocalScore(GcScoreData score)
{
    if (m_GenericLeaderboard)
        m_GenericLeaderboard->SetLocalUserScore(GameCenterPlatform::ToScoreRecord(score).Get());
}

void GcLeaderboard::SetMaxRange(uint32_t range)
{
    if (m_GenericLeaderboard)
        m_GenericLeaderboard->SetMaxRange(range);
}

void GcLeaderboard::SetTitle(String* title)
{
    if (m_GenericLeaderboard)
        m_GenericLeaderboard->SetTitle(title);
}

// ---- The platform ----

GameCenterPlatformStatics& GetGameCenterPlatformStatics()
{
    GameCenterPlatformStatics& statics = *managed::GetStatics<GameCenterPlatformStatics>();
    // The friends array doubles as the marker that the block is set up. It must never be set back
    // to null, or the next access would replace all four arrays, including the list of leaderboard
    // loads. ClearProfileArray keeps to this by always leaving an array behind.
    if (!statics.s_friends)
    {
        statics.s_adCache = managed::NewArray<Ref<AchievementInfo>>(0);
        statics.s_friends = managed::NewArray<Ref<PlayerProfile>>(0);
        statics.s_users = managed::NewArray<Ref<PlayerProfile>>(0);
        statics.m_GcBoards = managed::NewArray<Ref<GcLeaderboard>>(0);
    }
    return statics;
}

namespace
{
GameCenterPlatformStatics& Statics()
{
    return GetGameCenterPlatformStatics();
}

} // namespace
} // namespace GameCenter
} // namespace SocialPlatforms
} // namespace VeltoEngine

namespace VeltoEngine::SocialPlatforms::GameCenter
{
// Adapts a success-only delegate to the two-argument sign-in callback by dropping the error text.
// A null inner delegate raises only here, when sign-in answers, not when the wrapper is made.
void SuccessOnlyCallback::Call(bool success, String* error)
{
    (void)error;
    if (!m_Callback)
        managed::RaiseNullReferenceException(nullptr);
    m_Callback->Invoke(success);
}

void SuccessOnlyCallback::Describe(managed::ClassBuilder<SuccessOnlyCallback>& d)
{
    // The name, assembly and member names are how the managed side identifies this nested class.
    d.Name("VeltoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform/SuccessOnlyCallback", kGameCenterModuleAssembly);
    d.Field("callback", &SuccessOnlyCallback::m_Callback, managed::kFieldPrivate);
    d.Method<&SuccessOnlyCallback::Call>("Call", managed::kMethodPrivate).Params({"success", "error"});
}
MANAGED_CLASS_DEFINE(SuccessOnlyCallback)

Ref<LocalPlayer> GameCenterPlatform::GetLocalUser()
{
    // The local player is made on first use and then shared, so scripts hold the same object
    // before and after sign-in.
    GameCenterPlatformStatics& statics = Statics();
    if (!statics.m_LocalUser)
    {
        statics.m_LocalUser = managed::New<LocalPlayer>();
        statics.m_LocalUser->Construct();
    }
    // Fetches account data only while someone is signed in and the ID is still the default one.
    // Once a real ID is stored, later calls return the record without refilling it.
    if (s_GetAuthenticated() && Utf8(statics.m_LocalUser->m_ID.Get()) == GameCenterTexts::kDefaultID)
        PopulateLocalUser();
    return statics.m_LocalUser;
}

void GameCenterPlatform::PopulateLocalUser()
{
    // The record must exist already; both callers create it first, and a missing one raises a null
    // reference.
    LocalPlayer* player = Statics().m_LocalUser.Get();
    if (player == nullptr)
        managed::RaiseNullReferenceException(nullptr);
    player->SetAuthenticated(s_GetAuthenticated());
    player->SetUserName(s_InternalUserName().Get());
    player->SetUserID(s_InternalUserID().Get());
    player->SetUnderage(s_GetIsUnderage());
    // The image arrives as a plain object; anything that is not a Texture2D becomes null.
    player->SetImage(managed::As<Texture2D>(s_GetUserImage().Get()).Get());
}

// Gate for the calls that need an account. It reads the flag stored on the local player, which
// PopulateLocalUser sets, and creates that player as a side effect. A refusal is logged here, so
// callers only answer their callback.
bool GameCenterPlatform::RequireAuthentication()
{
    if (GetLocalUser()->get_authenticated())
        return true;
    Log(GameCenterTexts::kNotSignedIn);
    return false;
}

void GameCenterPlatform::AuthenticateUser(LocalPlayer* player, SignInCallback* callback)
{
    (void)player;
    // Stored before the native call so that an answer arriving during it finds the callback. There
    // is one slot, so a second request replaces a callback still waiting.
    Statics().s_AuthenticateCallback = callback;
    s_Authenticate();
}

void GameCenterPlatform::AuthenticateUserSuccess(LocalPlayer* player, SuccessCallback* callback)
{
    // Binds the delegate to a small wrapper object, so that both forms of sign-in share one path
    // and one waiting slot.
    Ref<SuccessOnlyCallback> wrapper = managed::New<SuccessOnlyCallback>();
    wrapper->m_Callback = callback;
    Ref<SignInCallback> wrapped = SignInCallback::Create(wrapper.Get(), &SuccessOnlyCallback::Call);
    AuthenticateUser(player, wrapped.Get());
}

void GameCenterPlatform::LoadFriendsOf(LocalPlayer* player, SuccessCallback* callback)
{
    (void)player;
    if (!RequireAuthentication())
    {
        // The callback is optional, but when given it is answered at once on refusal, so a script
        // does not wait for a result that will not come.
        if (callback != nullptr)
            callback->Invoke(false);
        return;
    }
    // The delegate goes along with the request; TriggerFriendsCallbackWrapper is the member that
    // takes it with the result.
    s_LoadFriends(callback);
}

void GameCenterPlatform::LoadAchievementDescriptions(DescriptionsCallback* callback)
{
    if (!RequireAuthentication())
    {
        // Refusal looks like an empty result to the script; only the log tells the two apart.
        if (callback != nullptr)
            callback->Invoke(EmptyArray<AchievementInfo>().Get());
        return;
    }
    s_InternalLoadAchievementDescriptions(callback);
}

void GameCenterPlatform::ReportProgress(String* id, double progress, SuccessCallback* callback)
{
    if (!RequireAuthentication())
    {
        if (callback != nullptr)
            callback->Invoke(false);
        return;
    }
    // The ID and percentage are passed on unchanged, with no range check on progress.
    s_InternalReportProgress(id, progress, callback);
}

void GameCenterPlatform::LoadAchievements(AchievementsCallback* callback)
{
    if (!RequireAuthentication())
    {
        if (callback != nullptr)
            callback->Invoke(EmptyArray<AchievementRecord>().Get());
        return;
    }
    s_InternalLoadAchievements(callback);
}

void GameCenterPlatform::ReportScore(int64_t score, String* board, SuccessCallback* callback)
{
    if (!RequireAuthentication())
    {
        if (callback != nullptr)
            callback->Invoke(false);
        return;
    }
    // Argument order is score, then board, as the slot's signature demands.
    s_InternalReportScore(score, board, callback);
}

void GameCenterPlatform::LoadScores(String* category, ScoresCallback* callback)
{
    if (!RequireAuthentication())
    {
        if (callback != nullptr)
            callback->Invoke(EmptyArray<ScoreRecord>().Get());
        return;
    }
    s_InternalLoadScores(category, callback);
}

void GameCenterPlatform::LoadBoardScores(managed::Object* board, SuccessCallback* callback)
{
    if (!RequireAuthentication())
    {
        if (callback != nullptr)
            callback->Invoke(false);
        return;
    }
    // The type check comes after the sign-in check, so a board of the wrong class raises only when
    // a player is signed in. A null board raises too.
    Ref<LeaderboardRecord> record = AsLeaderboardRecord(board);
    if (!record)
        managed::RaiseNullReferenceException(nullptr);
    // The load object links the native request to the script's record: scores, title and range
    // delivered to it are written through to that record.
    Ref<GcLeaderboard> load = managed::New<GcLeaderboard>();
    load->Construct(record.Get());
    GameCenterPlatformStatics& statics = Statics();
    const int32_t count = LengthOf(statics.m_GcBoards.Get());
    // Managed arrays have a fixed length, so adding a load means copying into one that is one
    // longer. With two loads present, the new array has three slots and the load goes to index 2.
    Ref<managed::Array<Ref<GcLeaderboard>>> boards = managed::NewArray<Ref<GcLeaderboard>>(count + 1);
    for (int32_t i = 0; i < count; ++i)
        boards->Data()[i] = statics.m_GcBoards->Data()[i];
    boards->Data()[count] = load;
    // Published before the native call, so the load is reachable from the statics while native
    // code works with its raw pointer.
    statics.m_GcBoards = boards;
    LeaderboardRecord::Ids* filter = record->m_UserIDs.Get();
    // An empty or null filter is sent as null rather than as a zero-length array.
    managed::ArrayBase* ids = LengthOf(filter) == 0 ? nullptr : filter;
    // The handle is stored for IsBoardLoading and Dispose; until this call returns, the load has
    // whatever handle Construct left.
    load->m_InternalLeaderboard =
        s_GcLeaderboardLoadScores(load.Get(), record->m_ID.Get(), record->m_Range.from, record->m_Range.count, ids,
                                  static_cast<int32_t>(record->m_UserScope), static_cast<int32_t>(record->m_TimeScope), callback);
}

bool GameCenterPlatform::IsBoardLoading(managed::Object* board)
{
    if (!RequireAuthentication())
        return false;
    // A board of another class raises an invalid cast here, but only after the sign-in check has
    // passed.
    Ref<LeaderboardRecord> record = AsLeaderboardRecord(board);
    GameCenterPlatformStatics& statics = Statics();
    for (int32_t i = 0; i < LengthOf(statics.m_GcBoards.Get()); ++i)
    {
        GcLeaderboard* load = statics.m_GcBoards->Data()[i].Get();
        // Matches by object identity, not by leaderboard ID, so two records for the same board are
        // separate. The first matching load in order of creation gives the answer.
        if (load != nullptr && load->m_GenericLeaderboard.Get() == record.Get())
            return s_GcLeaderboardLoading(load->m_InternalLeaderboard);
    }
    // A record never passed to LoadBoardScores is simply not loading.
    return false;
}

void GameCenterPlatform::ShowAchievementsUI()
{
    // There is no callback to answer, so a refusal shows only in the log.
    if (RequireAuthentication())
        s_InternalShowAchievementsUI();
}

void GameCenterPlatform::ShowLeaderboardUI()
{
    if (RequireAuthentication())
        s_InternalShowLeaderboardUI();
}

void GameCenterPlatform::LoadUsers(LeaderboardRecord::Ids* userIDs, PlayersCallback* callback)
{
    if (!RequireAuthentication())
    {
        // Scripts receive an empty player array here, not null.
        if (callback != nullptr)
            callback->Invoke(EmptyArray<PlayerProfile>().Get());
        return;
    }
    s_InternalLoadUsers(userIDs, callback);
}

Ref<LeaderboardRecord> GameCenterPlatform::NewLeaderboard()
{
    Ref<LeaderboardRecord> board = managed::New<LeaderboardRecord>();
    // Construct supplies the defaults that ToString and LoadBoardScores read, such as the range,
    // the scopes and the empty arrays.
    board->Construct();
    return board;
}

Ref<AchievementRecord> GameCenterPlatform::NewAchievement()
{
    Ref<AchievementRecord> achievement = managed::New<AchievementRecord>();
    achievement->Construct();
    return achievement;
}

void GameCenterPlatform::ResetAchievementsWithCallback(SuccessCallback* callback)
{
    // Stored first, in case the native side answers during the call. This request does not pass
    // through RequireAuthentication.
    Statics().s_ResetAchievements = callback;
    s_ResetAllAchievements();
}

void GameCenterPlatform::SetCompletionBanner(bool value)
{
    s_ShowDefaultAchievementBanner(value);
}

void GameCenterPlatform::ShowBoardUI(String* leaderboardID, TimeWindow window)
{
    // The time window crosses as its numeric value, for example 2 for AllTime, again without a
    // sign-in check.
    s_ShowSpecificLeaderboardUI(leaderboardID, static_cast<int32_t>(window));
}

// ---- Result members ----

void GameCenterPlatform::AuthenticateCallbackWrapper(int32_t result, String* error)
{
    // The platform's local player is the one that signed in: its record is
    // made when no script asked for it yet, so that the waiting callback is
    // still answered.
    GameCenterPlatformStatics& statics = Statics();
    if (!statics.m_LocalUser)
    {
        statics.m_LocalUser = managed::New<LocalPlayer>();
        statics.m_LocalUser->Construct();
    }
    // The player is refreshed before the callback runs, so a script reading the local user inside
    // it sees the new account state.
    PopulateLocalUser();
    // This local reference keeps the delegate alive once the static slot is cleared.
    Ref<SignInCallback> callback = statics.s_AuthenticateCallback;
    if (!callback)
        return;
    // Cleared before invoking, so that a callback which starts another sign-in does not have its
    // new callback wiped afterwards. It also means each request is answered at most once.
    statics.s_AuthenticateCallback = nullptr;
    // Only a result of exactly 1 counts as success; other values report false along with the error
    // text.
    callback->Invoke(result == 1, error);
}

void GameCenterPlatform::ClearFriends(int32_t size)
{
    // Has to run before SetFriends, since indices are checked against the length set here.
    ClearProfileArray(Statics().s_friends, size);
}

void GameCenterPlatform::ClearUsers(int32_t size)
{
    ClearProfileArray(Statics().s_users, size);
}

void GameCenterPlatform::ClearAchievementDescriptions(int32_t size)
{
    // Bound by reference, so the assignment below replaces the array in the statics and not a
    // local copy. The size rules are those of ClearProfileArray.
    Ref<managed::Array<Ref<AchievementInfo>>>& cache = Statics().s_adCache;
    if (!cache || cache->GetLength() != size)
        cache = managed::NewArray<Ref<AchievementInfo>>(size < 0 ? 0 : size);
}

void GameCenterPlatform::SetFriends(GcUserProfileData data, int32_t index)
{
    AddToProfileArray(data, Statics().s_friends.Get(), index);
}

void GameCenterPlatform::SetUser(GcUserProfileData data, int32_t index)
{
    AddToProfileArray(data, Statics().s_users.Get(), index);
}

void GameCenterPlatform::SetAchievementDescription(GcAchievementDescriptionData data, int32_t index)
{
    managed::Array<Ref<AchievementInfo>>* cache = Statics().s_adCache.Get();
    // Stricter than the friend and user setters: a bad index raises instead of being logged, so
    // ClearAchievementDescriptions must have made room first.
    if (cache == nullptr || index < 0 || index >= cache->GetLength())
        managed::RaiseIndexOutOfRangeException();
    cache->Data()[index] = ToAchievementInfo(data);
}

void GameCenterPlatform::SetFriendImage(Texture2D* texture, int32_t index)
{
    SafeSetUserImage(Statics().s_friends.Get(), texture, index);
}

void GameCenterPlatform::SetUserImage(Texture2D* texture, int32_t index)
{
    SafeSetUserImage(Statics().s_users.Get(), texture, index);
}

void GameCenterPlatform::SetAchievementDescriptionImage(Texture2D* texture, int32_t index)
{
    managed::Array<Ref<AchievementInfo>>* cache = Statics().s_adCache.Get();
    // Unlike the description itself, an image for a bad index is only logged and dropped.
    if (cache == nullptr || index < 0 || index >= cache->GetLength())
    {
        Log(Formatted(GameCenterTexts::kBadDescriptionImageIndex, index));
        return;
    }
    // An image that arrives before its description finds an empty slot and is ignored.
    if (AchievementInfo* info = cache->Data()[index].Get())
        info->SetImage(texture);
}

void GameCenterPlatform::TriggerFriendsCallbackWrapper(managed::Object* callback, int32_t result)
{
    GameCenterPlatformStatics& statics = Statics();
    // The friends list is handed to the local player whatever the result, and before the callback,
    // so the script can read it from there.
    if (statics.s_friends)
        GetLocalUser()->SetFriends(statics.s_friends.Get());
    // A null or differently typed callback casts to null and is skipped; the friends are stored
    // all the same.
    if (Ref<SuccessCallback> success = managed::As<SuccessCallback>(callback))
        success->Invoke(result == 1);
}

void GameCenterPlatform::TriggerUsersCallbackWrapper(managed::Object* callback)
{
    if (Ref<PlayersCallback> players = managed::As<PlayersCallback>(callback))
        players->Invoke(Statics().s_users.Get());
}

void GameCenterPlatform::TriggerAchievementDescriptionCallback(managed::Object* callback)
{
    Ref<DescriptionsCallback> descriptions = managed::As<DescriptionsCallback>(callback);
    managed::Array<Ref<AchievementInfo>>* cache = Statics().s_adCache.Get();
    // With no usable callback nothing is reported, not even the log line for an empty list.
    if (!descriptions || cache == nullptr)
        return;
    // An empty list is logged but still delivered, so the script gets its answer.
    if (cache->GetLength() == 0)
        Log(GameCenterTexts::kNoDescriptions);
    descriptions->Invoke(cache);
}

void GameCenterPlatform::AchievementCallbackWrapper(managed::Object* callback, managed::Array<GcAchievementData>* result)
{
    Ref<AchievementsCallback> achievements = managed::As<AchievementsCallback>(callback);
    if (!achievements)
        return;
    // A null result is handled as an empty one: it is logged, and the script receives an array of
    // length 0.
    const int32_t count = LengthOf(result);
    if (count == 0)
        Log(GameCenterTexts::kNoAchievements);
    Ref<managed::Array<Ref<AchievementRecord>>> converted = managed::NewArray<Ref<AchievementRecord>>(count);
    for (int32_t i = 0; i < count; ++i)
        converted->Data()[i] = ToAchievementRecord(result->Data()[i]);
    achievements->Invoke(converted.Get());
}

void GameCenterPlatform::ScoreLoaderCallbackWrapper(managed::Object* callback, managed::Array<GcScoreData>* result)
{
    Ref<ScoresCallback> scores = managed::As<ScoresCallback>(callback);
    if (!scores)
        return;
    // Null becomes an empty array here as well, but no log line is written for it.
    const int32_t count = LengthOf(result);
    Ref<managed::Array<Ref<ScoreRecord>>> converted = managed::NewArray<Ref<ScoreRecord>>(count);
    for (int32_t i = 0; i < count; ++i)
        converted->Data()[i] = ToScoreRecord(result->Data()[i]);
    scores->Invoke(converted.Get());
}

void GameCenterPlatform::ProgressCallbackWrapper(managed::Object* callback, bool success)
{
    // Shared ending for progress, score and leaderboard results, which all answer with one
    // boolean.
    if (Ref<SuccessCallback> done = managed::As<SuccessCallback>(callback))
        done->Invoke(success);
}

void GameCenterPlatform::ScoreCallbackWrapper(managed::Object* callback, bool success)
{
    ProgressCallbackWrapper(callback, success);
}

void GameCenterPlatform::LeaderboardCallbackWrapper(managed::Object* callback, bool success)
{
    ProgressCallbackWrapper(callback, success);
}

void GameCenterPlatform::TriggerResetAchievementCallback(bool result)
{
    // The callback stays in its slot after being invoked and is replaced by the next
    // ResetAchievementsWithCallback call.
    if (SuccessCallback* callback = Statics().s_ResetAchievements.Get())
        callback->Invoke(result);
}

// ---- Conversions ----

Ref<AchievementRecord> GameCenterPlatform::ToAchievementRecord(const GcAchievementData& data)
{
    Ref<AchievementRecord> record = managed::New<AchievementRecord>();
    // The native flags are integers, where nonzero means true, and the date is in seconds since
    // 1970.
    record->ConstructFull(data.m_Identifier.Get(), data.m_PercentCompleted, data.m_Completed != 0, data.m_Hidden != 0,
                          DateFromSeconds(data.m_LastReportedDate));
    return record;
}

Ref<AchievementInfo> GameCenterPlatform::ToAchievementInfo(const GcAchievementDescriptionData& data)
{
    Ref<AchievementInfo> info = managed::New<AchievementInfo>();
    // Note the order of the two texts: achieved comes before unachieved, and swapping them would
    // still compile.
    info->ConstructFull(data.m_Identifier.Get(), data.m_Title.Get(), data.m_Image.Get(), data.m_AchievedDescription.Get(),
                        data.m_UnachievedDescription.Get(), data.m_Hidden != 0, data.m_Points);
    return info;
}

Ref<ScoreRecord> GameCenterPlatform::ToScoreRecord(const GcScoreData& data)
{
    Ref<ScoreRecord> record = managed::New<ScoreRecord>();
    // The native category is the leaderboard ID. Rank and formatted text come from the data,
    // replacing the -1 and empty text of a locally made score.
    record->ConstructFull(data.m_Category.Get(), data.m_Value, data.m_PlayerID.Get(), DateFromSeconds(data.m_Date),
                          data.m_FormattedValue.Get(), data.m_Rank);
    return record;
}

Ref<PlayerProfile> GameCenterPlatform::ToPlayerProfile(const GcUserProfileData& data)
{
    Ref<PlayerProfile> player = managed::New<PlayerProfile>();
    // Friendship requires exactly 1, unlike the nonzero tests above. The presence is set to
    // Offline for each converted player, whatever the data holds.
    player->ConstructWith(data.m_UserName.Get(), data.m_UserID.Get(), data.m_IsFriend == 1, PresenceState::Offline, data.m_Image.Get());
    return player;
}
} // namespace VeltoEngine::SocialPlatforms::GameCenter
