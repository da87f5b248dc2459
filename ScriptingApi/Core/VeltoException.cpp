/*
 * Builds the script-visible class of engine-state errors and lets C++ code raise it:
 * RaiseVeltoException turns its text into a managed string, constructs the exception around it and
 * hands it to managed::Raise.
 */
#include "ScriptingApi/Core/VeltoException.h"

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/String.h"

namespace VeltoEngine
{
void VeltoException::Describe(managed::ClassBuilder<VeltoException>& d)
{
    d.Name("VeltoEngine", "VeltoException", "VeltoEngine.CoreModule.dll").Serializable();
}
MANAGED_CLASS_DEFINE(VeltoException)

void RaiseVeltoException(const char* message)
{
    managed::Raise(managed::Ref<managed::Exception>(managed::New<VeltoException>(managed::String::Create(message).Get())));
}
} // namespace VeltoEngine
