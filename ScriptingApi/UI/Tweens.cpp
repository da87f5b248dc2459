#include "ScriptingApi/UI/Tweens.h"

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/ApiLog.h"
#include "ScriptingApi/UI/UI.h"

namespace VeltoEngine::UI
{
namespace tweens_detail
{
const managed::Class* GetTweenRunnerDefinition()
{
    return managed::DefineGenericClass(kUINamespace, "TweenRunner`1", kUIAssembly, 1);
}

void LogRunnerNotInitialised()
{
    LogFromApi(ApiLogKind::Warning, "A tween runner was asked to start a tween before Init gave it a behaviour to run on; the tween is ignored.",
               nullptr);
}
} // namespace tweens_detail

void ITweenValue::Describe(managed::ClassBuilder<ITweenValue>& d)
{
    using namespace managed;
    constexpr uint32_t kAbstract = kMethodPublic | kMethodVirtual | kMethodAbstract;
    d.Name(kUINamespace, "ITweenValue", kUIAssembly);
    d.Method<&ITweenValue::TweenValue>("TweenValue", kAbstract).Params({"floatPercentage"});
    d.Method<&ITweenValue::get_ignoreTimeScale>("get_ignoreTimeScale", kAbstract);
    d.Method<&ITweenValue::get_duration>("get_duration", kAbstract);
    d.Method<&ITweenValue::ValidTarget>("ValidTarget", kAbstract);
}
MANAGED_CLASS_DEFINE(ITweenValue)

void ColorTweenCallback::Describe(managed::ClassBuilder<ColorTweenCallback>& d)
{
    d.Name(kUINamespace, "ColorTweenCallback", kUIAssembly).NestedIn<ColorTween>().Serializable();
}
MANAGED_CLASS_DEFINE(ColorTweenCallback)

void FloatTweenCallback::Describe(managed::ClassBuilder<FloatTweenCallback>& d)
{
    d.Name(kUINamespace, "FloatTweenCallback", kUIAssembly).NestedIn<FloatTween>().Serializable();
}
MANAGED_CLASS_DEFINE(FloatTweenCallback)

void ColorTween::Describe(managed::ClassBuilder<ColorTween>& d)
{
    using namespace managed;
    d.Name(kUINamespace, "ColorTween", kUIAssembly);
    d.Field("m_Target", &ColorTween::m_Target, kFieldPrivate);
    d.Field("m_StartColor", &ColorTween::m_StartColor, kFieldPrivate);
    d.Field("m_TargetColor", &ColorTween::m_TargetColor, kFieldPrivate);
    d.Field("m_TweenMode", &ColorTween::m_TweenMode, kFieldPrivate);
    d.Field("m_Duration", &ColorTween::m_Duration, kFieldPrivate);
    d.Field("m_IgnoreTimeScale", &ColorTween::m_IgnoreTimeScale, kFieldPrivate);
    d.Property<&ColorTween::get_startColor, &ColorTween::set_startColor>("startColor");
    d.Property<&ColorTween::get_targetColor, &ColorTween::set_targetColor>("targetColor");
    d.Property<&ColorTween::get_tweenMode, &ColorTween::set_tweenMode>("tweenMode");
    d.Property<&ColorTween::get_duration, &ColorTween::set_duration>("duration");
    d.Property<&ColorTween::get_ignoreTimeScale, &ColorTween::set_ignoreTimeScale>("ignoreTimeScale");
    d.Method<&ColorTween::TweenValue>("TweenValue").Params({"floatPercentage"});
    d.Method<&ColorTween::AddOnChangedCallback>("AddOnChangedCallback").Params({"callback"});
    d.Method<&ColorTween::GetIgnoreTimescale>("GetIgnoreTimescale");
    d.Method<&ColorTween::GetDuration>("GetDuration");
    d.Method<&ColorTween::ValidTarget>("ValidTarget");
}
MANAGED_CLASS_DEFINE(ColorTween)

void ColorTween::TweenValue(float floatPercentage)
{
    if (!ValidTarget())
        return;
    Color newColor = Color::Lerp(m_StartColor, m_TargetColor, Mathf::Clamp01(floatPercentage));
    if (m_TweenMode == ColorTweenMode::RGB)
    {
        newColor.a = m_StartColor.a;
    }
    else if (m_TweenMode == ColorTweenMode::Alpha)
    {
        newColor.r = m_StartColor.r;
        newColor.g = m_StartColor.g;
        newColor.b = m_StartColor.b;
    }
    m_Target->Invoke(newColor);
}

void ColorTween::AddOnChangedCallback(Events::EventCallback<Color>* callback)
{
    if (!m_Target)
        m_Target = managed::New<ColorTweenCallback>();
    m_Target->AddListener(callback);
}

void FloatTween::Describe(managed::ClassBuilder<FloatTween>& d)
{
    using namespace managed;
    d.Name(kUINamespace, "FloatTween", kUIAssembly);
    d.Field("m_Target", &FloatTween::m_Target, kFieldPrivate);
    d.Field("m_StartValue", &FloatTween::m_StartValue, kFieldPrivate);
    d.Field("m_TargetValue", &FloatTween::m_TargetValue, kFieldPrivate);
    d.Field("m_Duration", &FloatTween::m_Duration, kFieldPrivate);
    d.Field("m_IgnoreTimeScale", &FloatTween::m_IgnoreTimeScale, kFieldPrivate);
    d.Property<&FloatTween::get_startValue, &FloatTween::set_startValue>("startValue");
    d.Property<&FloatTween::get_targetValue, &FloatTween::set_targetValue>("targetValue");
    d.Property<&FloatTween::get_duration, &FloatTween::set_duration>("duration");
    d.Property<&FloatTween::get_ignoreTimeScale, &FloatTween::set_ignoreTimeScale>("ignoreTimeScale");
    d.Method<&FloatTween::TweenValue>("TweenValue").Params({"floatPercentage"});
    d.Method<&FloatTween::AddOnChangedCallback>("AddOnChangedCallback").Params({"callback"});
    d.Method<&FloatTween::GetIgnoreTimescale>("GetIgnoreTimescale");
    d.Method<&FloatTween::GetDuration>("GetDuration");
    d.Method<&FloatTween::ValidTarget>("ValidTarget");
}
MANAGED_CLASS_DEFINE(FloatTween)

void FloatTween::TweenValue(float floatPercentage)
{
    if (!ValidTarget())
        return;
    const float p = Mathf::Clamp01(floatPercentage);
    m_Target->Invoke(m_StartValue + (m_TargetValue - m_StartValue) * p);
}

void FloatTween::AddOnChangedCallback(Events::EventCallback<float>* callback)
{
    if (!m_Target)
        m_Target = managed::New<FloatTweenCallback>();
    m_Target->AddListener(callback);
}
} // namespace VeltoEngine::UI

void managed::ClassOf<VeltoEngine::UI::ColorTweenMode>::Describe(ClassBuilder<VeltoEngine::UI::ColorTweenMode>& d)
{
    d.Name(VeltoEngine::kUINamespace, "ColorTweenMode", VeltoEngine::kUIAssembly).Defines(0, 2);
}
MANAGED_ENUM_DEFINE(VeltoEngine::UI::ColorTweenMode)
