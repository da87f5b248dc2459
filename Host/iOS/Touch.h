#pragma once

#include <vector>

#include "Host/iOS/Geometry.h"
#include "Host/iOS/Object.h"
#include "Host/iOS/Responder.h"

namespace ios
{

class View;
class Window;

enum class TouchPhase : int
{
    kBegan = 0,
    kMoved = 1,
    kStationary = 2,
    kEnded = 3,
    kCancelled = 4,
};

enum class TouchType : int
{
    kDirect = 0,
    kIndirect = 1,
    kStylus = 2,
};

// One finger (or the mouse) from began to ended or cancelled: the same object
// through every phase. Locations are kept in window coordinates and converted
// to any view on request.
class Touch : public Object
{
public:
    TouchPhase Phase() const { return m_Phase; }
    TouchType Type() const { return m_Type; }
    // Clock seconds of the last change.
    double Timestamp() const { return m_Timestamp; }
    int TapCount() const { return m_TapCount; }
    // 1.0 and 1.0 when the source does not measure force.
    double Force() const { return m_Force; }
    double MaximumPossibleForce() const { return m_MaximumPossibleForce; }
    double MajorRadius() const { return m_MajorRadius; }
    double MajorRadiusTolerance() const { return m_MajorRadiusTolerance; }
    // A stylus's angles in radians: altitude above the surface (pi/2 upright,
    // also for fingers) and azimuth in the touch's own view (0 along +x).
    double AltitudeAngle() const { return m_AltitudeAngle; }
    double AzimuthAngle() const { return m_AzimuthAngle; }
    View* GetView() const { return m_View.Get(); }
    Window* GetWindow() const { return m_Window.Get(); }
    // In the view's coordinates; null means the window's.
    Point LocationInView(const View* view) const;
    Point PreviousLocationInView(const View* view) const;

private:
    friend class TouchDispatcher;
    TouchPhase m_Phase = TouchPhase::kBegan;
    TouchType m_Type = TouchType::kDirect;
    double m_Timestamp = 0.0;
    int m_TapCount = 1;
    double m_Force = 1.0;
    double m_MaximumPossibleForce = 1.0;
    double m_MajorRadius = 20.0;
    double m_MajorRadiusTolerance = 5.0;
    double m_AltitudeAngle = 1.5707963267948966;
    double m_AzimuthAngle = 0.0;
    Ref<View> m_View;
    Ref<Window> m_Window;
    Point m_Location;
    Point m_PreviousLocation;
};

// The touch event being delivered: every touch that is down, the changed ones
// included (ended and cancelled ones until their delivery is over).
class Event : public Object
{
public:
    const std::vector<Ref<Touch>>& AllTouches() const { return m_Touches; }
    std::vector<Ref<Touch>> TouchesForView(const View* view) const;
    double Timestamp() const { return m_Timestamp; }

private:
    friend class TouchDispatcher;
    std::vector<Ref<Touch>> m_Touches;
    double m_Timestamp = 0.0;
};

// What a source of touches reports: a finger by the source's id, its phase
// and where it is in the key window (points, top-left origin).
struct TouchReport
{
    int id = 0;
    TouchPhase phase = TouchPhase::kBegan;
    Point location;
    TouchType type = TouchType::kDirect;
    // Negative when the source does not measure force (the touch then reports 1.0).
    double force = -1.0;
    double maximumForce = -1.0;
    // A stylus's angles (see Touch); kept for other types.
    double altitudeAngle = 1.5707963267948966;
    double azimuthAngle = 0.0;
};

// Turns reports into touch objects and delivers them to the view under the
// finger (hit-tested when it begins) through its Touches* methods. A view
// without multiple touch gets only its first finger; while a view with
// exclusive touch holds a finger, no other view gets one, and it gets none
// while other views hold fingers. Taps that begin within 0.35 s of the end of
// the previous one and within 30 points of it count up the tap count.
class TouchDispatcher
{
public:
    // Answers whether the report reached a view.
    bool Deliver(const TouchReport& report);
    // Cancels every touch that is down (the window lost focus, the app resigned).
    void CancelAll();
    size_t ActiveCount() const { return m_Active.size(); }
    void Reset();

private:
    struct Active
    {
        int id;
        Ref<Touch> touch;
    };
    bool Begin(const TouchReport& report, double now);
    Ref<Touch> Find(int id) const;
    void Send(Touch* touch);
    void Forget(Touch* touch);

    std::vector<Active> m_Active;
    Ref<Event> m_Event;
    Ref<View> m_LastTapView;
    Point m_LastTapLocation;
    double m_LastTapEnd = -1.0;
    int m_LastTapCount = 0;
};

} // namespace ios
