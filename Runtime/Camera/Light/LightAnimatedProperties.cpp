/*
 * Lets the animation module read and write light settings as floats through pairs of plain
 * functions registered by property name. Most writers go through the light's own setters and so
 * get their limits and the full refresh. The halo and shadow writers instead unshare the record,
 * write it directly and notify listeners, refreshing less. One table serves all lights; it is
 * built at most once and lives until the cleanup.
 */
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Animation/Binding/GenericPropertyBinding.h"
#include "Runtime/Camera/Culling/VisibleLight.h"
#include "Runtime/Camera/Light/Light.h"
#include "Runtime/Camera/Light/LightRenderData.h"

// The light's table of animatable properties (binding kind 25): the colour's
// four channels, cookie size, halo, intensity, range, the four shadow
// settings, spot angle and colour temperature, registered only when the
// animation module is there.
namespace
{
constexpr int32_t kLightAnimationBindingKind = 25;

GenericPropertyBindingT* s_Binding = nullptr;

Light& AsLight(Object& target)
{
    return static_cast<Light&>(target);
}

// A float read as on or off.
bool IsOn(float value)
{
    // Values within 0.001 of zero are off, so 0.0005 is off while 0.5 and -1 are on.
    return value < -0.001f || value > 0.001f;
}

template <int Channel> float ColorChannel(Object& target)
{
    return AsLight(target).GetColor()[Channel];
}

template <int Channel> void SetColorChannel(Object& target, float value)
{
    Light& light = AsLight(target);
    // Taken as a copy on purpose: GetColor refers into the record, which SetColor may release when
    // it unshares. The copy also carries the other three channels through unchanged.
    ColorRGBAf color = light.GetColor();
    color[Channel] = value;
    light.SetColor(color);
}

float CookieSize(Object& target)
{
    return AsLight(target).GetRenderData().cookieSize;
}

void SetCookieSize(Object& target, float value)
{
    AsLight(target).SetCookieSize(value);
}

float DrawHalo(Object& target)
{
    return AsLight(target).GetRenderData().drawHalo ? 1.0f : 0.0f;
}

void SetDrawHalo(Object& target, float value)
{
    Light& light = AsLight(target);
    light.Unshare();
    // The pointer is fetched after Unshare, which may have replaced the record. Only the halo is
    // refreshed afterwards, not the spot terms, shader data or flare.
    light.GetSharedRenderData()->drawHalo = IsOn(value);
    light.NotifyChanged();
    light.UpdateHalo();
}

float Intensity(Object& target)
{
    return AsLight(target).GetIntensity();
}

void SetIntensity(Object& target, float value)
{
    AsLight(target).SetIntensity(value);
}

// The two area types reach as far as their area range.
float Range(Object& target)
{
    // UpdateSpotTerms derives areaRange from intensity and area size.
    const LightRenderData& data = AsLight(target).GetRenderData();
    return data.type == kLightRectangle || data.type == kLightDisc ? data.areaRange : data.range;
}

void SetRange(Object& target, float value)
{
    AsLight(target).SetRange(value);
}

template <float ShadowSettings::*Field> float Shadow(Object& target)
{
    return AsLight(target).GetRenderData().shadows.*Field;
}

template <float ShadowSettings::*Field> void SetShadow(Object& target, float value)
{
    Light& light = AsLight(target);
    light.Unshare();
    // The member pointer in the template lets one function pair serve all four shadow fields. The
    // value is stored as given and no derived data is recomputed.
    light.GetSharedRenderData()->shadows.*Field = value;
    light.NotifyChanged();
}

float SpotAngle(Object& target)
{
    return AsLight(target).GetSpotAngle();
}

void SetSpotAngle(Object& target, float value)
{
    AsLight(target).SetSpotAngle(value);
}

// The temperature in kelvin, as stored.
float ColorTemperature(Object& target)
{
    return AsLight(target).GetRenderData().colorTemperature;
}

void SetColorTemperature(Object& target, float value)
{
    AsLight(target).SetColorTemperature(value);
}
} // namespace

void Light::InitializeAnimatedProperties()
{
    IAnimationInterface* animation = GetAnimationInterface();
    // Repeated calls are harmless: an existing table is kept, and without the animation module
    // nothing is allocated.
    if (animation == nullptr || s_Binding != nullptr)
        return;
    s_Binding = new (VELTO_MALLOC_ALIGNED(kMemAnimation, sizeof(GenericPropertyBindingT), 8)) GenericPropertyBindingT();
    const AnimationValueType number = AnimationValueType::Float();
    // The names match the field names that Light::Transfer uses.
    s_Binding->Register("m_Color.r", number, &ColorChannel<0>, &SetColorChannel<0>, 0);
    s_Binding->Register("m_Color.g", number, &ColorChannel<1>, &SetColorChannel<1>, 0);
    s_Binding->Register("m_Color.b", number, &ColorChannel<2>, &SetColorChannel<2>, 0);
    s_Binding->Register("m_Color.a", number, &ColorChannel<3>, &SetColorChannel<3>, 0);
    // The leading :: is needed because inside this member function the bare name would find
    // Light::SetCookieSize. The same holds for the other setters written this way.
    s_Binding->Register("m_CookieSize", number, &CookieSize, &::SetCookieSize, 0);
    s_Binding->Register("m_DrawHalo", AnimationValueType::Bool(), &DrawHalo, &::SetDrawHalo, 0);
    s_Binding->Register("m_Intensity", number, &Intensity, &::SetIntensity, 0);
    s_Binding->Register("m_Range", number, &Range, &::SetRange, 0);
    s_Binding->Register("m_Shadows.m_Strength", number, &Shadow<&ShadowSettings::strength>, &SetShadow<&ShadowSettings::strength>, 0);
    s_Binding->Register("m_Shadows.m_Bias", number, &Shadow<&ShadowSettings::bias>, &SetShadow<&ShadowSettings::bias>, 0);
    s_Binding->Register("m_Shadows.m_NormalBias", number, &Shadow<&ShadowSettings::normalBias>, &SetShadow<&ShadowSettings::normalBias>,
                        0);
    s_Binding->Register("m_Shadows.m_NearPlane", number, &Shadow<&ShadowSettings::nearPlane>, &SetShadow<&ShadowSettings::nearPlane>, 0);
    s_Binding->Register("m_SpotAngle", number, &SpotAngle, &::SetSpotAngle, 0);
    s_Binding->Register("m_ColorTemperature", number, &ColorTemperature, &::SetColorTemperature, 0);
    animation->RegisterBinding(TypeOf<Light>(), kLightAnimationBindingKind, s_Binding);
}

void Light::CleanupAnimatedProperties()
{
    if (s_Binding == nullptr)
        return;
    // The table was built by placement new, so its destructor is called by hand before the memory
    // goes back under the same label.
    s_Binding->~GenericPropertyBindingT();
    VELTO_FREE(kMemAnimation, s_Binding);
    // Null lets a later InitializeAnimatedProperties build a new table.
    s_Binding = nullptr;
}
