// The descriptions of the module's classes and the assembly's registration.

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Image.h"
#include "ScriptingApi/GameCenter/GameCenterPlatform.h"

using namespace managed;

// An enum cannot have member functions, so its description is a member of ClassOf for that enum,
// where a class has a Describe of its own. The definition stands outside the VeltoEngine
// namespaces because a member of managed::ClassOf must be defined in a namespace that encloses
// managed, and this is also why the names are fully qualified.
void managed::ClassOf<VeltoEngine::SocialPlatforms::PresenceState>::Describe(ClassBuilder<VeltoEngine::SocialPlatforms::PresenceState>& d)
{
    d.Name("VeltoEngine.SocialPlatforms", "PresenceState", VeltoEngine::kGameCenterModuleAssembly);
}
MANAGED_ENUM_DEFINE(VeltoEngine::SocialPlatforms::PresenceState)

void managed::ClassOf<VeltoEngine::SocialPlatforms::PlayerScope>::Describe(ClassBuilder<VeltoEngine::SocialPlatforms::PlayerScope>& d)
{
    d.Name("VeltoEngine.SocialPlatforms", "PlayerScope", VeltoEngine::kGameCenterModuleAssembly);
}
MANAGED_ENUM_DEFINE(VeltoEngine::SocialPlatforms::PlayerScope)

void managed::ClassOf<VeltoEngine::SocialPlatforms::TimeWindow>::Describe(ClassBuilder<VeltoEngine::SocialPlatforms::TimeWindow>& d)
{
    d.Name("VeltoEngine.SocialPlatforms", "TimeWindow", VeltoEngine::kGameCenterModuleAssembly);
}
MANAGED_ENUM_DEFINE(VeltoEngine::SocialPlatforms::TimeWindow)

namespace VeltoEngine::SocialPlatforms
{
namespace
{
// Serves the classes of this namespace block. The GameCenter block below declares a constant of
// the same name with a longer value, and that one hides this one there, so moving a Describe
// between the blocks changes the namespace its class is registered under.
constexpr const char* kNamespace = "VeltoEngine.SocialPlatforms";
} // namespace

void PlayerProfile::Describe(ClassBuilder<PlayerProfile>& d)
{
    d.Name(kNamespace, "PlayerProfile", kGameCenterModuleAssembly);
    // The strings are the names the managed side sees, and the member pointers tie them to the C++
    // members. Renaming a C++ member leaves the managed name as it is; changing a string breaks
    // whatever looks the member up by name.
    d.Field("m_UserName", &PlayerProfile::m_UserName, kFieldAssembly);
    d.Field("m_ID", &PlayerProfile::m_ID, kFieldAssembly);
    d.Field("m_IsFriend", &PlayerProfile::m_IsFriend, kFieldAssembly);
    d.Field("m_State", &PlayerProfile::m_State, kFieldAssembly);
    d.Field("m_Image", &PlayerProfile::m_Image, kFieldAssembly);
    // Both constructors carry the runtime's reserved name .ctor and are told apart by their
    // parameters. In C++ they are ordinary methods, which is why they need different names there.
    d.Method<&PlayerProfile::Construct>(".ctor", kMethodPublic);
    d.Method<&PlayerProfile::ConstructWith>(".ctor", kMethodPublic).Params({"name", "id", "friend", "state", "image"});
    d.Property<&PlayerProfile::get_userName>("userName");
    d.Property<&PlayerProfile::get_id>("id");
    // Getter only. The user name, id and image each have a Set method below, but none is described
    // for isFriend or state; ConstructWith is the described member that takes them.
    d.Property<&PlayerProfile::get_isFriend>("isFriend");
    d.Property<&PlayerProfile::get_state>("state");
    d.Property<&PlayerProfile::get_image>("image");
    d.Method<&PlayerProfile::SetUserName>("SetUserName").Params({"name"});
    d.Method<&PlayerProfile::SetUserID>("SetUserID").Params({"id"});
    d.Method<&PlayerProfile::SetImage>("SetImage").Params({"image"});
}
MANAGED_CLASS_DEFINE(PlayerProfile)

void LocalPlayer::Describe(ClassBuilder<LocalPlayer>& d)
{
    // Each of the three properties is read-only and is paired with a Set method, so scripts change
    // these values by a call and not by assignment. A new value should get its field, its property
    // and, if it can change, its Set method here together.
    d.Name(kNamespace, "LocalPlayer", kGameCenterModuleAssembly);
    d.Field("m_Friends", &LocalPlayer::m_Friends, kFieldAssembly);
    d.Field("m_Authenticated", &LocalPlayer::m_Authenticated, kFieldAssembly);
    d.Field("m_Underage", &LocalPlayer::m_Underage, kFieldAssembly);
    d.Method<&LocalPlayer::Construct>(".ctor", kMethodPublic);
    d.Property<&LocalPlayer::get_friends>("friends");
    d.Property<&LocalPlayer::get_authenticated>("authenticated");
    d.Property<&LocalPlayer::get_underage>("underage");
    d.Method<&LocalPlayer::SetFriends>("SetFriends").Params({"friends"});
    d.Method<&LocalPlayer::SetAuthenticated>("SetAuthenticated").Params({"value"});
    d.Method<&LocalPlayer::SetUnderage>("SetUnderage").Params({"value"});
}
MANAGED_CLASS_DEFINE(LocalPlayer)

void AchievementRecord::Describe(ClassBuilder<AchievementRecord>& d)
{
    d.Name(kNamespace, "AchievementRecord", kGameCenterModuleAssembly);
    d.Field("m_Completed", &AchievementRecord::m_Completed, kFieldAssembly);
    d.Field("m_Hidden", &AchievementRecord::m_Hidden, kFieldAssembly);
    d.Field("m_LastReportedDate", &AchievementRecord::m_LastReportedDate, kFieldAssembly);
    // The managed name and the C++ name differ: m_ID is stored in m_Identifier. A lookup by name
    // has to use m_ID. This field and m_PercentCompleted are private because their properties can
    // be written; the three fields with assembly access have read-only properties.
    d.Field("m_ID", &AchievementRecord::m_Identifier, kFieldPrivate);
    d.Field("m_PercentCompleted", &AchievementRecord::m_PercentCompleted, kFieldPrivate);
    // Three overloads of .ctor, taking zero, two and five parameters. The second parameter is
    // called percent in the short form and percentCompleted in the full one, so code that finds a
    // parameter by name must know which overload it holds.
    d.Method<&AchievementRecord::Construct>(".ctor", kMethodPublic);
    d.Method<&AchievementRecord::ConstructWithProgress>(".ctor", kMethodPublic).Params({"id", "percent"});
    d.Method<&AchievementRecord::ConstructFull>(".ctor", kMethodPublic)
        .Params({"id", "percentCompleted", "completed", "hidden", "lastReportedDate"});
    // Two accessors make the property writable; the properties below that name a single accessor
    // are read-only to scripts.
    d.Property<&AchievementRecord::get_id, &AchievementRecord::set_id>("id");
    d.Property<&AchievementRecord::get_percentCompleted, &AchievementRecord::set_percentCompleted>("percentCompleted");
    d.Property<&AchievementRecord::get_completed>("completed");
    d.Property<&AchievementRecord::get_hidden>("hidden");
    d.Property<&AchievementRecord::get_lastReportedDate>("lastReportedDate");
}
MANAGED_CLASS_DEFINE(AchievementRecord)

void AchievementInfo::Describe(ClassBuilder<AchievementInfo>& d)
{
    d.Name(kNamespace, "AchievementInfo", kGameCenterModuleAssembly);
    d.Field("m_Title", &AchievementInfo::m_Title, kFieldAssembly);
    d.Field("m_Image", &AchievementInfo::m_Image, kFieldAssembly);
    d.Field("m_AchievedDescription", &AchievementInfo::m_AchievedDescription, kFieldAssembly);
    d.Field("m_UnachievedDescription", &AchievementInfo::m_UnachievedDescription, kFieldAssembly);
    d.Field("m_Hidden", &AchievementInfo::m_Hidden, kFieldAssembly);
    d.Field("m_Points", &AchievementInfo::m_Points, kFieldAssembly);
    // Stored in m_Identifier, as in AchievementRecord. It is the one private field of this class
    // and the one with a writable property.
    d.Field("m_ID", &AchievementInfo::m_Identifier, kFieldPrivate);
    // The one constructor described here, so a script supplies all seven values when it creates an
    // object. The names are listed in parameter order, with the id first although its field is
    // described last.
    d.Method<&AchievementInfo::ConstructFull>(".ctor", kMethodPublic)
        .Params({"id", "title", "image", "achievedDescription", "unachievedDescription", "hidden", "points"});
    d.Property<&AchievementInfo::get_id, &AchievementInfo::set_id>("id");
    d.Property<&AchievementInfo::get_title>("title");
    d.Property<&AchievementInfo::get_image>("image");
    d.Property<&AchievementInfo::get_achievedDescription>("achievedDescription");
    d.Property<&AchievementInfo::get_unachievedDescription>("unachievedDescription");
    d.Property<&AchievementInfo::get_hidden>("hidden");
    d.Property<&AchievementInfo::get_points>("points");
    // The image is the only read-only property here with a Set method, so it can be supplied after
    // construction, while the title, the texts, the hidden flag and the points have no such
    // method.
    d.Method<&AchievementInfo::SetImage>("SetImage").Params({"image"});
}
MANAGED_CLASS_DEFINE(AchievementInfo)

void ScoreRecord::Describe(ClassBuilder<ScoreRecord>& d)
{
    d.Name(kNamespace, "ScoreRecord", kGameCenterModuleAssembly);
    d.Field("m_Date", &ScoreRecord::m_Date, kFieldAssembly);
    d.Field("m_FormattedValue", &ScoreRecord::m_FormattedValue, kFieldAssembly);
    d.Field("m_UserID", &ScoreRecord::m_UserID, kFieldAssembly);
    d.Field("m_Rank", &ScoreRecord::m_Rank, kFieldAssembly);
    // The private fields are the two with writable properties, leaderboardID and value. The four
    // above have assembly access and read-only properties, so scripts receive them through
    // ConstructFull and cannot assign them later.
    d.Field("m_LeaderboardID", &ScoreRecord::m_LeaderboardID, kFieldPrivate);
    d.Field("m_Value", &ScoreRecord::m_Value, kFieldPrivate);
    // Named plainly Construct in C++ but takes two arguments; no constructor without parameters is
    // described. The full overload starts with the same two, leaderboardID and value, and adds
    // four more after them.
    d.Method<&ScoreRecord::Construct>(".ctor", kMethodPublic).Params({"leaderboardID", "value"});
    d.Method<&ScoreRecord::ConstructFull>(".ctor", kMethodPublic)
        .Params({"leaderboardID", "value", "userID", "date", "formattedValue", "rank"});
    d.Property<&ScoreRecord::get_leaderboardID, &ScoreRecord::set_leaderboardID>("leaderboardID");
    d.Property<&ScoreRecord::get_value, &ScoreRecord::set_value>("value");
    d.Property<&ScoreRecord::get_date>("date");
    d.Property<&ScoreRecord::get_formattedValue>("formattedValue");
    d.Property<&ScoreRecord::get_userID>("userID");
    d.Property<&ScoreRecord::get_rank>("rank");
}
MANAGED_CLASS_DEFINE(ScoreRecord)

void ScoreRange::Describe(ClassBuilder<ScoreRange>& d)
{
    d.Name("VeltoEngine.SocialPlatforms", "ScoreRange", kGameCenterModuleAssembly);
    // Fields are public and have no accessors, so their bare names from and count are what scripts
    // use directly. Renaming either string breaks those scripts, unlike the m_ fields of the
    // classes around it, which are reached through properties.
    d.Field("from", &ScoreRange::from, kFieldPublic);
    d.Field("count", &ScoreRange::count, kFieldPublic);
}
MANAGED_CLASS_DEFINE(ScoreRange)

void LeaderboardRecord::Describe(ClassBuilder<LeaderboardRecord>& d)
{
    d.Name(kNamespace, "LeaderboardRecord", kGameCenterModuleAssembly);
    // Private although its property is read-only, and no Set method is described for it. Scripts
    // can read whether the board is loading but have no described way to change it.
    d.Field("m_Loading", &LeaderboardRecord::m_Loading, kFieldPrivate);
    d.Field("m_LocalUserScore", &LeaderboardRecord::m_LocalUserScore, kFieldAssembly);
    d.Field("m_MaxRange", &LeaderboardRecord::m_MaxRange, kFieldAssembly);
    d.Field("m_Scores", &LeaderboardRecord::m_Scores, kFieldAssembly);
    d.Field("m_Title", &LeaderboardRecord::m_Title, kFieldAssembly);
    // No property is described for this field. The user filter is offered as the method pair
    // GetUserFilter and SetUserFilter instead.
    d.Field("m_UserIDs", &LeaderboardRecord::m_UserIDs, kFieldAssembly);
    d.Field("m_ID", &LeaderboardRecord::m_ID, kFieldPrivate);
    d.Field("m_UserScope", &LeaderboardRecord::m_UserScope, kFieldPrivate);
    d.Field("m_Range", &LeaderboardRecord::m_Range, kFieldPrivate);
    d.Field("m_TimeScope", &LeaderboardRecord::m_TimeScope, kFieldPrivate);
    d.Method<&LeaderboardRecord::Construct>(".ctor", kMethodPublic);
    d.Property<&LeaderboardRecord::get_loading>("loading");
    d.Property<&LeaderboardRecord::get_localUserScore>("localUserScore");
    d.Property<&LeaderboardRecord::get_maxRange>("maxRange");
    d.Property<&LeaderboardRecord::get_scores>("scores");
    d.Property<&LeaderboardRecord::get_title>("title");
    // From here on the four properties id, userScope, range and timeScope can be assigned by
    // scripts. The results above, localUserScore, maxRange, scores and title, are read-only and
    // each has a Set method below.
    d.Property<&LeaderboardRecord::get_id, &LeaderboardRecord::set_id>("id");
    d.Property<&LeaderboardRecord::get_userScope, &LeaderboardRecord::set_userScope>("userScope");
    d.Property<&LeaderboardRecord::get_range, &LeaderboardRecord::set_range>("range");
    d.Property<&LeaderboardRecord::get_timeScope, &LeaderboardRecord::set_timeScope>("timeScope");
    d.Method<&LeaderboardRecord::SetLocalUserScore>("SetLocalUserScore").Params({"score"});
    d.Method<&LeaderboardRecord::SetMaxRange>("SetMaxRange").Params({"maxRange"});
    d.Method<&LeaderboardRecord::SetScores>("SetScores").Params({"scores"});
    d.Method<&LeaderboardRecord::SetTitle>("SetTitle").Params({"title"});
    d.Method<&LeaderboardRecord::GetUserFilter>("GetUserFilter");
    d.Method<&LeaderboardRecord::SetUserFilter>("SetUserFilter").Params({"userIDs"});
}
MANAGED_CLASS_DEFINE(LeaderboardRecord)
} // namespace VeltoEngine::SocialPlatforms

namespace VeltoEngine::SocialPlatforms::GameCenter
{
namespace
{
// Hides the constant of the same name in the enclosing namespace for everything in this block, so
// these classes land in the GameCenter namespace without any change to how their Describe is
// written.
constexpr const char* kNamespace = "VeltoEngine.SocialPlatforms.GameCenter";
// Access and static are separate bits joined with |. Methods of GameCenterPlatform that pass
// kMethodPublic alone are instance methods and need a platform object; those with kStatic do not.
constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
constexpr uint32_t kPrivateStatic = kMethodPrivate | kMethodStatic;
} // namespace

void GcUserProfileData::Describe(ClassBuilder<GcUserProfileData>& d)
{
    d.Name(kNamespace, "GcUserProfileData", kGameCenterModuleAssembly);
    // The managed names here have no m_ prefix, while the other three Gc data types keep it.
    // Making them uniform would change names that the managed side can look up.
    d.Field("userName", &GcUserProfileData::m_UserName, kFieldPublic);
    d.Field("userID", &GcUserProfileData::m_UserID, kFieldPublic);
    d.Field("isFriend", &GcUserProfileData::m_IsFriend, kFieldPublic);
    // The reserved member is described as well, but as private, so ordinary script code sees only
    // the four public fields.
    d.Field("reserved", &GcUserProfileData::m_Reserved, kFieldPrivate);
    d.Field("image", &GcUserProfileData::m_Image, kFieldPublic);
}
MANAGED_CLASS_DEFINE(GcUserProfileData)

void GcAchievementDescriptionData::Describe(ClassBuilder<GcAchievementDescriptionData>& d)
{
    d.Name(kNamespace, "GcAchievementDescriptionData", kGameCenterModuleAssembly);
    // Holds the same seven values as AchievementInfo, under slightly different names: the
    // identifier is m_Identifier here and m_ID there. All are public and no methods are described,
    // so this type only carries data.
    d.Field("m_Identifier", &GcAchievementDescriptionData::m_Identifier, kFieldPublic);
    d.Field("m_Title", &GcAchievementDescriptionData::m_Title, kFieldPublic);
    d.Field("m_Image", &GcAchievementDescriptionData::m_Image, kFieldPublic);
    d.Field("m_AchievedDescription", &GcAchievementDescriptionData::m_AchievedDescription, kFieldPublic);
    d.Field("m_UnachievedDescription", &GcAchievementDescriptionData::m_UnachievedDescription, kFieldPublic);
    d.Field("m_Hidden", &GcAchievementDescriptionData::m_Hidden, kFieldPublic);
    d.Field("m_Points", &GcAchievementDescriptionData::m_Points, kFieldPublic);
}
MANAGED_CLASS_DEFINE(GcAchievementDescriptionData)

void GcAchievementData::Describe(ClassBuilder<GcAchievementData>& d)
{
    d.Name(kNamespace, "GcAchievementData", kGameCenterModuleAssembly);
    // Apart from the reserved field, these are the five values that AchievementRecord's full
    // constructor takes, in the same order: identifier, percentage, completed, hidden and date.
    d.Field("m_Identifier", &GcAchievementData::m_Identifier, kFieldPublic);
    d.Field("m_PercentCompleted", &GcAchievementData::m_PercentCompleted, kFieldPublic);
    d.Field("m_Completed", &GcAchievementData::m_Completed, kFieldPublic);
    d.Field("m_Hidden", &GcAchievementData::m_Hidden, kFieldPublic);
    d.Field("m_LastReportedDate", &GcAchievementData::m_LastReportedDate, kFieldPublic);
    d.Field("m_Reserved", &GcAchievementData::m_Reserved, kFieldPrivate);
}
MANAGED_CLASS_DEFINE(GcAchievementData)

void GcScoreData::Describe(ClassBuilder<GcScoreData>& d)
{
    d.Name(kNamespace, "GcScoreData", kGameCenterModuleAssembly);
    // Six values and two private reserved fields. The order is not that of ScoreRecord's full
    // constructor: the date is the third field here but the fourth argument there, so values have
    // to be matched by meaning and not by position.
    d.Field("m_Category", &GcScoreData::m_Category, kFieldPublic);
    d.Field("m_Value", &GcScoreData::m_Value, kFieldPublic);
    d.Field("m_Date", &GcScoreData::m_Date, kFieldPublic);
    d.Field("m_Reserved", &GcScoreData::m_Reserved, kFieldPrivate);
    d.Field("m_FormattedValue", &GcScoreData::m_FormattedValue, kFieldPublic);
    d.Field("m_PlayerID", &GcScoreData::m_PlayerID, kFieldPublic);
    d.Field("m_Rank", &GcScoreData::m_Rank, kFieldPublic);
    d.Field("m_Reserved2", &GcScoreData::m_Reserved2, kFieldPrivate);
}
MANAGED_CLASS_DEFINE(GcScoreData)

void GcLeaderboard::Describe(ClassBuilder<GcLeaderboard>& d)
{
    d.Name(kNamespace, "GcLeaderboard", kGameCenterModuleAssembly);
    d.Field("m_InternalLeaderboard", &GcLeaderboard::m_InternalLeaderboard, kFieldPrivate);
    d.Field("m_GenericLeaderboard", &GcLeaderboard::m_GenericLeaderboard, kFieldPrivate);
    // Assembly access keeps construction and the four Set methods inside this module's assembly.
    // Dispose is the only public method, so a script in another assembly can release a board it
    // was given but cannot create or fill one.
    d.Method<&GcLeaderboard::Construct>(".ctor", kMethodAssembly).Params({"board"});
    d.Method<&GcLeaderboard::Dispose>("Dispose", kMethodPublic);
    d.Method<&GcLeaderboard::SetScores>("SetScores", kMethodAssembly).Params({"scoreDatas"});
    d.Method<&GcLeaderboard::SetLocalScore>("SetLocalScore", kMethodAssembly).Params({"scoreData"});
    d.Method<&GcLeaderboard::SetMaxRange>("SetMaxRange", kMethodAssembly).Params({"maxRange"});
    d.Method<&GcLeaderboard::SetTitle>("SetTitle", kMethodAssembly).Params({"title"});
}
MANAGED_CLASS_DEFINE(GcLeaderboard)

void GameCenterPlatform::Describe(ClassBuilder<GameCenterPlatform>& d)
{
    d.Name(kNamespace, "GameCenterPlatform", kGameCenterModuleAssembly);
    // The static state lives in GameCenterPlatformStatics, while the metadata shows it as private
    // static fields of GameCenterPlatform. The same seven fields are described again under the
    // Statics class, so a field added, renamed or removed must be changed in both lists.
    d.StaticField("s_AuthenticateCallback", &GameCenterPlatformStatics::s_AuthenticateCallback, kFieldPrivate);
    d.StaticField("s_adCache", &GameCenterPlatformStatics::s_adCache, kFieldPrivate);
    d.StaticField("s_friends", &GameCenterPlatformStatics::s_friends, kFieldPrivate);
    d.StaticField("s_users", &GameCenterPlatformStatics::s_users, kFieldPrivate);
    d.StaticField("s_ResetAchievements", &GameCenterPlatformStatics::s_ResetAchievements, kFieldPrivate);
    d.StaticField("m_LocalUser", &GameCenterPlatformStatics::m_LocalUser, kFieldPrivate);
    d.StaticField("m_GcBoards", &GameCenterPlatformStatics::m_GcBoards, kFieldPrivate);
    d.Method<&GameCenterPlatform::GetLocalUser>("GetLocalUser", kStatic);
    // The two C++ methods share one managed name and the same parameter names, so only the
    // parameter types tell the overloads apart. A lookup by name and parameter count finds both.
    d.Method<&GameCenterPlatform::AuthenticateUser>("AuthenticateUser", kMethodPublic).Params({"user", "callback"});
    d.Method<&GameCenterPlatform::AuthenticateUserSuccess>("AuthenticateUser", kMethodPublic).Params({"user", "callback"});
    d.Method<&GameCenterPlatform::LoadFriendsOf>("LoadFriendsOf", kMethodPublic).Params({"user", "callback"});
    d.Method<&GameCenterPlatform::LoadAchievementDescriptions>("LoadAchievementDescriptions", kMethodPublic).Params({"callback"});
    d.Method<&GameCenterPlatform::ReportProgress>("ReportProgress", kMethodPublic).Params({"id", "progress", "callback"});
    d.Method<&GameCenterPlatform::LoadAchievements>("LoadAchievements", kMethodPublic).Params({"callback"});
    d.Method<&GameCenterPlatform::ReportScore>("ReportScore", kMethodPublic).Params({"score", "board", "callback"});
    d.Method<&GameCenterPlatform::LoadScores>("LoadScores", kMethodPublic).Params({"category", "callback"});
    // Not an overload of LoadScores: that one takes a category, this one a board, and the managed
    // names differ too.
    d.Method<&GameCenterPlatform::LoadBoardScores>("LoadBoardScores", kMethodPublic).Params({"board", "callback"});
    d.Method<&GameCenterPlatform::IsBoardLoading>("IsBoardLoading", kMethodPublic).Params({"board"});
    d.Method<&GameCenterPlatform::ShowAchievementsUI>("ShowAchievementsUI", kMethodPublic);
    d.Method<&GameCenterPlatform::ShowLeaderboardUI>("ShowLeaderboardUI", kMethodPublic);
    d.Method<&GameCenterPlatform::LoadUsers>("LoadUsers", kMethodPublic).Params({"userIds", "callback"});
    d.Method<&GameCenterPlatform::NewLeaderboard>("NewLeaderboard", kMethodPublic);
    d.Method<&GameCenterPlatform::NewAchievement>("NewAchievement", kMethodPublic);
    d.Method<&GameCenterPlatform::ResetAchievementsWithCallback>("ResetAchievementsWithCallback", kStatic).Params({"callback"});
    d.Method<&GameCenterPlatform::SetCompletionBanner>("SetCompletionBanner", kStatic).Params({"value"});
    // Static and takes a leaderboard id and a time scope, unlike ShowLeaderboardUI above, which is
    // an instance method without parameters.
    d.Method<&GameCenterPlatform::ShowBoardUI>("ShowBoardUI", kStatic).Params({"leaderboardID", "timeScope"});
    // From here on the methods are private and static, so scripts cannot call them directly. This
    // one gets a result and an error but no callback; the static s_AuthenticateCallback is the
    // matching place for it.
    d.Method<&GameCenterPlatform::AuthenticateCallbackWrapper>("AuthenticateCallbackWrapper", kPrivateStatic).Params({"result", "error"});
    // Friends, users and achievement descriptions each have the same four kinds of method: a Clear
    // with a size, a Set with data and a number, an image Set with a texture and a number, and a
    // Trigger with the callback. A further kind of record would need all four.
    d.Method<&GameCenterPlatform::ClearFriends>("ClearFriends", kPrivateStatic).Params({"size"});
    d.Method<&GameCenterPlatform::ClearUsers>("ClearUsers", kPrivateStatic).Params({"size"});
    d.Method<&GameCenterPlatform::ClearAchievementDescriptions>("ClearAchievementDescriptions", kPrivateStatic).Params({"size"});
    // Plural, while its counterparts are SetUser and SetAchievementDescription. Name lookups must
    // use these exact spellings.
    d.Method<&GameCenterPlatform::SetFriends>("SetFriends", kPrivateStatic).Params({"data", "number"});
    d.Method<&GameCenterPlatform::SetUser>("SetUser", kPrivateStatic).Params({"data", "number"});
    d.Method<&GameCenterPlatform::SetAchievementDescription>("SetAchievementDescription", kPrivateStatic).Params({"data", "number"});
    d.Method<&GameCenterPlatform::SetFriendImage>("SetFriendImage", kPrivateStatic).Params({"texture", "number"});
    d.Method<&GameCenterPlatform::SetUserImage>("SetUserImage", kPrivateStatic).Params({"texture", "number"});
    d.Method<&GameCenterPlatform::SetAchievementDescriptionImage>("SetAchievementDescriptionImage", kPrivateStatic)
        .Params({"texture", "number"});
    // The friends callback also receives a result; the users and achievement description triggers
    // take the callback alone.
    d.Method<&GameCenterPlatform::TriggerFriendsCallbackWrapper>("TriggerFriendsCallbackWrapper", kPrivateStatic)
        .Params({"callback", "result"});
    d.Method<&GameCenterPlatform::TriggerUsersCallbackWrapper>("TriggerUsersCallbackWrapper", kPrivateStatic).Params({"callback"});
    d.Method<&GameCenterPlatform::TriggerAchievementDescriptionCallback>("TriggerAchievementDescriptionCallback", kPrivateStatic)
        .Params({"callback"});
    // The callback comes first in all five wrappers from here to LeaderboardCallbackWrapper. The
    // second parameter is result in the first two and success in the other three.
    d.Method<&GameCenterPlatform::AchievementCallbackWrapper>("AchievementCallbackWrapper", kPrivateStatic).Params({"callback", "result"});
    d.Method<&GameCenterPlatform::ScoreLoaderCallbackWrapper>("ScoreLoaderCallbackWrapper", kPrivateStatic).Params({"callback", "result"});
    d.Method<&GameCenterPlatform::ProgressCallbackWrapper>("ProgressCallbackWrapper", kPrivateStatic).Params({"callback", "success"});
    d.Method<&GameCenterPlatform::ScoreCallbackWrapper>("ScoreCallbackWrapper", kPrivateStatic).Params({"callback", "success"});
    d.Method<&GameCenterPlatform::LeaderboardCallbackWrapper>("LeaderboardCallbackWrapper", kPrivateStatic).Params({"callback", "success"});
    // Takes no callback, like AuthenticateCallbackWrapper; s_ResetAchievements is the static of
    // matching name.
    d.Method<&GameCenterPlatform::TriggerResetAchievementCallback>("TriggerResetAchievementCallback", kPrivateStatic).Params({"result"});
    d.Method<&GameCenterPlatform::PopulateLocalUser>("PopulateLocalUser", kPrivateStatic);
}
MANAGED_CLASS_DEFINE(GameCenterPlatform)

void GameCenterPlatformStatics::Describe(ClassBuilder<GameCenterPlatformStatics>& d)
{
    // The slash is the runtime's notation for a nested type, so this shows up as Statics inside
    // GameCenterPlatform. It has a Describe and a registration of its own all the same.
    d.Name(kNamespace, "GameCenterPlatform/Statics", kGameCenterModuleAssembly);
    // Field is used here and not StaticField, so the static bit has to be added by hand on each
    // line.
    d.Field("s_AuthenticateCallback", &GameCenterPlatformStatics::s_AuthenticateCallback, kFieldPrivate | kFieldStatic);
    d.Field("s_adCache", &GameCenterPlatformStatics::s_adCache, kFieldPrivate | kFieldStatic);
    d.Field("s_friends", &GameCenterPlatformStatics::s_friends, kFieldPrivate | kFieldStatic);
    d.Field("s_users", &GameCenterPlatformStatics::s_users, kFieldPrivate | kFieldStatic);
    d.Field("s_ResetAchievements", &GameCenterPlatformStatics::s_ResetAchievements, kFieldPrivate | kFieldStatic);
    d.Field("m_LocalUser", &GameCenterPlatformStatics::m_LocalUser, kFieldPrivate | kFieldStatic);
    d.Field("m_GcBoards", &GameCenterPlatformStatics::m_GcBoards, kFieldPrivate | kFieldStatic);
}
MANAGED_CLASS_DEFINE(GameCenterPlatformStatics)

} // namespace VeltoEngine::SocialPlatforms::GameCenter

namespace VeltoEngine
{
namespace
{
// The assembly's classes; a new class joins at the end.
void RegisterGameCenterModuleClasses(managed::Image& image)
{
    using namespace SocialPlatforms;
    using namespace SocialPlatforms::GameCenter;
    // The type argument is all that is passed; names and members come from each type's
    // description. Every type described above is registered here once, and a new one needs its own
    // line besides its Describe. The two using directives let types of both namespaces be named
    // without qualification.
    image.Register<PresenceState>();
    image.Register<PlayerScope>();
    image.Register<TimeWindow>();
    image.Register<ScoreRange>();
    image.Register<PlayerProfile>();
    image.Register<LocalPlayer>();
    image.Register<AchievementRecord>();
    image.Register<AchievementInfo>();
    image.Register<ScoreRecord>();
    image.Register<LeaderboardRecord>();
    image.Register<GcUserProfileData>();
    image.Register<GcAchievementDescriptionData>();
    image.Register<GcAchievementData>();
    image.Register<GcScoreData>();
    image.Register<GcLeaderboard>();
    image.Register<GameCenterPlatform>();
    image.Register<GameCenterPlatformStatics>();
    image.Register<SuccessOnlyCallback>();
}
} // namespace

// Pairs the assembly name with a pointer to the function above and does not call it. The function
// has internal linkage, so this constant is how other units reach it. The name is the same
// constant that the descriptions pass to Name, which keeps the classes and their assembly in
// agreement.
const managed::AssemblyRegistration kGameCenterModuleRegistration = {kGameCenterModuleAssembly, &RegisterGameCenterModuleClasses};
} // namespace VeltoEngine
