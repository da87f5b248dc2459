/*
 * Builds the triangles that draw an image's active sprite inside its pixel-adjusted rectangle. A
 * generator reads the sprite's texture rectangles, border and padding, turns pixel measures into
 * local ones, clears the vertex helper and then appends quads or the sprite's own triangles.
 * Sliced and filled meshes, as well as radial cuts, pass through scratch arrays that belong to the
 * image statics, so a quad has to be handed to the helper before the next one is prepared. Partial
 * radial fills split the drawing into pieces, cut these in place around a shared point and drop
 * the pieces with nothing left.
 */
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "Host/ManagedRuntime/Statics.h"
#include "ScriptingApi/Core/ApiLog.h"
#include "ScriptingApi/Core/Mathf.h"
#include "ScriptingApi/UI/Image.h"

// How an image turns its active sprite into quads in the shared vertex
// helper. The scratch arrays are the image statics' and are written before
// they are read within each call, so nothing is allocated per rebuild.
namespace VeltoEngine::UI
{
using managed::Ref;

namespace
{
// A quad takes four vertices, so 65000 vertices are 16250 quads. With borders only, the count is 2
// * (w + h) quads along the edges plus 4 corners, which leaves 16246 for the edges. The three
// constants have to change together.
constexpr double kMaxTiledVertices = 65000.0;
constexpr double kQuadsPerSquareTiling = 16250.0;
constexpr double kQuadsPerBorderOnlyTiling = 16246.0;
constexpr float kQuarterTurn = 1.5707964f;

// The arrays reached through this are shared, so their contents hold only until another image, or
// another piece of the same image, writes them.
ImageStatics& GeometryStatics()
{
    return *managed::GetStatics<ImageStatics>();
}

// Used to take border and padding from sprite pixels to local units; the divisor is the image's
// pixels per unit.
Vector4 Divided(Vector4 v, float d)
{
    return Vector4(v.x / d, v.y / d, v.z / d, v.w / d);
}

// Mesh code measures from the rectangle's lower-left corner; adding the rectangle's position gives
// the local coordinates that vertices need.
Vector2 Offset(float x, float y, Vector2 by)
{
    return Vector2(x + by.x, y + by.y);
}

// A tile count, whole and in range: counts that are not finite (a zero span
// over a zero tile) are no tiles at all.
int64_t ToTileCount(double count)
{
    // This also catches NaN, which would fail both range comparisons below and reach the cast.
    if (!std::isfinite(count))
        return 0;
    // Converting a double outside the int64_t range is undefined in C++. 9.0e18 lies just below
    // the type's maximum of about 9.22e18, so the clamped value still converts. A negative count
    // passes through and simply makes the tile loops run zero times.
    constexpr double kLargest = 9.0e18;
    if (count >= kLargest)
        return static_cast<int64_t>(kLargest);
    if (count <= -kLargest)
        return -static_cast<int64_t>(kLargest);
    return static_cast<int64_t>(count);
}

// Places the four corners at fractions of a larger rectangle, in the order bottom-left, top-left,
// top-right, bottom-right. With x0 = 0, x1 = 200, fx0 = 0.5 and fx1 = 1, the quad spans 100 to
// 200. Both x and y of all four points are overwritten, which wipes out an earlier cut; z keeps
// what it held.
void SetSubQuad(managed::Array<Vector3>& quad, float x0, float x1, float y0, float y1, float fx0, float fx1, float fy0, float fy1)
{
    quad[0].x = quad[1].x = Mathf::Lerp(x0, x1, fx0);
    quad[2].x = quad[3].x = Mathf::Lerp(x0, x1, fx1);
    quad[0].y = quad[3].y = Mathf::Lerp(y0, y1, fy0);
    quad[1].y = quad[2].y = Mathf::Lerp(y0, y1, fy1);
}
} // namespace

void Image::AddQuad(VertexHelper* vh, managed::Array<Vector3>* positions, Color32 color, managed::Array<Vector3>* uvs)
{
    // Indices are relative to the whole helper, so the count must be read before the four vertices
    // are added. The two triangles share the diagonal from corner 0 to corner 2.
    const int32_t start = vh->get_vertexCount();
    for (int32_t i = 0; i < 4; ++i)
        vh->AddVertex((*positions)[i], color, Vector2((*uvs)[i].x, (*uvs)[i].y));
    vh->AddTriangle(start, start + 1, start + 2);
    vh->AddTriangle(start + 2, start + 3, start);
}

void Image::AddQuad(VertexHelper* vh, Vector2 posMin, Vector2 posMax, Color32 color, Vector2 uvMin, Vector2 uvMax)
{
    const int32_t start = vh->get_vertexCount();
    vh->AddVertex(Vector3(posMin.x, posMin.y, 0.0f), color, Vector2(uvMin.x, uvMin.y));
    vh->AddVertex(Vector3(posMin.x, posMax.y, 0.0f), color, Vector2(uvMin.x, uvMax.y));
    vh->AddVertex(Vector3(posMax.x, posMax.y, 0.0f), color, Vector2(uvMax.x, uvMax.y));
    vh->AddVertex(Vector3(posMax.x, posMin.y, 0.0f), color, Vector2(uvMax.x, uvMin.y));
    vh->AddTriangle(start, start + 1, start + 2);
    vh->AddTriangle(start + 2, start + 3, start);
}

// Returns left, bottom, right and top in local units, not a position and a size. Padding is the
// transparent margin trimmed from the sprite, so the quad is pulled in by the same share: with a
// sprite 100 pixels wide, a left padding of 10 and a rectangle from -100 to 100, the left edge
// lands at -100 + 200 * 0.1 = -80.
Vector4 Image::GetDrawingDimensions(bool preserve)
{
    Ref<Sprite> sprite = get_activeSprite();
    const Vector4 padding = SpriteDataUtility::GetPadding(sprite.Get());
    const Rect spriteRect = sprite->get_rect();
    const Vector2 size(spriteRect.get_width(), spriteRect.get_height());
    const float w = static_cast<float>(Mathf::RoundToInt(size.x));
    const float h = static_cast<float>(Mathf::RoundToInt(size.y));
    const Vector4 f(padding.x / w, padding.y / h, (w - padding.z) / w, (h - padding.w) / h);
    Rect r = GetPixelAdjustedRect();
    // The aspect fit comes before the padding fractions are applied, so the margins scale with the
    // fitted rectangle. A sprite with no size has no ratio to keep.
    if (preserve && size.SquaredLength() > 0.0f)
        FitToSpriteAspect(r, size);
    return Vector4(r.get_x() + r.get_width() * f.x, r.get_y() + r.get_height() * f.y, r.get_x() + r.get_width() * f.z,
                   r.get_y() + r.get_height() * f.w);
}

// Shrinks one side of the rectangle and never enlarges the other. The space set free is shared out
// by the pivot, which therefore stays where it was: a 2:1 sprite in a 200 by 200 rectangle gets
// height 100, and with pivot.y = 0.5 its y moves up by 50.
void Image::FitToSpriteAspect(Rect& rect, Vector2 size)
{
    const float spriteRatio = size.x / size.y;
    const float rectRatio = rect.get_width() / rect.get_height();
    const Vector2 pivot = get_rectTransform()->get_pivot();
    if (spriteRatio > rectRatio)
    {
        // The old size must be kept before the setter runs, since the shift is computed from the
        // difference.
        const float oldHeight = rect.get_height();
        rect.set_height(rect.get_width() * (1.0f / spriteRatio));
        rect.set_y(rect.get_y() + (oldHeight - rect.get_height()) * pivot.y);
    }
    else
    {
        const float oldWidth = rect.get_width();
        rect.set_width(rect.get_height() * spriteRatio);
        rect.set_x(rect.get_x() + (oldWidth - rect.get_width()) * pivot.x);
    }
}

Vector4 Image::FitBordersToRect(Vector4 border, Rect adjusted)
{
    const Rect unsnapped = get_rectTransform()->get_rect();
    // Axis 0 pairs left with right (items 0 and 2), axis 1 pairs bottom with top (items 1 and 3).
    for (int32_t axis = 0; axis <= 1; ++axis)
    {
        const float adjustedSize = adjusted.get_size().get_Item(axis);
        const float unsnappedSize = unsnapped.get_size().get_Item(axis);
        // Pixel snapping may have changed the size slightly; the borders follow by the same
        // factor. A zero size is skipped to avoid dividing by it.
        if (unsnappedSize != 0.0f)
        {
            const float scale = adjustedSize / unsnappedSize;
            border.set_Item(axis, border.get_Item(axis) * scale);
            border.set_Item(axis + 2, border.get_Item(axis + 2) * scale);
        }
        // Borders wider than the rectangle would cross. Two borders of 30 on a width of 40 are
        // scaled by 40 / 60 to 20 each, so they meet and the centre has no width. The test uses
        // the borders as already scaled above.
        const float combined = border.get_Item(axis) + border.get_Item(axis + 2);
        if (combined != 0.0f && adjustedSize < combined)
        {
            const float scale = adjustedSize / combined;
            border.set_Item(axis, border.get_Item(axis) * scale);
            border.set_Item(axis + 2, border.get_Item(axis + 2) * scale);
        }
    }
    return border;
}

void Image::GenerateSimpleMesh(VertexHelper* vh, bool preserve)
{
    const Vector4 v = GetDrawingDimensions(preserve);
    const Vector4 uv = SpriteDataUtility::GetOuterUV(get_activeSprite().Get());
    const Color32 color = Color32::op_ImplicitFromColor(get_color());
    // The fixed indices 0 to 3 below are right only because the helper has just been emptied.
    vh->Clear();
    vh->AddVertex(Vector3(v.x, v.y, 0.0f), color, Vector2(uv.x, uv.y));
    vh->AddVertex(Vector3(v.x, v.w, 0.0f), color, Vector2(uv.x, uv.w));
    vh->AddVertex(Vector3(v.z, v.w, 0.0f), color, Vector2(uv.z, uv.w));
    vh->AddVertex(Vector3(v.z, v.y, 0.0f), color, Vector2(uv.z, uv.y));
    vh->AddTriangle(0, 1, 2);
    vh->AddTriangle(2, 3, 0);
}

void Image::GenerateSpriteMesh(VertexHelper* vh, bool preserve)
{
    Ref<Sprite> sprite = get_activeSprite();
    const Rect spriteRect = sprite->get_rect();
    const Vector2 size(spriteRect.get_width(), spriteRect.get_height());
    const Vector2 spritePivot = sprite->get_pivot();
    // The sprite's pivot is in pixels, the rectangle's is a fraction; dividing by the sprite size
    // makes them comparable.
    const Vector2 pivotFraction(spritePivot.x / size.x, spritePivot.y / size.y);
    const Vector2 rectPivot = get_rectTransform()->get_pivot();
    Rect r = GetPixelAdjustedRect();
    if (preserve && size.SquaredLength() > 0.0f)
        FitToSpriteAspect(r, size);
    const Vector2 drawingSize(r.get_width(), r.get_height());
    const Vector3 boundsSize = sprite->get_bounds().get_size();
    // Sprite vertices are measured from the sprite's pivot, the drawn ones from the rectangle's,
    // and this is the gap between the two. With a rectangle pivot of 0.5, a sprite pivot of 0 and
    // a width of 100 the offset is 50, so vertices running from 0 to 100 end up from -50 to 50.
    const Vector2 offset((rectPivot.x - pivotFraction.x) * drawingSize.x, (rectPivot.y - pivotFraction.y) * drawingSize.y);
    const Color32 color = Color32::op_ImplicitFromColor(get_color());

    vh->Clear();
    Ref<managed::Array<Vector2>> vertices = sprite->get_vertices();
    Ref<managed::Array<Vector2>> uvs = sprite->get_uv();
    for (int32_t i = 0; i < vertices->GetLength(); ++i)
    {
        const Vector2 vertex = (*vertices)[i];
        // Dividing by the bounds turns a vertex into a share of the sprite's size before it is
        // stretched to the drawing size. Vertices keep their order, so the sprite's triangle
        // indices can be used unchanged.
        vh->AddVertex(Vector3(vertex.x / boundsSize.x * drawingSize.x - offset.x, vertex.y / boundsSize.y * drawingSize.y - offset.y, 0.0f),
                      color, (*uvs)[i]);
    }
    Ref<managed::Array<uint16_t>> triangles = sprite->get_triangles();
    // The bound stops before an incomplete group of three at the end.
    for (int32_t i = 0; i + 2 < triangles->GetLength(); i += 3)
        vh->AddTriangle((*triangles)[i], (*triangles)[i + 1], (*triangles)[i + 2]);
}

void Image::GenerateSlicedMesh(VertexHelper* vh)
{
    // Without a border there is nothing to slice. The aspect is not preserved on this path, just
    // as the slices below fill the whole rectangle.
    if (!get_hasBorder())
    {
        GenerateSimpleMesh(vh, false);
        return;
    }
    Ref<Sprite> sprite = get_activeSprite();
    const Vector4 outer = SpriteDataUtility::GetOuterUV(sprite.Get());
    const Vector4 inner = SpriteDataUtility::GetInnerUV(sprite.Get());
    const Vector4 padding = SpriteDataUtility::GetPadding(sprite.Get());
    const Vector4 border = sprite->get_border();
    const float pixelsPerUnit = get_pixelsPerUnit();
    const Rect r = GetPixelAdjustedRect();
    // The border must be in local units before it is fitted, because the rectangle it is compared
    // with is in local units.
    const Vector4 b = FitBordersToRect(Divided(border, pixelsPerUnit), r);
    const Vector4 p = Divided(padding, pixelsPerUnit);

    ImageStatics& statics = GeometryStatics();
    managed::Array<Vector2>& positions = *statics.s_SlicedPositions;
    managed::Array<Vector2>& uvs = *statics.s_SlicedUVs;
    const Vector2 origin = r.get_position();
    // Four points on a diagonal stand for four vertical and four horizontal lines: x and y are
    // read from different entries below. Border and padding are both measured from the rectangle's
    // edge, so with padding 4 and border 10 the outer slice is 6 wide.
    positions[0] = Offset(p.x, p.y, origin);
    positions[1] = Offset(b.x, b.y, origin);
    positions[2] = Offset(r.get_width() - b.z, r.get_height() - b.w, origin);
    positions[3] = Offset(r.get_width() - p.z, r.get_height() - p.w, origin);
    uvs[0] = Vector2(outer.x, outer.y);
    uvs[1] = Vector2(inner.x, inner.y);
    uvs[2] = Vector2(inner.z, inner.w);
    uvs[3] = Vector2(outer.z, outer.w);

    const Color32 color = Color32::op_ImplicitFromColor(get_color());
    vh->Clear();
    for (int32_t x = 0; x < 3; ++x)
    {
        for (int32_t y = 0; y < 3; ++y)
        {
            if (!m_FillCenter && x == 1 && y == 1)
                continue;
            // Cell (x, y) lies between lines x and x + 1 across and y and y + 1 up; cell (2, 0) is
            // the bottom-right corner. Positions and texture coordinates use the same indices,
            // which keeps the corners unstretched while the middle cells stretch.
            AddQuad(vh, Vector2(positions[x].x, positions[y].y), Vector2(positions[x + 1].x, positions[y + 1].y), color,
                    Vector2(uvs[x].x, uvs[y].y), Vector2(uvs[x + 1].x, uvs[y + 1].y));
        }
    }
}

// Repeats the part of the sprite inside its border over the space inside the fitted border. Edges
// repeat along their length and corners are drawn once. Spans are measured from the rectangle's
// corner and moved by its position only when a quad is added.
void Image::GenerateTiledMesh(VertexHelper* vh)
{
    Ref<Sprite> sprite = get_activeSprite();
    const Vector4 outer = SpriteDataUtility::GetOuterUV(sprite.Get());
    const Vector4 inner = SpriteDataUtility::GetInnerUV(sprite.Get());
    const Vector4 border = sprite->get_border();
    const Rect spriteRect = sprite->get_rect();
    const float pixelsPerUnit = get_pixelsPerUnit();
    const Rect r = GetPixelAdjustedRect();
    float tileWidth = (spriteRect.get_width() - border.x - border.z) / pixelsPerUnit;
    float tileHeight = (spriteRect.get_height() - border.y - border.w) / pixelsPerUnit;
    const Vector4 b = FitBordersToRect(Divided(border, pixelsPerUnit), r);

    const Vector2 uvMin(inner.x, inner.y);
    const Vector2 uvMax(inner.z, inner.w);
    const float xMin = b.x;
    const float xMax = r.get_width() - b.z;
    const float yMin = b.y;
    const float yMax = r.get_height() - b.w;
    const Vector2 origin = r.get_position();
    const Color32 color = Color32::op_ImplicitFromColor(get_color());

    // Clearing comes before the early returns, so an image that draws nothing ends up with an
    // empty mesh.
    vh->Clear();
    // A sprite whose border takes up its whole width leaves no tile of its own; one tile then
    // stretches over the span. The height is treated alike.
    if (tileWidth <= 0.0f)
        tileWidth = xMax - xMin;
    if (tileHeight <= 0.0f)
        tileHeight = yMax - yMin;

    const bool bordered = get_hasBorder();
    Ref<Texture2D> texture = sprite->get_texture();
    // One quad can do the tiling when the texture itself repeats. A packed sprite is excluded
    // because coordinates beyond its area would run into the rest of the atlas texture.
    const bool repeats = !sprite->get_packed() && Object::op_Implicit(texture.Get()) && texture->get_wrapMode() == TextureWrapMode::Repeat;
    if (!bordered && repeats)
    {
        if (!m_FillCenter)
            return;
        // Texture coordinates are multiplied by the number of tiles: a span of 250 with tiles of
        // 100 gives 2.5, so a range of 0 to 1 becomes 0 to 2.5 and the sampler wraps it.
        const Vector2 scale((xMax - xMin) / tileWidth, (yMax - yMin) / tileHeight);
        AddQuad(vh, Offset(xMin, yMin, origin), Offset(xMax, yMax, origin), color, Vector2(uvMin.x * scale.x, uvMin.y * scale.y),
                Vector2(uvMax.x * scale.x, uvMax.y * scale.y));
        return;
    }

    if (!m_FillCenter && !bordered)
        return;
    // Rounding up counts the last, partly visible tile. If the borders leave no span, zero divided
    // by zero is NaN and the count becomes 0.
    int64_t nTilesW = ToTileCount(std::ceil(static_cast<double>((xMax - xMin) / tileWidth)));
    int64_t nTilesH = ToTileCount(std::ceil(static_cast<double>((yMax - yMin) / tileHeight)));
    // The estimates multiply these counts; doubles hold products that would overflow an integer.
    const double w = static_cast<double>(nTilesW);
    const double h = static_cast<double>(nTilesH);
    double targetTilesW = 0.0;
    double targetTilesH = 0.0;
    bool tooMany = false;
    if (m_FillCenter)
    {
        // Borders add a row or column on each side. The loops below produce w * h centre quads, 2h
        // + 2w edge quads and 4 corners, which together are (w + 2) * (h + 2).
        const double estimate = bordered ? (w + 2.0) * (h + 2.0) * 4.0 : w * h * 4.0;
        if (estimate > kMaxTiledVertices)
        {
            tooMany = true;
            const double ratio = bordered ? (w + 2.0) / (h + 2.0) : w / h;
            targetTilesW = std::sqrt(kQuadsPerSquareTiling / ratio);
            targetTilesH = targetTilesW * ratio;
            if (bordered)
            {
                // The targets so far include the border rows and columns; removing two leaves the
                // tiles inside.
                targetTilesW -= 2.0;
                targetTilesH -= 2.0;
            }
        }
    }
    else if ((h + w + 2.0) * 2.0 * 4.0 > kMaxTiledVertices)
    {
        tooMany = true;
        const double ratio = w / h;
        targetTilesW = kQuadsPerBorderOnlyTiling / (2.0 * (1.0 + ratio));
        targetTilesH = targetTilesW * ratio;
    }
    if (tooMany)
    {
        const std::string message = std::string("Image \"") + managed::String::ToUTF8(get_name().Get()).c_str() +
                                    "\" would need more than 65000 vertices for its tiles; the tiles are drawn larger to stay within the "
                                    "limit. Make the image smaller or its sprite's tiles larger.";
        LogFromApi(ApiLogKind::Error, message.c_str(), this);
        // Rounding down keeps the counts within the targets. The tile size is then worked out
        // again from the span, since the old size would no longer fill it with fewer tiles.
        nTilesW = ToTileCount(std::floor(targetTilesW));
        nTilesH = ToTileCount(std::floor(targetTilesH));
        tileWidth = (xMax - xMin) / static_cast<float>(nTilesW);
        tileHeight = (yMax - yMin) / static_cast<float>(nTilesH);
    }

    // A tile reaching past the span is cut, and so is its texture area.
    const auto clip = [](float start, float tile, int64_t index, float limit, float uvLow, float uvHigh, float& end, float& uvEnd)
    {
        // Positions come from the index instead of a running sum, so rounding errors don't build
        // up over many tiles. For start 0, tile 40 and limit 100, index 2 runs from 80 to 120; it
        // ends at 100 and takes 20 / 40, half of the texture range.
        const float first = start + static_cast<float>(index) * tile;
        end = start + static_cast<float>(index + 1) * tile;
        uvEnd = uvHigh;
        if (end > limit)
        {
            uvEnd = uvLow + (uvHigh - uvLow) * (limit - first) / (end - first);
            end = limit;
        }
        return first;
    };
    if (m_FillCenter)
    {
        for (int64_t j = 0; j < nTilesH; ++j)
        {
            float y2 = 0.0f, clippedV = 0.0f;
            const float y1 = clip(yMin, tileHeight, j, yMax, uvMin.y, uvMax.y, y2, clippedV);
            for (int64_t i = 0; i < nTilesW; ++i)
            {
                float x2 = 0.0f, clippedU = 0.0f;
                const float x1 = clip(xMin, tileWidth, i, xMax, uvMin.x, uvMax.x, x2, clippedU);
                AddQuad(vh, Offset(x1, y1, origin), Offset(x2, y2, origin), color, uvMin, Vector2(clippedU, clippedV));
            }
        }
    }
    if (!bordered)
        return;
    // The side edges use the same vertical cut as the centre rows, so their seams line up and the
    // pattern stops at the same height.
    for (int64_t j = 0; j < nTilesH; ++j)
    {
        float y2 = 0.0f, clippedV = 0.0f;
        const float y1 = clip(yMin, tileHeight, j, yMax, uvMin.y, uvMax.y, y2, clippedV);
        AddQuad(vh, Offset(0.0f, y1, origin), Offset(xMin, y2, origin), color, Vector2(outer.x, uvMin.y), Vector2(uvMin.x, clippedV));
        AddQuad(vh, Offset(xMax, y1, origin), Offset(r.get_width(), y2, origin), color, Vector2(uvMax.x, uvMin.y),
                Vector2(outer.z, clippedV));
    }
    // The bottom and top edges are cut horizontally in the same way as the centre columns.
    for (int64_t i = 0; i < nTilesW; ++i)
    {
        float x2 = 0.0f, clippedU = 0.0f;
        const float x1 = clip(xMin, tileWidth, i, xMax, uvMin.x, uvMax.x, x2, clippedU);
        AddQuad(vh, Offset(x1, 0.0f, origin), Offset(x2, yMin, origin), color, Vector2(uvMin.x, outer.y), Vector2(clippedU, uvMin.y));
        AddQuad(vh, Offset(x1, yMax, origin), Offset(x2, r.get_height(), origin), color, Vector2(uvMin.x, uvMax.y),
                Vector2(clippedU, outer.w));
    }
    // Corners are not repeated or cut; they run between the outer and inner texture rectangles at
    // the fitted border size.
    AddQuad(vh, Offset(0.0f, 0.0f, origin), Offset(xMin, yMin, origin), color, Vector2(outer.x, outer.y), Vector2(uvMin.x, uvMin.y));
    AddQuad(vh, Offset(xMax, 0.0f, origin), Offset(r.get_width(), yMin, origin), color, Vector2(uvMax.x, outer.y),
            Vector2(outer.z, uvMin.y));
    AddQuad(vh, Offset(0.0f, yMax, origin), Offset(xMin, r.get_height(), origin), color, Vector2(outer.x, uvMax.y),
            Vector2(uvMin.x, outer.w));
    AddQuad(vh, Offset(xMax, yMax, origin), Offset(r.get_width(), r.get_height(), origin), color, Vector2(uvMax.x, uvMax.y),
            Vector2(outer.z, outer.w));
}

// Straight fills shorten the rectangle and need no further cutting. Radial fills keep the full
// rectangle here and cut it, or its halves or quadrants, afterwards.
void Image::GenerateFilledMesh(VertexHelper* vh, bool preserve)
{
    // The helper is emptied before the test, so an amount near zero removes what was drawn
    // earlier.
    vh->Clear();
    if (m_FillAmount < 0.001f)
        return;
    Vector4 v = GetDrawingDimensions(preserve);
    const Vector4 outer = SpriteDataUtility::GetOuterUV(get_activeSprite().Get());
    float tx0 = outer.x;
    float ty0 = outer.y;
    float tx1 = outer.z;
    float ty1 = outer.w;
    if (m_FillMethod == FillMethod::Horizontal)
    {
        // Position and texture range shrink by the same share, so the sprite is revealed instead
        // of squeezed. At 0.25 with origin 1, a quad from 0 to 200 keeps 150 to 200 and the last
        // quarter of the texture range.
        const float fill = (tx1 - tx0) * m_FillAmount;
        if (m_FillOrigin == 1)
        {
            v.x = v.z - (v.z - v.x) * m_FillAmount;
            tx0 = tx1 - fill;
        }
        else
        {
            v.z = v.x + (v.z - v.x) * m_FillAmount;
            tx1 = tx0 + fill;
        }
    }
    else if (m_FillMethod == FillMethod::Vertical)
    {
        const float fill = (ty1 - ty0) * m_FillAmount;
        if (m_FillOrigin == 1)
        {
            v.y = v.w - (v.w - v.y) * m_FillAmount;
            ty0 = ty1 - fill;
        }
        else
        {
            v.w = v.y + (v.w - v.y) * m_FillAmount;
            ty1 = ty0 + fill;
        }
    }

    ImageStatics& statics = GeometryStatics();
    managed::Array<Vector3>& positions = *statics.s_QuadPositions;
    managed::Array<Vector3>& uvs = *statics.s_QuadUVs;
    // The zero z values set here remain for all radial pieces, because the later rewriting and
    // cutting touch only x and y.
    positions[0] = Vector3(v.x, v.y, 0.0f);
    positions[1] = Vector3(v.x, v.w, 0.0f);
    positions[2] = Vector3(v.z, v.w, 0.0f);
    positions[3] = Vector3(v.z, v.y, 0.0f);
    uvs[0] = Vector3(tx0, ty0, 0.0f);
    uvs[1] = Vector3(tx0, ty1, 0.0f);
    uvs[2] = Vector3(tx1, ty1, 0.0f);
    uvs[3] = Vector3(tx1, ty0, 0.0f);

    const Color32 color = Color32::op_ImplicitFromColor(get_color());
    if (m_FillAmount >= 1.0f || m_FillMethod == FillMethod::Horizontal || m_FillMethod == FillMethod::Vertical)
    {
        AddQuad(vh, &positions, color, &uvs);
        return;
    }
    if (m_FillMethod == FillMethod::Radial90)
    {
        // The cut changes the scratch arrays themselves, and its result tells whether there is
        // still something to add.
        if (RadialCutQuad(&positions, &uvs, m_FillAmount, m_FillClockwise, m_FillOrigin))
            AddQuad(vh, &positions, color, &uvs);
        return;
    }
    if (m_FillMethod == FillMethod::Radial180)
    {
        // Side 0 is the half that a clockwise sweep covers first. Origin 0 gives it the left half,
        // origin 1 the upper, origin 2 the right and origin 3 the lower.
        for (int32_t side = 0; side < 2; ++side)
        {
            const int32_t even = m_FillOrigin > 1 ? 1 : 0;
            float fx0 = 0.0f, fx1 = 0.0f, fy0 = 0.0f, fy1 = 0.0f;
            if (m_FillOrigin == 0 || m_FillOrigin == 2)
            {
                fy0 = 0.0f;
                fy1 = 1.0f;
                fx0 = side == even ? 0.0f : 0.5f;
                fx1 = side == even ? 0.5f : 1.0f;
            }
            else if (m_FillOrigin == 1 || m_FillOrigin == 3)
            {
                fx0 = 0.0f;
                fx1 = 1.0f;
                fy0 = side == even ? 0.5f : 0.0f;
                fy1 = side == even ? 1.0f : 0.5f;
            }
            // Both arrays are rebuilt from the whole rectangle, because the previous half has left
            // them cut.
            SetSubQuad(positions, v.x, v.z, v.y, v.w, fx0, fx1, fy0, fy1);
            SetSubQuad(uvs, tx0, tx1, ty0, ty1, fx0, fx1, fy0, fy1);
            // Each half covers 0.5 of the amount. Clockwise at 0.75, side 0 gets 1.5, clamped to
            // full, and side 1 gets 0.5; counterclockwise the two trade places.
            const float value = m_FillClockwise ? m_FillAmount * 2.0f - static_cast<float>(side)
                                                : m_FillAmount * 2.0f - static_cast<float>(1 - side);
            // The corner picked is the middle of the origin edge. For origin 0, the left half
            // turns around its corner 3 (bottom-right) and the right half around its corner 0
            // (bottom-left), which are the same point.
            if (RadialCutQuad(&positions, &uvs, Mathf::Clamp01(value), m_FillClockwise, (side + m_FillOrigin + 3) % 4))
                AddQuad(vh, &positions, color, &uvs);
        }
        return;
    }
    // Radial360: one quadrant at a time, each cut around the corner at the
    // image's centre.
    for (int32_t corner = 0; corner < 4; ++corner)
    {
        // Quadrants go clockwise from the bottom-left: 0 and 1 are the left ones, 0 and 3 the
        // lower ones.
        const float fx0 = corner < 2 ? 0.0f : 0.5f;
        const float fx1 = corner < 2 ? 0.5f : 1.0f;
        const float fy0 = corner == 0 || corner == 3 ? 0.0f : 0.5f;
        const float fy1 = corner == 0 || corner == 3 ? 0.5f : 1.0f;
        SetSubQuad(positions, v.x, v.z, v.y, v.w, fx0, fx1, fy0, fy1);
        SetSubQuad(uvs, tx0, tx1, ty0, ty1, fx0, fx1, fy0, fy1);
        // k is the quadrant's place in a clockwise sweep from the origin. At origin 0 and amount
        // 0.375, 1.5 is shared out: quadrant 0 is full, quadrant 1 gets 0.5 and the others clamp
        // to 0 and are dropped. Counterclockwise, 3 - k reverses the order, starting with quadrant
        // 3.
        const int32_t k = (corner + m_FillOrigin) % 4;
        const float value = m_FillClockwise ? m_FillAmount * 4.0f - static_cast<float>(k) : m_FillAmount * 4.0f - static_cast<float>(3 - k);
        if (RadialCutQuad(&positions, &uvs, Mathf::Clamp01(value), m_FillClockwise, (corner + 2) % 4))
            AddQuad(vh, &positions, color, &uvs);
    }
}

// The callers pass the clockwise flag as `invert`. Positions and texture coordinates are cut with
// the same sine and cosine, which keeps the sprite undistorted within the remaining shape.
bool Image::RadialCutQuad(managed::Array<Vector3>* positions, managed::Array<Vector3>* uvs, float fill, bool invert, int32_t corner)
{
    if (fill < 0.001f)
        return false;
    // The angle is measured from the horizontal edge at the corner. After this flip, `invert`
    // means that the sweep starts from the vertical edge instead, and which edge a clockwise sweep
    // starts from alternates from corner to corner.
    if ((corner & 1) == 1)
        invert = !invert;
    // A full piece needs no cut. An inverted full piece goes on with an angle of about 0, which
    // leaves its points practically in place.
    if (!invert && fill > 0.999f)
        return true;
    const float angle = (invert ? 1.0f - Mathf::Clamp01(fill) : Mathf::Clamp01(fill)) * kQuarterTurn;
    const float c = Mathf::Cos(angle);
    const float s = Mathf::Sin(angle);
    RadialCutCorners(positions, c, s, invert, corner);
    RadialCutCorners(uvs, c, s, invert, corner);
    return true;
}

// Dividing by the larger of sine and cosine stretches the ray until it meets the quad's border;
// the results are then shares of its width and height. At corner 0 of a unit quad, not inverted, a
// fill of 0.25 is 22.5 degrees: sin / cos is 0.414, points 1 and 2 both move to (1, 0.414), and
// the triangle below the ray remains.
void Image::RadialCutCorners(managed::Array<Vector3>* points, float cos, float sin, bool invert, int32_t corner)
{
    managed::Array<Vector3>& p = *points;
    const int32_t i0 = corner;
    const int32_t i1 = (corner + 1) % 4;
    const int32_t i2 = (corner + 2) % 4;
    const int32_t i3 = (corner + 3) % 4;
    // At odd corners the next point shares the corner's y and the previous one its x; at even
    // corners it is the other way round. That is why the two branches move different points.
    if ((corner & 1) == 1)
    {
        if (sin > cos)
        {
            cos /= sin;
            sin = 1.0f;
            if (invert)
            {
                // When two points collapse onto the ray's end, the neighbour is computed first and
                // then copied to the opposite point, since the interpolation still needs the
                // opposite point's old value.
                p[i1].x = Mathf::Lerp(p[i0].x, p[i2].x, cos);
                p[i2].x = p[i1].x;
            }
        }
        else if (cos > sin)
        {
            sin /= cos;
            cos = 1.0f;
            if (!invert)
            {
                p[i2].y = Mathf::Lerp(p[i0].y, p[i2].y, sin);
                p[i3].y = p[i2].y;
            }
        }
        else
        {
            cos = 1.0f;
            sin = 1.0f;
        }
        // This last step moves the remaining coordinate. It reads the axis the branches above left
        // alone for the same `invert`, so the order of the two steps doesn't disturb it.
        if (!invert)
            p[i3].x = Mathf::Lerp(p[i0].x, p[i2].x, cos);
        else
            p[i1].y = Mathf::Lerp(p[i0].y, p[i2].y, sin);
        return;
    }
    if (cos > sin)
    {
        sin /= cos;
        cos = 1.0f;
        if (!invert)
        {
            p[i1].y = Mathf::Lerp(p[i0].y, p[i2].y, sin);
            p[i2].y = p[i1].y;
        }
    }
    else if (sin > cos)
    {
        cos /= sin;
        sin = 1.0f;
        if (invert)
        {
            p[i2].x = Mathf::Lerp(p[i0].x, p[i2].x, cos);
            p[i3].x = p[i2].x;
        }
    }
    else
    {
        cos = 1.0f;
        sin = 1.0f;
    }
    // Inverted at corner 0 with a fill of 0.25, the angle is 67.5 degrees and cos / sin is 0.414:
    // points 2 and 3 meet at (0.414, 1), leaving the triangle beside the left edge.
    if (invert)
        p[i3].y = Mathf::Lerp(p[i0].y, p[i2].y, sin);
    else
        p[i1].x = Mathf::Lerp(p[i0].x, p[i2].x, cos);
}
} // namespace VeltoEngine::UI
