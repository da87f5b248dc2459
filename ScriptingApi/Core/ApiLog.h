#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/String.h"

// Where members of the API that log (rather than raise) send their messages
// until the managed logging API exists: one installable function, none by
// default, so that their messages go nowhere until the logging API installs
// its own. The members need the kind, the text and the context object.
namespace VeltoEngine
{
class Object;

// The managed log kinds these members use.
enum class ApiLogKind : int32_t
{
    Error = 0,
    Warning = 2,
};

using ApiLogFunction = void (*)(ApiLogKind kind, managed::String* message, Object* context);

// Null removes the installed function.
void SetApiLogFunction(ApiLogFunction function);
void LogFromApi(ApiLogKind kind, const char* message, Object* context);
} // namespace VeltoEngine
