#pragma once

#include <cstdint>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/Utilities/Seam.h"

struct InputEventData;

// One entry of the clip stack.
struct GUIClip
{
    // In GUI coordinates of the whole pass: moved by the enclosing clip's
    // origin and scroll offset and cut to the enclosing clip.
    Rectf physicalRect;
    // As pushed.
    Rectf screenRect;
    // As pushed, plus what the enclosing clip cut away on the left or top.
    Vector2f scrollOffset;
    Vector2f renderOffset;
};

// Where drawing in a clip's local coordinates lands during Repaint.
struct GUIDeviceTransform
{
    // The target's size in pixels, as the screen size of pixel alignment.
    Vector2f screenSize;
    Rectf viewport;
    Matrix4x4f projection;
};

// Cuts `rect` to its intersection with `other`; width and height never drop
// below 0.
void IntersectRect(Rectf& rect, const Rectf& other);

// The device transform of a Repaint for one entry (the stack's top or the
// default entry) under the absolute GUI matrix, on a target of `screenSize`
// pixels at `pixelsPerPoint`.
GUIDeviceTransform ComputeGUIDeviceTransform(const GUIClip& entry, const Matrix4x4f& absolute, const Vector2f& screenSize,
                                             float pixelsPerPoint);
// The matrix that maps the rect's edges to 1/16 and 15/16 of the 16 x 16
// clip texture (an empty side maps with an infinite scale).
Matrix4x4f ComputeGUIClipTextureMatrix(const Rectf& rect);

// The graphics side of a Repaint. Null slots: the pass has no device to load
// (nothing is drawn yet), and only the event's coordinates are kept.
struct GUIClipDeviceServices
{
    // The pixel size of the active render texture, or of the display.
    Vector2f (*screenSize)(int32_t displayIndex) = nullptr;
    // Viewport, projection (view matrix identity) and the GUI matrices and
    // screen size used for pixel alignment.
    void (*setDeviceTransform)(const GUIDeviceTransform& transform) = nullptr;
    // The end of a GUI call: pixel alignment forgets the screen size.
    void (*clearScreenSize)() = nullptr;
    // The built-in "velto_GUIClipTextureMatrix".
    void (*setClipTextureMatrix)(const Matrix4x4f& matrix) = nullptr;
    // The rect snapped to device pixels through the GUI matrices last set,
    // and the pixel rect it covers.
    Rectf (*alignRectToDevice)(const Rectf& rect, Rectf& pixelRect) = nullptr;
    Vector2f (*alignPointToDevice)(const Vector2f& point) = nullptr;
};
VELTO_SEAM(GUIClipDeviceServices, GetGUIClipDeviceServices, "")
// The engine's graphics device and its screen-space texture drawing: the
// active render texture's or the display's size, the device's viewport,
// projection and view, its built-in clip-texture matrix, and the snapping of
// the GUI texture drawing. The module's start-up installs them.
GUIClipDeviceServices MakeEngineGUIClipDeviceServices();

// Without a device (or outside Repaint) the rect stays as it is, and so does
// its pixel rect.
Rectf AlignGUIRectToDevice(const Rectf& rect, Rectf* pixelRect = nullptr);
Vector2f AlignGUIPointToDevice(const Vector2f& point);
// Points the clip texture at the rect (local clip coordinates, aligned to
// device pixels first) for what is drawn next.
void SetGUIClipRect(const Rectf& rect);

// The clip stack of one display's GUI state: the GUI matrix, the event's
// mouse position and delta in the top clip's local coordinates, whether the
// mouse lies in the visible part, and during Repaint the device transform.
class GUIClipState
{
public:
    // Used in place of a top entry when the stack is empty.
    static constexpr Rectf kLimitRect{-10000.0f, -10000.0f, 40000.0f, 40000.0f};

    GUIClipState();

    void Push(InputEventData& event, const Rectf& rect, const Vector2f& scrollOffset, const Vector2f& renderOffset, bool resetOffset);
    // An empty stack logs "Invalid GUIClip stack popping" and keeps all.
    void Pop(InputEventData& event);
    // A matrix that cannot be inverted is refused with an error.
    void SetMatrix(InputEventData& event, const Matrix4x4f& matrix);
    const Matrix4x4f& GetMatrix() const { return m_Matrix; }

    void BeginOnGUI(InputEventData& event);
    // Reports and drops unbalanced pushes (not for Ignore or Used events) and
    // hands the event back in absolute coordinates.
    void EndOnGUI(InputEventData& event);
    void EndThroughException();

    // A point of the pass's GUI coordinates in the top clip's local ones.
    Vector2f ToClipSpace(const Vector2f& point) const;

    const Rectf& GetVisibleRect() const { return m_VisibleRect; }
    float GetMatrixScale() const { return m_MatrixScale; }
    bool IsMouseInside() const { return m_MouseInside != 0; }
    size_t GetCount() const { return m_Clips.size(); }
    const GUIClip& GetTop() const { return m_Clips.back(); }
    const Vector2f& GetAbsoluteMousePosition() const { return m_AbsoluteMousePosition; }

    // The display whose screen size a Repaint asks for, and the owning
    // state's pixels per point.
    void Attach(int32_t displayIndex, const float* pixelsPerPoint)
    {
        m_DisplayIndex = displayIndex;
        m_PixelsPerPoint = pixelsPerPoint;
    }

private:
    void Apply(InputEventData& event);
    void UpdateEventMouse(InputEventData& event);

    dynamic_array<GUIClip> m_Clips;
    Matrix4x4f m_Matrix;
    Matrix4x4f m_InverseMatrix;
    Matrix4x4f m_AbsoluteMatrix;
    Matrix4x4f m_InverseAbsoluteMatrix;
    Vector2f m_AbsoluteMousePosition{0.0f, 0.0f};
    Vector2f m_AbsoluteLastMousePosition{0.0f, 0.0f};
    Rectf m_VisibleRect{0.0f, 0.0f, 0.0f, 0.0f};
    float m_MatrixScale = 1.0f;
    int32_t m_MouseInside = 0;
    int32_t m_DisplayIndex = 0;
    const float* m_PixelsPerPoint = nullptr;
};
