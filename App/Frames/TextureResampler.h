#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Interface.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/Geometry.h"

namespace Frames
{
// What the resampler needs of a texture: its size, its pixels as colours
// (row after row), and taking new ones at a new size.
class IResizableTexture : public managed::Interface
{
    MANAGED_INTERFACE(IResizableTexture)

public:
    virtual int32_t GetWidth() = 0;
    virtual int32_t GetHeight() = 0;
    virtual managed::Ref<managed::Array<VeltoEngine::Color>> GetPixels() = 0;
    virtual bool Resize(int32_t width, int32_t height) = 0;
    virtual void SetPixels(managed::Array<VeltoEngine::Color>* colors) = 0;
    // Uploads what was set.
    virtual void Apply() = 0;
};

// A range of destination rows: first inclusive, end exclusive.
struct RowBand
{
    MANAGED_STRUCT(RowBand)

    int32_t first;
    int32_t end;
};

// One resize: the pixels and ratios its row bands share. Workers only read
// the source and the ratios and write their own rows of the destination.
class ResamplePass final : public managed::Object
{
    MANAGED_CLASS(ResamplePass, managed::Object)

public:
    managed::Ref<managed::Array<VeltoEngine::Color>> source;
    managed::Ref<managed::Array<VeltoEngine::Color>> destination;
    int32_t sourceWidth = 0;
    int32_t sourceHeight = 0;
    int32_t destinationWidth = 0;
    float xRatio = 0.0f;
    float yRatio = 0.0f;
    bool bilinear = false;
};

// Resizes a texture in place by nearest-pixel or bilinear sampling, its
// destination rows split into one band per processor (at most one per row):
// every band but the last runs on a thread of its own, the last, which takes
// the remainder rows, on the calling thread, which then joins the others.
// Each resize has its own state, so resizes never disturb each other; the
// texture operations stay with the calling thread.
class TextureResampler final : public managed::Object
{
    MANAGED_CLASS(TextureResampler, managed::Object)

public:
    // A null texture raises System.ArgumentNullException; a new width or
    // height below 1, or texture pixels that do not match its size,
    // System.ArgumentException before anything changes.
    static void ScaleNearest(IResizableTexture* texture, int32_t newWidth, int32_t newHeight);
    static void ScaleBilinear(IResizableTexture* texture, int32_t newWidth, int32_t newHeight);
    static void ScaleOnWorkers(IResizableTexture* texture, int32_t newWidth, int32_t newHeight, bool bilinear);

    // The bands of min(processors, rows) (at least 1) of rows / bands rows
    // each, the last one taking the remainder.
    static managed::Ref<managed::Array<RowBand>> SplitRows(int32_t rows, int32_t processors);
    // Source steps per destination pixel, in 32-bit floats: size / newSize,
    // and 1 / (newSize / (size - 1)) (0 for a size of 1).
    static float NearestRatio(int32_t size, int32_t newSize);
    static float BilinearRatio(int32_t size, int32_t newSize);

    static void ResampleRowsNearest(ResamplePass* pass, RowBand band);
    // Neighbour columns and rows are clamped to the image, so a source one
    // pixel wide or high repeats that pixel.
    static void ResampleRowsBilinear(ResamplePass* pass, RowBand band);
    // a + (b - a) * t per channel, t not clamped.
    static VeltoEngine::Color LerpColorUnclamped(VeltoEngine::Color a, VeltoEngine::Color b, float t);

private:
    TextureResampler() = default;
};

// Runs one band of a pass on a worker thread.
class RowBandWorker final : public managed::Object
{
    MANAGED_CLASS(RowBandWorker, managed::Object)

public:
    RowBandWorker() = default;
    RowBandWorker(ResamplePass* pass, RowBand band);
    void Run();

private:
    managed::Ref<ResamplePass> m_Pass;
    RowBand m_Band{0, 0};
};
} // namespace Frames
