#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Host/ManagedRuntime/String.h"
#include "Host/iOS/GameKit.h"
#include "Modules/GameCenter/GameCenter.bindings.h"
#include "Modules/GameCenter/GameCenter.h"
#include "Modules/GameCenter/GameCenterInternal.h"
#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/Tests/ScriptingManagerTestSupport.h"
#include "Runtime/Scripting/Tests/ScriptingTestSupport.h"

namespace gamecentertest
{
// Passed by value to SetFriends and SetUser, so the order and sizes of the fields have to match
// the native record. The two int32 fields together fill eight bytes, which keeps the image
// reference aligned after them.
struct ProfileData
{
    MANAGED_STRUCT(ProfileData)
    managed::Ref<managed::String> m_UserName;
    managed::Ref<managed::String> m_UserID;
    int32_t m_IsFriend = 0;
    int32_t m_Reserved = 0;
    managed::Ref<managed::Object> m_Image;
};
// Catches a field added to or removed from one side only. It compares the sizes alone, so two
// swapped fields of the same size would still pass.
static_assert(sizeof(ProfileData) == sizeof(GcUserProfileData));

struct DescriptionData
{
    MANAGED_STRUCT(DescriptionData)
    managed::Ref<managed::String> m_Identifier;
    managed::Ref<managed::String> m_Title;
    managed::Ref<managed::Object> m_Image;
    managed::Ref<managed::String> m_AchievedDescription;
    managed::Ref<managed::String> m_UnachievedDescription;
    int32_t m_Hidden = 0;
    int32_t m_Points = 0;
};

// The double follows one reference and the four int32 fields close the record.
struct AchievementData
{
    MANAGED_STRUCT(AchievementData)
    managed::Ref<managed::String> m_Identifier;
    double m_PercentCompleted = 0.0;
    int32_t m_Completed = 0;
    int32_t m_Hidden = 0;
    int32_t m_LastReportedDate = 0;
    int32_t m_Reserved = 0;
};

struct ScoreData
{
    MANAGED_STRUCT(ScoreData)
    managed::Ref<managed::String> m_Category;
    // A 64-bit score travels as two 32-bit halves: 4294967301 is 1 * 2^32 + 5, so low is 5 and
    // high is 1.
    int32_t m_ValueLow = 0;
    int32_t m_ValueHigh = 0;
    int32_t m_Date = 0;
    int32_t m_Reserved = 0;
    managed::Ref<managed::String> m_FormattedValue;
    managed::Ref<managed::String> m_PlayerID;
    int32_t m_Rank = 0;
    int32_t m_Reserved2 = 0;
};

// The shared log of the managed calls, in order of arrival. SetUp clears it; a test that clears it
// midway starts a new expectation from there.
std::vector<std::string> s_Calls;
// A plain pointer for comparing identities; the fixture's m_Callback keeps the object alive during
// the test.
managed::Object* s_Callback = nullptr;

// Turns the callback into a stable word, since an address would differ from run to run. "other" in
// a log means that a different object than the one handed in came back.
std::string Who(managed::Object* callback)
{
    return callback == s_Callback ? "callback" : callback == nullptr ? "null" : "other";
}
std::string TextOf(managed::String* text)
{
    // The UTF-8 temporary lives until the returned std::string has copied it. A null reference is
    // logged as the word null, which is how a sign-in without an error reads "1 null".
    return text != nullptr ? managed::String::ToUTF8(text).c_str() : "null";
}

// The managed platform's result methods, recording how they were called.
class GameCenterPlatform : public managed::Object
{
    MANAGED_CLASS(GameCenterPlatform, managed::Object)
public:
    static void AuthenticateCallbackWrapper(int32_t result, managed::String* error)
    {
        s_Calls.push_back("AuthenticateCallbackWrapper " + std::to_string(result) + " " + TextOf(error));
    }
    static void ClearFriends(int32_t count) { s_Calls.push_back("ClearFriends " + std::to_string(count)); }
    static void ClearUsers(int32_t count) { s_Calls.push_back("ClearUsers " + std::to_string(count)); }
    static void SetFriends(ProfileData data, int32_t index)
    {
        // Logs the user ID, the friend flag and the index: "SetFriends G:2 1 0" is player G:2, a
        // friend, in slot 0.
        s_Calls.push_back("SetFriends " + TextOf(data.m_UserID.Get()) + " " + std::to_string(data.m_IsFriend) + " " +
                          std::to_string(index));
    }
    static void SetUser(ProfileData data, int32_t index)
    {
        s_Calls.push_back("SetUser " + TextOf(data.m_UserID.Get()) + " " + std::to_string(data.m_IsFriend) + " " + std::to_string(index));
    }
    // The texture is left out of the log, so a test sees that an image was set for a slot but not
    // which one.
    static void SetFriendImage(managed::Object*, int32_t index) { s_Calls.push_back("SetFriendImage " + std::to_string(index)); }
    static void SetUserImage(managed::Object*, int32_t index) { s_Calls.push_back("SetUserImage " + std::to_string(index)); }
    static void TriggerFriendsCallbackWrapper(managed::Object* callback, int32_t result)
    {
        s_Calls.push_back("TriggerFriendsCallbackWrapper " + Who(callback) + " " + std::to_string(result));
    }
    static void TriggerUsersCallbackWrapper(managed::Object* callback)
    {
        s_Calls.push_back("TriggerUsersCallbackWrapper " + Who(callback));
    }
    static void ClearAchievementDescriptions(int32_t count) { s_Calls.push_back("ClearAchievementDescriptions " + std::to_string(count)); }
    static void SetAchievementDescription(DescriptionData data, int32_t index)
    {
        s_Calls.push_back("SetAchievementDescription " + TextOf(data.m_Identifier.Get()) + " " + std::to_string(index));
    }
    static void SetAchievementDescriptionImage(managed::Object*, int32_t index)
    {
        s_Calls.push_back("SetAchievementDescriptionImage " + std::to_string(index));
    }
    static void TriggerAchievementDescriptionCallback(managed::Object* callback)
    {
        s_Calls.push_back("TriggerAchievementDescriptionCallback " + Who(callback));
    }
    static void AchievementCallbackWrapper(managed::Object* callback, managed::ArrayBase* achievements)
    {
        // -1 stands for a null array, which keeps a failed load apart from an empty result, logged
        // as 0.
        s_Calls.push_back("AchievementCallbackWrapper " + Who(callback) + " " +
                          std::to_string(achievements != nullptr ? GetScriptingArrayLength(achievements) : -1));
    }
    static void ProgressCallbackWrapper(managed::Object* callback, int32_t result)
    {
        s_Calls.push_back("ProgressCallbackWrapper " + Who(callback) + " " + std::to_string(result));
    }
    static void TriggerResetAchievementCallback(int32_t result)
    {
        s_Calls.push_back("TriggerResetAchievementCallback " + std::to_string(result));
    }
    static void ScoreCallbackWrapper(managed::Object* callback, int32_t result)
    {
        s_Calls.push_back("ScoreCallbackWrapper " + Who(callback) + " " + std::to_string(result));
    }
    static void ScoreLoaderCallbackWrapper(managed::Object* callback, managed::ArrayBase* scores)
    {
        s_Calls.push_back("ScoreLoaderCallbackWrapper " + Who(callback) + " " +
                          std::to_string(scores != nullptr ? GetScriptingArrayLength(scores) : -1));
    }
    static void LeaderboardCallbackWrapper(managed::Object* callback, int32_t result)
    {
        s_Calls.push_back("LeaderboardCallbackWrapper " + Who(callback) + " " + std::to_string(result));
    }
};

// The managed leaderboard object the configured load fills.
class GcLeaderboard : public managed::Object
{
    MANAGED_CLASS(GcLeaderboard, managed::Object)
public:
    // Reads the length without a null check, so the load has to pass a real array here, unlike the
    // loader callbacks above.
    void SetScores(managed::ArrayBase* scores) { s_Calls.push_back("SetScores " + std::to_string(GetScriptingArrayLength(scores))); }
    // Only the player ID is logged; the score's value words are not compared through this method.
    void SetLocalScore(ScoreData score) { s_Calls.push_back("SetLocalScore " + TextOf(score.m_PlayerID.Get())); }
    void SetMaxRange(uint32_t range) { s_Calls.push_back("SetMaxRange " + std::to_string(range)); }
    void SetTitle(managed::String* title) { s_Calls.push_back("SetTitle " + TextOf(title)); }
};

void ProfileData::Describe(managed::ClassBuilder<ProfileData>& d)
{
    // The managed name, not the C++ one, is what a lookup finds: ProfileData is known to the
    // runtime as GcUserProfileData.
    d.Name("VeltoEngine.SocialPlatforms.GameCenter", "GcUserProfileData", "VeltoEngine.GameCenterModule.dll");
    d.Field("m_UserName", &ProfileData::m_UserName, managed::kFieldAssembly);
    d.Field("m_UserID", &ProfileData::m_UserID, managed::kFieldAssembly);
    d.Field("m_IsFriend", &ProfileData::m_IsFriend, managed::kFieldAssembly);
    d.Field("m_Reserved", &ProfileData::m_Reserved, managed::kFieldAssembly);
    d.Field("m_Image", &ProfileData::m_Image, managed::kFieldAssembly);
}
void DescriptionData::Describe(managed::ClassBuilder<DescriptionData>& d)
{
    d.Name("VeltoEngine.SocialPlatforms.GameCenter", "GcAchievementDescriptionData", "VeltoEngine.GameCenterModule.dll");
    d.Field("m_Identifier", &DescriptionData::m_Identifier, managed::kFieldAssembly);
    d.Field("m_Title", &DescriptionData::m_Title, managed::kFieldAssembly);
    d.Field("m_Image", &DescriptionData::m_Image, managed::kFieldAssembly);
    d.Field("m_AchievedDescription", &DescriptionData::m_AchievedDescription, managed::kFieldAssembly);
    d.Field("m_UnachievedDescription", &DescriptionData::m_UnachievedDescription, managed::kFieldAssembly);
    d.Field("m_Hidden", &DescriptionData::m_Hidden, managed::kFieldAssembly);
    d.Field("m_Points", &DescriptionData::m_Points, managed::kFieldAssembly);
}
void AchievementData::Describe(managed::ClassBuilder<AchievementData>& d)
{
    d.Name("VeltoEngine.SocialPlatforms.GameCenter", "GcAchievementData", "VeltoEngine.GameCenterModule.dll");
    d.Field("m_Identifier", &AchievementData::m_Identifier, managed::kFieldAssembly);
    d.Field("m_PercentCompleted", &AchievementData::m_PercentCompleted, managed::kFieldAssembly);
    d.Field("m_Completed", &AchievementData::m_Completed, managed::kFieldAssembly);
    d.Field("m_Hidden", &AchievementData::m_Hidden, managed::kFieldAssembly);
    d.Field("m_LastReportedDate", &AchievementData::m_LastReportedDate, managed::kFieldAssembly);
    d.Field("m_Reserved", &AchievementData::m_Reserved, managed::kFieldAssembly);
}
void ScoreData::Describe(managed::ClassBuilder<ScoreData>& d)
{
    d.Name("VeltoEngine.SocialPlatforms.GameCenter", "GcScoreData", "VeltoEngine.GameCenterModule.dll");
    d.Field("m_Category", &ScoreData::m_Category, managed::kFieldAssembly);
    // The two halves of the value are registered as separate fields, in the order they have in the
    // struct.
    d.Field("m_ValueLow", &ScoreData::m_ValueLow, managed::kFieldAssembly);
    d.Field("m_ValueHigh", &ScoreData::m_ValueHigh, managed::kFieldAssembly);
    d.Field("m_Date", &ScoreData::m_Date, managed::kFieldAssembly);
    d.Field("m_Reserved", &ScoreData::m_Reserved, managed::kFieldAssembly);
    d.Field("m_FormattedValue", &ScoreData::m_FormattedValue, managed::kFieldAssembly);
    d.Field("m_PlayerID", &ScoreData::m_PlayerID, managed::kFieldAssembly);
    d.Field("m_Rank", &ScoreData::m_Rank, managed::kFieldAssembly);
    d.Field("m_Reserved2", &ScoreData::m_Reserved2, managed::kFieldAssembly);
}

void GameCenterPlatform::Describe(managed::ClassBuilder<GameCenterPlatform>& d)
{
    // Assembly, namespace and class name must equal the strings that CallPlatformMethod looks up.
    // With a mismatch the lookup gives null, the call is dropped silently and a test would just
    // see a missing log line.
    d.Name("VeltoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "VeltoEngine.GameCenterModule.dll");
    // The number of parameter names follows the C++ signature, and the bindings look a method up
    // by name and argument count: two arguments here, one for TriggerUsersCallbackWrapper.
    d.Method<&GameCenterPlatform::AuthenticateCallbackWrapper>("AuthenticateCallbackWrapper").Params({"result", "error"});
    d.Method<&GameCenterPlatform::ClearFriends>("ClearFriends").Params({"size"});
    d.Method<&GameCenterPlatform::ClearUsers>("ClearUsers").Params({"size"});
    d.Method<&GameCenterPlatform::SetFriends>("SetFriends").Params({"data", "index"});
    d.Method<&GameCenterPlatform::SetUser>("SetUser").Params({"data", "index"});
    d.Method<&GameCenterPlatform::SetFriendImage>("SetFriendImage").Params({"texture", "index"});
    d.Method<&GameCenterPlatform::SetUserImage>("SetUserImage").Params({"texture", "index"});
    d.Method<&GameCenterPlatform::TriggerFriendsCallbackWrapper>("TriggerFriendsCallbackWrapper").Params({"callback", "result"});
    d.Method<&GameCenterPlatform::TriggerUsersCallbackWrapper>("TriggerUsersCallbackWrapper").Params({"callback"});
    d.Method<&GameCenterPlatform::ClearAchievementDescriptions>("ClearAchievementDescriptions").Params({"size"});
    d.Method<&GameCenterPlatform::SetAchievementDescription>("SetAchievementDescription").Params({"data", "index"});
    d.Method<&GameCenterPlatform::SetAchievementDescriptionImage>("SetAchievementDescriptionImage").Params({"texture", "index"});
    d.Method<&GameCenterPlatform::TriggerAchievementDescriptionCallback>("TriggerAchievementDescriptionCallback").Params({"callback"});
    d.Method<&GameCenterPlatform::AchievementCallbackWrapper>("AchievementCallbackWrapper").Params({"callback", "result"});
    d.Method<&GameCenterPlatform::ProgressCallbackWrapper>("ProgressCallbackWrapper").Params({"callback", "result"});
    d.Method<&GameCenterPlatform::TriggerResetAchievementCallback>("TriggerResetAchievementCallback").Params({"result"});
    d.Method<&GameCenterPlatform::ScoreCallbackWrapper>("ScoreCallbackWrapper").Params({"callback", "result"});
    d.Method<&GameCenterPlatform::ScoreLoaderCallbackWrapper>("ScoreLoaderCallbackWrapper").Params({"callback", "result"});
    d.Method<&GameCenterPlatform::LeaderboardCallbackWrapper>("LeaderboardCallbackWrapper").Params({"callback", "result"});
}
void GcLeaderboard::Describe(managed::ClassBuilder<GcLeaderboard>& d)
{
    d.Name("VeltoEngine.SocialPlatforms.GameCenter", "GcLeaderboard", "VeltoEngine.GameCenterModule.dll");
    // These are instance methods, called on the leaderboard object given to the load, while the
    // platform's result methods are static.
    d.Method<&GcLeaderboard::SetScores>("SetScores").Params({"result"});
    d.Method<&GcLeaderboard::SetLocalScore>("SetLocalScore").Params({"score"});
    d.Method<&GcLeaderboard::SetMaxRange>("SetMaxRange").Params({"range"});
    d.Method<&GcLeaderboard::SetTitle>("SetTitle").Params({"title"});
}
MANAGED_CLASS_DEFINE(ProfileData)
MANAGED_CLASS_DEFINE(DescriptionData)
MANAGED_CLASS_DEFINE(AchievementData)
MANAGED_CLASS_DEFINE(ScoreData)
MANAGED_CLASS_DEFINE(GameCenterPlatform)
MANAGED_CLASS_DEFINE(GcLeaderboard)

void RegisterGameCenterModule(managed::Image& image)
{
    // The loader calls this to fill the assembly. A type that is left out here could not be found
    // by FindClass below.
    image.Register<ProfileData>();
    image.Register<DescriptionData>();
    image.Register<AchievementData>();
    image.Register<ScoreData>();
    image.Register<GameCenterPlatform>();
    image.Register<GcLeaderboard>();
}

// The lookup that was installed before the fixture's own, saved in SetUp so that FindClass can
// pass other assemblies on to it.
ScriptingClassFromAssemblyLookup s_EngineLookup = nullptr;
// Answers for the Game Center assembly from the test image and hands other names to the engine's
// lookup, which the texture and test asset classes still need. Returns null when the image is not
// loaded or no earlier lookup was saved.
ScriptingClass FindClass(const char* assemblyFileName, const char* nameSpace, const char* name)
{
    if (std::strcmp(assemblyFileName, "VeltoEngine.GameCenterModule.dll") == 0)
    {
        const managed::Image* image = managed::FindImage(assemblyFileName);
        return image != nullptr ? image->FindClass(nameSpace, name) : nullptr;
    }
    return s_EngineLookup != nullptr ? s_EngineLookup(assemblyFileName, nameSpace, name) : nullptr;
}
} // namespace gamecentertest

void RegisterClass_Texture(const char*);
void RegisterClass_Texture2D(const char*);

namespace
{
using gamecentertest::s_Calls;
using Calls = std::vector<std::string>;

// The focus changes in order: false when a Game Center view takes the focus, true when it comes
// back.
std::vector<bool> s_Focus;
// The controller that views are presented on. SetUp makes a new one, so a view left open by one
// test is not found by the next.
ios::Ref<ios::ViewController> s_Root;
void RecordFocus(bool focus)
{
    s_Focus.push_back(focus);
}
ios::ViewController* TestRoot()
{
    return s_Root.Get();
}

void EnsureEnvironment()
{
    // A static local is initialized once per process, so the registrations run for the first test
    // and are skipped for the later ones.
    static const bool ready = []
    {
        VELTO_ENSURE_CLASS_FOR_TESTS(Texture, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(Texture2D, "Core");
        scriptingtest::EnsureScriptingTestEnvironment();
        return true;
    }();
    (void)ready;
}

// Prepares the runtime, a recording graphics device and the Game Center seams for one test, and
// takes them down again. The order in SetUp matters: the earlier class lookup must be saved before
// the test's lookup replaces it.
class GameCenterTest : public scriptingtest::ScriptingManagerTest
{
protected:
    void SetUp() override
    {
        EnsureEnvironment();
        ScriptingManagerTest::SetUp();
        Texture::InitializeClass();
        Texture2D::InitializeClass();
        // Textures made for photos and placeholders need a device; this one belongs to the
        // fixture, so TearDown must unset it before the fixture is destroyed.
        SetGfxDevice(&m_Device);
        // A loaded assembly stays in the process after a test, so it is loaded only when it cannot
        // be found yet.
        if (managed::FindImage("VeltoEngine.GameCenterModule.dll") == nullptr)
            managed::LoadAssembly({"VeltoEngine.GameCenterModule.dll", &gamecentertest::RegisterGameCenterModule});
        // Read before the next line installs FindClass. Read afterwards, it would be FindClass
        // itself, and a lookup of an engine class would call itself without end.
        gamecentertest::s_EngineLookup = GetScriptingClassLookupServices().classFromAssembly;
        m_LookupSeam.Install(ScriptingClassLookupServices{&gamecentertest::FindClass});
        m_Access.Install(GameCenterPlayerAccess{&RecordFocus, &TestRoot});
        // The entries pass the callback on unchanged, so any managed object will do; the tests
        // only compare its identity.
        m_Callback = NewScriptingObject(scriptingtest::EngineTestAsset::StaticClass());
        gamecentertest::s_Callback = m_Callback.Get();
        s_Calls.clear();
        s_Focus.clear();
        s_Root = ios::MakeRef<ios::ViewController>();
        // Done here as well as in TearDown, so state that a previous test left in the module does
        // not reach this one.
        ResetGameCenterForTests();
    }
    void TearDown() override
    {
        ios::GameKitStandIn::Disable();
        ResetGameCenterForTests();
        s_Root = nullptr;
        m_Callback = nullptr;
        SetGfxDevice(nullptr);
        ScriptingManagerTest::TearDown();
    }
    // The data the tests start from: a local player G:1 named Ada and nothing else, so lists such
    // as friends or scores are empty unless a test fills them.
    static ios::GameKitData Player()
    {
        ios::GameKitData data;
        data.localPlayer = {"G:1", "Ada"};
        return data;
    }
    // Every handler run, then the queued calls delivered one frame each.
    static void RunFrames(int frames)
    {
        for (int i = 0; i < frames; ++i)
        {
            // Waiting comes first, because a completion handler may be what queues the call
            // delivered next. Work started by that delivery is picked up by the next round, so a
            // load in several stages needs more than one frame.
            ios::GameKitStandIn::WaitForCompletions();
            ExecuteGameCenterCallbacks();
        }
    }
    // Runs the handlers without delivering the queue. What is in s_Calls after this was called
    // straight from a handler; queued answers are still waiting.
    static void Settle() { ios::GameKitStandIn::WaitForCompletions(); }
    static ScriptingArrayRef Strings(const std::vector<const char*>& texts)
    {
        // The elements are references, hence the size of a pointer. An empty list gives an array
        // of length 0, not null.
        ScriptingArrayRef array = NewScriptingArray(managed::String::StaticClass(), sizeof(void*), static_cast<int32_t>(texts.size()));
        for (size_t i = 0; i < texts.size(); ++i)
            SetScriptingArrayElementPtr(array.Get(), static_cast<int32_t>(i), NewScriptingStringFromUTF8(texts[i]).Get());
        return array;
    }

    // Members are destroyed in reverse order, so this one, declared first, outlives the device,
    // the callback and the two overrides.
    ScopedGfxDeviceEnvironment m_Environment;
    RecordingGfxDevice m_Device;
    ScriptingObjectRef m_Callback;
    Seam<ScriptingClassLookupServices>::ScopedOverride m_LookupSeam;
    Seam<GameCenterPlayerAccess>::ScopedOverride m_Access;
};

TEST_F(GameCenterTest, WithoutTheStandInSignInIsNotSupportedAndTheGettersAreEmpty)
{
    GameCenterPlatform_Authenticate();
    EXPECT_EQ(s_Calls, Calls{"AuthenticateCallbackWrapper 0 GameCenter is not supported"});
    EXPECT_FALSE(GameCenterPlatform_GetAuthenticated());
    EXPECT_FALSE(GameCenterPlatform_GetIsUnderage());
    EXPECT_EQ(ScriptingStringToString(GameCenterPlatform_Internal_UserName().Get()), "");
    EXPECT_EQ(ScriptingStringToString(GameCenterPlatform_Internal_UserID().Get()), "");
    EXPECT_EQ(QueuedGameCenterCallCount(), 0u);
}

TEST_F(GameCenterTest, SignedInAnswersAtOnceAndTheGettersReadThePlayer)
{
    ios::GameKitData data = Player();
    data.signIn = "signed-in";
    data.underage = true;
    ios::GameKitStandIn::Enable(data);
    GameCenterPlatform_Authenticate();
    // No frame has run and no handler was waited for: a player who is already signed in is
    // answered inside the call. The text is null because there is no error.
    EXPECT_EQ(s_Calls, Calls{"AuthenticateCallbackWrapper 1 null"});
    EXPECT_EQ(ios::GameKitStandIn::ProviderCalls(), 0);
    EXPECT_TRUE(GameCenterPlatform_GetAuthenticated());
    EXPECT_TRUE(GameCenterPlatform_GetIsUnderage());
    EXPECT_EQ(ScriptingStringToString(GameCenterPlatform_Internal_UserName().Get()), "Ada");
    EXPECT_EQ(ScriptingStringToString(GameCenterPlatform_Internal_UserID().Get()), "G:1");
}

TEST_F(GameCenterTest, TheLoginViewTakesTheFocusAndItReturnsWhenTheHandlerRunsWithoutAView)
{
    ios::GameKitData data = Player();
    data.signIn = "view";
    ios::GameKitStandIn::Enable(data);
    GameCenterPlatform_Authenticate();
    Settle();
    EXPECT_NE(s_Root->PresentedViewController(), nullptr);
    // Only the loss of the focus is recorded so far, and nothing is queued, because the sign-in
    // has no result while the view is open.
    EXPECT_EQ(s_Focus, std::vector<bool>{false});
    EXPECT_EQ(QueuedGameCenterCallCount(), 0u);
    ios::GameKitStandIn::FinishLogin(true);
    RunFrames(1);
    // The parentheses keep the comma inside the braces from splitting the macro's arguments. The
    // focus is back before the result is checked.
    EXPECT_EQ(s_Focus, (std::vector<bool>{false, true}));
    EXPECT_EQ(s_Calls, Calls{"AuthenticateCallbackWrapper 1 null"});
}

TEST_F(GameCenterTest, AFailedSignInQueuesTheErrorText)
{
    ios::GameKitData data = Player();
    data.signIn = "fail";
    data.signInError = "The player is offline";
    ios::GameKitStandIn::Enable(data);
    // The error text set in the data has to arrive unchanged behind the result 0, through the
    // queue and not at once as for a signed-in player.
    GameCenterPlatform_Authenticate();
    RunFrames(1);
    EXPECT_EQ(s_Calls, Calls{"AuthenticateCallbackWrapper 0 The player is offline"});
}

TEST_F(GameCenterTest, TwoQueuedResultsArriveOnTwoFramesOldestFirst)
{
    ios::GameKitStandIn::Enable(Player());
    // A null category reaches the glue as a null text and the report still completes.
    GameCenterPlatform_InternalReportScore(1, nullptr, m_Callback.Get());
    // Makes sure that the score's answer is in the queue before the users' answer is added.
    // Without the wait the order of the two would depend on when the handler ran.
    Settle();
    GameCenterPlatform_Internal_LoadUsers(Strings({}).Get(), m_Callback.Get());
    ASSERT_EQ(QueuedGameCenterCallCount(), 2u);
    ExecuteGameCenterCallbacks();
    EXPECT_EQ(s_Calls, Calls{"ScoreCallbackWrapper callback 1"});
    // One call leaves the queue per frame, so the users' answer needs this second one.
    ExecuteGameCenterCallbacks();
    EXPECT_EQ(s_Calls, (Calls{"ScoreCallbackWrapper callback 1", "TriggerUsersCallbackWrapper callback"}));
}

TEST_F(GameCenterTest, LoadingNoUsersQueuesTheTriggerWithoutAGameKitCall)
{
    ios::GameKitStandIn::Enable(Player());
    GameCenterPlatform_Internal_LoadUsers(Strings({}).Get(), m_Callback.Get());
    // The count is 0 right after the call: an empty list is answered from the queue alone, without
    // asking GameKit for players.
    EXPECT_EQ(ios::GameKitStandIn::ProviderCalls(), 0);
    RunFrames(1);
    EXPECT_EQ(s_Calls, Calls{"TriggerUsersCallbackWrapper callback"});
}

TEST_F(GameCenterTest, APlayerWithoutFriendsClearsThemAndCompletesWithOne)
{
    ios::GameKitStandIn::Enable(Player());
    GameCenterPlatform_LoadFriends(m_Callback.Get());
    RunFrames(1);
    // Having no friends is a success, so the result is 1; the clear with 0 still comes first and
    // empties the managed list.
    EXPECT_EQ(s_Calls, (Calls{"ClearFriends 0", "TriggerFriendsCallbackWrapper callback 1"}));
}

TEST_F(GameCenterTest, ThreeFriendsCompleteOnceAfterTheThirdPhotoArrivedOrFailed)
{
    ios::GameKitData data = Player();
    // The zero photo size gives G:3 no photo, which stands for the failing one of the three.
    data.friends = {{"G:2", "Bo"}, {"G:3", "Cy", false, 0, 0}, {"G:4", "Di"}};
    ios::GameKitStandIn::Enable(data);
    GameCenterPlatform_LoadFriends(m_Callback.Get());
    RunFrames(2);
    // SetFriendImage 1 is logged for G:3 too, so a missing photo counts as arrived. The trigger
    // comes once, after the third image, and not after each of them.
    EXPECT_EQ(s_Calls, (Calls{"ClearFriends 3", "SetFriends G:2 1 0", "SetFriends G:3 1 1", "SetFriends G:4 1 2", "SetFriendImage 0",
                              "SetFriendImage 1", "SetFriendImage 2", "TriggerFriendsCallbackWrapper callback 1"}));
}

TEST_F(GameCenterTest, UsersAreFriendsWhenAmongTheLocalPlayersFriends)
{
    ios::GameKitData data = Player();
    data.friends = {{"G:2", "Bo"}};
    data.players = {{"G:5", "Ed"}};
    ios::GameKitStandIn::Enable(data);
    // Three IDs are asked for, but G:9 is neither a player nor a friend in the data. Two users
    // remain, so the clear says 2 and the indices run over the found users: G:5 is 0 and no
    // friend, G:2 is 1 and a friend.
    GameCenterPlatform_Internal_LoadUsers(Strings({"G:5", "G:2", "G:9"}).Get(), m_Callback.Get());
    RunFrames(2);
    EXPECT_EQ(s_Calls, (Calls{"ClearUsers 2", "SetUser G:5 0 0", "SetUser G:2 1 1", "SetUserImage 0", "SetUserImage 1",
                              "TriggerUsersCallbackWrapper callback"}));
}

TEST_F(GameCenterTest, TheUserImageBeforeSignInIsANewPlaceholderEachCall)
{
    ios::GameKitStandIn::Enable(Player());
    // Called directly and not through the binding, which would return a managed wrapper and hide
    // the native texture whose size and format are checked here.
    Texture2D* first = gamecenter::LocalPlayerImage();
    Texture2D* second = gamecenter::LocalPlayerImage();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Nothing is cached before the sign-in: two calls give two textures, each 76 by 76.
    EXPECT_NE(first, second);
    EXPECT_EQ(first->GetDataWidth(), 76);
    EXPECT_EQ(first->GetDataHeight(), 76);
    EXPECT_EQ(first->GetTextureFormat(), kTexFormatARGB32);
}

TEST_F(GameCenterTest, OnlyImprovementsAreReportedAndTheFirstReportLoadsTheCacheOnce)
{
    ios::GameKitData data = Player();
    ios::Ref<ios::GKAchievement> done = ios::MakeRef<ios::GKAchievement>("done");
    // The platform already has this achievement at 100, so a report of 100 must be recognized as
    // no improvement from the loaded cache alone.
    done->SetPercentComplete(100.0);
    data.achievements = {done};
    ios::GameKitStandIn::Enable(data);
    // Set before the reports, since the flag is read back from the sent achievement below.
    GameCenterPlatform_ShowDefaultAchievementBanner(true);
    // The steps in turn: first at 50 is new and is sent, first at 40 is below the 50 just
    // reported, and done at 100 equals what the platform has. That gives the results 1, 0, 0, so
    // an equal value is not an improvement.
    for (auto [id, percent] : std::vector<std::pair<const char*, double>>{{"first", 50.0}, {"first", 40.0}, {"done", 100.0}})
    {
        GameCenterPlatform_InternalReportProgress(NewScriptingStringFromUTF8(id).Get(), percent, m_Callback.Get());
        RunFrames(1);
    }
    // Three reports share one load: the first fills the cache and the other two use it.
    EXPECT_EQ(ios::GameKitStandIn::AchievementLoads(), 1);
    EXPECT_EQ(s_Calls,
              (Calls{"ProgressCallbackWrapper callback 1", "ProgressCallbackWrapper callback 0", "ProgressCallbackWrapper callback 0"}));
    const std::vector<ios::Ref<ios::GKAchievement>> sent = ios::GameKitStandIn::ReportedAchievements();
    // ASSERT stops the test here when the size is wrong, so the reads of sent[0] below never go
    // past the end.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]->Identifier(), "first");
    EXPECT_EQ(sent[0]->PercentComplete(), 50.0);
    EXPECT_TRUE(sent[0]->ShowsCompletionBanner());

    // The reset leaves the cache: 40 is still no improvement on 50.
    GameCenterPlatform_ResetAllAchievements();
    // The reset's own answer is queued as well and has to be delivered before the next report,
    // which the check of the last two log entries relies on.
    RunFrames(1);
    GameCenterPlatform_InternalReportProgress(NewScriptingStringFromUTF8("first").Get(), 40.0, m_Callback.Get());
    RunFrames(1);
    EXPECT_EQ(s_Calls.back(), "ProgressCallbackWrapper callback 0");
    // The log has five entries by now: three reports, the reset at index 3 and the last report at
    // index 4.
    EXPECT_EQ(s_Calls[s_Calls.size() - 2], "TriggerResetAchievementCallback 1");
}

TEST_F(GameCenterTest, DescriptionsWithAFailingImageCompleteAfterTwoImages)
{
    ios::GameKitData data = Player();
    for (const char* id : {"a", "b", "c"})
    {
        ios::Ref<ios::GKAchievementDescription> description = ios::MakeRef<ios::GKAchievementDescription>();
        description->identifier = id;
        // Only b gets no image, which makes it the failing one.
        description->image = std::strcmp(id, "b") == 0 ? nullptr : ios::MakeGameKitPhoto(8, 8);
        data.descriptions.push_back(description);
    }
    ios::GameKitStandIn::Enable(data);
    GameCenterPlatform_InternalLoadAchievementDescriptions(m_Callback.Get());
    RunFrames(2);
    // The images carry the index of their description, so b leaves a gap between 0 and 2. The
    // trigger comes after two images, not three; unlike a friend's missing photo, the missing
    // image here gets no call of its own.
    EXPECT_EQ(s_Calls, (Calls{"ClearAchievementDescriptions 3", "SetAchievementDescription a 0", "SetAchievementDescription b 1",
                              "SetAchievementDescription c 2", "SetAchievementDescriptionImage 0", "SetAchievementDescriptionImage 2",
                              "TriggerAchievementDescriptionCallback callback"}));
}

TEST_F(GameCenterTest, NoDescriptionsClearToZeroAndTriggerOnTheNextFrame)
{
    ios::GameKitStandIn::Enable(Player());
    GameCenterPlatform_InternalLoadAchievementDescriptions(m_Callback.Get());
    Settle();
    // The clear is called straight from the handler, while the trigger waits in the queue for the
    // next frame.
    EXPECT_EQ(s_Calls, Calls{"ClearAchievementDescriptions 0"});
    ExecuteGameCenterCallbacks();
    EXPECT_EQ(s_Calls, (Calls{"ClearAchievementDescriptions 0", "TriggerAchievementDescriptionCallback callback"}));
}

TEST_F(GameCenterTest, AchievementsLoadIntoRecords)
{
    ios::GameKitData data = Player();
    ios::Ref<ios::GKAchievement> half = ios::MakeRef<ios::GKAchievement>("half");
    half->SetPercentComplete(50.0);
    data.achievements = {half};
    ios::GameKitStandIn::Enable(data);
    GameCenterPlatform_InternalLoadAchievements(m_Callback.Get());
    Settle();
    // No frame is run: the achievements are handed over from the handler itself, and the 1 is the
    // length of the array.
    EXPECT_EQ(s_Calls, Calls{"AchievementCallbackWrapper callback 1"});
}

TEST_F(GameCenterTest, ScoresSplitIntoWordsAndThePlainQueryYieldsAtMostOne)
{
    ios::GameKitData data = Player();
    data.leaderboards = {{"board", "Best", 3}};
    // The first value needs more than 32 bits: 2^32 + 5 is 4294967301. Cut to its low word it
    // would be 5, so a lost high half would show.
    data.scores = {{"board", "G:1", (int64_t{1} << 32) + 5, "4294967301", 1, 0.0}, {"board", "G:2", 7, "7", 2, 0.0}};
    ios::GameKitStandIn::Enable(data);

    GameCenterPlatform_InternalReportScore((int64_t{1} << 32) + 5, NewScriptingStringFromUTF8("board").Get(), m_Callback.Get());
    RunFrames(1);
    ASSERT_EQ(ios::GameKitStandIn::ReportedScores().size(), 1u);
    // The whole value has to arrive in GameKit, which covers the way from the managed call down.
    EXPECT_EQ(ios::GameKitStandIn::ReportedScores()[0]->value, (int64_t{1} << 32) + 5);

    GameCenterPlatform_InternalLoadScores(NewScriptingStringFromUTF8("board").Get(), m_Callback.Get());
    Settle();
    // Two scores are on the board, yet the plain query hands over one. The loader's answer comes
    // from the handler, so waiting is enough here.
    EXPECT_EQ(s_Calls, (Calls{"ScoreCallbackWrapper callback 1", "ScoreLoaderCallbackWrapper callback 1"}));

    GcScoreData record;
    ios::GKScore score("board");
    score.value = (int64_t{1} << 32) + 5;
    // The record's words, through the configured load's local score.
    s_Calls.clear();
    ScriptingObjectRef board = NewScriptingObject(gamecentertest::GcLeaderboard::StaticClass());
    // The handle is kept for the checks below. The user list is null, so the range from 1 with
    // length 10 selects the scores, and both of them fit into it.
    const intptr_t handle = GcLeaderboard_GcLeaderboard_LoadScores(board.Get(), NewScriptingStringFromUTF8("board").Get(), 1, 10, nullptr,
                                                                   0, 2, m_Callback.Get());
    RunFrames(1);
    // The leaderboard object is filled before the callback reports success: two scores, the local
    // player's own score, the range 3 and the title Best from the board's data.
    EXPECT_EQ(s_Calls,
              (Calls{"SetScores 2", "SetLocalScore G:1", "SetMaxRange 3", "SetTitle Best", "LeaderboardCallbackWrapper callback 1"}));
    EXPECT_FALSE(GcLeaderboard_GcLeaderboard_Loading(handle));
    GcLeaderboard_GcLeaderboard_Dispose(handle);
    // A zero handle is accepted and ignored, so a managed object that never got one may still be
    // disposed of.
    GcLeaderboard_GcLeaderboard_Dispose(0);
    (void)record;
}

TEST_F(GameCenterTest, AHandleIsNotLoadingBeforeItsLeaderboardIsMadeAndOutlivesItsDisposal)
{
    ios::GameKitData data = Player();
    data.players = {{"G:2", "Bo"}};
    ios::GameKitStandIn::Enable(data);
    ScriptingObjectRef board = NewScriptingObject(gamecentertest::GcLeaderboard::StaticClass());
    const intptr_t handle = GcLeaderboard_GcLeaderboard_LoadScores(board.Get(), NewScriptingStringFromUTF8("board").Get(), 1, 10,
                                                                   Strings({"G:2"}).Get(), 0, 2, m_Callback.Get());
    // With a user list the players have to be loaded first, so the record holds no platform
    // leaderboard yet and the answer is false although the load is on its way.
    EXPECT_FALSE(GcLeaderboard_GcLeaderboard_Loading(handle));
    // Frees the record while the load is still running. The load must therefore not depend on the
    // record, and the callback must still come with the result 1.
    GcLeaderboard_GcLeaderboard_Dispose(handle);
    RunFrames(1);
    EXPECT_EQ(s_Calls.back(), "LeaderboardCallbackWrapper callback 1");
}

TEST_F(GameCenterTest, TheSpecificLeaderboardScreenShowsThatBoardAndScope)
{
    ios::GameKitStandIn::Enable(Player());
    GameCenterPlatform_ShowSpecificLeaderboardUI(NewScriptingStringFromUTF8("board").Get(), 0);
    // The screen is presented within the call, so there is nothing to wait for. The cast gives
    // null when nothing, or another kind of controller, is presented.
    auto* shown = dynamic_cast<ios::GKGameCenterViewController*>(s_Root->PresentedViewController());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->viewState, 0);
    EXPECT_EQ(shown->leaderboardIdentifier, "board");
    EXPECT_EQ(shown->leaderboardTimeScope, 0);
    EXPECT_EQ(s_Focus, std::vector<bool>{false});
    // Closing the view has to remove it from the root and give the focus back, in that call and
    // without a frame.
    shown->Finish();
    EXPECT_EQ(s_Root->PresentedViewController(), nullptr);
    EXPECT_EQ(s_Focus, (std::vector<bool>{false, true}));
}

// A plain TEST without the fixture, since parsing needs neither the managed runtime nor a graphics
// device.
TEST(GameKitDataTest, TheHostSettingsFileReadsItsRecordsAndRefusesBadLines)
{
    ios::GameKitData data;
    std::string error;
    // The sample covers a comment line, spaces around the separators and a score with its optional
    // date. On failure the parser's own message is printed.
    ASSERT_TRUE(
        ios::GameKitStandIn::Parse("# players\nlocal-player | G:1 | Ada | underage\nsign-in | view\nfriend | G:2 | Bo | photo none\n"
                                   "achievement | a | 50 | hidden\nscore | board | G:1 | 12 | 12 pts | 1 | date 100\nfail | scores\n",
                                   &data, &error))
        << error;
    EXPECT_EQ(data.localPlayer.alias, "Ada");
    EXPECT_TRUE(data.underage);
    EXPECT_EQ(data.signIn, "view");
    ASSERT_EQ(data.friends.size(), 1u);
    // The words "photo none" are stored as a width of 0, the same form the friends test uses for a
    // missing photo.
    EXPECT_EQ(data.friends[0].photoWidth, 0);
    ASSERT_EQ(data.achievements.size(), 1u);
    EXPECT_TRUE(data.achievements[0]->IsHidden());
    ASSERT_EQ(data.scores.size(), 1u);
    EXPECT_EQ(data.scores[0].date, 100.0);
    EXPECT_EQ(data.failing, std::vector<std::string>{"scores"});

    // Each text breaks one rule: too few fields, a percentage that is no number, a photo size out
    // of range, an unknown operation to fail and an unknown record name.
    for (const char* bad : {"player | G:1", "achievement | a | lots", "friend | G:2 | Bo | photo 5000x1", "fail | everything", "what | x"})
        EXPECT_FALSE(ios::GameKitStandIn::Parse(bad, &data, &error)) << bad;
    EXPECT_FALSE(ios::GameKitStandIn::Parse("sign-in | maybe", &data, &error));
    // The message names the line, counted from 1, and the accepted words, so the exact text is
    // part of what is tested.
    EXPECT_EQ(error, "line 1: sign-in wants signed-in, direct, view or fail");
}
} // namespace
