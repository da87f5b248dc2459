#include "Runtime/Graphics/LineRenderer/Component/LineRenderer.bindings.h"

#include "Runtime/Graphics/LineRenderer/Component/LineRenderer.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

namespace
{
LineRenderer& LineOrThrow(ScriptingObjectPtr self)
{
    return *ScriptingObjectToNativeOrThrow<LineRenderer>(&self);
}

// A key value for the width: relative to the multiplier. A multiplier of 0
// draws nothing whatever the curve holds; the width itself is kept there, so
// that no key becomes infinite or not a number.
float WidthKeyValue(const LineParameters& parameters, float width)
{
    return parameters.widthMultiplier > 0.0f ? width / parameters.widthMultiplier : width;
}
} // namespace

void LineRenderer_set_startWidth(ScriptingObjectPtr self, float width)
{
    LineRenderer& line = LineOrThrow(self);
    LineParameters& parameters = line.GetWritableParameters();
    AnimationCurve& curve = parameters.widthCurve;
    const float value = WidthKeyValue(parameters, width);
    if (curve.GetKeyCount() == 0)
    {
        const AnimationCurve::KeyframeType key(0.0f, value);
        curve.SetKeys(&key, 1);
    }
    else
    {
        curve.GetKey(0).value = value;
        curve.InvalidateCache();
    }
}

void LineRenderer_set_endWidth(ScriptingObjectPtr self, float width)
{
    LineRenderer& line = LineOrThrow(self);
    LineParameters& parameters = line.GetWritableParameters();
    AnimationCurve& curve = parameters.widthCurve;
    const float value = WidthKeyValue(parameters, width);
    if (curve.GetKeyCount() > 1)
    {
        curve.GetKey(curve.GetKeyCount() - 1).value = value;
        curve.InvalidateCache();
    }
    else
        curve.AddKey(AnimationCurve::KeyframeType(1.0f, value));
}

void LineRenderer_SetPosition_Injected(ScriptingObjectPtr self, int32_t index, const Vector3f* position)
{
    LineOrThrow(self).SetPosition(index, *position);
}
