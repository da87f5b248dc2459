#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/Utilities/dynamic_array.h"

class Object;
class ParticleSystemParticles;

// One usable sprite of the sheet as the renderer reads it: its rectangle in
// fractions of the texture, the pivot's offset from the rectangle's centre and
// its size over the width of the first usable sprite.
struct SpriteFrameData
{
    float uvMin[2];
    float uvMax[2];
    float pivotOffset[2];
    float sizeScale[2];
};

// An element of the stored sprite list; in memory just the reference.
struct SpriteData
{
    PPtr<Object> sprite;

    static const char* GetTypeString() { return "SpriteData"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.Transfer(sprite, "sprite"); }
};

// The renderer's slot for the sheet's sprite texture: the texture's device id
// in the first word, 0 for none.
struct ParticleSpriteTextureSlot
{
    uint32_t words[2] = {0, 0};
};

enum UVModuleMode : int32_t
{
    kUVModeGrid = 0,
    kUVModeSprites = 1,
};

enum UVModuleTimeMode : int32_t
{
    kUVTimeLifetime = 0,
    kUVTimeSpeed = 1,
    kUVTimeFps = 2,
};

// Texture sheet animation: each particle's position in a grid of tiles or a
// list of sprites, written at render time into the geometry job's
// `sheetPositions` (UVModuleKernels.cpp).
class UVModule : public ParticleSystemModule
{
public:
    static constexpr uint32_t kFrameOverTimeRandomOffset = 0x13740583u;
    static constexpr uint32_t kStartFrameRandomOffset = 0x56B3DBB0u;
    static constexpr uint32_t kRowRandomOffset = 0xAF502044u;

    explicit UVModule(MemLabelId label);
    void ResetDefaults() override;
    // `rowIndex` into [0, tilesY - 1].
    void CheckConsistency();

    // The sheet position in [0, 1) (up to the two rounding cases the frame
    // kernels leave) of particles 0 to the count rounded up to 4.
    void Update(const ParticleSystemParticles& particles, float* sheetPositions) const;
    // Rebuilds the sprite frame list in sprite mode and puts the first
    // usable sprite's texture id into the slot (cleared first).
    void UpdateSpriteRenderData(ParticleSpriteTextureSlot& slot);

    const dynamic_array<SpriteFrameData>& GetSpriteFrames() const { return m_SpriteFrames; }

    static const char* GetTypeString() { return "UVModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        TransferInt(transfer, mode, "mode", IntClamp::kZeroToOne);
        TransferInt(transfer, timeMode, "timeMode", IntClamp::kZeroToTwo);
        TransferFloat(transfer, fps, "fps", FloatClamp::kTenThousandthTo100000);
        TransferMinMaxCurve(transfer, frameOverTime, "frameOverTime", MinMaxCurveClamp::kSheet);
        TransferMinMaxCurve(transfer, startFrame, "startFrame", MinMaxCurveClamp::kSheet);
        transfer.Transfer(speedRange, "speedRange");
        speedRange.x = ClampFloat(speedRange.x, FloatClamp::kNonNegative);
        speedRange.y = ClampFloat(speedRange.y, FloatClamp::kNonNegative);
        TransferInt(transfer, tilesX, "tilesX", IntClamp::kAtLeastOne);
        TransferInt(transfer, tilesY, "tilesY", IntClamp::kAtLeastOne);
        TransferInt(transfer, animationType, "animationType", IntClamp::kZeroToOne);
        transfer.Transfer(rowIndex, "rowIndex");
        TransferFloat(transfer, cycles, "cycles", FloatClamp::kAtLeastOne);
        transfer.Transfer(uvChannelMask, "uvChannelMask");
        transfer.Transfer(randomRow, "randomRow");
        transfer.Align();
        transfer.Transfer(sprites, "sprites");
        transfer.Align();
        transfer.Transfer(flipU, "flipU");
        transfer.Transfer(flipV, "flipV");
    }

    int32_t mode;
    int32_t timeMode;
    float fps;
    MinMaxCurve frameOverTime;
    MinMaxCurve startFrame;
    Vector2f speedRange;
    int32_t tilesX;
    int32_t tilesY;
    int32_t animationType;
    int32_t rowIndex;
    float cycles;
    int32_t uvChannelMask;
    bool randomRow;
    float flipU;
    float flipV;
    dynamic_array<SpriteData> sprites;

private:
    void UpdateLifetime(const ParticleSystemParticles& particles, float* sheetPositions) const;
    void UpdateSpeed(const ParticleSystemParticles& particles, float* sheetPositions) const;
    void UpdateFps(const ParticleSystemParticles& particles, float* sheetPositions) const;

    dynamic_array<SpriteFrameData> m_SpriteFrames;
};
