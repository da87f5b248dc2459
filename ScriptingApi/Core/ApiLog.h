#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/String.h"
#include "Runtime/Utilities/Seam.h"

// Where members of the API that log (rather than raise) send their messages:
// the managed logging (Debug, with the context object) unless another
// function is installed (tests watch the messages that way). The members
// need the kind, the text and the context object.
namespace VeltoEngine
{
class Object;

// The managed log kinds these members use.
enum class ApiLogKind : int32_t
{
    Error = 0,
    Warning = 2,
    Log = 3,
};

using ApiLogFunction = void (*)(ApiLogKind kind, managed::String* message, Object* context);

// Null restores the managed logging.

// The seam the sources above are installed through (null: the default stated
// there).
struct ApiLogServices
{
    ApiLogFunction log = nullptr;
};
VELTO_SEAM_SHARED(ApiLogServices, GetApiLogServices, "(tests)")

void LogFromApi(ApiLogKind kind, const char* message, Object* context);
} // namespace VeltoEngine
