#pragma once

namespace physics2dapitest
{
// The managed runtime with the core and 2D physics assemblies, the engine's
// internal calls and the query doubles, made once a program.
void EnsureEnvironment();
} // namespace physics2dapitest
