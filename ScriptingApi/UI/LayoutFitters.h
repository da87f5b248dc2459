#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/UI/Layout.h"

// Self controllers that size their own rect transform: the control pass runs
// them before the groups on the same object. The content size fitter sizes
// to what the object's elements report, in the control pass; the aspect
// ratio fitter keeps a ratio and applies itself at once, from its hooks and
// setters. Main thread only.
namespace VeltoEngine::UI
{
class ContentSizeFitter : public UIEvents::UIBehaviour, public ILayoutSelfController
{
    MANAGED_CLASS(ContentSizeFitter, UIEvents::UIBehaviour)

public:
    enum class FitMode : int32_t
    {
        Unconstrained = 0,
        MinSize = 1,
        PreferredSize = 2,
    };

    FitMode get_horizontalFit() { return m_HorizontalFit; }
    void set_horizontalFit(FitMode value);
    FitMode get_verticalFit() { return m_VerticalFit; }
    void set_verticalFit(FitMode value);

    void OnEnable() override;
    void OnDisable() override;
    void OnRectTransformDimensionsChange() override;
    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;

protected:
    void SetDirty();

private:
    managed::Ref<RectTransform> get_rectTransform();
    void HandleSelfFittingAlongAxis(int32_t axis);

    FitMode m_HorizontalFit = FitMode::Unconstrained;
    FitMode m_VerticalFit = FitMode::Unconstrained;
    managed::Ref<RectTransform> m_Rect;
};

class AspectRatioFitter : public UIEvents::UIBehaviour, public ILayoutSelfController
{
    MANAGED_CLASS(AspectRatioFitter, UIEvents::UIBehaviour)

public:
    enum class AspectMode : int32_t
    {
        None = 0,
        WidthControlsHeight = 1,
        HeightControlsWidth = 2,
        FitInParent = 3,
        EnvelopeParent = 4,
    };

    AspectMode get_aspectMode() { return m_AspectMode; }
    void set_aspectMode(AspectMode value);
    float get_aspectRatio() { return m_AspectRatio; }
    // Width over height, at least 0.001; NaN keeps the current ratio.
    void set_aspectRatio(float value);

    void OnEnable() override;
    void OnDisable() override;
    void OnRectTransformDimensionsChange() override;
    // Nothing: the fitter applies itself outside the layout passes.
    void SetLayoutHorizontal() override {}
    void SetLayoutVertical() override {}

protected:
    void SetDirty();

private:
    managed::Ref<RectTransform> get_rectTransform();
    void UpdateRect();
    // The parent's rectangle size; (0, 0) without a rect-transform parent.
    Vector2 GetParentSize();
    // The size delta that gives the size on the axis under the anchors.
    float GetSizeDeltaToProduceSize(float size, int32_t axis);

    AspectMode m_AspectMode = AspectMode::None;
    float m_AspectRatio = 1.0f;
    managed::Ref<RectTransform> m_Rect;
};
} // namespace VeltoEngine::UI

MANAGED_ENUM(VeltoEngine::UI::ContentSizeFitter::FitMode)
MANAGED_ENUM(VeltoEngine::UI::AspectRatioFitter::AspectMode)
