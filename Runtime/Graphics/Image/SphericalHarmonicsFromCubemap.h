#pragma once

#include "Runtime/Graphics/Image/ImageView.h"
#include "Runtime/Math/SphericalHarmonicsL2.h"
#include "Runtime/Math/Vector3.h"

// The frame of one cube face: the direction of its u axis (along a row), of
// its v axis (down the rows) and of its centre.
struct CubemapFaceBasis
{
    Vector3f uAxis;
    Vector3f vAxis;
    Vector3f centre;
};

// The frames of the faces +X, -X, +Y, -Y, +Z, -Z, in that order.
const CubemapFaceBasis& GetCubemapFaceBasis(int face);

// Projects one square cube face onto order-2 spherical harmonics and adds it
// to sh, counting the face as one sixth of the sphere whatever its size. The
// face is read in texture format 5 (bytes A, R, G, B) or 6 (floats A, R, G,
// B); any other format, and a face that is not square, leaves sh unchanged.
// With convertSRGB each colour channel is converted from gamma to linear
// first. faceIndex plays no part.
void AddCubemapFaceToSH(SphericalHarmonicsL2& sh, const ImageView& faceImage, int faceIndex, const Vector3f& uAxis, const Vector3f& vAxis,
                        const Vector3f& centreDir, bool convertSRGB);
