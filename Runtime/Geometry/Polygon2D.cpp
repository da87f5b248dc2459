/*
 * Counts the points in a list of paths, resizes the list and fills its paths. Paths added while
 * growing are built with the list's memory label, and both fillers rely on that resizing to make a
 * first path when there is none.
 */
#include "Runtime/Geometry/Polygon2D.h"

#include "Runtime/Logging/LogAssert.h"

size_t Polygon2D::GetTotalPointCount() const
{
    size_t total = 0;
    for (const Path& path : m_Paths)
        total += path.size();
    return total;
}

void Polygon2D::SetPathCount(size_t count)
{
    const MemLabelId label = GetMemoryLabel();
    while (m_Paths.size() > count)
        m_Paths.pop_back();
    while (m_Paths.size() < count)
        m_Paths.push_back(Path(label));
}

void Polygon2D::SetPath(int index, const Path& points)
{
    if (index == 0 && m_Paths.empty())
        SetPathCount(1);
    if (index < 0 || static_cast<size_t>(index) >= m_Paths.size())
    {
        ErrorString("Failed setting path. Index is out of bounds.");
        return;
    }
    Path& path = m_Paths[static_cast<size_t>(index)];
    // Without this exit the source would be the very path emptied below, and its points would be
    // gone before the copy.
    if (&path == &points)
        return;
    path = Path(GetMemoryLabel());
    path.assign(points.begin(), points.end());
}

void Polygon2D::SetDefault()
{
    if (m_Paths.size() != 1)
        SetPathCount(1);
    Path& path = m_Paths[0];
    path.reserve(path.size() + 4);
    path.push_back(Vector2f(-1.0f, -1.0f));
    path.push_back(Vector2f(1.0f, -1.0f));
    path.push_back(Vector2f(1.0f, 1.0f));
    path.push_back(Vector2f(-1.0f, 1.0f));
}
