/*
 * Turns touch reports into Touch objects that live from began to ended or cancelled, and hands
 * them to the view that was hit when they began. Deliver sends a began report to Begin, which
 * decides whether a view gets the touch, and updates the known touch for other phases. Both then
 * call Send, which rebuilds the shared event from m_Active and calls the view. Forget runs after
 * the last delivery, so handlers still see the ending touch in the event.
 */
#include "Host/iOS/Touch.h"

#include <algorithm>
#include <cmath>

#include "Host/iOS/Application.h"
#include "Host/iOS/Clock.h"
#include "Host/iOS/Window.h"

namespace ios
{

namespace
{
constexpr double kMultiTapInterval = 0.35;
constexpr double kMultiTapDistance = 30.0;
} // namespace

Point Touch::LocationInView(const View* view) const
{
    // Without a view or a window there is nothing to convert to or from, so the stored window
    // coordinates are returned.
    if (view == nullptr || !m_Window)
        return m_Location;
    return view->ConvertPointFrom(m_Location, m_Window.Get());
}

Point Touch::PreviousLocationInView(const View* view) const
{
    if (view == nullptr || !m_Window)
        return m_PreviousLocation;
    return view->ConvertPointFrom(m_PreviousLocation, m_Window.Get());
}

std::vector<Ref<Touch>> Event::TouchesForView(const View* view) const
{
    std::vector<Ref<Touch>> touches;
    for (const Ref<Touch>& touch : m_Touches)
        if (touch->GetView() == view)
            touches.push_back(touch);
    return touches;
}

Ref<Touch> TouchDispatcher::Find(int id) const
{
    for (const Active& active : m_Active)
        if (active.id == id)
            return active.touch;
    return nullptr;
}

bool TouchDispatcher::Deliver(const TouchReport& report)
{
    const double now = Clock::Main().Now();
    if (report.phase == TouchPhase::kBegan)
        return Begin(report, now);
    Ref<Touch> touch = Find(report.id);
    // A finger whose beginning was refused has no entry, so its later phases are dropped here too.
    if (!touch)
        return false;
    touch->m_PreviousLocation = touch->m_Location;
    touch->m_Location = report.location;
    touch->m_Phase = report.phase;
    touch->m_Timestamp = now;
    if (report.force >= 0.0)
        touch->m_Force = report.force;
    touch->m_AltitudeAngle = report.altitudeAngle;
    touch->m_AzimuthAngle = report.azimuthAngle;
    if (report.phase == TouchPhase::kEnded)
    {
        // Only an ended touch is remembered as a tap; a cancelled one leaves the earlier tap in
        // place. This comes before Send, so a Reset called by a handler is not overwritten.
        m_LastTapView = touch->m_View;
        m_LastTapLocation = touch->m_Location;
        m_LastTapEnd = now;
        m_LastTapCount = touch->m_TapCount;
    }
    Send(touch.Get());
    if (report.phase == TouchPhase::kEnded || report.phase == TouchPhase::kCancelled)
        Forget(touch.Get());
    return true;
}

bool TouchDispatcher::Begin(const TouchReport& report, double now)
{
    Application* application = Application::Shared();
    Window* window = application != nullptr ? application->KeyWindow() : nullptr;
    // An id that is still down cannot begin again; its touch has to end or be cancelled first.
    if (window == nullptr || application->IsIgnoringInteractionEvents() || Find(report.id))
        return false;
    Ref<View> view(window->HitTest(report.location, m_Event.Get()));
    if (!view)
        return false;
    for (const Active& active : m_Active)
    {
        View* other = active.touch->GetView();
        if (other == view.Get() && !view->IsMultipleTouchEnabled())
            return false;
        // Exclusive touch works both ways: the new view is refused if another holder is exclusive,
        // or if it is exclusive itself and another view holds a finger.
        if (other != view.Get() && (other->IsExclusiveTouch() || view->IsExclusiveTouch()))
            return false;
    }
    Ref<Touch> touch = MakeRef<Touch>();
    touch->m_Type = report.type;
    touch->m_View = view;
    touch->m_Window = Ref<Window>(window);
    touch->m_Location = report.location;
    touch->m_PreviousLocation = report.location;
    touch->m_Timestamp = now;
    touch->m_AltitudeAngle = report.altitudeAngle;
    touch->m_AzimuthAngle = report.azimuthAngle;
    if (report.force >= 0.0)
    {
        touch->m_Force = report.force;
        touch->m_MaximumPossibleForce = report.maximumForce > 0.0 ? report.maximumForce : 1.0;
    }
    const double distance = std::hypot(report.location.x - m_LastTapLocation.x, report.location.y - m_LastTapLocation.y);
    // If a single tap ended at 10.0 s, a touch on the same view at 10.3 s, 18 points right and 24
    // down, is exactly 30 points away and gets tap count 2.
    const bool repeatsTap = m_LastTapView == view && m_LastTapEnd >= 0.0 && now - m_LastTapEnd <= kMultiTapInterval && distance <= kMultiTapDistance;
    touch->m_TapCount = repeatsTap ? m_LastTapCount + 1 : 1;
    // The touch is listed before Send, because the event is filled from m_Active.
    m_Active.push_back({report.id, touch});
    Send(touch.Get());
    return true;
}

void TouchDispatcher::Send(Touch* touch)
{
    if (!m_Event)
        m_Event = MakeRef<Event>();
    m_Event->m_Timestamp = touch->m_Timestamp;
    m_Event->m_Touches.clear();
    for (const Active& active : m_Active)
        m_Event->m_Touches.push_back(active.touch);
    const TouchSet changed{Ref<Touch>(touch)};
    // The view and the event are held here because a handler may remove the view or call Reset,
    // which drops m_Event.
    Ref<View> view = touch->m_View;
    Ref<Event> event = m_Event;
    switch (touch->m_Phase)
    {
    case TouchPhase::kBegan:
    {
        // The recognisers of the view and of the views it lies in see the
        // touch first (one may take the view away).
        std::vector<Ref<GestureRecognizer>> recognizers;
        // The recognisers are gathered first, innermost view outwards, so a callback that changes
        // the views or their recognisers does not disturb the loop.
        for (View* v = view.Get(); v != nullptr; v = v->Superview())
            recognizers.insert(recognizers.end(), v->GestureRecognizers().begin(), v->GestureRecognizers().end());
        for (const Ref<GestureRecognizer>& recognizer : recognizers)
            recognizer->TouchesBegan(changed, event.Get());
        view->TouchesBegan(changed, event.Get());
        break;
    }
    case TouchPhase::kMoved:
    case TouchPhase::kStationary:
        view->TouchesMoved(changed, event.Get());
        break;
    case TouchPhase::kEnded:
        view->TouchesEnded(changed, event.Get());
        break;
    case TouchPhase::kCancelled:
        view->TouchesCancelled(changed, event.Get());
        break;
    }
}

void TouchDispatcher::Forget(Touch* touch)
{
    m_Active.erase(std::remove_if(m_Active.begin(), m_Active.end(), [&](const Active& a) { return a.touch == touch; }), m_Active.end());
    if (m_Event)
        m_Event->m_Touches.erase(std::remove(m_Event->m_Touches.begin(), m_Event->m_Touches.end(), Ref<Touch>(touch)), m_Event->m_Touches.end());
}

void TouchDispatcher::CancelAll()
{
    // Works on a copy, since each Deliver erases its touch from m_Active.
    std::vector<Active> active = m_Active;
    for (const Active& entry : active)
    {
        TouchReport report;
        report.id = entry.id;
        report.phase = TouchPhase::kCancelled;
        report.location = entry.touch->m_Location;
        Deliver(report);
    }
}

void TouchDispatcher::Reset()
{
    // Drops the touches without telling their views; CancelAll is the one that tells them.
    m_Active.clear();
    m_Event = nullptr;
    m_LastTapView = nullptr;
    m_LastTapEnd = -1.0;
    m_LastTapCount = 0;
}

} // namespace ios
