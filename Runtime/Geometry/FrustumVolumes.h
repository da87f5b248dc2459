#pragma once

#include <cstdint>

#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Utilities/dynamic_array.h"

// What a view sees: frustum corners, slices and their spheres, clipped screen
// bounds, the shadow-caster volume towards a directional light and the view
// pyramid. Matrices are column-major with columns X, Y, Z and T.

// Corner i is clip-space (sx, sy, sz): 0 (-1,-1,-1), 1 (+1,-1,-1),
// 2 (+1,+1,-1), 3 (-1,+1,-1), then 4 to 7 the same at z = +1 (corner i + 4
// behind corner i). A corner whose w is within 1e-7 of 0 is (0, 0, 0).
void GetFrustumCorners(const Matrix4x4f& inverseViewProjection, Vector3f corners[8]);

// Corner i = lerp(corner i, corner i + 4, nearFraction) and corner i + 4 the
// same at farFraction, for i = 0..3.
void GetFrustumSlice(const Vector3f corners[8], Vector3f slice[8], float nearFraction, float farFraction);

// A sphere holding the slice: the far diagonal's (corners 5 and 7) or the near
// diagonal's (0 and 3) when it holds the other two, else the sphere through
// corners 0, 3, 5 and 7.
void CalculateSliceBoundingSphere(const Vector3f corners[8], Vector3f& center, float& radius);

// The sphere through four points (by 4x4 determinants).
void CalculateSphereThroughFourPoints(const Vector3f points[4], Vector3f& center, float& radius);

// The normalised-device box of the polygons after clipping them against
// w >= 0 and z + w >= 0, clamped to [-1, 1]; empty when nothing is left on
// screen. counts[i] points of polygon i follow one another in points.
void CalculateClippedPolygonsScreenBounds(const Vector3f* points, const uint8_t* counts, int polygonCount, const Matrix4x4f& matrix,
                                          MinMaxAABB& bounds);

// One Sutherland-Hodgman step: the points with dot(n, p) + d >= 0 and the
// crossings of the edges between kept and dropped points, in order; the
// crossings are also appended to the cap points (capCount grows). Fewer than 3
// points give nothing. out has room for 2 x count points and the cap for count
// more; nothing is written past 255 points. True when a point was emitted.
bool ClipPolygonByPlane(uint8_t count, const Vector3f* points, const Plane& plane, uint8_t& outCount, Vector3f* out, uint8_t& capCount,
                        Vector3f* capPoints);

// The frustum cut to the scene box, each point followed by where a ray from it
// against the light leaves (or enters) the box. A frustum wholly outside the
// box adds nothing.
void CalculateShadowCasterVolume(const Vector3f corners[8], const Vector3f& lightDirection, const MinMaxAABB& sceneBounds,
                                 dynamic_array<Vector3f>& points);

// T, then the four corners T + distance Z -/+ (distance / factor) (X, Y):
// (-,-), (+,-), (+,+), (-,+).
void GetViewPyramidPoints(const Matrix4x4f& cameraToWorld, float distance, float factor, Vector3f points[5]);
