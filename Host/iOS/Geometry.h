#pragma once

#include <cmath>

namespace ios
{

struct Point
{
    double x = 0.0;
    double y = 0.0;
    friend bool operator==(const Point& a, const Point& b) { return a.x == b.x && a.y == b.y; }
};

struct Size
{
    double width = 0.0;
    double height = 0.0;
    friend bool operator==(const Size& a, const Size& b) { return a.width == b.width && a.height == b.height; }
};

struct Rect
{
    Point origin;
    Size size;

    Rect() = default;
    Rect(double x, double y, double width, double height) : origin{x, y}, size{width, height} {}
    double MinX() const { return origin.x; }
    double MinY() const { return origin.y; }
    double MaxX() const { return origin.x + size.width; }
    double MaxY() const { return origin.y + size.height; }
    // Half-open: the left and top edges are inside, the right and bottom ones are not.
    bool Contains(const Point& p) const { return p.x >= MinX() && p.x < MaxX() && p.y >= MinY() && p.y < MaxY(); }
    friend bool operator==(const Rect& a, const Rect& b) { return a.origin == b.origin && a.size == b.size; }
};

struct EdgeInsets
{
    double top = 0.0;
    double left = 0.0;
    double bottom = 0.0;
    double right = 0.0;
    friend bool operator==(const EdgeInsets& a, const EdgeInsets& b)
    {
        return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
    }
};

// x' = a·x + c·y + tx, y' = b·x + d·y + ty.
struct AffineTransform
{
    double a = 1.0, b = 0.0, c = 0.0, d = 1.0, tx = 0.0, ty = 0.0;

    static AffineTransform Identity() { return {}; }
    static AffineTransform Rotation(double radians)
    {
        const double cosine = std::cos(radians);
        const double sine = std::sin(radians);
        return {cosine, sine, -sine, cosine, 0.0, 0.0};
    }
    bool IsIdentity() const { return a == 1.0 && b == 0.0 && c == 0.0 && d == 1.0 && tx == 0.0 && ty == 0.0; }
    // This transform followed by the other one.
    AffineTransform Concat(const AffineTransform& then) const
    {
        return {a * then.a + b * then.c,         a * then.b + b * then.d,         c * then.a + d * then.c,
                c * then.b + d * then.d,         tx * then.a + ty * then.c + then.tx, tx * then.b + ty * then.d + then.ty};
    }
    // The identity when the transform cannot be inverted.
    AffineTransform Inverted() const
    {
        const double determinant = a * d - b * c;
        if (determinant == 0.0)
            return Identity();
        return {d / determinant, -b / determinant, -c / determinant, a / determinant, (c * ty - d * tx) / determinant, (b * tx - a * ty) / determinant};
    }
    Point Apply(const Point& p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Size ApplyToSize(const Size& s) const { return {a * s.width + c * s.height, b * s.width + d * s.height}; }
    friend bool operator==(const AffineTransform& l, const AffineTransform& r)
    {
        return l.a == r.a && l.b == r.b && l.c == r.c && l.d == r.d && l.tx == r.tx && l.ty == r.ty;
    }
};

// Interface (and device) orientations: 1 portrait, 2 portrait upside down,
// 3 landscape right, 4 landscape left; a mask sets bit (1 << orientation).
enum InterfaceOrientation : int
{
    kOrientationUnknown = 0,
    kOrientationPortrait = 1,
    kOrientationPortraitUpsideDown = 2,
    kOrientationLandscapeRight = 3,
    kOrientationLandscapeLeft = 4,
};
constexpr int kOrientationMaskAll = 30;
constexpr int kOrientationMaskAllButUpsideDown = 26;
inline bool IsLandscape(int orientation)
{
    return orientation == kOrientationLandscapeRight || orientation == kOrientationLandscapeLeft;
}
// The interface's rotation from portrait: π for 2, π/2 for 3, -π/2 for 4.
double RotationAngleOfOrientation(int orientation);

} // namespace ios
