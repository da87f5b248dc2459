#pragma once

#include <cstddef>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Utilities/dynamic_array.h"

// A list of 2D paths (2D colliders, tiled sprite outlines). Every path carries
// the list's memory label.
struct Polygon2D
{
    typedef dynamic_array<Vector2f> Path;

    explicit Polygon2D(MemLabelId label = kMemDefault) : m_Paths(label) {}

    MemLabelId GetMemoryLabel() const { return m_Paths.get_memory_label(); }
    size_t GetPathCount() const { return m_Paths.size(); }
    const Path& GetPath(size_t index) const { return m_Paths[index]; }
    // The number of points over every path.
    size_t GetTotalPointCount() const;

    // New paths are empty; removed paths free their points.
    void SetPathCount(size_t count);
    // Replaces the path's points (index 0 on an empty list makes the path);
    // any other index at or past the count, or a negative one, logs "Failed
    // setting path. Index is out of bounds." and changes nothing.
    void SetPath(int index, const Path& points);
    // One path: the square (-1, -1), (1, -1), (1, 1), (-1, 1) appended to the
    // first path (which stays when there is one).
    void SetDefault();

private:
    dynamic_array<Path> m_Paths;
};
