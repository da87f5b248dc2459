/*
 * Holds the one ScreenQueries object in use; installing null brings the built-in default back.
 */
#include "ScriptingApi/Core/ScreenQueries.h"

namespace VeltoEngine
{
namespace
{
ScreenQueries s_DefaultScreenQueries;
ScreenQueries* s_ScreenQueries = &s_DefaultScreenQueries;
} // namespace

ScreenQueries& GetScreenQueries()
{
    return *s_ScreenQueries;
}

void SetScreenQueries(ScreenQueries* queries)
{
    s_ScreenQueries = queries != nullptr ? queries : &s_DefaultScreenQueries;
}
} // namespace VeltoEngine
