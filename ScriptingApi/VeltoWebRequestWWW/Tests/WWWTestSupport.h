#pragma once

// The managed runtime with the modules under WWW, the engine's internal
// calls, and the engine classes its image and clip reach (textures, the
// audio manager and clips), set up once per test process.
namespace wwwtest
{
void EnsureWWWApiEnvironment();
} // namespace wwwtest
