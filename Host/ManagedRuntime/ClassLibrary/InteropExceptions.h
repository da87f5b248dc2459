#pragma once

#include "Host/ManagedRuntime/Exception.h"

namespace managed
{
// System.TypeLoadException: a type or one of its platform entries could not
// be loaded.
class TypeLoadException : public SystemException
{
    MANAGED_EXCEPTION_CLASS(TypeLoadException, SystemException)
protected:
    core::string GetDefaultMessage() override;
};

// System.EntryPointNotFoundException: a platform call whose entry the named
// system library does not hold (or whose library is not there at all).
class EntryPointNotFoundException : public TypeLoadException
{
    MANAGED_EXCEPTION_CLASS(EntryPointNotFoundException, TypeLoadException)
protected:
    core::string GetDefaultMessage() override;
};

// "Unable to find an entry point named '<entry>' in DLL '<library>'."
[[noreturn]] void RaiseEntryPointNotFound(const char* entry, const char* library);
} // namespace managed
