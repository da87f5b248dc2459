#pragma once

#include <cstdint>

#include "Runtime/Math/Color.h"
#include "Runtime/Utilities/Hash128.h"

class Material;

// The environment the GI kit lights the scene with: six square faces of
// linear RGBA floats (+X, -X, +Y, -Y, +Z, -Z, rows in order inside a face)
// made from the scene's ambient settings, and the hash that tells when they
// changed.
// Threads: main thread only.

// The ambient settings the environment is made from.
struct GIAmbientInput
{
    // 0 skybox, 1 trilight, any other value flat.
    int32_t mode = 3;
    float intensity = 1.0f;
    ColorRGBAf sky = {0, 0, 0, 0};
    ColorRGBAf equator = {0, 0, 0, 0};
    ColorRGBAf ground = {0, 0, 0, 0};
    const Material* skybox = nullptr;
};
// From the render settings; flat and black without them.
GIAmbientInput GetGIAmbientInput();

float GIColorToLinear(float value);
float GIColorToGamma(float value);

// Fills 6 x resolution x resolution texels. Trilight: each face's colour
// (+Y sky, -Y ground, the others equator) through four bytes; flat (and a
// skybox mode without material): the sky colour made linear. A skybox
// material is not rendered into faces here: false, the buffer untouched.
bool ProcessSkybox(const GIAmbientInput& ambient, int32_t resolution, float* faces);
// One face of four-byte texels (r, g, b, a) into the buffer: value = byte /
// 255 x intensity, made linear (with `convert`) or first made gamma and
// scaled (without); alpha 1.
void ConvertEnvironmentFace(float* faces, int32_t resolution, int32_t face, const ColorRGBA32* texels, float intensity, bool convert);

// Changes when what ProcessSkybox makes changes (a black flat sky hashes
// only the mode and a constant).
Hash128 ComputeEnvironmentHash(const GIAmbientInput& ambient);
// Hashes the bytes into the hash, its two words the seeds and the result.
void HashGIValue(Hash128& hash, const void* bytes, size_t length);
