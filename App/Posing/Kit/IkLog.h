#pragma once

#include "Host/ManagedRuntime/ClassLibrary/Delegate.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/String.h"

namespace VeltoEngine
{
class Object;
}

namespace Posing
{
namespace delegate_tags
{
struct IkLogCallbackTag
{
    template <class R, class... A, class Builder> static void Describe(Builder& d);
};
} // namespace delegate_tags

// Where the solvers' set-up checks send their warnings when a caller gives
// one, instead of the engine log.
using IkLogCallback = managed::DelegateOf<delegate_tags::IkLogCallbackTag, void(managed::String*)>;

// The kit's warning routine. Outside play it logs only when asked to, and it
// shows at most one warning in a whole run: the first that gets through
// stops every later one, of any component.
class IkLog final : public managed::Object
{
    MANAGED_CLASS(IkLog, managed::Object)

public:
    static void Warn(managed::String* message, VeltoEngine::Object* context, bool logInEditor);
    // The same tests, then the logger (when given) instead of the engine log.
    static void WarnWithLogger(managed::String* message, IkLogCallback* logger, bool logInEditor);

    static bool get_warningShown();

    // A set-up check's warning handed to the check's callback (none: the
    // check is silent), and only while no warning was shown: the solver's
    // callback would drop it then.
    static void ReportToCallback(IkLogCallback* warning, const char* text);

private:
    // False when the warning is not to be shown at all.
    static bool MayShow(bool logInEditor);
};

// The statics of Posing.IkLog. Nothing in the product clears the flag (a new
// scene does not either).
class IkLogStatics final : public managed::Object
{
    MANAGED_CLASS(IkLogStatics, managed::Object)

public:
    bool warningShown = false;
};

template <class R, class... A, class Builder> void delegate_tags::IkLogCallbackTag::Describe(Builder& d)
{
    d.Name("Posing", "IkLogCallback", "VeltoApp.dll");
}
} // namespace Posing
