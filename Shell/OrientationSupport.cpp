/*
 * Works out which way the interface is turned and converts between orientation numbers and
 * rotation transforms. TransformForOrientation defines the angle of each number; the difference of
 * two such angles turns a view in OrientView, and OrientationAfterTransform maps an angle back to
 * a number, so their cases and tables must agree. No state is kept here: screen, view and engine
 * are asked on each call.
 */
#include "Shell/OrientationSupport.h"

#include <cmath>
#include <cstdio>

#include "Host/iOS/Assertion.h"
#include "Host/iOS/NotificationCenter.h"
#include "Host/iOS/Screen.h"
#include "Host/iOS/View.h"
#include "Host/iOS/ViewController.h"
#include "Host/iOS/Window.h"
#include "PlatformDependent/rUderaVazuda/VeltoEntryFunctions.h"
#include "Shell/VeltoAppController.h"

int ClampOrientation(int orientation)
{
    return orientation >= 0 && orientation <= 4 ? orientation : 1;
}

int ViewControllerOrientation(ios::ViewController* controller)
{
    ios::Screen* screen = ios::Screen::Main();
    // Asks whether the view is loaded first, since getting a UIKit controller's view can load it.
    // Without a view, window or screen, the main screen is used.
    if (controller != nullptr && controller->IsViewLoaded())
        if (ios::Window* window = controller->GetView()->GetWindow())
            if (window->GetScreen() != nullptr)
                screen = window->GetScreen();
    // On a 375 by 812 screen, (0, 0) means 1, (0, 812) means 4, (375, 0) means 3 and (375, 812)
    // means 2.
    const ios::Point origin = screen->ConvertToFixed({0.0, 0.0});
    const double eps = 1.1920928955078125e-7;
    const bool xAtZero = std::fabs(origin.x) < eps;
    const bool yAtZero = std::fabs(origin.y) < eps;
    if (xAtZero && yAtZero)
        return 1;
    if (xAtZero)
        return 4;
    if (yAtZero)
        return 3;
    return 2;
}

int EnabledOrientationMask()
{
    int mask = 0;
    for (int orientation = 1; orientation <= 4; ++orientation)
        if (VeltoIsOrientationEnabled(orientation))
            mask |= 1 << orientation;
    return mask;
}

ios::AffineTransform TransformForOrientation(int orientation)
{
    // Quarter turns with exact entries, so that turned sizes stay whole.
    switch (orientation)
    {
    case 2:
        return {-1.0, 0.0, 0.0, -1.0, 0.0, 0.0}; // pi
    case 3:
        return {0.0, 1.0, -1.0, 0.0, 0.0, 0.0}; // pi/2
    case 4:
        return {0.0, -1.0, 1.0, 0.0, 0.0, 0.0}; // -pi/2
    default:
        return ios::AffineTransform::Identity();
    }
}

ios::AffineTransform TransformBetweenOrientations(int from, int to)
{
    // Undoes the first turn, then makes the second: from 4 to 3 is pi/2 - (-pi/2) = pi.
    return TransformForOrientation(from).Inverted().Concat(TransformForOrientation(to));
}

int OrientationAfterTransform(int orientation, const ios::AffineTransform& transform)
{
    const float radians = std::atan2(static_cast<float>(transform.b), static_cast<float>(transform.a));
    // Rounding to whole degrees absorbs float error. A half turn may come out as 180 or -180,
    // depending on the sign of a zero b, so both are accepted.
    const int rotDeg = static_cast<int>(std::round(static_cast<double>(radians) * 57.29577951308232));
    if (rotDeg != 0 && rotDeg != 90 && rotDeg != -90 && rotDeg != 180 && rotDeg != -180)
    {
        ios::AssertionHandler::Fail("OrientationAfterTransform", "OrientationSupport", 101,
                                    "rotDeg == 0 || rotDeg == 90 || rotDeg == -90 || rotDeg == 180 || rotDeg == -180");
        return orientation;
    }
    if (rotDeg == 0)
        return orientation;
    if (orientation < 1 || orientation > 4)
    {
        std::printf("rotation unhandled: %d\n", rotDeg);
        return orientation;
    }
    // Indexed by orientation - 1: a turn of 90 leads from 1 to 3, 3 to 2, 2 to 4 and 4 to 1.
    static const int kAfter90[] = {3, 4, 2, 1};
    static const int kAfterMinus90[] = {4, 3, 1, 2};
    static const int kAfter180[] = {2, 1, 4, 3};
    const int* table = rotDeg == 90 ? kAfter90 : rotDeg == -90 ? kAfterMinus90 : kAfter180;
    return table[orientation - 1];
}

void OrientView(ios::ViewController* controller, ios::View* view, int orientation)
{
    const ios::AffineTransform turn = TransformBetweenOrientations(ViewControllerOrientation(controller), orientation);
    // The turn still missing from the view's present transform, so it must be read before
    // SetTransform. Repeating the call gives no further turn and keeps the size.
    const ios::AffineTransform m = view->Transform().Inverted().Concat(turn);
    const double w = view->Bounds().size.width;
    const double h = view->Bounds().size.height;
    view->SetTransform(turn);
    // A quarter turn makes 375 by 812 into 812 by 375; fabs drops the signs the rotation brings
    // in.
    view->SetBounds({0.0, 0.0, std::fabs(m.a * w + m.c * h), std::fabs(m.b * w + m.d * h)});
}

void PostViewControllerNotification(const char* name)
{
    ios::Ref<ios::Object> root(ShellRootViewController());
    ios::NotificationCenter::Default().Post(name, root);
}
