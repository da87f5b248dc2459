#pragma once

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

// The six faces of a cube texture in the order +X, -X, +Y, -Y, +Z, -Z.
constexpr int kCubeFaceCount = 6;
constexpr int kCubeFaceMaskAll = 63;

// The rotation of a face's world-to-camera matrix: rows a, b, c, the camera
// looking along -c. Face outside 0..5: the identity.
const Matrix4x4f& GetCubemapFaceRotation(int face);

// The direction a full-screen quad's corner carries as texture coordinate
// when it is drawn into one face; corner 0 to 3 is the normalised screen's
// (0,0), (1,0), (1,1), (0,1).
const Vector3f& GetCubemapFaceCornerDirection(int face, int corner);
