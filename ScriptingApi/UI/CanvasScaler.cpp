/*
 * Works out two numbers for a root canvas, its scale factor and its reference pixels per unit.
 * Handle runs on enabling and on each Update, and chooses one handler by render mode first and
 * scale mode second. Every handler ends in SetScaleFactor and SetReferencePixelsPerUnit, the two
 * places that write to the canvas and remember what was written. OnDisable uses the same pair to
 * restore 1 and 100.
 */
#include "ScriptingApi/UI/CanvasScaler.h"

#include <cmath>

#include "Host/ManagedRuntime/Describe.h"
#include "ScriptingApi/Core/DocumentationAttributes.h"
#include "ScriptingApi/Core/Mathf.h"
#include "ScriptingApi/Core/ScreenQueries.h"
#include "ScriptingApi/Core/ScriptAttributes.h"
#include "ScriptingApi/UI/UI.h"

namespace VeltoEngine::UI
{
namespace
{
// Log and Pow in HandleScaleWithScreenSize must share this base; with another common base the
// scale would come out the same, apart from rounding.
constexpr float kLogBase = 2.0f;
constexpr float kSmallestResolution = 0.00001f;

// Physical units per inch, by PhysicalUnit.
float UnitsPerInch(CanvasScaler::PhysicalUnit unit)
{
    switch (unit)
    {
        case CanvasScaler::PhysicalUnit::Centimeters: return 2.54f;
        case CanvasScaler::PhysicalUnit::Millimeters: return 25.4f;
        case CanvasScaler::PhysicalUnit::Inches: return 1.0f;
        case CanvasScaler::PhysicalUnit::Points: return 72.0f;
        case CanvasScaler::PhysicalUnit::Picas: return 6.0f;
    }
    // Reached only by a value outside the enum, which is then treated as inches.
    return 1.0f;
}

// Relies on Sign giving 1 for 0; a sign of 0 would leave the result at 0. So -0.000002 becomes
// -0.00001, while 800 passes unchanged.
float AwayFromZero(float value)
{
    return Mathf::Abs(value) < kSmallestResolution ? kSmallestResolution * Mathf::Sign(value) : value;
}
} // namespace

void CanvasScaler::set_scaleFactor(float value)
{
    // Zero and negative values become 0.01, so a scale set here stays positive.
    m_ScaleFactor = Mathf::Max(0.01f, value);
}

void CanvasScaler::set_referenceResolution(Vector2 value)
{
    // The axes are treated separately: (0, 600) becomes (0.00001, 600).
    m_ReferenceResolution = Vector2(AwayFromZero(value.x), AwayFromZero(value.y));
}

void CanvasScaler::set_defaultSpriteDPI(float value)
{
    // This value is the divisor in HandleConstantPhysicalSize, so the floor of 1 keeps that
    // division away from zero.
    m_DefaultSpriteDPI = Mathf::Max(1.0f, value);
}

void CanvasScaler::OnEnable()
{
    UIBehaviour::OnEnable();
    // Fetched before Handle, which does nothing without a canvas.
    m_Canvas = GetComponent<Canvas>();
    Handle();
}

// Restoring through the setters keeps the remembered values in step with the canvas, so the next
// OnEnable compares its results against 1 and 100 and writes whatever differs.
void CanvasScaler::OnDisable()
{
    // A canvas gone since the last write takes nothing: there is nothing left
    // to restore.
    SetScaleFactor(1.0f);
    SetReferencePixelsPerUnit(100.0f);
    UIBehaviour::OnDisable();
}

void CanvasScaler::Update()
{
    Handle();
}

void CanvasScaler::Handle()
{
    // The existence test has to come first, since the second test calls into the canvas. A scaler
    // on a nested canvas leaves both values alone.
    if (!Object::op_Implicit(m_Canvas.Get()) || !m_Canvas->get_isRootCanvas())
        return;
    if (m_Canvas->get_renderMode() == RenderMode::WorldSpace)
    {
        HandleWorldCanvas();
        return;
    }
    // A mode outside the enum matches no case, so the canvas keeps the values it last received.
    switch (m_UiScaleMode)
    {
        case ScaleMode::ConstantPixelSize: HandleConstantPixelSize(); break;
        case ScaleMode::ScaleWithScreenSize: HandleScaleWithScreenSize(); break;
        case ScaleMode::ConstantPhysicalSize: HandleConstantPhysicalSize(); break;
    }
}

void CanvasScaler::HandleWorldCanvas()
{
    // In world space the dynamic pixels per unit take the place of the scale factor, so
    // m_ScaleFactor has no effect here.
    SetScaleFactor(m_DynamicPixelsPerUnit);
    SetReferencePixelsPerUnit(m_ReferencePixelsPerUnit);
}

void CanvasScaler::HandleConstantPixelSize()
{
    SetScaleFactor(m_ScaleFactor);
    SetReferencePixelsPerUnit(m_ReferencePixelsPerUnit);
}

void CanvasScaler::HandleScaleWithScreenSize()
{
    ScreenQueries& screen = GetScreenQueries();
    Vector2 screenSize(static_cast<float>(screen.ScreenWidth()), static_cast<float>(screen.ScreenHeight()));
    const int32_t display = m_Canvas->get_targetDisplay();
    // Display 0 uses the screen size read above, and so does an index with no display behind it.
    // With two displays, index 1 reads its own size and index 2 falls back to the screen.
    if (display > 0 && display < screen.DisplayCount())
    {
        int32_t width = 0;
        int32_t height = 0;
        screen.DisplayRenderingSize(display, width, height);
        screenSize = Vector2(static_cast<float>(width), static_cast<float>(height));
    }

    float scale = 0.0f;
    switch (m_ScreenMatchMode)
    {
        case ScreenMatchMode::MatchWidthOrHeight:
        {
            // Averaging in log space: a screen twice as wide and half as
            // high as the reference scales by 1 at match 0.5.
            const float logWidth = Mathf::Log(screenSize.x / m_ReferenceResolution.x, kLogBase);
            const float logHeight = Mathf::Log(screenSize.y / m_ReferenceResolution.y, kLogBase);
            // For a reference of 800 x 600 and a screen of 1600 x 600 the logs are 1 and 0. Match
            // 0 gives scale 2, match 1 gives 1, and match 0.5 gives 2 to the power 0.5, about
            // 1.41, where a plain average would give 1.5. The clamp makes a match of 1.5 act as 1.
            const float logWeighted = logWidth + (logHeight - logWidth) * Mathf::Clamp01(m_MatchWidthOrHeight);
            scale = Mathf::Pow(kLogBase, logWeighted);
            break;
        }
        // The smaller ratio keeps the canvas at least as large as the reference on both axes: 1600
        // x 600 against 800 x 600 gives scale 1 and a canvas of 1600 x 600 units.
        case ScreenMatchMode::Expand:
            scale = Mathf::Min(screenSize.x / m_ReferenceResolution.x, screenSize.y / m_ReferenceResolution.y);
            break;
        // The larger ratio keeps the canvas within the reference on both axes: the same screen
        // gives scale 2 and a canvas of 800 x 300 units.
        case ScreenMatchMode::Shrink:
            scale = Mathf::Max(screenSize.x / m_ReferenceResolution.x, screenSize.y / m_ReferenceResolution.y);
            break;
    }
    SetScaleFactor(scale);
    SetReferencePixelsPerUnit(m_ReferencePixelsPerUnit);
}

void CanvasScaler::HandleConstantPhysicalSize()
{
    float dpi = GetScreenQueries().ScreenDpi();
    // A reading of 0 stands for an unknown density.
    if (dpi == 0.0f)
        dpi = m_FallbackScreenDPI;
    const float target = UnitsPerInch(m_PhysicalUnit);
    // Pixels per inch over units per inch gives pixels per unit: 96 dpi in points is 96 / 72,
    // about 1.33, so 72 units span 96 pixels, one inch.
    SetScaleFactor(dpi / target);
    // Converts by the sprite's density rather than the screen's. With the defaults this is 100 *
    // 72 / 96 = 75, so a 96-pixel sprite at 100 pixels per unit measures 96 * 75 / 100 = 72
    // points, one inch.
    SetReferencePixelsPerUnit(m_ReferencePixelsPerUnit * target / m_DefaultSpriteDPI);
}

void CanvasScaler::SetScaleFactor(float scaleFactor)
{
    // Compared with the remembered value, not with the canvas's own, so a scale that other code
    // sets on the canvas stays until the computed one changes.
    if (scaleFactor == m_PrevScaleFactor)
        return;
    // The value is remembered only once the canvas took it.
    if (!Object::op_Implicit(m_Canvas.Get()))
        return;
    m_Canvas->set_scaleFactor(scaleFactor);
    m_PrevScaleFactor = scaleFactor;
}

void CanvasScaler::SetReferencePixelsPerUnit(float referencePixelsPerUnit)
{
    if (referencePixelsPerUnit == m_PrevReferencePixelsPerUnit)
        return;
    // Leaving before the value is remembered keeps it pending, so a later call with the same
    // number still writes it once there is a canvas.
    if (!Object::op_Implicit(m_Canvas.Get()))
        return;
    m_Canvas->set_referencePixelsPerUnit(referencePixelsPerUnit);
    m_PrevReferencePixelsPerUnit = referencePixelsPerUnit;
}

void CanvasScaler::Describe(managed::ClassBuilder<CanvasScaler>& d)
{
    using namespace managed;
    // Family is the managed term for protected: managed subclasses may override these methods,
    // though they are public in C++.
    constexpr uint32_t kHook = kMethodFamily | kMethodVirtual;
    constexpr uint32_t kHandler = kMethodFamily | kMethodVirtual;
    d.Name(kUINamespace, "CanvasScaler", kUIAssembly).Attribute<AddComponentMenu>("Layout/Canvas Scaler");
    d.Field("m_UiScaleMode", &CanvasScaler::m_UiScaleMode, kFieldFamily)
        .SerializeField()
        .Attribute<HoverTextAttribute>("Determines how UI elements in the Canvas are scaled.");
    d.Field("m_ReferencePixelsPerUnit", &CanvasScaler::m_ReferencePixelsPerUnit, kFieldFamily)
        .SerializeField()
        .Attribute<HoverTextAttribute>(
            "If a sprite has this 'Pixels Per Unit' setting, then one pixel in the sprite will cover one unit in the UI.");
    d.Field("m_ScaleFactor", &CanvasScaler::m_ScaleFactor, kFieldFamily)
        .SerializeField()
        .Attribute<HoverTextAttribute>("Scales all UI elements in the Canvas by this factor.");
    d.Field("m_ReferenceResolution", &CanvasScaler::m_ReferenceResolution, kFieldFamily)
        .SerializeField()
        .Attribute<HoverTextAttribute>(
            "The resolution the UI layout is designed for. If the screen resolution is larger, the UI will be scaled up, and if it's "
            "smaller, the UI will be scaled down. This is done in accordance with the Screen Match Mode.");
    d.Field("m_ScreenMatchMode", &CanvasScaler::m_ScreenMatchMode, kFieldFamily)
        .SerializeField()
        .Attribute<HoverTextAttribute>(
            "A mode used to scale the canvas area if the aspect ratio of the current resolution doesn't fit the reference resolution.");
    d.Field("m_MatchWidthOrHeight", &CanvasScaler::m_MatchWidthOrHeight, kFieldFamily)
        .SerializeField()
        .Attribute<HoverTextAttribute>("Determines if the scaling is using the width or height as reference, or a mix in between.");
    d.Field("m_PhysicalUnit", &CanvasScaler::m_PhysicalUnit, kFieldFamily)
        .SerializeField()
        .Attribute<HoverTextAttribute>("The physical unit to specify positions and sizes in.");
    d.Field("m_FallbackScreenDPI", &CanvasScaler::m_FallbackScreenDPI, kFieldFamily)
        .SerializeField()
        .Attribute<HoverTextAttribute>("The DPI to assume if the screen DPI is not known.");
    d.Field("m_DefaultSpriteDPI", &CanvasScaler::m_DefaultSpriteDPI, kFieldFamily)
        .SerializeField()
        .Attribute<HoverTextAttribute>(
            "The pixels per inch to use for sprites that have a 'Pixels Per Unit' setting that matches the 'Reference Pixels Per Unit' "
            "setting.");
    d.Field("m_DynamicPixelsPerUnit", &CanvasScaler::m_DynamicPixelsPerUnit, kFieldFamily)
        .SerializeField()
        .Attribute<HoverTextAttribute>("The amount of pixels per unit to use for dynamically created bitmaps in the UI, such as Text.");
    // These three are runtime state and carry no SerializeField, unlike the settings above.
    d.Field("m_Canvas", &CanvasScaler::m_Canvas, kFieldPrivate);
    d.Field("m_PrevScaleFactor", &CanvasScaler::m_PrevScaleFactor, kFieldPrivate);
    d.Field("m_PrevReferencePixelsPerUnit", &CanvasScaler::m_PrevReferencePixelsPerUnit, kFieldPrivate);

    // Script writes go through the setters, so the limits on scale factor, reference resolution
    // and sprite DPI apply to them.
    d.Property<&CanvasScaler::get_uiScaleMode, &CanvasScaler::set_uiScaleMode>("uiScaleMode");
    d.Property<&CanvasScaler::get_referencePixelsPerUnit, &CanvasScaler::set_referencePixelsPerUnit>("referencePixelsPerUnit");
    d.Property<&CanvasScaler::get_scaleFactor, &CanvasScaler::set_scaleFactor>("scaleFactor");
    d.Property<&CanvasScaler::get_referenceResolution, &CanvasScaler::set_referenceResolution>("referenceResolution");
    d.Property<&CanvasScaler::get_screenMatchMode, &CanvasScaler::set_screenMatchMode>("screenMatchMode");
    d.Property<&CanvasScaler::get_matchWidthOrHeight, &CanvasScaler::set_matchWidthOrHeight>("matchWidthOrHeight");
    d.Property<&CanvasScaler::get_physicalUnit, &CanvasScaler::set_physicalUnit>("physicalUnit");
    d.Property<&CanvasScaler::get_fallbackScreenDPI, &CanvasScaler::set_fallbackScreenDPI>("fallbackScreenDPI");
    d.Property<&CanvasScaler::get_defaultSpriteDPI, &CanvasScaler::set_defaultSpriteDPI>("defaultSpriteDPI");
    d.Property<&CanvasScaler::get_dynamicPixelsPerUnit, &CanvasScaler::set_dynamicPixelsPerUnit>("dynamicPixelsPerUnit");

    d.Method<&CanvasScaler::OnEnable>("OnEnable", kHook);
    d.Method<&CanvasScaler::OnDisable>("OnDisable", kHook);
    // The engine finds this message by its name, so changing the string would end the per-frame
    // handling.
    d.Method<&CanvasScaler::Update>("Update", kMethodFamily);
    d.Method<&CanvasScaler::Handle>("Handle", kHandler);
    d.Method<&CanvasScaler::HandleWorldCanvas>("HandleWorldCanvas", kHandler);
    d.Method<&CanvasScaler::HandleConstantPixelSize>("HandleConstantPixelSize", kHandler);
    d.Method<&CanvasScaler::HandleScaleWithScreenSize>("HandleScaleWithScreenSize", kHandler);
    d.Method<&CanvasScaler::HandleConstantPhysicalSize>("HandleConstantPhysicalSize", kHandler);
    d.Method<&CanvasScaler::SetScaleFactor>("SetScaleFactor", kMethodFamily).Params({"scaleFactor"});
    d.Method<&CanvasScaler::SetReferencePixelsPerUnit>("SetReferencePixelsPerUnit", kMethodFamily).Params({"referencePixelsPerUnit"});
}
MANAGED_CLASS_DEFINE(CanvasScaler)
} // namespace VeltoEngine::UI

// The bounds are the lowest and highest enumerator, 0 to 2 for the two mode enums and 0 to 4 for
// the physical units, so adding an enumerator at the end means raising the upper one.
void managed::ClassOf<VeltoEngine::UI::CanvasScaler::ScaleMode>::Describe(ClassBuilder<VeltoEngine::UI::CanvasScaler::ScaleMode>& d)
{
    d.Name(VeltoEngine::kUINamespace, "ScaleMode", VeltoEngine::kUIAssembly).NestedIn<VeltoEngine::UI::CanvasScaler>().Defines(0, 2);
}
MANAGED_ENUM_DEFINE(VeltoEngine::UI::CanvasScaler::ScaleMode)

void managed::ClassOf<VeltoEngine::UI::CanvasScaler::ScreenMatchMode>::Describe(
    ClassBuilder<VeltoEngine::UI::CanvasScaler::ScreenMatchMode>& d)
{
    d.Name(VeltoEngine::kUINamespace, "ScreenMatchMode", VeltoEngine::kUIAssembly).NestedIn<VeltoEngine::UI::CanvasScaler>().Defines(0, 2);
}
MANAGED_ENUM_DEFINE(VeltoEngine::UI::CanvasScaler::ScreenMatchMode)

void managed::ClassOf<VeltoEngine::UI::CanvasScaler::PhysicalUnit>::Describe(ClassBuilder<VeltoEngine::UI::CanvasScaler::PhysicalUnit>& d)
{
    d.Name(VeltoEngine::kUINamespace, "PhysicalUnit", VeltoEngine::kUIAssembly).NestedIn<VeltoEngine::UI::CanvasScaler>().Defines(0, 4);
}
MANAGED_ENUM_DEFINE(VeltoEngine::UI::CanvasScaler::PhysicalUnit)
