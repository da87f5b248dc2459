/*
 * Snaps points and rectangles to a canvas's pixel grid and tests screen points against a rect
 * transform. For snapping, MakePixelGrid decides whether a grid applies and gathers its matrices,
 * then SnapPoint takes a point into the grid's space, rounds it and brings it back. Whatever
 * prevents snapping hands back the input unchanged. The hit test works on the rectangle's four
 * world corners, by ray with a camera and in the x, y plane without one.
 */
#include "Runtime/UI/RectTransformUtility.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/Canvas.h"

namespace
{
// The grid lives in the snapping canvas's local space: toGrid leads there from the element's space
// and fromGrid leads back. fromGrid may be used only while `invertible` is true. Grid lines lie 1
// / scaleFactor apart, counted from origin.
struct PixelGrid
{
    Vector2f origin;
    float scaleFactor = 1;
    Matrix4x4f toGrid;
    Matrix4x4f fromGrid;
    bool invertible = false;
};

// The canvas whose rectangle the grid starts at: the highest one reached by
// climbing through pixel-perfect parents.
Canvas& SnappingCanvas(Canvas& canvas)
{
    Canvas* snapping = &canvas;
    while (snapping->GetParentCanvas() != nullptr && snapping->GetParentCanvas()->GetPixelPerfect())
        snapping = snapping->GetParentCanvas();
    return *snapping;
}

// Fills the grid for the element under the canvas; false when nothing snaps.
bool MakePixelGrid(Transform& element, Canvas& canvas, PixelGrid& grid)
{
    // SnapPoint divides by the scale factor, so a factor of 0 must be turned away here.
    if (canvas.GetRenderMode() == Canvas::kWorldSpace || canvas.GetScaleFactor() == 0.0f || !canvas.GetPixelPerfect())
        return false;
    Canvas& snapping = SnappingCanvas(canvas);
    GameObject* gameObject = snapping.GetGameObjectPtr();
    RectTransform* rect = gameObject != nullptr ? gameObject->QueryComponent<RectTransform>() : nullptr;
    if (rect == nullptr)
        return false;
    const Rectf r = rect->GetRect();
    grid.origin = Vector2f(r.x, r.y);
    // The spacing comes from the element's own canvas, while the origin and the matrices come from
    // the snapping canvas, which may be an ancestor.
    grid.scaleFactor = canvas.GetScaleFactor();
    grid.toGrid = rect->GetWorldToLocalMatrix() * element.GetLocalToWorldMatrix();
    // A failed inversion does not fail the grid; SnapPoint checks the flag and leaves the point
    // where it is.
    grid.invertible = Matrix4x4f::InvertFull(grid.toGrid, grid.fromGrid);
    return true;
}

Vector3f ProjectPoint(const Matrix4x4f& m, const Vector3f& p)
{
    const Vector4f q = m.MultiplyVector4(Vector4f(p.x, p.y, p.z, 1.0f));
    // Written as a negated comparison so that a w that is not a number also ends here, as well as
    // one too near 0 to divide by.
    if (!(std::fabs(q.w) > 0.0000001f))
        return Vector3f(0.0f, 0.0f, 0.0f);
    return Vector3f(q.x / q.w, q.y / q.w, q.z / q.w);
}

Vector3f SnapPoint(const PixelGrid& grid, const Vector3f& point)
{
    // An element scaled to nothing has no grid to snap to.
    if (!grid.invertible)
        return point;
    Vector3f q = ProjectPoint(grid.toGrid, point);
    const float s = grid.scaleFactor;
    // Rounds to the nearest grid line, halves upward. With origin -50, scale 2 and x 10.3: 2 *
    // 60.3 + 0.5 = 121.1, floor 121, 121 / 2 - 50 = 10.5. z is kept for the way back.
    q.x = grid.origin.x + std::floor(s * (q.x - grid.origin.x) + 0.5f) / s;
    q.y = grid.origin.y + std::floor(s * (q.y - grid.origin.y) + 0.5f) / s;
    return ProjectPoint(grid.fromGrid, q);
}

float DistanceToSegment(const Vector2f& p, const Vector2f& a, const Vector2f& b)
{
    const Vector2f ab = b - a;
    const float length = Dot(ab, ab);
    // Both ends in one place, as with a rectangle of no size, would otherwise divide by 0 below.
    if (length == 0.0f)
        return Magnitude(p - a);
    // Clamping keeps the nearest point on the segment: from (0, 0) to (10, 0), the point (13, 4)
    // gives 1.3, held to 1, and a distance of 5.
    const float t = std::clamp(Dot(p - a, ab) / length, 0.0f, 1.0f);
    return Magnitude(p - (a + ab * t));
}
} // namespace

namespace UI
{
Vector2f PixelAdjustPoint(const Vector2f& point, Transform* element, Canvas* canvas)
{
    PixelGrid grid;
    if (element == nullptr || canvas == nullptr || !MakePixelGrid(*element, *canvas, grid))
        return point;
    const Vector3f snapped = SnapPoint(grid, Vector3f(point.x, point.y, 0.0f));
    return Vector2f(snapped.x, snapped.y);
}

Rectf PixelAdjustRect(RectTransform* rectTransform, Canvas* canvas)
{
    if (rectTransform == nullptr)
        return Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    const Rectf r = rectTransform->GetRect();
    PixelGrid grid;
    if (canvas == nullptr || !MakePixelGrid(*rectTransform, *canvas, grid))
        return r;
    // Each midpoint supplies just the coordinate of its own edge. The size follows from the
    // snapped edges, not from rounding the width: on an unscaled grid from 0, x 0.4 and width 10.3
    // give edges 0 and 11, so width 11.
    const Vector3f left = SnapPoint(grid, Vector3f(r.x, r.y + r.height * 0.5f, 0.0f));
    const Vector3f bottom = SnapPoint(grid, Vector3f(r.x + r.width * 0.5f, r.y, 0.0f));
    const Vector3f right = SnapPoint(grid, Vector3f(r.x + r.width, r.y + r.height * 0.5f, 0.0f));
    const Vector3f top = SnapPoint(grid, Vector3f(r.x + r.width * 0.5f, r.y + r.height, 0.0f));
    return Rectf(left.x, bottom.y, right.x - left.x, top.y - bottom.y);
}

bool PointInRectangle(const Vector2f& screenPoint, RectTransform* rectTransform, Camera* camera)
{
    if (rectTransform == nullptr)
        return false;
    const Rectf r = rectTransform->GetRect();
    // The corners go round the rectangle, neighbours next to each other. The two triangles, which
    // share the diagonal 0 to 2, and both edge loops below depend on this order.
    const Vector3f corners[4] = {
        rectTransform->TransformPoint(Vector3f(r.x, r.y, 0.0f)),
        rectTransform->TransformPoint(Vector3f(r.x, r.y + r.height, 0.0f)),
        rectTransform->TransformPoint(Vector3f(r.x + r.width, r.y + r.height, 0.0f)),
        rectTransform->TransformPoint(Vector3f(r.x + r.width, r.y, 0.0f)),
    };
    if (camera != nullptr)
    {
        const Ray ray = camera->ScreenPointToRay(screenPoint, kStereoscopicEyeMono);
        float distance = 0.0f;
        return IntersectRayTriangle(ray, corners[0], corners[1], corners[2], distance) ||
               IntersectRayTriangle(ray, corners[0], corners[2], corners[3], distance);
    }
    // Even-odd crossings of a horizontal line through the point.
    bool inside = false;
    for (int i = 0, j = 3; i < 4; j = i++)
    {
        const Vector3f& a = corners[i];
        const Vector3f& b = corners[j];
        // The first test passes only for edges with ends on different sides of the line, so b.y -
        // a.y is not 0 in the division.
        if ((a.y > screenPoint.y) != (b.y > screenPoint.y) &&
            screenPoint.x < (b.x - a.x) * (screenPoint.y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    if (inside)
        return true;
    // The crossings miss points on some edges: for a square from 0 to 10, (10, 5) counts none. A
    // distance of exactly 0 to an edge lets such points in. The edge from corner 3 to 0 starts the
    // search, as the loop covers the other three.
    float nearest = DistanceToSegment(screenPoint, Vector2f(corners[3].x, corners[3].y), Vector2f(corners[0].x, corners[0].y));
    for (int i = 0; i < 3; ++i)
        nearest = std::min(nearest, DistanceToSegment(screenPoint, Vector2f(corners[i].x, corners[i].y),
                                                      Vector2f(corners[i + 1].x, corners[i + 1].y)));
    return nearest == 0.0f;
}
} // namespace UI
