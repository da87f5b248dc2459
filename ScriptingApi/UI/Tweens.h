#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/ClassLibrary/Enumerable.h"
#include "Host/ManagedRuntime/Coroutine.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Events.h"
#include "ScriptingApi/Core/Geometry.h"
#include "ScriptingApi/Core/Mathf.h"

// Animations of one value over time: a tween record hands every step's value
// to its callback event; a runner owned by a behaviour runs at most one tween
// at a time as a coroutine of that behaviour, one step per frame, the last
// request winning. Main thread only.
namespace VeltoEngine::UI
{
namespace tweens_detail
{
const managed::Class* GetTweenRunnerDefinition();
void LogRunnerNotInitialised();
} // namespace tweens_detail

// What a runner needs of a tween record. The records are value types, so
// they answer it as members (the runner is a template over the record).
class ITweenValue : public managed::Interface
{
    MANAGED_INTERFACE(ITweenValue)

public:
    virtual void TweenValue(float floatPercentage) = 0;
    virtual bool get_ignoreTimeScale() = 0;
    virtual float get_duration() = 0;
    virtual bool ValidTarget() = 0;
};

enum class ColorTweenMode : int32_t
{
    All = 0,
    RGB = 1,
    Alpha = 2,
};

struct ColorTween;
struct FloatTween;

class ColorTweenCallback final : public Events::VeltoEvent<Color>
{
    MANAGED_CLASS(ColorTweenCallback, Events::VeltoEvent<Color>)
};

class FloatTweenCallback final : public Events::VeltoEvent<float>
{
    MANAGED_CLASS(FloatTweenCallback, Events::VeltoEvent<float>)
};

struct ColorTween
{
    MANAGED_STRUCT(ColorTween)

    Color get_startColor() const { return m_StartColor; }
    void set_startColor(Color value) { m_StartColor = value; }
    Color get_targetColor() const { return m_TargetColor; }
    void set_targetColor(Color value) { m_TargetColor = value; }
    ColorTweenMode get_tweenMode() const { return m_TweenMode; }
    void set_tweenMode(ColorTweenMode value) { m_TweenMode = value; }
    float get_duration() const { return m_Duration; }
    void set_duration(float value) { m_Duration = value; }
    bool get_ignoreTimeScale() const { return m_IgnoreTimeScale; }
    void set_ignoreTimeScale(bool value) { m_IgnoreTimeScale = value; }
    float GetDuration() const { return m_Duration; }
    bool GetIgnoreTimescale() const { return m_IgnoreTimeScale; }

    // The interpolated colour, the percentage clamped to [0, 1]; RGB keeps
    // the start alpha, Alpha the start red, green and blue.
    void TweenValue(float floatPercentage);
    // The event is made on the first callback.
    void AddOnChangedCallback(Events::EventCallback<Color>* callback);
    bool ValidTarget() const { return static_cast<bool>(m_Target); }

    managed::Ref<ColorTweenCallback> m_Target;
    Color m_StartColor{};
    Color m_TargetColor{};
    ColorTweenMode m_TweenMode = ColorTweenMode::All;
    float m_Duration = 0.0f;
    bool m_IgnoreTimeScale = false;
};

struct FloatTween
{
    MANAGED_STRUCT(FloatTween)

    float get_startValue() const { return m_StartValue; }
    void set_startValue(float value) { m_StartValue = value; }
    float get_targetValue() const { return m_TargetValue; }
    void set_targetValue(float value) { m_TargetValue = value; }
    float get_duration() const { return m_Duration; }
    void set_duration(float value) { m_Duration = value; }
    bool get_ignoreTimeScale() const { return m_IgnoreTimeScale; }
    void set_ignoreTimeScale(bool value) { m_IgnoreTimeScale = value; }
    float GetDuration() const { return m_Duration; }
    bool GetIgnoreTimescale() const { return m_IgnoreTimeScale; }

    // start + (target - start) * p, p clamped to [0, 1].
    void TweenValue(float floatPercentage);
    void AddOnChangedCallback(Events::EventCallback<float>* callback);
    bool ValidTarget() const { return static_cast<bool>(m_Target); }

    managed::Ref<FloatTweenCallback> m_Target;
    float m_StartValue = 0.0f;
    float m_TargetValue = 0.0f;
    float m_Duration = 0.0f;
    bool m_IgnoreTimeScale = false;
};

// Runs one tween of its records at a time on the behaviour given to Init.
template <class T> class TweenRunner final : public managed::Object
{
    MANAGED_CLASS(TweenRunner, managed::Object)

public:
    // The tween's steps: nothing without a callback; otherwise each frame
    // adds the frame's time (unscaled when the record ignores the time
    // scale) and delivers the clamped percentage, until the duration is
    // reached, then 1 once more.
    static managed::Ref<managed::IEnumerator> Start(T tweenInfo)
    {
        if (tweenInfo.ValidTarget())
        {
            float elapsedTime = 0.0f;
            while (elapsedTime < tweenInfo.get_duration())
            {
                elapsedTime += tweenInfo.get_ignoreTimeScale() ? Time::get_unscaledDeltaTime() : Time::get_deltaTime();
                const float percentage = Mathf::Clamp01(elapsedTime / tweenInfo.get_duration());
                tweenInfo.TweenValue(percentage);
                co_yield managed::Ref<managed::Object>();
            }
            tweenInfo.TweenValue(1.0f);
        }
    }

    void Init(MonoBehaviour* coroutineContainer) { m_CoroutineContainer = managed::Ref<MonoBehaviour>(coroutineContainer); }

    // Stops the running tween first. Before Init, or once the behaviour is
    // gone: a warning and nothing else. On an inactive game object the final
    // value is delivered at once, with no coroutine.
    void StartTween(T info)
    {
        if (!VeltoEngine::Object::op_Implicit(m_CoroutineContainer.Get()))
        {
            tweens_detail::LogRunnerNotInitialised();
            return;
        }
        StopTween();
        managed::Ref<GameObject> gameObject = m_CoroutineContainer->get_gameObject();
        if (!gameObject->get_activeInHierarchy())
        {
            info.TweenValue(1.0f);
            return;
        }
        m_Tween = Start(info);
        m_CoroutineContainer->StartCoroutine(m_Tween.Get());
    }

    void StopTween()
    {
        if (!m_Tween)
            return;
        m_CoroutineContainer->StopCoroutineByEnumerator(m_Tween.Get());
        m_Tween = nullptr;
    }

    managed::Ref<MonoBehaviour> m_CoroutineContainer;
    managed::Ref<managed::IEnumerator> m_Tween;
};
} // namespace VeltoEngine::UI

MANAGED_ENUM(VeltoEngine::UI::ColorTweenMode)

#include "Host/ManagedRuntime/Describe.h"

namespace VeltoEngine::UI
{
template <class T> const managed::Class* TweenRunner<T>::StaticClass()
{
    static managed::ClassSlot s_Slot;
    return s_Slot.Get(&managed::BuildClass<TweenRunner>);
}

template <class T> void TweenRunner<T>::Describe(managed::ClassBuilder<TweenRunner>& d)
{
    using namespace managed;
    d.GenericInstanceOf(tweens_detail::GetTweenRunnerDefinition(), {ClassOf<T>::Get()});
    d.Field("m_CoroutineContainer", &TweenRunner::m_CoroutineContainer, kFieldFamily);
    d.Field("m_Tween", &TweenRunner::m_Tween, kFieldFamily);
    d.template Method<&TweenRunner::Start>("Start", kMethodPrivate | kMethodStatic).Params({"tweenInfo"});
    d.template Method<&TweenRunner::Init>("Init").Params({"coroutineContainer"});
    d.template Method<&TweenRunner::StartTween>("StartTween").Params({"info"});
    d.template Method<&TweenRunner::StopTween>("StopTween");
}
} // namespace VeltoEngine::UI
