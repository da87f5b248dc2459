/*
 * Checks that line renderer calls made through a managed shell, or straight through the bindings,
 * end up in the native component. Widths are given in world terms but stored as curve keys divided
 * by the width multiplier, so the tests read the native curve back instead of asking the shell.
 * Bad indexes are logged, while a missing native renderer raises.
 */
#include <gtest/gtest.h>

#include "Host/ManagedRuntime/Cast.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Graphics/LineRenderer/Component/LineRenderer.bindings.h"
#include "Runtime/Graphics/LineRenderer/Component/LineRenderer.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Renderer.h"
#include "ScriptingApi/Core/Tests/ScriptingApiTestSupport.h"

namespace
{
using apitest::CallAndCatch;
using managed::Ref;
namespace ve = VeltoEngine;

class LineRendererApiTest : public apitest::ScriptingApiTest
{
protected:
    ::LineRenderer& NewLine()
    {
        GameObject& holder = MakeGameObject("Tether");
        return *static_cast<::LineRenderer*>(AddComponentInternal(holder, TypeOf<::LineRenderer>(), nullptr));
    }
    Ref<ve::LineRenderer> Shell(::LineRenderer& line) { return managed::As<ve::LineRenderer>(ShellOf(&line).Get()); }

    // Flattens the width curve into (time, value) pairs, so that one comparison covers the number
    // of keys, their order and their values.
    static std::vector<std::pair<float, float>> Keys(const ::LineRenderer& line)
    {
        std::vector<std::pair<float, float>> keys;
        const AnimationCurve& curve = line.GetParameters().widthCurve;
        for (int i = 0; i < curve.GetKeyCount(); ++i)
            keys.emplace_back(curve.GetKey(i).time, curve.GetKey(i).value);
        return keys;
    }
};

TEST_F(LineRendererApiTest, EndWidthsAreKeysRelativeToTheMultiplierAndTheEndKeyIsAddedOnce)
{
    ::LineRenderer& line = NewLine();
    // With a multiplier of 0.5, a start width of 0.25 is stored as 0.25 / 0.5 = 0.5, and an end
    // width of 0.125 as 0.25.
    line.SetWidthMultiplier(0.5f);
    Ref<ve::LineRenderer> shell = Shell(line);
    ASSERT_TRUE(shell);
    shell->set_startWidth(0.25f);
    EXPECT_EQ(Keys(line), (std::vector<std::pair<float, float>>{{0.0f, 0.5f}}));
    shell->set_endWidth(0.125f);
    EXPECT_EQ(Keys(line), (std::vector<std::pair<float, float>>{{0.0f, 0.5f}, {1.0f, 0.25f}}));
    // A second end width must replace the key at time 1 with 1.0 / 0.5 = 2, not add a third key.
    shell->set_endWidth(1.0f);
    EXPECT_EQ(Keys(line), (std::vector<std::pair<float, float>>{{0.0f, 0.5f}, {1.0f, 2.0f}}));
    EXPECT_FLOAT_EQ(line.GetParameters().widthCurve.Evaluate(1.0f), 2.0f) << "the curve's cache follows the edit";

    // A multiplier of 0 draws nothing; the keys keep the widths, not infinities.
    line.SetWidthMultiplier(0.0f);
    // Division is impossible here, so 0.02 and 0.04 are stored as given.
    shell->set_startWidth(0.02f);
    shell->set_endWidth(0.04f);
    EXPECT_EQ(Keys(line), (std::vector<std::pair<float, float>>{{0.0f, 0.02f}, {1.0f, 0.04f}}));
}

TEST_F(LineRendererApiTest, SetPositionStoresInRangeAndLogsOutsideAndAMissingRendererRaises)
{
    ::LineRenderer& line = NewLine();
    Ref<ve::LineRenderer> shell = Shell(line);
    // A new line already has two positions, so 1 is the last valid index and 2 the first invalid
    // one.
    shell->SetPosition(1, ve::Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(line.GetPositions().points[1].y, 2.0f);
    {
        apitest::LoggedMessages log;
        shell->SetPosition(2, ve::Vector3(9.0f, 9.0f, 9.0f));
        EXPECT_EQ(log.messages, std::vector<std::string>{"LineRenderer.SetPosition index out of bounds!"});
        // An index out of range must not grow the list.
        EXPECT_EQ(line.GetPositions().points.size(), 2u);
    }

    // A managed object that was never tied to a native one; it must fail in the same way as a null
    // self.
    ScriptingObjectRef unbound = NewScriptingObject(GetCoreScriptingClasses().object);
    const Vector3f point(0.0f, 0.0f, 0.0f);
    for (ScriptingObjectPtr self : {unbound.Get(), static_cast<ScriptingObjectPtr>(nullptr)})
    {
        EXPECT_EQ(CallAndCatch([&] { LineRenderer_set_startWidth(self, 1.0f); }), "System.NullReferenceException: ");
        EXPECT_EQ(CallAndCatch([&] { LineRenderer_set_endWidth(self, 1.0f); }), "System.NullReferenceException: ");
        EXPECT_EQ(CallAndCatch([&] { LineRenderer_SetPosition_Injected(self, 0, &point); }), "System.NullReferenceException: ");
    }
}
} // namespace
