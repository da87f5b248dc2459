/*
 * Maps an orientation number to a rotation in radians; portrait, unknown and unrecognised values
 * all give 0.
 */
#include "Host/iOS/Geometry.h"

namespace ios
{

double RotationAngleOfOrientation(int orientation)
{
    switch (orientation)
    {
    case kOrientationPortraitUpsideDown:
        return M_PI;
    case kOrientationLandscapeRight:
        return M_PI / 2.0;
    case kOrientationLandscapeLeft:
        return -M_PI / 2.0;
    default:
        return 0.0;
    }
}

} // namespace ios
