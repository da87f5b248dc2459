/*
 * Gives the two loading exceptions their runtime descriptions and default messages, and builds the
 * detailed text for a missing platform entry. EntryPointNotFoundException overrides the message of
 * its base, TypeLoadException.
 */
#include "Host/ManagedRuntime/ClassLibrary/InteropExceptions.h"

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Image.h"
#include "Runtime/Utilities/StringFormat.h"

namespace managed
{
void TypeLoadException::Describe(ClassBuilder<TypeLoadException>& d)
{
    d.Name("System", "TypeLoadException", kCorlibFileName).Serializable();
}
MANAGED_CLASS_DEFINE(TypeLoadException)

core::string TypeLoadException::GetDefaultMessage()
{
    return "Failure has occurred while loading a type.";
}

void EntryPointNotFoundException::Describe(ClassBuilder<EntryPointNotFoundException>& d)
{
    d.Name("System", "EntryPointNotFoundException", kCorlibFileName).Serializable();
}
MANAGED_CLASS_DEFINE(EntryPointNotFoundException)

core::string EntryPointNotFoundException::GetDefaultMessage()
{
    return "Entry point was not found.";
}

void RaiseEntryPointNotFound(const char* entry, const char* library)
{
    // The formatted string is a temporary that lives to the end of this expression, so its
    // characters stay valid while Raise runs.
    Raise<EntryPointNotFoundException>(Format("Unable to find an entry point named '%s' in DLL '%s'.", entry, library).c_str());
}
} // namespace managed
