#include <gtest/gtest.h>

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "Host/ManagedRuntime/LayoutAudit.h"
#include "Host/ManagedRuntime/ManagedException.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Host/ManagedRuntime/Tests/ManagedTestSupport.h"
#include "Host/iOS/GameKit.h"
#include "Modules/GameCenter/GameCenter.h"
#include "Runtime/Export/RegisterInternalCalls.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Scripting/Tests/ScriptingStartTestSupport.h"
#include "Runtime/Scripting/Tests/ScriptingTestSupport.h"
#include "ScriptingApi/Core/CoreModule.h"
#include "ScriptingApi/GameCenter/GameCenterPlatform.h"
#include "ScriptingApi/SharedInternals/SharedInternalsModule.h"

namespace
{
using namespace VeltoEngine::SocialPlatforms;
using namespace VeltoEngine::SocialPlatforms::GameCenter;
// The managed records, not the glue's of the same names.
using managed::Ref;
using managed::String;
using scriptingtest::LogCapture;
using VeltoEngine::SocialPlatforms::GameCenter::GcAchievementData;
using VeltoEngine::SocialPlatforms::GameCenter::GcAchievementDescriptionData;
using VeltoEngine::SocialPlatforms::GameCenter::GcScoreData;
using VeltoEngine::SocialPlatforms::GameCenter::GcUserProfileData;

// Serves as the class lookup for the scripting start and searches just these two assemblies, so a
// class from SharedInternals is not found through it.
ScriptingClass FindGameCenterApiClass(const char* assemblyFileName, const char* nameSpace, const char* name)
{
    return FindClassInTestAssemblies(assemblyFileName, nameSpace, name,
                                     {VeltoEngine::kCoreModuleAssembly, VeltoEngine::kGameCenterModuleAssembly});
}

void EnsureGameCenterApiEnvironment()
{
    // A function-local static runs its initializer once, so later tests reuse the started runtime
    // instead of loading the assemblies again.
    static const bool ready = []
    {
        managed::InitializeRuntime();
        // The modules are loaded in dependency order, with the shared base before core and core
        // before Game Center.
        managed::LoadAssembly(VeltoEngine::kSharedInternalsModuleRegistration);
        managed::LoadAssembly(VeltoEngine::kCoreModuleRegistration);
        managed::LoadAssembly(VeltoEngine::kGameCenterModuleRegistration);
        // Lives until the lambda returns, so messages logged during the start are captured here
        // and do not end up in a test's own capture.
        LogCapture quiet;
        StartScriptingForTests(&FindGameCenterApiClass);
        // Needed before a wrapper can reach the engine; the binding test at the end relies on
        // these registrations.
        RegisterEngineNativeCalls();
        return true;
    }();
    (void)ready;
}

// GameKit's stand-in with the local player "Ada" (G:1), signing in as told
// ("signed-in" already, or "fail" with the text when asked).
void EnableGameKit(const char* signIn, const char* error = "")
{
    ios::GameKitData data;
    // Id first, then name: tests later expect "G:1" from get_id and "Ada" from get_userName.
    data.localPlayer = {"G:1", "Ada"};
    data.signIn = signIn;
    data.signInError = error;
    ios::GameKitStandIn::Enable(data);
}

// The glue's console lines while alive.
class ConsoleCapture
{
public:
    // The hook keeps a raw pointer to this object, so the capture must stay where it is and be
    // destroyed before the hook could fire again.
    ConsoleCapture() { SetConsoleHook(&Record, this); }
    // Clears the hook without restoring an earlier one, so two captures cannot be nested.
    ~ConsoleCapture() { SetConsoleHook(nullptr, nullptr); }
    std::vector<std::string> lines;

private:
    // Static because the hook is a plain function pointer; the object comes back through userData.
    static bool Record(void* userData, const char* format, va_list args)
    {
        // A longer line is cut to 511 characters plus the terminator, so tests should compare the
        // beginning of long messages.
        char text[512];
        vsnprintf(text, sizeof(text), format, args);
        static_cast<ConsoleCapture*>(userData)->lines.push_back(text);
        return true;
    }
};

// Gives each test a fresh platform object and no local player. The statics outlive the tests, so
// whatever a test leaves there has to be reset here.
class GameCenterPlatformTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureGameCenterApiEnvironment();
        GameCenterPlatformStatics& statics = GetGameCenterPlatformStatics();
        // Without this, a player signed in by an earlier test would pass the sign-in guard in the
        // next one.
        statics.m_LocalUser = nullptr;
        statics.s_AuthenticateCallback = nullptr;
        // Must follow the environment call, since no managed object can be created before the
        // runtime and its assemblies are up.
        m_Platform = managed::New<GameCenterPlatform>();
        ResetGameCenterForTests();
    }
    void TearDown() override
    {
        ios::GameKitStandIn::Disable();
        ResetGameCenterForTests();
        GameCenterPlatformStatics& statics = GetGameCenterPlatformStatics();
        statics.m_LocalUser = nullptr;
        statics.s_AuthenticateCallback = nullptr;
        // Drops the leaderboard loads the test left behind; the field gets an empty array and not
        // null, so code that reads its length still works.
        statics.m_GcBoards = managed::NewArray<Ref<GcLeaderboard>>(0);
    }
    static std::vector<std::string> Messages(const LogCapture& log)
    {
        std::vector<std::string> messages;
        for (const LogCapture::Entry& entry : log.entries)
            messages.push_back(entry.message);
        return messages;
    }

    Ref<GameCenterPlatform> m_Platform;
};

// The delegates are made from free functions, which cannot capture a test's locals, so results are
// gathered in this static. Each test that reads it clears it first.
std::vector<std::string>& Results()
{
    static std::vector<std::string> results;
    return results;
}

void SignInResult(bool success, String* error)
{
    // Writes a missing error as "null", which keeps it apart from an empty error text: success
    // gives "true null".
    Results().push_back(std::string(success ? "true " : "false ") + (error != nullptr ? String::ToUTF8(error).c_str() : "null"));
}

void SuccessResult(bool success)
{
    Results().push_back(success ? "true" : "false");
}

void AchievementsResult(managed::Array<Ref<AchievementRecord>>* achievements)
{
    // A null array is recorded as -1, so it cannot be mistaken for the empty array that a guarded
    // load answers with.
    Results().push_back("achievements " + std::to_string(achievements != nullptr ? achievements->GetLength() : -1));
}

TEST_F(GameCenterPlatformTest, ASignInAnswersWithTheFlagAndTheTextAndConsumesTheCallback)
{
    Results().clear();
    EnableGameKit("fail", "The player is offline");
    Ref<LocalPlayer> player = GameCenterPlatform::GetLocalUser();
    m_Platform->AuthenticateUser(player.Get(), GameCenterPlatform::SignInCallback::Create(&SignInResult).Get());
    // The request is only under way here; nothing may be answered inside the call itself.
    EXPECT_TRUE(Results().empty());
    // The wait lets GameKit's completion queue its result; only the next line runs it. Reversed,
    // the queue could still be empty and the callback would not have run.
    ios::GameKitStandIn::WaitForCompletions();
    ExecuteGameCenterCallbacks();
    // Delivers a second result on purpose. If the callback had stayed in its slot, the list below
    // would hold two entries.
    GameCenterPlatform::AuthenticateCallbackWrapper(0, nullptr);
    EXPECT_EQ(Results(), std::vector<std::string>{"false The player is offline"});
    EXPECT_FALSE(player->get_authenticated());
}

TEST_F(GameCenterPlatformTest, ASignInWhileSignedInAnswersAtOnceWithoutAnError)
{
    Results().clear();
    EnableGameKit("signed-in");
    // There is no wait and no callback execution after this call, so the next check passes only if
    // the answer came before the call returned.
    m_Platform->AuthenticateUser(GameCenterPlatform::GetLocalUser().Get(), GameCenterPlatform::SignInCallback::Create(&SignInResult).Get());
    EXPECT_EQ(Results(), std::vector<std::string>{"true null"});
    Ref<LocalPlayer> player = GameCenterPlatform::GetLocalUser();
    EXPECT_TRUE(player->get_authenticated());
    EXPECT_EQ(String::ToUTF8(player->get_userName().Get()), "Ada");
    EXPECT_EQ(String::ToUTF8(player->get_id().Get()), "G:1");
}

TEST_F(GameCenterPlatformTest, ASignInResultWithoutAPlayerRequestMakesThePlayerAndAnswers)
{
    Results().clear();
    EnableGameKit("signed-in");
    GameCenterPlatformStatics& statics = GetGameCenterPlatformStatics();
    // Places the callback directly, skipping AuthenticateUser, so no local player has been
    // requested when the result arrives.
    statics.s_AuthenticateCallback = GameCenterPlatform::SignInCallback::Create(&SignInResult);
    // Guards the premise: with a player already present, the creation step would not be exercised.
    ASSERT_FALSE(statics.m_LocalUser);
    GameCenterPlatform::AuthenticateCallbackWrapper(1, nullptr);
    EXPECT_EQ(Results(), std::vector<std::string>{"true null"});
    ASSERT_TRUE(statics.m_LocalUser);
    EXPECT_TRUE(statics.m_LocalUser->get_authenticated());
}

TEST_F(GameCenterPlatformTest, BeforeSignInAGuardedLoadAnswersEmptyWithoutReachingThePlatform)
{
    Results().clear();
    EnableGameKit("direct");
    // Makes the local player without signing it in, so the calls below meet a player whose
    // authenticated flag is false.
    GameCenterPlatform::GetLocalUser();
    LogCapture log;
    m_Platform->LoadAchievements(GameCenterPlatform::AchievementsCallback::Create(&AchievementsResult).Get());
    m_Platform->ReportScore(5, String::Create("board").Get(), GameCenterPlatform::SuccessCallback::Create(&SuccessResult).Get());
    // With no callback there is nothing to record, yet the guard still logs: three messages below
    // against two results.
    m_Platform->LoadAchievements(nullptr);
    // Gives a request that slipped past the guard time to show up, so the zero counts below mean
    // something.
    ios::GameKitStandIn::WaitForCompletions();
    EXPECT_EQ(Results(), (std::vector<std::string>{"achievements 0", "false"}));
    EXPECT_EQ(ios::GameKitStandIn::AchievementLoads(), 0);
    EXPECT_TRUE(ios::GameKitStandIn::ReportedScores().empty());
    EXPECT_EQ(QueuedGameCenterCallCount(), 0u);
    EXPECT_EQ(Messages(log), std::vector<std::string>(3, GameCenterTexts::kNotSignedIn));
}

TEST_F(GameCenterPlatformTest, APlayerIsAFriendOnlyWhenTheFieldIsOne)
{
    // The values 2 and -1 are there to tell a comparison with 1 from a plain test for nonzero,
    // which would accept both.
    for (auto [field, isFriend] : std::vector<std::pair<int32_t, bool>>{{0, false}, {1, true}, {2, false}, {-1, false}})
    {
        GcUserProfileData data;
        data.m_UserName = String::Create("Bo");
        data.m_UserID = String::Create("G:2");
        data.m_IsFriend = field;
        Ref<PlayerProfile> player = GameCenterPlatform::ToPlayerProfile(data);
        EXPECT_EQ(player->get_isFriend(), isFriend) << field;
        EXPECT_EQ(player->get_state(), PresenceState::Offline);
    }
}

TEST_F(GameCenterPlatformTest, AnEmptyUserFilterLoadsWithoutFilterAndABoardNeverLoadedIsNotLoading)
{
    // Looking players up fails, which the glue reports on the console: only
    // a load with a filter looks them up.
    ios::GameKitData data;
    data.localPlayer = {"G:1", "Ada"};
    data.signIn = "signed-in";
    // Makes player lookups fail, so a console line becomes the sign that a lookup took place.
    data.failing = {"players"};
    ios::GameKitStandIn::Enable(data);
    Ref<LeaderboardRecord> never = m_Platform->NewLeaderboard();
    EXPECT_FALSE(m_Platform->IsBoardLoading(never.Get()));
    Ref<LeaderboardRecord> board = m_Platform->NewLeaderboard();
    board->set_id(String::Create("board").Get());
    // An empty array, not a null one, is the case under test.
    board->SetUserFilter(managed::NewArray<Ref<String>>(0).Get());
    // Declared outside the block because the capture, with its lines, is gone when the block ends.
    std::vector<std::string> filtered;
    {
        ConsoleCapture console;
        m_Platform->LoadBoardScores(board.Get(), nullptr);
        // The console may be judged only after the load has finished; a late failure line would
        // otherwise be missed here and counted against the second board.
        ios::GameKitStandIn::WaitForCompletions();
        EXPECT_TRUE(console.lines.empty());
        Ref<LeaderboardRecord> other = m_Platform->NewLeaderboard();
        other->set_id(String::Create("board").Get());
        Ref<managed::Array<Ref<String>>> ids = managed::NewArray<Ref<String>>(1);
        // One id is enough to turn the filter on and trigger the failing lookup.
        ids->Data()[0] = String::Create("G:2");
        other->SetUserFilter(ids.Get());
        m_Platform->LoadBoardScores(other.Get(), nullptr);
        ios::GameKitStandIn::WaitForCompletions();
        filtered = console.lines;
    }
    ASSERT_EQ(filtered.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this tests a prefix and
    // ignores the error details that follow.
    EXPECT_EQ(filtered[0].rfind("Failed to init leaderboard with player ids", 0), 0u);
    EXPECT_FALSE(m_Platform->IsBoardLoading(board.Get()));
    EXPECT_FALSE(m_Platform->IsBoardLoading(never.Get()));
    // Passes the platform object itself, which is managed but not a leaderboard, to reach the
    // failed cast.
    EXPECT_EQ(managedtest::CatchManaged([&] { m_Platform->IsBoardLoading(m_Platform.Get()); }).rfind("System.InvalidCastException", 0), 0u);
}

TEST_F(GameCenterPlatformTest, AnImageIndexOutsideTheUsersLogsTwoMessagesAndChangesNothing)
{
    // Makes three empty slots; only slot 0 is filled below, so slot 1 can later prove that nothing
    // was written by mistake.
    GameCenterPlatform::ClearUsers(3);
    GcUserProfileData data;
    data.m_UserID = String::Create("G:2");
    data.m_IsFriend = 1;
    GameCenterPlatform::SetUser(data, 0);
    Ref<LocalPlayer::Players> users = GetGameCenterPlatformStatics().s_users;
    ASSERT_EQ(users->GetLength(), 3);
    LogCapture log;
    // Index 5 is past the last valid index, 2.
    GameCenterPlatform::SetUserImage(nullptr, 5);
    EXPECT_EQ(log.entries.size(), 2u);
    // Compares the array object itself, so replacing the list with an equal copy would fail too.
    EXPECT_EQ(GetGameCenterPlatformStatics().s_users.Get(), users.Get());
    EXPECT_EQ(String::ToUTF8(users->Data()[0]->get_id().Get()), "G:2");
    EXPECT_FALSE(users->Data()[1]);
}

TEST_F(GameCenterPlatformTest, ADescriptionOutsideTheCacheRaisesAndItsImageOnlyLogs)
{
    // With one slot, index 0 is valid and index 1 is the first one outside, which checks the exact
    // boundary.
    GameCenterPlatform::ClearAchievementDescriptions(1);
    GcAchievementDescriptionData data;
    data.m_Identifier = String::Create("a");
    data.m_Points = 10;
    GameCenterPlatform::SetAchievementDescription(data, 0);
    EXPECT_EQ(managedtest::CatchManaged([&] { GameCenterPlatform::SetAchievementDescription(data, 1); })
                  .rfind("System.IndexOutOfRangeException", 0),
              0u);
    LogCapture log;
    GameCenterPlatform::SetAchievementDescriptionImage(nullptr, 1);
    // One message here, against two for a user image outside its list.
    EXPECT_EQ(log.entries.size(), 1u);
}

TEST_F(GameCenterPlatformTest, RecordsConvertAndWriteTheirTextForms)
{
    GcScoreData score;
    score.m_Category = String::Create("board");
    // 2^32 + 5 = 4294967301; a conversion through 32 bits would keep only the 5 and fail both
    // checks below.
    score.m_Value = (int64_t{1} << 32) + 5;
    // 86400 seconds are exactly one day, hence 01/02/1970 in month-first order.
    score.m_Date = 86400;
    score.m_PlayerID = String::Create("G:1");
    score.m_Rank = 2;
    Ref<ScoreRecord> record = GameCenterPlatform::ToScoreRecord(score);
    EXPECT_EQ(record->get_value(), (int64_t{1} << 32) + 5);
    EXPECT_EQ(String::ToUTF8(record->ToString().Get()),
              "Rank: 2, value: 4294967301, leaderboard: board, player: G:1, date: 01/02/1970 00:00:00");

    GcAchievementData achievement;
    achievement.m_Identifier = String::Create("a");
    achievement.m_PercentCompleted = 50.0;
    // Deliberately not 1, to show that a nonzero value counts as completed. The hidden flag and
    // date stay 0, giving "False" and 01/01/1970.
    achievement.m_Completed = 3;
    EXPECT_EQ(String::ToUTF8(GameCenterPlatform::ToAchievementRecord(achievement)->ToString().Get()),
              "a - 50 - True - False - 01/01/1970 00:00:00");

    Ref<LeaderboardRecord> board = m_Platform->NewLeaderboard();
    // Pins the defaults of a new board in one string, including the range of 1 and 10 that differs
    // from ScoreRange's zeros.
    EXPECT_EQ(
        String::ToUTF8(board->ToString().Get()),
        "ID: unknown, title: unknown, loading: False, range from: 1, range count: 10, maximum range: 0, scores: 0, player scope: Global, "
        "time window: AllTime, user filter ids: 0");
}

TEST_F(GameCenterPlatformTest, TheValueTypesHaveThePlatformsLayouts)
{
    EXPECT_EQ(offsetof(GcScoreData, m_Value), 8u);
    // After the 8-byte category and value come date and reserved, 4 bytes each: 8 + 8 + 4 + 4 =
    // 24. Offsets catch swapped fields that the size checks in the header would let through.
    EXPECT_EQ(offsetof(GcScoreData, m_FormattedValue), 24u);
    EXPECT_EQ(offsetof(GcScoreData, m_Rank), 40u);
    EXPECT_EQ(offsetof(GcUserProfileData, m_IsFriend), 16u);
    EXPECT_EQ(offsetof(GcUserProfileData, m_Image), 24u);
    EXPECT_EQ(offsetof(GcAchievementDescriptionData, m_Hidden), 40u);
    // Identifier and percentage take 16 bytes and the two flags 8 more, so the date begins at 24.
    EXPECT_EQ(offsetof(GcAchievementData, m_LastReportedDate), 24u);
}
// Every wrapper of the module finds the engine's Game Center bindings with
// the calling kinds it expects.
TEST(GameCenterInternalCallsTest, EveryWrapperResolvesAgainstTheRegisteredBindings)
{
    // This test has no fixture, so it must start the environment itself; it may be the only one
    // run.
    EnsureGameCenterApiEnvironment();
    core::string missing;
    // The count of unresolved calls must be zero, and the names gathered in the string tell which
    // binding is absent when it is not.
    EXPECT_EQ(managed::ResolveAllInternalCalls(&missing), 0u) << missing.c_str();
}
// A field left undescribed would be skipped by the collector's tracing.
TEST(GameCenterLayoutTest, EveryClassOfTheModuleIsFullyDescribed)
{
    EnsureGameCenterApiEnvironment();
    const managed::Image* image = managed::FindImage(VeltoEngine::kGameCenterModuleAssembly);
    // Stops the test here, because the loop below would dereference the missing image.
    ASSERT_NE(image, nullptr);
    for (const managed::Class* klass : image->GetClasses())
    {
        // Fresh for each class, so a failure lists only that class's problems, and the loop goes
        // on to report the others.
        core::string problems;
        EXPECT_TRUE(managed::AuditClassLayout(klass, &problems)) << klass->GetFullName().c_str() << ": " << problems.c_str();
    }
}
} // namespace
