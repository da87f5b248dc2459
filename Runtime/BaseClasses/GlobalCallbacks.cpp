#include "Runtime/BaseClasses/GlobalCallbacks.h"

namespace
{
constinit GlobalCallbacks s_GlobalCallbacks;
} // namespace

GlobalCallbacks& GetGlobalCallbacks()
{
    return s_GlobalCallbacks;
}
