#pragma once

#include <cstdint>

#include "Runtime/Math/Color.h"
#include "Runtime/Utilities/Hash128.h"

class ImageView;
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
    Material* skybox = nullptr;
};
// From the render settings; flat and black without them.
GIAmbientInput GetGIAmbientInput();

float GIColorToLinear(float value);
float GIColorToGamma(float value);

// Fills 6 x resolution x resolution texels. Skybox mode with a material: the
// sky drawn into each face from the origin (a six-pass sky draws passes 2,
// 3, 4, 5, 0, 1 for faces +X to -Z, any other its sphere) on the graphics
// device and read back; false, the buffer untouched, without a device that
// can render, without a render texture or while the sun's transform has no
// hierarchy (warned). Trilight: each face's colour (+Y sky, -Y ground, the
// others equator) through four bytes; flat (and a skybox mode without
// material): the sky colour made linear.
bool ProcessSkybox(const GIAmbientInput& ambient, int32_t resolution, float* faces);
// One face of four-byte texels (r, g, b, a) into the buffer: value = byte /
// 255 x intensity, made linear (with `convert`) or first made gamma and
// scaled (without); alpha 1.
void ConvertEnvironmentFace(float* faces, int32_t resolution, int32_t face, const ColorRGBA32* texels, float intensity, bool convert);
// One face read back as an image: four bytes (alpha first) as above, or
// four floats (alpha first), made linear after the intensity (with
// `convert`) or first made gamma; other formats and sizes are not
// converted (false).
bool ConvertEnvironmentFaceImage(float* faces, int32_t resolution, int32_t face, const ImageView& image, float intensity, bool convert);

// Changes when what ProcessSkybox makes changes (a black flat sky hashes
// only the mode and a constant).
Hash128 ComputeEnvironmentHash(const GIAmbientInput& ambient);
// The sky's part of it: the material's GI hash and the direction the sky is
// lit from (the sun's forward axis, (0, 0, -1) without a sun) to a
// thousandth.
Hash128 ComputeSkyboxHash(const Material& material);
// What of a material changes its GI look: every saved texture (name, scale,
// offset and the texture's wrap and filter modes), float and colour, in an
// order independent of the maps', then its lightmap flags, keywords, the
// active colour space and the GI settings' albedo boost.
Hash128 ComputeMaterialGIHash(const Material& material);
// Hashes the bytes into the hash, its two words the seeds and the result.
void HashGIValue(Hash128& hash, const void* bytes, size_t length);
