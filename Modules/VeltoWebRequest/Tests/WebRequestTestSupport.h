#pragma once

#include "Modules/VeltoWebRequest/WebRequestClock.h"

namespace webtest
{
// A handler of the test's, released at the end of the scope.
template <class T> struct Held
{
    T* handler;
    ~Held() { handler->Release(); }
    T* operator->() const { return handler; }
    T* get() const { return handler; }
};

// The web request clock, stepped by the test while a ManualClock lives.
inline double& Now()
{
    static double s_Now = 0.0;
    return s_Now;
}
inline double ReadNow()
{
    return Now();
}
struct ManualClock
{
    ManualClock() { Now() = 0.0; }
    Seam<WebRequestClock>::ScopedOverride seam{WebRequestClock{&ReadNow}};
};
} // namespace webtest
