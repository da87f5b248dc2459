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
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "ScriptingApi/Core/Tests/ScriptingApiTestSupport.h"

namespace gamecentertest
{
// The managed platform class's callback methods the calls answer through,
// recording what they were called with.
class GameCenterPlatform : public managed::Object
{
    MANAGED_CLASS(GameCenterPlatform, managed::Object)
public:
    // The only callback here without a callback object: it takes a result number and a text. A
    // missing text is written as "null" so that it stays visible in the record.
    static void AuthenticateCallbackWrapper(int32_t result, managed::String* error)
    {
        s_Calls.push_back("Authenticate " + std::to_string(result) + " " +
                          (error != nullptr ? managed::String::ToUTF8(error).c_str() : "null"));
    }
    static void ProgressCallbackWrapper(managed::Object* callback, bool success) { Record("Progress", callback, success); }
    static void ScoreCallbackWrapper(managed::Object* callback, bool success) { Record("Score", callback, success); }
    static void LeaderboardCallbackWrapper(managed::Object* callback, bool success) { Record("Leaderboard", callback, success); }
    // Records only whether an array was handed over, not what it holds, so a failed load reads
    // "ScoreLoader callback null".
    static void ScoreLoaderCallbackWrapper(managed::Object* callback, managed::ArrayBase* scores)
    {
        s_Calls.push_back(std::string("ScoreLoader ") + (callback == s_Callback ? "callback" : "other") +
                          (scores == nullptr ? " null" : " scores"));
    }

    // Compares by identity with the object the test passed in. "other" in a line means that the
    // binding handed back something else than it was given.
    static void Record(const char* what, managed::Object* callback, bool success)
    {
        s_Calls.push_back(std::string(what) + (callback == s_Callback ? " callback " : " other ") + (success ? "true" : "false"));
    }
    // The callbacks are static and have no instance to record into. The record is therefore shared
    // by all tests, and `SetUp` has to clear it.
    static inline std::vector<std::string> s_Calls;
    // A plain pointer that keeps nothing alive; the fixture's `m_Callback` holds the reference.
    static inline managed::Object* s_Callback = nullptr;
};

void GameCenterPlatform::Describe(managed::ClassBuilder<GameCenterPlatform>& d)
{
    // The assembly name must equal the one `FindClass` compares with, and the namespace and class
    // name the ones the bindings ask for, or the callbacks are never reached.
    d.Name("VeltoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "VeltoEngine.GameCenterModule.dll");
    d.Method<&GameCenterPlatform::AuthenticateCallbackWrapper>("AuthenticateCallbackWrapper").Params({"result", "error"});
    d.Method<&GameCenterPlatform::ProgressCallbackWrapper>("ProgressCallbackWrapper").Params({"callback", "success"});
    d.Method<&GameCenterPlatform::ScoreCallbackWrapper>("ScoreCallbackWrapper").Params({"callback", "success"});
    d.Method<&GameCenterPlatform::LeaderboardCallbackWrapper>("LeaderboardCallbackWrapper").Params({"callback", "success"});
    d.Method<&GameCenterPlatform::ScoreLoaderCallbackWrapper>("ScoreLoaderCallbackWrapper").Params({"callback", "scores"});
}
MANAGED_CLASS_DEFINE(GameCenterPlatform)

void RegisterGameCenterModule(managed::Image& image)
{
    image.Register<GameCenterPlatform>();
}

// The test's Game Center assembly, then the engine's lookup.
ScriptingClassFromAssemblyLookup s_EngineLookup = nullptr;
// Requests for the Game Center assembly end here: if its image or the class isn't found, the
// answer is null and the engine's lookup isn't tried. All other assemblies go to the saved lookup,
// or give null when none was saved.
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

namespace
{
using gamecentertest::GameCenterPlatform;

class GameCenterCallsTest : public apitest::ScriptingApiTest
{
protected:
    void SetUp() override
    {
        ScriptingApiTest::SetUp();
        // Images are looked up by name across the process, so the assembly is loaded only if an
        // earlier test hasn't done it yet.
        if (managed::FindImage("VeltoEngine.GameCenterModule.dll") == nullptr)
            managed::LoadAssembly({"VeltoEngine.GameCenterModule.dll", &gamecentertest::RegisterGameCenterModule});
        // Must be read before the override goes in. Read afterwards, it would be `FindClass`
        // itself, which would then call itself without end for any other assembly.
        gamecentertest::s_EngineLookup = GetScriptingClassLookupServices().classFromAssembly;
        m_LookupSeam.Install(ScriptingClassLookupServices{&gamecentertest::FindClass});
        // A plain object is enough, since the callbacks only compare its address. It is created
        // before `s_Callback` takes its pointer.
        m_Callback = NewScriptingObject(GetCoreScriptingClasses().object);
        GameCenterPlatform::s_Calls.clear();
        GameCenterPlatform::s_Callback = m_Callback.Get();
        ResetGameCenterForTests();
    }
    void TearDown() override
    {
        ios::GameKitStandIn::Disable();
        ResetGameCenterForTests();
        ScriptingApiTest::TearDown();
    }
    static ScriptingStringRef Text(const char* text) { return NewScriptingStringFromUTF8(text); }
    ScriptingObjectRef m_Callback;
    Seam<ScriptingClassLookupServices>::ScopedOverride m_LookupSeam;
};

TEST_F(GameCenterCallsTest, WithoutSupportTheCallsAnswerFailureAndEmptyTexts)
{
    // The string object must exist even when there is no user, so null is ruled out before the
    // text is converted.
    ASSERT_NE(GameCenterPlatform_Internal_UserName().Get(), nullptr);
    EXPECT_EQ(ScriptingStringToString(GameCenterPlatform_Internal_UserName().Get()), "");
    ASSERT_NE(GameCenterPlatform_Internal_UserID().Get(), nullptr);
    EXPECT_EQ(ScriptingStringToString(GameCenterPlatform_Internal_UserID().Get()), "");
    EXPECT_FALSE(GameCenterPlatform_GetAuthenticated());
    EXPECT_FALSE(GameCenterPlatform_GetIsUnderage());
    EXPECT_EQ(GameCenterPlatform_GetUserImage().Get(), nullptr);

    GameCenterPlatform_Authenticate();
    GameCenterPlatform_InternalReportProgress(Text("first").Get(), 50.0, m_Callback.Get());
    GameCenterPlatform_InternalReportScore(10, nullptr, m_Callback.Get());
    GameCenterPlatform_InternalLoadScores(Text("board").Get(), m_Callback.Get());
    // A record is returned even though loading fails at once. It can still be asked whether it is
    // loading and has to be disposed of by the caller.
    const intptr_t record = GcLeaderboard_GcLeaderboard_LoadScores(m_Callback.Get(), nullptr, 1, 10, nullptr, 0, 2, m_Callback.Get());
    // The five answers are already recorded here, in the order of the calls and without a frame
    // having run.
    EXPECT_EQ(GameCenterPlatform::s_Calls,
              (std::vector<std::string>{"Authenticate 0 GameCenter is not supported", "Progress callback false", "Score callback false",
                                        "ScoreLoader callback null", "Leaderboard callback false"}));
    EXPECT_FALSE(GcLeaderboard_GcLeaderboard_Loading(record));
    GcLeaderboard_GcLeaderboard_Dispose(record);
    // Zero is accepted as "no record" and does nothing the test could notice.
    GcLeaderboard_GcLeaderboard_Dispose(0);

    // Operations whose callback method the managed class lacks answer
    // nothing, and the screens show nothing.
    GameCenterPlatform_LoadFriends(m_Callback.Get());
    GameCenterPlatform_Internal_LoadUsers(nullptr, m_Callback.Get());
    GameCenterPlatform_ResetAllAchievements();
    GameCenterPlatform_Internal_ShowAchievementsUI();
    GameCenterPlatform_ShowSpecificLeaderboardUI(nullptr, 2);
    // Still the five answers from above: none of the later calls added one.
    EXPECT_EQ(GameCenterPlatform::s_Calls.size(), 5u);
}

TEST_F(GameCenterCallsTest, WithGameKitTheCallsReachItAndANullIdentifierIsEmpty)
{
    ios::GameKitData data;
    data.localPlayer = {"G:1", "Ada"};
    data.signIn = "signed-in";
    ios::GameKitStandIn::Enable(data);
    EXPECT_EQ(ScriptingStringToString(GameCenterPlatform_Internal_UserName().Get()), "Ada");
    EXPECT_EQ(ScriptingStringToString(GameCenterPlatform_Internal_UserID().Get()), "G:1");
    EXPECT_TRUE(GameCenterPlatform_GetAuthenticated());
    GameCenterPlatform_InternalReportScore(42, nullptr, m_Callback.Get());
    GameCenterPlatform_InternalReportScore(43, Text("board").Get(), m_Callback.Get());
    // Waits until the reports have completed; before that, the number of queued results below
    // could depend on timing.
    ios::GameKitStandIn::WaitForCompletions();
    std::vector<std::string> reported;
    for (const ios::Ref<ios::GKScore>& score : ios::GameKitStandIn::ReportedScores())
        reported.push_back("'" + score->leaderboardIdentifier + "' " + std::to_string(score->value));
    EXPECT_EQ(reported, (std::vector<std::string>{"'' 42", "'board' 43"}));
    // The results wait for a frame; nothing answered at once.
    EXPECT_EQ(QueuedGameCenterCallCount(), 2u);
    EXPECT_TRUE(GameCenterPlatform::s_Calls.empty());
}
} // namespace
