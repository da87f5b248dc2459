#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/MinMaxGradient.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

class ParticleSystemParticles;

enum ParticleCustomDataMode : int32_t
{
    kParticleCustomDataOff = 0,
    kParticleCustomDataVector = 1,
    kParticleCustomDataColor = 2,
};

// Custom data: two streams of four floats per particle (`customData[0]` and
// `customData[1]` of the storage) for others to read, each off, a vector of
// up to four curves over the particle's life, or a colour over its life.
class CustomDataModule : public ParticleSystemModule
{
public:
    static constexpr int kStreamCount = 2;
    static constexpr int kComponentCount = 4;
    // Vector component j of stream k draws with 1940387771 + 4k + j, the
    // colour of stream k with 1940387770 - k.
    static constexpr uint32_t kVectorRandomOffset = 1940387771u;
    static constexpr uint32_t kColorRandomOffset = 1940387770u;

    explicit CustomDataModule(MemLabelId label);
    void ResetDefaults() override;

    // For stream 0, then 1: in vector mode the first `vectorComponentCount`
    // components of [first, end) (groups of four from first); in colour mode
    // all four components of every particle from 0, whatever the range. A
    // stream whose channels the storage lacks is left alone.
    void Update(ParticleSystemParticles& particles, size_t first, size_t end) const;

    static const char* GetTypeString() { return "CustomDataModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        char name[32];
        for (int k = 0; k < kStreamCount; ++k)
        {
            std::snprintf(name, sizeof(name), "mode%d", k);
            TransferInt(transfer, mode[k], name, IntClamp::kZeroToTwo);
            std::snprintf(name, sizeof(name), "vectorComponentCount%d", k);
            TransferInt(transfer, vectorComponentCount[k], name, IntClamp::kOneToFour);
            std::snprintf(name, sizeof(name), "color%d", k);
            TransferMinMaxGradient(transfer, color[k], name);
            for (int j = 0; j < kComponentCount; ++j)
            {
                std::snprintf(name, sizeof(name), "vector%d_%d", k, j);
                TransferMinMaxCurve(transfer, vector[k][j], name);
            }
        }
    }

    int32_t mode[kStreamCount];
    int32_t vectorComponentCount[kStreamCount];
    MinMaxCurve vector[kStreamCount][kComponentCount];
    MinMaxGradient color[kStreamCount];
};
