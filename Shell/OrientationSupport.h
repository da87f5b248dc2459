#pragma once

#include "Host/iOS/Geometry.h"

namespace ios
{
class View;
class ViewController;
} // namespace ios

// Conversions between interface orientations (1 portrait, 2 upside down,
// 3 landscape right, 4 landscape left), view geometry and rotation
// transforms, shared by the root controllers, the engine view and the
// launch screen. Main thread.

// o when o is 0 to 4, else 1.
int ClampOrientation(int orientation);
// The interface orientation the controller's screen shows (always 1 to 4),
// read from where the interface's origin lies in the screen's fixed space.
int ViewControllerOrientation(ios::ViewController* controller);
// The mask of the orientations 1 to 4 the engine enables for autorotation.
int EnabledOrientationMask();
// Rotation by pi for 2, pi/2 for 3, -pi/2 for 4, identity otherwise.
ios::AffineTransform TransformForOrientation(int orientation);
ios::AffineTransform TransformBetweenOrientations(int from, int to);
// The orientation reached from o by the rotation of the transform (a multiple
// of 90 degrees; anything else is a programming error).
int OrientationAfterTransform(int orientation, const ios::AffineTransform& transform);
// Turns the view to show orientation o under the controller: its transform
// becomes the rotation from the controller's orientation to o and its bounds
// the size the rotation gives.
void OrientView(ios::ViewController* controller, ios::View* view, int orientation);
// Posts one of the root controllers' notifications ("kVeltoViewWillAppear",
// ...) with the app controller's root view controller as object.
void PostViewControllerNotification(const char* name);
