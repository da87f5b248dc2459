#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/ManagedException.h"
#include "Host/ManagedRuntime/String.h"

// The managed runtime with the shared, core, text rendering, UI module and
// toolkit assemblies, and the API's log captured while a test watches it.
namespace uitest
{
void EnsureUIToolkitEnvironment();

// The managed exception a call raised, as "Namespace.Class: message"; empty
// when it raised none.
template <class F> std::string CallAndCatch(F&& call)
{
    try
    {
        call();
    }
    catch (const managed::ManagedException& e)
    {
        managed::Exception* exception = e.GetException().Get();
        return std::string(exception->GetClass()->GetFullName().c_str()) + ": " + managed::String::ToUTF8(exception->GetMessage().Get()).c_str();
    }
    return "";
}

// While alive, the API's log lines as "error: text" or "warning: text".
class ApiLogWatch
{
public:
    ApiLogWatch();
    ~ApiLogWatch();
    ApiLogWatch(const ApiLogWatch&) = delete;
    ApiLogWatch& operator=(const ApiLogWatch&) = delete;
    const std::vector<std::string>& Lines() const;
};
} // namespace uitest
