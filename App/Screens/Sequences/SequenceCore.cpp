/*
 * Stateless arithmetic and table lookups behind the guided sequences' coroutines. The ratio
 * helpers reduce the screen size to an index that picks a script point's coordinates,
 * SmoothStepFloat gives the cover's alpha, and AimAt turns screen pixels into pointer coordinates.
 * StateRow cuts one state's steps out of the flat script for the runner.
 */
#include "App/Screens/Sequences/SequenceCore.h"

#include <cmath>

#include "App/Screens/Sequences/SequenceScript.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Exception.h"
#include "ScriptingApi/Core/Screen.h"

namespace Screens
{
managed::Ref<managed::Array<float>> NewAspectRatios()
{
    managed::Ref<managed::Array<float>> ratios = managed::NewArray<float>(5);
    const float values[] = {1.33f, 1.5f, 1.6f, 1.66f, 1.77f};
    for (int32_t i = 0; i < 5; ++i)
        (*ratios)[i] = values[i];
    return ratios;
}

int32_t AspectIndexFor(const managed::Array<float>& ratios, float width, float height)
{
    // 1920 x 1080 gives about 1.778, nearest 1.77, so index 4; 1024 x 768 gives about 1.333, so
    // index 0. The ratios array must hold at least five entries.
    const float aspect = width / height;
    int32_t index = 0;
    float best = 0.0f;
    for (int32_t i = 0; i < 5; ++i)
    {
        const float distance = std::fabs(aspect - ratios[i]);
        if (i == 0 || distance < best)
        {
            index = i;
            best = distance;
        }
    }
    return index;
}

float SmoothStepFloat(float from, float to, float t)
{
    // A late frame can pass t above 1, where the cubic turns back: 1.2 unclamped would weigh
    // 0.864.
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    t = -2.0f * t * t * t + 3.0f * t * t;
    return to * t + from * (1.0f - t);
}

VeltoEngine::Vector2 AimAt(VeltoEngine::Vector3 screenPoint, VeltoEngine::RectTransform& pointer, VeltoEngine::Vector2 k)
{
    const VeltoEngine::Vector2 anchorMin = pointer.get_anchorMin();
    const VeltoEngine::Vector2 anchorMax = pointer.get_anchorMax();
    const float width = static_cast<float>(VeltoEngine::Screen::get_width());
    const float height = static_cast<float>(VeltoEngine::Screen::get_height());
    // The anchors' midpoint is subtracted because an anchored position is relative to it. With
    // anchors at 0.5 and k zero, a point at 75% of the width gives 0.25 * 1024 = 256.
    return VeltoEngine::Vector2((screenPoint.x / width - (anchorMin.x + anchorMax.x) * 0.5f + k.x) * 1024.0f,
                                (screenPoint.y / height - (anchorMin.y + anchorMax.y) * 0.5f + k.y) * 768.0f);
}

managed::Ref<VeltoEngine::RectTransform> RectOf(VeltoEngine::Component* transform)
{
    if (transform == nullptr)
        managed::RaiseNullReferenceException();
    managed::Ref<VeltoEngine::RectTransform> rect = managed::As<VeltoEngine::RectTransform>(transform);
    if (!rect)
        managed::RaiseNullReferenceException();
    return rect;
}

std::span<const Step> StateRow(std::span<const Step> script, int32_t state)
{
    for (size_t i = 0; i < script.size(); ++i)
    {
        if (script[i].kind != StepKind::State || script[i].arg != state)
            continue;
        // The row runs up to the next State marker and leaves out both markers.
        size_t end = i + 1;
        while (end < script.size() && script[end].kind != StepKind::State)
            ++end;
        return script.subspan(i + 1, end - i - 1);
    }
    // Run ends the script on an empty row, so a gap in the state numbers stops it there.
    return {};
}

int32_t LastState(std::span<const Step> script)
{
    // Stays -1 when the script has no State step.
    int32_t last = -1;
    for (const Step& step : script)
        if (step.kind == StepKind::State && step.arg > last)
            last = step.arg;
    return last;
}
} // namespace Screens
