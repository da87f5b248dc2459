#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/Vector.h"
#include "ScriptingApi/UI/Events/UIBehaviour.h"
#include "ScriptingApi/UIModule/Canvas.h"

// Decides the scale factor and reference pixels per unit of the root canvas
// it sits on, every frame, and writes each to the canvas only when it changed
// since the last write. Settings take effect at the next handling. The screen
// and display sizes and dots per inch come from GetScreenQueries().
namespace VeltoEngine::UI
{
class CanvasScaler : public UIEvents::UIBehaviour
{
    MANAGED_CLASS(CanvasScaler, UIEvents::UIBehaviour)

public:
    enum class ScaleMode : int32_t
    {
        ConstantPixelSize = 0,
        ScaleWithScreenSize = 1,
        ConstantPhysicalSize = 2,
    };
    enum class ScreenMatchMode : int32_t
    {
        MatchWidthOrHeight = 0,
        Expand = 1,
        Shrink = 2,
    };
    enum class PhysicalUnit : int32_t
    {
        Centimeters = 0,
        Millimeters = 1,
        Inches = 2,
        Points = 3,
        Picas = 4,
    };

    ScaleMode get_uiScaleMode() const { return m_UiScaleMode; }
    void set_uiScaleMode(ScaleMode value) { m_UiScaleMode = value; }
    float get_referencePixelsPerUnit() const { return m_ReferencePixelsPerUnit; }
    void set_referencePixelsPerUnit(float value) { m_ReferencePixelsPerUnit = value; }
    float get_scaleFactor() const { return m_ScaleFactor; }
    // At least 0.01.
    void set_scaleFactor(float value);
    Vector2 get_referenceResolution() const { return m_ReferenceResolution; }
    // A component nearer 0 than 0.00001 becomes 0.00001 with its sign (0
    // counts as positive), so the ratios to the screen stay finite.
    void set_referenceResolution(Vector2 value);
    ScreenMatchMode get_screenMatchMode() const { return m_ScreenMatchMode; }
    void set_screenMatchMode(ScreenMatchMode value) { m_ScreenMatchMode = value; }
    float get_matchWidthOrHeight() const { return m_MatchWidthOrHeight; }
    void set_matchWidthOrHeight(float value) { m_MatchWidthOrHeight = value; }
    PhysicalUnit get_physicalUnit() const { return m_PhysicalUnit; }
    void set_physicalUnit(PhysicalUnit value) { m_PhysicalUnit = value; }
    float get_fallbackScreenDPI() const { return m_FallbackScreenDPI; }
    void set_fallbackScreenDPI(float value) { m_FallbackScreenDPI = value; }
    float get_defaultSpriteDPI() const { return m_DefaultSpriteDPI; }
    // At least 1.
    void set_defaultSpriteDPI(float value);
    float get_dynamicPixelsPerUnit() const { return m_DynamicPixelsPerUnit; }
    void set_dynamicPixelsPerUnit(float value) { m_DynamicPixelsPerUnit = value; }

    void OnEnable() override;
    void OnDisable() override;
    // The engine's "Update" message.
    void Update();

    // In slot order. Only a root canvas is handled; a world-space one
    // follows dynamicPixelsPerUnit whatever the mode.
    virtual void Handle();
    virtual void HandleWorldCanvas();
    virtual void HandleConstantPixelSize();
    virtual void HandleScaleWithScreenSize();
    virtual void HandleConstantPhysicalSize();

    // Written to the canvas only when it differs (exactly) from the value
    // last written.
    void SetScaleFactor(float scaleFactor);
    void SetReferencePixelsPerUnit(float referencePixelsPerUnit);

private:
    ScaleMode m_UiScaleMode = ScaleMode::ConstantPixelSize;
    float m_ReferencePixelsPerUnit = 100.0f;
    float m_ScaleFactor = 1.0f;
    Vector2 m_ReferenceResolution = Vector2(800.0f, 600.0f);
    ScreenMatchMode m_ScreenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    float m_MatchWidthOrHeight = 0.0f;
    PhysicalUnit m_PhysicalUnit = PhysicalUnit::Points;
    float m_FallbackScreenDPI = 96.0f;
    float m_DefaultSpriteDPI = 96.0f;
    float m_DynamicPixelsPerUnit = 1.0f;
    managed::Ref<Canvas> m_Canvas;
    float m_PrevScaleFactor = 1.0f;
    float m_PrevReferencePixelsPerUnit = 100.0f;
};
} // namespace VeltoEngine::UI

MANAGED_ENUM(VeltoEngine::UI::CanvasScaler::ScaleMode)
MANAGED_ENUM(VeltoEngine::UI::CanvasScaler::ScreenMatchMode)
MANAGED_ENUM(VeltoEngine::UI::CanvasScaler::PhysicalUnit)
