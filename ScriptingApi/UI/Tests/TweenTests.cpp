/*
 * Checks tween runners and the float and colour tweens they play, on a clock that moves only when
 * a test calls Frame. Tween callbacks append what they receive to static lists, which SetUp
 * empties. StartTween delivers a first step at once, and the later steps come from the delayed
 * call manager, so the contents of a list show exactly which frame produced which value.
 */
#include <string>
#include <vector>

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "ScriptingApi/UI/Tests/UIToolkitTestSupport.h"
#include "ScriptingApi/UI/Tweens.h"

namespace
{
using managed::Ref;
using VeltoEngine::Color;
using VeltoEngine::UI::ColorTween;
using VeltoEngine::UI::ColorTweenMode;
using VeltoEngine::UI::FloatTween;
using FloatRunner = VeltoEngine::UI::TweenRunner<FloatTween>;
using FloatCallback = VeltoEngine::Events::EventCallback<float>;
using ColorCallback = VeltoEngine::Events::EventCallback<Color>;

std::vector<float>& Delivered()
{
    static std::vector<float> s_Values;
    return s_Values;
}

std::vector<Color>& DeliveredColors()
{
    static std::vector<Color> s_Colors;
    return s_Colors;
}

// Frames of 0.25 s on the virtual clock: the capture frame rate is 4.
class TweenTest : public uitest::UIToolkitTest
{
protected:
    void SetUp() override
    {
        UIToolkitTest::SetUp();
        m_Calls = CreateObjectFromCode<DelayedCallManager>();
        m_Time = CreateObjectFromCode<TimeManager>();
        m_Time->Reset();
        m_Time->ResetTime();
        m_Time->SetCaptureFrameRate(4);
        // Real time is pinned to zero, so the speed of the machine cannot leak into the steps.
        m_Time->SetRealtimeClock([] { return 0.0; });
        // The clock is moved once before a test begins, so that a tween started before the first
        // Frame already finds a delta of 0.25 s.
        m_Time->Update();
        Delivered().clear();
        DeliveredColors().clear();
    }
    void TearDown() override
    {
        // The base fixture is taken down while both managers still exist, the reverse of the order
        // in SetUp.
        UIToolkitTest::TearDown();
        Object::DeleteInstance(m_Time);
        Object::DeleteInstance(m_Calls);
    }

    void Frame()
    {
        // Time moves first, so the steps run by the line below belong to the new frame.
        m_Time->Update();
        m_Calls->Update(DelayedCallManager::kRunDynamicFrameRate);
    }
    Ref<FloatRunner> Runner(bool active = true)
    {
        GameObject& gameObject = MakeUIObject("Fading");
        ::MonoBehaviour& native = AddScript(gameObject, uitest::PlainBehaviour::StaticClass());
        if (!active)
            gameObject.Deactivate();
        Ref<FloatRunner> runner = managed::New<FloatRunner>();
        // An inactive object is switched off before this point, so the runner is bound to a
        // behaviour that cannot run anything from the start.
        runner->Init(Shell<VeltoEngine::MonoBehaviour>(&native).Get());
        return runner;
    }
    // The target is fixed at 1. With the default start of 0 the delivered value is therefore the
    // elapsed share itself.
    static FloatTween Tween(float duration, bool ignoreTimeScale = false, float start = 0.0f)
    {
        FloatTween tween;
        tween.set_startValue(start);
        tween.set_targetValue(1.0f);
        tween.set_duration(duration);
        tween.set_ignoreTimeScale(ignoreTimeScale);
        tween.AddOnChangedCallback(FloatCallback::Create([](float value) { Delivered().push_back(value); }).Get());
        return tween;
    }

    DelayedCallManager* m_Calls = nullptr;
    TimeManager* m_Time = nullptr;
};

TEST_F(TweenTest, StepsDeliverTheElapsedShareEachFrameThenOneOnceMore)
{
    Ref<FloatRunner> runner = Runner();
    // A duration of zero delivers the end value once, and the next frame adds nothing.
    runner->StartTween(Tween(0.0f));
    EXPECT_EQ(Delivered(), (std::vector<float>{1.0f}));
    Frame();
    EXPECT_EQ(Delivered(), (std::vector<float>{1.0f}));

    Delivered().clear();
    // The first step counts a whole frame: 0.25 / 0.5 = 0.5. The next frame reaches 1, and the one
    // after it delivers the closing 1 before the tween ends.
    runner->StartTween(Tween(0.5f));
    EXPECT_EQ(Delivered(), (std::vector<float>{0.5f}));
    Frame();
    EXPECT_EQ(Delivered(), (std::vector<float>{0.5f, 1.0f}));
    Frame();
    EXPECT_EQ(Delivered(), (std::vector<float>{0.5f, 1.0f, 1.0f}));
    Frame();
    EXPECT_EQ(Delivered().size(), 3u);
}

TEST_F(TweenTest, OnlyATweenThatIgnoresTheTimeScaleRunsAtScaleZero)
{
    for (bool ignore : {true, false})
    {
        SCOPED_TRACE(ignore);
        Delivered().clear();
        m_Time->SetTimeScale(0.0f);
        Ref<FloatRunner> runner = Runner();
        runner->StartTween(Tween(0.5f, ignore));
        Frame();
        Frame();
        if (ignore)
            EXPECT_EQ(Delivered(), (std::vector<float>{0.5f, 1.0f, 1.0f}));
        else
            EXPECT_EQ(Delivered(), (std::vector<float>{0.0f, 0.0f, 0.0f}));
        // At scale zero the scaled tween delivers its start value over and over and never ends, so
        // it is stopped before the scale is restored.
        runner->StopTween();
        m_Time->SetTimeScale(1.0f);
    }
}

TEST_F(TweenTest, TheLastRequestWinsAndAnInactiveContainerGetsTheEndAtOnce)
{
    Ref<FloatRunner> runner = Runner();
    runner->StartTween(Tween(1.0f, false, 10.0f));
    // Starting again on the same runner replaces the running tween, whose remaining steps are
    // never delivered.
    runner->StartTween(Tween(0.5f));
    Frame();
    Frame();
    // The first tween delivered its first step (10 + (1 - 10) * 0.25) and no more.
    EXPECT_EQ(Delivered(), (std::vector<float>{7.75f, 0.5f, 1.0f, 1.0f}));

    Delivered().clear();
    Ref<FloatRunner> inactive = Runner(false);
    inactive->StartTween(Tween(0.5f));
    EXPECT_EQ(Delivered(), (std::vector<float>{1.0f}));
    // Nothing is left to run, so the runner holds no tween and later frames stay silent.
    EXPECT_FALSE(inactive->m_Tween);
    Frame();
    EXPECT_EQ(Delivered(), (std::vector<float>{1.0f}));
}

TEST_F(TweenTest, ARunnerWithoutItsBehaviourWarnsAndDoesNothing)
{
    // Init is left out on purpose, so the runner has no behaviour to run on. The request costs a
    // warning and no callback is made.
    Ref<FloatRunner> runner = managed::New<FloatRunner>();
    uitest::ApiLogWatch log;
    runner->StartTween(Tween(0.5f));
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"warning: A tween runner was asked to start a tween before Init gave it a behaviour to run "
                                                     "on; the tween is ignored."}));
    EXPECT_TRUE(Delivered().empty());
}

// Channels outside the mode keep the start colour: RGB leaves alpha at 1, and Alpha leaves the red
// as it was. Shares of 2 and -1 are clamped to 1 and 0, giving the target and the start.
TEST_F(TweenTest, ColourModesPickTheChannelsAndPercentagesAreClamped)
{
    const struct
    {
        ColorTweenMode mode;
        float percentage;
        Color expected;
    } cases[] = {
        {ColorTweenMode::All, 0.5f, Color(0.5f, 0.0f, 0.5f, 0.5f)},   {ColorTweenMode::RGB, 0.5f, Color(0.5f, 0.0f, 0.5f, 1.0f)},
        {ColorTweenMode::Alpha, 0.5f, Color(1.0f, 0.0f, 0.0f, 0.5f)}, {ColorTweenMode::All, 2.0f, Color(0.0f, 0.0f, 1.0f, 0.0f)},
        {ColorTweenMode::All, -1.0f, Color(1.0f, 0.0f, 0.0f, 1.0f)},
    };
    for (const auto& c : cases)
    {
        DeliveredColors().clear();
        ColorTween tween;
        tween.set_startColor(Color(1.0f, 0.0f, 0.0f, 1.0f));
        tween.set_targetColor(Color(0.0f, 0.0f, 1.0f, 0.0f));
        tween.set_tweenMode(c.mode);
        EXPECT_FALSE(tween.ValidTarget());
        // There is no callback yet, so this call must deliver nothing. The size check below would
        // find two entries otherwise.
        tween.TweenValue(c.percentage);
        tween.AddOnChangedCallback(ColorCallback::Create([](Color color) { DeliveredColors().push_back(color); }).Get());
        tween.TweenValue(c.percentage);
        ASSERT_EQ(DeliveredColors().size(), 1u);
        const Color got = DeliveredColors()[0];
        // Exact comparison works because 0, 0.5 and 1 have exact binary forms.
        EXPECT_EQ(got.r, c.expected.r);
        EXPECT_EQ(got.g, c.expected.g);
        EXPECT_EQ(got.b, c.expected.b);
        EXPECT_EQ(got.a, c.expected.a);
    }
    FloatTween floats = Tween(1.0f, false, 2.0f);
    // Clamping holds for floats too. The tween runs from 2 down to 1, so a share of 3 gives 1 and
    // a share of -3 gives 2.
    floats.TweenValue(3.0f);
    floats.TweenValue(-3.0f);
    EXPECT_EQ(Delivered(), (std::vector<float>{1.0f, 2.0f}));
}
} // namespace
