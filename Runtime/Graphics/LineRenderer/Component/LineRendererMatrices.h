#pragma once

#include "Runtime/Math/Matrix4x4.h"

// The inverse of an affine matrix whose 3x3 part may be scaled or
// degenerate: that part inverted through its singular values (singular
// directions left out, so the result stays finite), the origin mapped by it.
Matrix4x4f InvertLineAffineMatrix(const Matrix4x4f& matrix);
