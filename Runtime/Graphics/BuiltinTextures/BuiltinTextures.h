#pragma once

#include <cstdint>

#include "Runtime/Math/Random.h"
#include "Runtime/Shaders/ShaderTextureProperty.h"

class Texture;
class Texture2D;

// The textures the engine makes in code at graphics start-up and binds to
// the device's built-in texture names: plain colours ("VeltoWhite",
// "VeltoBlack", ...), lighting tables (attenuation ramp, N.H x roughness,
// halo, grayscale ramp), random rotations, the dither masks and one grey
// default per texture dimension. They stay alive (hidden) for the life of
// the process. Main thread only.

// Makes every texture once and binds them; a second call does nothing until
// ResetBuiltinTextures. Kinds the device or this build lacks (3D, 2D arrays,
// cube arrays; cubemaps without their class) are left out.
void CreateBuiltinTextures();
// Forgets the set (the textures are not destroyed) and clears the seven
// default bindings; the flagged 2D binding keeps its value. A later
// creation makes a new set.
void ResetBuiltinTextures();
// Writes the device's built-in texture entries 0 to 22 (missing textures as
// id 0, dimension 0) and raises its changed flag.
void SetBuiltinTextureBindings();

// Null before creation and after clean-up.
Texture2D* GetBuiltinWhiteTexture();
Texture2D* GetBuiltinBlackTexture();
Texture2D* GetBuiltinAttenuationTexture();
Texture2D* GetBuiltinHaloTexture();
Texture* GetBuiltinBlackCubeTexture();
// The texture ids; 0 while the texture does not exist.
int32_t GetBuiltinBlackTextureID();
int32_t GetBuiltinBlackCubeTextureID();
// The texture id of the default texture of a dimension, 0 when there is
// none; a dimension outside 0..6 answers as dimension 0.
int32_t GetBuiltinDefaultTextureID(int32_t dimension);
// The default binding of the dimension, or the flagged 2D binding when flag
// is non-zero; a dimension outside 0..6 answers as dimension 0.
const TextureBindingRecord& GetBuiltinDefaultTexture(int32_t dimension, int32_t flag);

// A hidden 1 x 1 RGBA32 cubemap whose six faces hold the colour (bytes R, G,
// B, A from the low byte up), clamped; null without the cubemap class.
Texture* CreateBuiltinCubemap(const char* name, uint32_t color);

// The per-pixel fills of the built-in 2D textures.
void FillNormalMapPixel(Texture2D& texture, uint8_t* pixel, int x, int y, int width, int height);
void FillWhitePixel(Texture2D& texture, uint8_t* pixel, int x, int y, int width, int height);
void FillBlackPixel(Texture2D& texture, uint8_t* pixel, int x, int y, int width, int height);
void FillRedPixel(Texture2D& texture, uint8_t* pixel, int x, int y, int width, int height);
void FillGreyPixel(Texture2D& texture, uint8_t* pixel, int x, int y, int width, int height);
void FillDefaultGreyPixel(Texture2D& texture, uint8_t* pixel, int x, int y, int width, int height);
void FillGrayscaleRampPixel(Texture2D& texture, uint8_t* pixel, int x, int y, int width, int height);
void FillHaloPixel(Texture2D& texture, uint8_t* pixel, int x, int y, int width, int height);
// One step of the random-rotation generator per pixel.
void FillRandomRotationPixel(Texture2D& texture, uint8_t* pixel, int x, int y, int width, int height);
void FillNHxRoughness16(Texture2D& texture, uint8_t* pixel, int x, int y, int width, int height);
void FillNHxRoughness8(Texture2D& texture, uint8_t* pixel, int x, int y, int width, int height);

// The random-rotation generator: seeded from 0 at program start and never
// reseeded, so each creation continues the sequence.
inline constexpr XorShift128State kRandomRotationStartState = {0u, 1u, 1u * kRandomSeedMultiplier + 1u,
                                                               (1u * kRandomSeedMultiplier + 1u) * kRandomSeedMultiplier + 1u};
XorShift128State& GetRandomRotationGenerator();
// The four bytes of one random rotation drawn from a generator.
void DrawRandomRotationPixel(XorShift128State& generator, uint8_t* pixel);

// The dither masks' 256 bytes: 16 levels of a 4 x 4 pattern each.
void FillDitherMaskLevels(uint8_t (&bytes)[256]);
