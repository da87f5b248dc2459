#include "App/Manipulation/Controllers/Tests/PartDragTestSupport.h"
#include "App/Posing/Tools/DemoToolBehaviours.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "ScriptingApi/Core/Application.h"

namespace partdragtest
{
namespace
{
using managed::Ref;
using Posing::SlowMotionKey;

using DemoToolTest = PartDragTest;

TEST_F(DemoToolTest, SlowMotionKeySlowsTimeOnlyWhileAListedKeyOrAFlaggedButtonIsHeld)
{
    Ref<SlowMotionKey> slow = AddScriptOf<SlowMotionKey>(MakeGameObject("Slow Motion"));
    EXPECT_FLOAT_EQ(slow->slowTimeScale, 0.3f);
    // No keys and both flags off: every key and button held changes nothing.
    SetKey(323, true, true);
    SetKey(324, true, true);
    SetKey(32, true, true);
    Frame();
    EXPECT_FLOAT_EQ(m_Time->GetTimeScale(), 1.0f);

    slow->keyCodes = managed::NewArray<VeltoEngine::KeyCode>(1);
    slow->keyCodes->Data()[0] = static_cast<VeltoEngine::KeyCode>(32);
    Frame();
    EXPECT_FLOAT_EQ(m_Time->GetTimeScale(), 0.3f);
    SetKey(32, false, false);
    Frame();
    EXPECT_FLOAT_EQ(m_Time->GetTimeScale(), 1.0f) << "the mouse buttons' flags are off";
    slow->rightMouseButton = true;
    Frame();
    EXPECT_FLOAT_EQ(m_Time->GetTimeScale(), 0.3f);
    SetKey(324, false, false);
    Frame();
    EXPECT_FLOAT_EQ(m_Time->GetTimeScale(), 1.0f);
    slow->leftMouseButton = true;
    Frame();
    EXPECT_FLOAT_EQ(m_Time->GetTimeScale(), 0.3f);
    slow->set_enabled(false);
    VeltoEngine::Time::set_timeScale(1.0f);
}
} // namespace
} // namespace partdragtest
