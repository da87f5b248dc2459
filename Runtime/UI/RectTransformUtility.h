#pragma once

#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"

// The native side of the toolkit's rect transform utility: snapping points
// and rectangles to the pixel grid of a pixel-perfect canvas, and testing a
// screen point against a rect transform.
//
// Threads: main thread.

class Camera;
class Canvas;
class RectTransform;
class Transform;

namespace UI
{
// The point (in the element's space) moved onto the pixel grid of the
// canvas; unchanged unless the canvas is pixel perfect, not in world space,
// its scale factor is not 0 and its snapping canvas has a RectTransform. The
// answer's z is 0.
Vector2f PixelAdjustPoint(const Vector2f& point, Transform* element, Canvas* canvas);
// The rect transform's rectangle with its four edge midpoints snapped as
// above; the zero rectangle without a rect transform.
Rectf PixelAdjustRect(RectTransform* rectTransform, Canvas* canvas);
// Whether the screen point falls inside the rect transform's rectangle: with
// a camera, by the ray through the point; without one, in the plane of the
// world x and y, edges included.
bool PointInRectangle(const Vector2f& screenPoint, RectTransform* rectTransform, Camera* camera);
} // namespace UI
