#include "Runtime/Misc/ScriptingApiServices.h"

namespace
{
} // namespace

