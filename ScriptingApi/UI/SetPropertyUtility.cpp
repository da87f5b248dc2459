/*
 * Registers the store-if-changed setters with the managed runtime as an abstract sealed class, the
 * metadata form of a static class; the template setters get no entry here.
 */
#include "ScriptingApi/UI/SetPropertyUtility.h"

#include "Host/ManagedRuntime/Describe.h"
#include "ScriptingApi/UI/UI.h"

namespace VeltoEngine::UI
{
void SetPropertyUtility::Describe(managed::ClassBuilder<SetPropertyUtility>& d)
{
    using namespace managed;
    d.Name(kUINamespace, "SetPropertyUtility", kUIAssembly).Flags(kTypeAbstract | kTypeSealed);
    d.Method<&SetPropertyUtility::SetColor>("SetColor", kMethodPublic | kMethodStatic).Params({"currentValue", "newValue"});
}
MANAGED_CLASS_DEFINE(SetPropertyUtility)
} // namespace VeltoEngine::UI
