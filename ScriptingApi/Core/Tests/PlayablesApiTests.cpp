#include <gtest/gtest.h>

#include "Host/ManagedRuntime/Class.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "ScriptingApi/Core/Playables.h"
#include "ScriptingApi/Core/Tests/ScriptingApiTestSupport.h"

namespace
{
using PlayablesApiTest = apitest::ScriptingApiTest;

TEST_F(PlayablesApiTest, TheEngineFindsThePlayableBehaviourBaseWithItsTenMethods)
{
    EXPECT_EQ(GetCoreScriptingClasses().playableBehaviour, VeltoEngine::Playables::PlayableBehaviour::StaticClass());
    const managed::Class* base = VeltoEngine::Playables::PlayableBehaviour::StaticClass();
    for (const char* name : {"PrepareData", "PrepareFrame", "ProcessFrame", "OnPlayableCreate", "OnPlayableDestroy", "OnBehaviourDelay",
                             "OnBehaviourPlay", "OnBehaviourPause", "OnGraphStart", "OnGraphStop"})
        EXPECT_NE(base->FindMethod(name), nullptr) << name;
    EXPECT_EQ(base->GetMethods().size(), 10u);
    EXPECT_TRUE(base->GetFields().empty());
}
} // namespace
