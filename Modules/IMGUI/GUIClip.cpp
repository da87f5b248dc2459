/*
 * Maintains a stack of nested clips and the GUI matrix, and derives the visible rect, the event's
 * clip-local mouse values and the device transform from them. BeginOnGUI saves the event's mouse
 * values and resets the stack; Push, Pop and SetMatrix then change the stack or matrix and, on
 * success, finish in Apply, which recomputes everything derived. EndOnGUI writes the saved mouse
 * values back to the event. Apply touches the drawing device only for a Repaint event, through
 * service slots that may be null.
 */
#include "Modules/IMGUI/GUIClip.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Modules/IMGUI/GUIState.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Misc/InputEventData.h"

namespace
{
// Sizes at or below this count as empty when Apply computes the visible rect.
constexpr float kDegenerateSize = 1e-5f;
constexpr float kPerspectiveLimit = 1e-7f;

// The point (z 0) through the matrix, divided by w; a w this close to 0 has
// no meaningful image and gives the origin.
Vector2f TransformPerspective(const Matrix4x4f& m, const Vector2f& p)
{
    const Vector4f r = m.MultiplyVector4(Vector4f(p.x, p.y, 0.0f, 1.0f));
    if (std::fabs(r.w) <= kPerspectiveLimit)
        return Vector2f(0.0f, 0.0f);
    return Vector2f(r.x / r.w, r.y / r.w);
}

// Measures how long a unit step along one axis becomes under the matrix, which is the scale along
// that axis even when the matrix rotates. Translation sits in another column and has no influence.
float ColumnLength(const Matrix4x4f& m, int column)
{
    const Vector4f c = m.GetColumn(column);
    return std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z);
}

// Stands in for the top clip while the stack is empty, so ComputeGUIDeviceTransform needs no
// special case.
GUIClip DefaultTopEntry()
{
    GUIClip entry;
    entry.physicalRect = GUIClipState::kLimitRect;
    entry.screenRect = GUIClipState::kLimitRect;
    entry.scrollOffset = Vector2f(10000.0f, 10000.0f);
    entry.renderOffset = Vector2f(0.0f, 0.0f);
    return entry;
}

// The minimum edges belong to the rect and the maximum edges do not: for a span from 0 to 100, 0
// is inside and 100 is outside. Two clips that share an edge therefore never both contain the same
// point.
bool InHalfOpen(const Vector2f& q, float xMin, float yMin, float xMax, float yMax)
{
    return xMin <= q.x && q.x < xMax && yMin <= q.y && q.y < yMax;
}
} // namespace

void IntersectRect(Rectf& rect, const Rectf& other)
{
    const float x0 = std::max(rect.x, other.x);
    const float y0 = std::max(rect.y, other.y);
    const float x1 = std::min(rect.x + rect.width, other.x + other.width);
    const float y1 = std::min(rect.y + rect.height, other.y + other.height);
    rect.x = x0;
    rect.y = y0;
    // Rects that do not meet get size 0 instead of a negative one. Spans 0 to 10 and 20 to 25 give
    // x 20 and width 0.
    rect.width = std::max(x1 - x0, 0.0f);
    rect.height = std::max(y1 - y0, 0.0f);
}

GUIDeviceTransform ComputeGUIDeviceTransform(const GUIClip& entry, const Matrix4x4f& absolute, const Vector2f& screenSize,
                                             float pixelsPerPoint)
{
    const Rectf& physical = entry.physicalRect;
    // The share of the screen the clip covers; a clip 400 wide on a screen 800 wide gives 0.5. The
    // screen size is a divisor, so it must not be 0; Apply checks this before calling.
    const Vector3f s(std::max(physical.width, 0.0f) / screenSize.x, std::max(physical.height, 0.0f) / screenSize.y, 1.0f);
    const Vector2f a = TransformPerspective(absolute, Vector2f(physical.x - entry.renderOffset.x, physical.y - entry.renderOffset.y));
    Matrix4x4f translate;
    translate.SetTranslate(Vector3f(s.x * a.x, s.y * a.y, 0.0f));
    Matrix4x4f scale;
    scale.SetScale(s);
    // A point is scaled first and translated second, which is why the translation above is already
    // multiplied by the scale.
    const Matrix4x4f t = translate * scale;

    GUIDeviceTransform result;
    result.screenSize = screenSize;
    result.viewport = Rectf(0.0f, 0.0f, std::round(screenSize.x), std::round(screenSize.y));
    const Vector2f b = TransformPerspective(absolute, Vector2f(-entry.scrollOffset.x, -entry.scrollOffset.y));
    const Matrix4x4f m = t * absolute;
    const float left = s.x * b.x;
    const float top = s.y * b.y;
    Matrix4x4f ortho;
    // The larger y is passed before the smaller one, so y grows downward. For an identity matrix,
    // screen width 800, one pixel per point and an unscrolled clip at x 100 with width 400, local
    // x 0 becomes 50 in a range of 0 to 400. That is one eighth of the screen, or pixel 100, where
    // the clip begins.
    ortho.SetOrtho(left, left + physical.width / pixelsPerPoint, top + physical.height / pixelsPerPoint, top, -1.0f, 100.0f);
    result.projection = ortho * m;
    return result;
}

// Maps the rect onto 0.0625 to 0.9375 in both directions, leaving a margin of 0.0625 on each side.
// With x 10 and width 100 the scale is 0.00875 and the offset -0.025, so x 10 gives 0.0625 and x
// 110 gives 0.9375. The third output is always 1, whatever the input z.
Matrix4x4f ComputeGUIClipTextureMatrix(const Rectf& rect)
{
    const float infinity = std::numeric_limits<float>::infinity();
    const float sx = rect.width > 0.0f ? 0.875f / rect.width : infinity;
    const float sy = rect.height > 0.0f ? 0.875f / rect.height : infinity;
    Matrix4x4f m;
    m.SetZero();
    m.Get(0, 0) = sx;
    m.Get(0, 3) = 0.0625f - rect.x * sx;
    m.Get(1, 1) = sy;
    m.Get(1, 3) = 0.0625f - rect.y * sy;
    m.Get(2, 3) = 1.0f;
    m.Get(3, 3) = 1.0f;
    return m;
}

Rectf AlignGUIRectToDevice(const Rectf& rect, Rectf* pixelRect)
{
    // Starts as a copy of the input, so the caller still gets a usable pixel rect when no
    // alignment service is installed.
    Rectf pixels = rect;
    const GUIClipDeviceServices& device = GetGUIClipDeviceServices();
    const Rectf aligned = device.alignRectToDevice != nullptr ? device.alignRectToDevice(rect, pixels) : rect;
    if (pixelRect != nullptr)
        *pixelRect = pixels;
    return aligned;
}

Vector2f AlignGUIPointToDevice(const Vector2f& point)
{
    const GUIClipDeviceServices& device = GetGUIClipDeviceServices();
    return device.alignPointToDevice != nullptr ? device.alignPointToDevice(point) : point;
}

void SetGUIClipRect(const Rectf& rect)
{
    const GUIClipDeviceServices& device = GetGUIClipDeviceServices();
    // The rect is snapped before the matrix is built, so the clip edges follow the aligned rect
    // rather than the requested one.
    if (device.setClipTextureMatrix != nullptr)
        device.setClipTextureMatrix(ComputeGUIClipTextureMatrix(AlignGUIRectToDevice(rect)));
}

GUIClipState::GUIClipState() : m_Clips(kMemEditorGui)
{
    m_Matrix.SetIdentity();
    m_InverseMatrix.SetIdentity();
    m_AbsoluteMatrix.SetIdentity();
    m_InverseAbsoluteMatrix.SetIdentity();
}

// Converts the rect from the enclosing clip's content space to the space of the physical rects,
// cuts it to the enclosing clip and stores the result as the new top. With resetOffset the given
// scroll offset is not used; scroll and size are derived from the GUI matrix instead.
void GUIClipState::Push(InputEventData& event, const Rectf& rect, const Vector2f& scrollOffset, const Vector2f& renderOffset,
                        bool resetOffset)
{
    float x = rect.x;
    float y = rect.y;
    float xMax = x + rect.width;
    float yMax = y + rect.height;
    Vector2f scroll = scrollOffset;
    Vector2f enclosingRender(0.0f, 0.0f);
    if (!m_Clips.empty())
    {
        const GUIClip& e = m_Clips.back();
        // Where the enclosing clip's content origin lies: its corner moved by its scroll. With a
        // corner at 100 and a scroll of -30, a rect at x 10 and 50 wide spans 80 to 130.
        const float ox = e.physicalRect.x + e.scrollOffset.x;
        const float oy = e.physicalRect.y + e.scrollOffset.y;
        x += ox;
        xMax += ox;
        y += oy;
        yMax += oy;
        // What the enclosing clip cuts away on the left or top moves into
        // the scroll offset, so the content keeps its place.
        if (x < e.physicalRect.x)
        {
            // Continuing that example, x 80 lies 20 left of the corner at 100, so the scroll drops
            // by 20 and x becomes 100. The content origin, corner plus scroll, is still 80.
            scroll.x += x - e.physicalRect.x;
            x = e.physicalRect.x;
        }
        if (y < e.physicalRect.y)
        {
            scroll.y += y - e.physicalRect.y;
            y = e.physicalRect.y;
        }
        xMax = std::min(xMax, e.physicalRect.x + e.physicalRect.width);
        yMax = std::min(yMax, e.physicalRect.y + e.physicalRect.height);
        // Runs after the cut to the right edge, so a rect wholly outside the enclosing clip ends
        // up with width 0 and not a negative one.
        xMax = std::max(xMax, x);
        yMax = std::max(yMax, y);
        enclosingRender = e.renderOffset;
    }
    float width = xMax - x;
    float height = yMax - y;

    GUIClip entry;
    entry.screenRect = rect;
    if (!resetOffset)
    {
        entry.physicalRect = Rectf(x, y, width, height);
        entry.scrollOffset = scroll;
        entry.renderOffset = Vector2f(enclosingRender.x + renderOffset.x, enclosingRender.y + renderOffset.y);
    }
    else
    {
        // The inverse of the matrix scale. The small addend keeps a scale of 0 from dividing by
        // zero.
        const float fx = 1.0f / (m_Matrix.Get(0, 0) + 1e-6f);
        const float fy = 1.0f / (m_Matrix.Get(1, 1) + 1e-6f);
        // Shrinks or grows the rect around its centre. At scale 2 the factor is about 0.5, so x
        // 100 with width 200 becomes x 150 with width 100, and the centre stays at 200.
        x += width * (1.0f - fx) * 0.5f;
        y += height * (1.0f - fy) * 0.5f;
        width *= fx;
        height *= fy;
        // Replaces the scroll collected above with the matrix translation, brought to the same
        // scale as the rect.
        scroll = Vector2f(m_Matrix.Get(0, 3) * fx, m_Matrix.Get(1, 3) * fy);
        entry.physicalRect = Rectf(x, y, width, height);
        entry.scrollOffset = scroll;
        entry.renderOffset = Vector2f(scroll.x + x + renderOffset.x, scroll.y + y + renderOffset.y);
    }
    m_Clips.push_back(entry);
    Apply(event);
}

void GUIClipState::Pop(InputEventData& event)
{
    if (m_Clips.empty())
    {
        // The event and the derived state stay as they were, since Apply is not reached.
        ErrorString("Invalid GUIClip stack popping");
        return;
    }
    m_Clips.pop_back();
    Apply(event);
}

void GUIClipState::SetMatrix(InputEventData& event, const Matrix4x4f& matrix)
{
    // Inverted into a local, so a matrix that cannot be inverted leaves the current matrix, its
    // inverse and the event untouched.
    Matrix4x4f inverse;
    if (!Matrix4x4f::InvertFull(matrix, inverse))
    {
        ErrorString("Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. Did you scale by 0 on Z-axis?");
        return;
    }
    m_Matrix = matrix;
    m_InverseMatrix = inverse;
    Apply(event);
}

// Must run before any Push or SetMatrix of a pass, since later mouse values are all computed from
// the positions saved here.
void GUIClipState::BeginOnGUI(InputEventData& event)
{
    m_AbsoluteMousePosition = Vector2f(event.mousePosition[0], event.mousePosition[1]);
    // The previous position is rebuilt from the movement: position 50 with delta 5 gives 45. Both
    // reads have to come before Apply, which overwrites these event fields.
    m_AbsoluteLastMousePosition = Vector2f(event.mousePosition[0] - event.delta[0], event.mousePosition[1] - event.delta[1]);
    m_Matrix.SetIdentity();
    m_InverseMatrix.SetIdentity();
    m_AbsoluteMatrix.SetIdentity();
    m_InverseAbsoluteMatrix.SetIdentity();
    m_Clips.clear();
    Apply(event);
}

void GUIClipState::EndOnGUI(InputEventData& event)
{
    // Leftover clips are reported only for events that are neither ignored nor used. For those two
    // they stay on the stack until the next BeginOnGUI clears it.
    if (event.type != kGUIEventIgnore && event.type != kGUIEventUsed && !m_Clips.empty())
    {
        ErrorString("GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced.");
        m_Clips.clear_dealloc();
    }
    m_MatrixScale = 1.0f;
    // Position minus previous position gives back the delta the event arrived with, for a scroll
    // wheel event as well.
    event.delta[0] = m_AbsoluteMousePosition.x - m_AbsoluteLastMousePosition.x;
    event.delta[1] = m_AbsoluteMousePosition.y - m_AbsoluteLastMousePosition.y;
    event.mousePosition[0] = m_AbsoluteMousePosition.x;
    event.mousePosition[1] = m_AbsoluteMousePosition.y;
    if (const auto clear = GetGUIClipDeviceServices().clearScreenSize)
        clear();
}

// Ends a pass that was cut short: leftover clips are expected here, so they are dropped without
// the balance error of EndOnGUI.
void GUIClipState::EndThroughException()
{
    m_Clips.clear_dealloc();
    // The call has ended as well; later drawing outside the GUI must not
    // snap through this pass's matrices.
    if (const auto clear = GetGUIClipDeviceServices().clearScreenSize)
        clear();
}

// Undoes the GUI matrix first and then subtracts the top clip's content origin. With a corner at
// 100 and a scroll of -20, an unscaled point at 110 becomes 30.
Vector2f GUIClipState::ToClipSpace(const Vector2f& point) const
{
    Vector2f local = TransformPerspective(m_InverseMatrix, point);
    if (!m_Clips.empty())
    {
        const GUIClip& top = m_Clips.back();
        local.x -= top.scrollOffset.x + top.physicalRect.x;
        local.y -= top.scrollOffset.y + top.physicalRect.y;
    }
    return local;
}

// Recomputes all derived state in dependency order: the inverse matrix first, then the visible
// rect, then the mouse, which needs both, and last the device for Repaint.
void GUIClipState::Apply(InputEventData& event)
{
    // No parent clips exist, so the absolute matrix is the GUI matrix.
    m_AbsoluteMatrix = m_Matrix;
    if (!Matrix4x4f::InvertFull(m_AbsoluteMatrix, m_InverseAbsoluteMatrix))
        m_InverseAbsoluteMatrix.SetIdentity();
    // The mean of the two in-plane axis scales: 2 and 4 give 3.
    m_MatrixScale = (ColumnLength(m_AbsoluteMatrix, 0) + ColumnLength(m_AbsoluteMatrix, 1)) * 0.5f;

    const Rectf& limit = kLimitRect;
    const Vector2f corners[4] = {Vector2f(limit.x, limit.y), Vector2f(limit.x + limit.width, limit.y),
                                 Vector2f(limit.x, limit.y + limit.height), Vector2f(limit.x + limit.width, limit.y + limit.height)};
    float minX = std::numeric_limits<float>::infinity();
    float minY = minX;
    float maxX = -minX;
    float maxY = -minX;
    // All four corners are transformed because under a rotation any of them can become an extreme;
    // the result is the limit rect's bounding box in GUI space.
    for (const Vector2f& corner : corners)
    {
        const Vector3f p = m_InverseAbsoluteMatrix.MultiplyPoint3(Vector3f(corner.x, corner.y, 0.0f));
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }

    if (!m_Clips.empty())
    {
        const GUIClip& top = m_Clips.back();
        // Expressed in the clip's own content space, so a clip scrolled by -20 starts at 20 there.
        Rectf visible(-top.scrollOffset.x, -top.scrollOffset.y, top.physicalRect.width, top.physicalRect.height);
        if (visible.width > kDegenerateSize && maxY - minY > kDegenerateSize && maxX - minX > kDegenerateSize &&
            top.physicalRect.height > kDegenerateSize)
        {
            // Moves the bounding box into the same content space, so that the two can be
            // intersected.
            const float left = minX - (top.physicalRect.x + top.scrollOffset.x);
            const float topEdge = minY - (top.physicalRect.y + top.scrollOffset.y);
            const float x0 = std::max(visible.x, left);
            const float y0 = std::max(visible.y, topEdge);
            const float x1 = std::min(visible.x + visible.width, left + (maxX - minX));
            const float y1 = std::min(visible.y + visible.height, topEdge + (maxY - minY));
            visible = Rectf(x0, y0, x1 - x0, y1 - y0);
        }
        else
            visible = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
        m_VisibleRect = visible;
    }
    else
        m_VisibleRect = Rectf(minX, minY, maxX - minX, maxY - minY);

    UpdateEventMouse(event);

    if (event.type != kGUIEventRepaint)
        return;
    const GUIClipDeviceServices& device = GetGUIClipDeviceServices();
    if (device.screenSize != nullptr && device.setDeviceTransform != nullptr)
    {
        // A target without pixels (no screen yet) gets no transform: the
        // projection would divide by its size.
        const Vector2f screenSize = device.screenSize(m_DisplayIndex);
        if (screenSize.x > 0.0f && screenSize.y > 0.0f)
        {
            const GUIClip top = m_Clips.empty() ? DefaultTopEntry() : m_Clips.back();
            const float pixelsPerPoint = m_PixelsPerPoint != nullptr ? *m_PixelsPerPoint : 1.0f;
            device.setDeviceTransform(ComputeGUIDeviceTransform(top, m_AbsoluteMatrix, screenSize, pixelsPerPoint));
        }
    }
    // Runs even when no transform was set, and uses the visible rect computed above, in content
    // space.
    SetGUIClipRect(m_VisibleRect);
}

// Always starts from the saved absolute positions and not from the event, so repeated calls after
// each Push or Pop do not accumulate.
void GUIClipState::UpdateEventMouse(InputEventData& event)
{
    const Vector2f local = ToClipSpace(m_AbsoluteMousePosition);
    event.mousePosition[0] = local.x;
    event.mousePosition[1] = local.y;

    // Only the matrix is undone here, without the clip's origin or scroll, because physical rects
    // are stored in that space.
    const Vector2f q = TransformPerspective(m_InverseAbsoluteMatrix, m_AbsoluteMousePosition);
    bool inside;
    if (!m_Clips.empty())
    {
        const Rectf& physical = m_Clips.back().physicalRect;
        inside = InHalfOpen(q, physical.x, physical.y, physical.x + physical.width, physical.y + physical.height);
    }
    else
    {
        const Rectf& limit = kLimitRect;
        const Rectf& visible = m_VisibleRect;
        // Touching edges count as overlap. Overlapping rects are tested as their joint bounding
        // box; otherwise the visible rect alone decides.
        const bool overlap = limit.GetXMax() >= visible.x && visible.GetXMax() >= limit.x && limit.GetYMax() >= visible.y &&
                             visible.GetYMax() >= limit.y;
        if (overlap)
            inside = InHalfOpen(q, std::min(limit.x, visible.x), std::min(limit.y, visible.y), std::max(limit.GetXMax(), visible.GetXMax()),
                                std::max(limit.GetYMax(), visible.GetYMax()));
        else
            inside = InHalfOpen(q, visible.x, visible.y, visible.GetXMax(), visible.GetYMax());
    }
    m_MouseInside = inside ? -1 : 0;

    // A scroll wheel's delta is the scroll amount, not a mouse movement.
    if (event.type != kGUIEventScrollWheel)
    {
        const Vector2f previous = ToClipSpace(m_AbsoluteLastMousePosition);
        // Both points lose the same clip origin, so only the matrix affects the delta: at scale 2
        // a movement of 10 becomes 5.
        event.delta[0] = local.x - previous.x;
        event.delta[1] = local.y - previous.y;
    }
}
