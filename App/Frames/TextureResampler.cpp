/*
 * Resizes a texture's pixels with nearest or bilinear sampling, sharing the rows out among
 * threads. A call checks its arguments, gathers the source array, sizes and ratios into one pass
 * object, and cuts the destination rows into bands that do not overlap. Worker threads take all
 * bands but the last, which the calling thread resamples itself. They read the same source and
 * write separate rows of one destination array, so the row loops take no lock. The texture is
 * changed only after all workers have been joined, by Resize, SetPixels and Apply in that order.
 */
#include "App/Frames/TextureResampler.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

#include "App/Frames/FramesKit.h"
#include "App/Frames/TextureResamplerTesting.h"
#include "Host/ManagedRuntime/ClassLibrary/Environment.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/SafePoint.h"
#include "Host/ManagedRuntime/String.h"
#include "Runtime/Utilities/StringFormat.h"
#include "ScriptingApi/Core/SystemInfo.h"

namespace Frames
{
using managed::Array;
using managed::Ref;
using VeltoEngine::Color;

namespace
{
// Counts worker threads over the life of the process. It orders no other data, so relaxed access
// is enough.
std::atomic<int64_t> s_ResamplerThreadsStarted{0};

// A managed colour array holds at most this many pixels.
constexpr int64_t kMaxResamplePixels = (std::numeric_limits<int32_t>::max() - 32) / static_cast<int64_t>(sizeof(Color));

// Raises an argument exception for a side below 1 or for too many pixels. The product is taken in
// 64 bits: 65536 x 65536 is 4294967296, which 32 bits would cut to 0 and let through. When both
// sides are positive but the product is too large, newWidth is the parameter named.
void CheckResampleSize(int32_t newWidth, int32_t newHeight)
{
    const char* parameter = newWidth < 1 ? "newWidth" : (newHeight < 1 ? "newHeight" : nullptr);
    if (parameter == nullptr && static_cast<int64_t>(newWidth) * newHeight <= kMaxResamplePixels)
        return;
    managed::RaiseArgumentException(
        Format("TextureResampler: the new size %d x %d is not a texture size.", newWidth, newHeight).c_str(),
        parameter != nullptr ? parameter : "newWidth");
}

// Gathers what the row loops need and only reads from the texture, so a failure here leaves it as
// it was. The new size must already have passed CheckResampleSize.
Ref<ResamplePass> MakeResamplePass(IResizableTexture* texture, int32_t newWidth, int32_t newHeight, bool bilinear)
{
    const int32_t width = texture->GetWidth();
    const int32_t height = texture->GetHeight();
    Ref<Array<Color>> source = texture->GetPixels();
    // The row loops index the source by width and height without looking at the array again, so
    // the two must agree exactly: a 5 x 4 texture with 16 pixels is refused. The sides are tested
    // on their own because two negative ones could multiply to a matching length.
    if (!source || width < 1 || height < 1 || source->GetLength() != static_cast<int64_t>(width) * height)
        managed::RaiseArgumentException(
            Format("TextureResampler: the texture's pixels do not fill its size %d x %d.", width, height).c_str(), "texture");
    Ref<ResamplePass> pass = managed::New<ResamplePass>();
    pass->source = source;
    // This 32-bit product cannot overflow, as CheckResampleSize has bounded it.
    pass->destination = managed::NewArray<Color>(newWidth * newHeight);
    pass->sourceWidth = width;
    pass->sourceHeight = height;
    pass->destinationWidth = newWidth;
    pass->bilinear = bilinear;
    // A ratio is the source distance covered by one destination step. From 3 to 4 pixels it is 0.5
    // for bilinear and 0.75 for nearest.
    pass->xRatio = bilinear ? TextureResampler::BilinearRatio(width, newWidth) : TextureResampler::NearestRatio(width, newWidth);
    pass->yRatio = bilinear ? TextureResampler::BilinearRatio(height, newHeight) : TextureResampler::NearestRatio(height, newHeight);
    return pass;
}

// Workers and the calling thread both come through here, so all bands of a pass use the same
// filter.
void ResampleBand(ResamplePass* pass, RowBand band)
{
    if (pass->bilinear)
        TextureResampler::ResampleRowsBilinear(pass, band);
    else
        TextureResampler::ResampleRowsNearest(pass, band);
}
} // namespace

void IResizableTexture::Describe(managed::ClassBuilder<IResizableTexture>& d)
{
    using namespace managed;
    const uint32_t kAbstract = kMethodPublic | kMethodVirtual | kMethodAbstract;
    d.Name(kFramesNamespace, "IResizableTexture", kAppAssembly);
    d.Method<&IResizableTexture::GetWidth>("get_width", kAbstract);
    d.Method<&IResizableTexture::GetHeight>("get_height", kAbstract);
    d.Method<&IResizableTexture::GetPixels>("GetPixels", kAbstract);
    d.Method<&IResizableTexture::Resize>("Resize", kAbstract).Params({"width", "height"});
    d.Method<&IResizableTexture::SetPixels>("SetPixels", kAbstract).Params({"colors"});
    d.Method<&IResizableTexture::Apply>("Apply", kAbstract);
}
MANAGED_CLASS_DEFINE(IResizableTexture)

void RowBand::Describe(managed::ClassBuilder<RowBand>& d)
{
    d.Name(kFramesNamespace, "RowBand", kAppAssembly);
    d.Field("first", &RowBand::first, managed::kFieldPublic);
    d.Field("end", &RowBand::end, managed::kFieldPublic);
}
MANAGED_CLASS_DEFINE(RowBand)

void ResamplePass::Describe(managed::ClassBuilder<ResamplePass>& d)
{
    using namespace managed;
    d.Name(kFramesNamespace, "ResamplePass", kAppAssembly).Flags(kTypeSealed);
    d.Field("source", &ResamplePass::source, kFieldPublic);
    d.Field("destination", &ResamplePass::destination, kFieldPublic);
    d.Field("sourceWidth", &ResamplePass::sourceWidth, kFieldPublic);
    d.Field("sourceHeight", &ResamplePass::sourceHeight, kFieldPublic);
    d.Field("destinationWidth", &ResamplePass::destinationWidth, kFieldPublic);
    d.Field("xRatio", &ResamplePass::xRatio, kFieldPublic);
    d.Field("yRatio", &ResamplePass::yRatio, kFieldPublic);
    d.Field("bilinear", &ResamplePass::bilinear, kFieldPublic);
}
MANAGED_CLASS_DEFINE(ResamplePass)

void TextureResampler::Describe(managed::ClassBuilder<TextureResampler>& d)
{
    using namespace managed;
    const uint32_t kStatic = kMethodPublic | kMethodStatic;
    // Sealed and abstract together is how a C# static class appears in metadata: it can be neither
    // created nor derived from.
    d.Name(kFramesNamespace, "TextureResampler", kAppAssembly).Flags(kTypeSealed | kTypeAbstract);
    d.Method<&TextureResampler::ScaleNearest>("ScaleNearest", kStatic).Params({"texture", "newWidth", "newHeight"});
    d.Method<&TextureResampler::ScaleBilinear>("ScaleBilinear", kStatic).Params({"texture", "newWidth", "newHeight"});
    d.Method<&TextureResampler::ScaleOnWorkers>("ScaleOnWorkers", kStatic).Params({"texture", "newWidth", "newHeight", "bilinear"});
    d.Method<&TextureResampler::SplitRows>("SplitRows", kStatic).Params({"rows", "processors"});
    d.Method<&TextureResampler::NearestRatio>("NearestRatio", kStatic).Params({"size", "newSize"});
    d.Method<&TextureResampler::BilinearRatio>("BilinearRatio", kStatic).Params({"size", "newSize"});
    d.Method<&TextureResampler::ResampleRowsNearest>("ResampleRowsNearest", kStatic).Params({"pass", "band"});
    d.Method<&TextureResampler::ResampleRowsBilinear>("ResampleRowsBilinear", kStatic).Params({"pass", "band"});
    d.Method<&TextureResampler::LerpColorUnclamped>("LerpColorUnclamped", kStatic).Params({"a", "b", "t"});
}
MANAGED_CLASS_DEFINE(TextureResampler)

void RowBandWorker::Describe(managed::ClassBuilder<RowBandWorker>& d)
{
    using namespace managed;
    d.Name(kFramesNamespace, "RowBandWorker", kAppAssembly).Flags(kTypeSealed);
    d.Field("m_Pass", &RowBandWorker::m_Pass, kFieldPrivate);
    d.Field("m_Band", &RowBandWorker::m_Band, kFieldPrivate);
    d.Method<&RowBandWorker::Run>("Run");
}
MANAGED_CLASS_DEFINE(RowBandWorker)

RowBandWorker::RowBandWorker(ResamplePass* pass, RowBand band) : m_Pass(pass), m_Band(band)
{
}

// Body of a worker thread. A thread start passes no arguments, so the pass and the band are stored
// in the object beforehand.
void RowBandWorker::Run()
{
    ResampleBand(m_Pass.Get(), m_Band);
}

void TextureResampler::ScaleNearest(IResizableTexture* texture, int32_t newWidth, int32_t newHeight)
{
    ScaleOnWorkers(texture, newWidth, newHeight, false);
}

void TextureResampler::ScaleBilinear(IResizableTexture* texture, int32_t newWidth, int32_t newHeight)
{
    ScaleOnWorkers(texture, newWidth, newHeight, true);
}

// Both public filters end up here. Everything that can refuse the input runs before the first
// thread is started, and the call returns only when the new pixels are in the texture.
void TextureResampler::ScaleOnWorkers(IResizableTexture* texture, int32_t newWidth, int32_t newHeight, bool bilinear)
{
    if (texture == nullptr)
        managed::RaiseArgumentNullException("texture");
    CheckResampleSize(newWidth, newHeight);
    Ref<ResamplePass> pass = MakeResamplePass(texture, newWidth, newHeight, bilinear);
    Ref<Array<RowBand>> bands = SplitRows(newHeight, VeltoEngine::SystemInfo::get_processorCount());
    // One band is left for the calling thread. With a single band this is 0, so neither loop below
    // runs and no thread is started.
    const int32_t workerCount = bands->GetLength() - 1;
    Ref<Array<Ref<managed::Thread>>> workers = managed::NewArray<Ref<managed::Thread>>(workerCount);
    for (int32_t i = 0; i < workerCount; ++i)
    {
        Ref<RowBandWorker> worker = managed::New<RowBandWorker>(pass.Get(), (*bands)[i]);
        Ref<managed::Thread> thread = managed::New<managed::Thread>(managed::ThreadStart::Create(worker.Get(), &RowBandWorker::Run).Get());
        thread->SetName(managed::String::Create(Format("TextureResampler %d", i + 1).c_str()).Get());
        thread->Start();
        s_ResamplerThreadsStarted.fetch_add(1, std::memory_order_relaxed);
        (*workers)[i] = thread;
    }
    // The last band also holds the rows left over by the division, so this thread has at least as
    // many rows as any worker.
    ResampleBand(pass.Get(), (*bands)[workerCount]);
    // Workers may still be writing their rows. Without the joins the texture could be handed an
    // array that is only partly filled.
    for (const Ref<managed::Thread>& thread : *workers)
        thread->Join();
    // The size goes first so that the array given to SetPixels matches it; Apply comes last, when
    // both are in place.
    texture->Resize(newWidth, newHeight);
    texture->SetPixels(pass->destination.Get());
    texture->Apply();
}

// Returns bands that cover 0 to rows in order, without gaps; end is one past the last row. The
// count is limited to the number of rows, so positive rows give no empty band, and it is at least
// 1, so the caller always has a last band. For example, 10 rows on 4 processors give 0-2, 2-4, 4-6
// and 6-10.
Ref<Array<RowBand>> TextureResampler::SplitRows(int32_t rows, int32_t processors)
{
    const int32_t count = std::max(1, std::min(processors, rows));
    const int32_t rowsPerBand = rows / count;
    Ref<Array<RowBand>> bands = managed::NewArray<RowBand>(count);
    for (int32_t i = 0; i < count; ++i)
        (*bands)[i] = RowBand{rowsPerBand * i, i + 1 < count ? rowsPerBand * (i + 1) : rows};
    return bands;
}

// Spreads the whole source size over the new size: from 4 to 2 the step is 2, so indices 0 and 1
// read 0 and 2.
float TextureResampler::NearestRatio(int32_t size, int32_t newSize)
{
    return static_cast<float>(size) / static_cast<float>(newSize);
}

// Spreads size - 1 steps over newSize pixels, so the last result normally falls short of the last
// source pixel. From 3 to 4 the step is 0.5 and index 3 samples 1.5, an even mix of pixels 1 and
// 2.
float TextureResampler::BilinearRatio(int32_t size, int32_t newSize)
{
    // 1 / (newSize / 0) is 1 / infinity: a one-pixel source steps nowhere.
    if (size <= 1)
        return 0.0f;
    return 1.0f / (static_cast<float>(newSize) / static_cast<float>(size - 1));
}

// Copies one source pixel for each destination pixel, cutting fractions off. In a 4 x 4 to 2 x 2
// resize, pixel (1, 1) takes row 2, whose start is 8, and adds 1 * 2 to reach source index 10.
void TextureResampler::ResampleRowsNearest(ResamplePass* pass, RowBand band)
{
    const Color* source = pass->source->Data();
    Color* destination = pass->destination->Data();
    const int32_t width = pass->sourceWidth;
    const int32_t lastPixel = pass->source->GetLength() - 1;
    const int32_t lastRow = pass->sourceHeight - 1;
    for (int32_t y = band.first; y < band.end; ++y)
    {
        // Rounding of the ratios near the image's end must never step past it.
        const int32_t row = std::min(static_cast<int32_t>(static_cast<float>(y) * pass->yRatio), lastRow);
        const float rowStart = static_cast<float>(row * width);
        Color* out = destination + static_cast<int64_t>(y) * pass->destinationWidth;
        for (int32_t x = 0; x < pass->destinationWidth; ++x)
            out[x] = source[std::min(static_cast<int32_t>(static_cast<float>(x) * pass->xRatio + rowStart), lastPixel)];
        // Reached once per row, so a collection asked for by another thread waits for one row at
        // most, not a whole band. The raw pointers above are used across it, which relies on the
        // arrays staying in place while the pass refers to them.
        managed::SafePoint();
    }
}

// Blends the four source pixels around each sample point, first along the two rows and then
// between them. In a 3 x 3 to 4 x 4 resize, pixel (3, 1) samples (1.5, 0.5) and so averages
// columns 1 and 2 of rows 0 and 1. Here y counts from the top of the image, not of the band, so
// the result does not depend on how the rows were split.
void TextureResampler::ResampleRowsBilinear(ResamplePass* pass, RowBand band)
{
    const Color* source = pass->source->Data();
    Color* destination = pass->destination->Data();
    const int32_t width = pass->sourceWidth;
    const int32_t lastColumn = width - 1;
    const int32_t lastRow = pass->sourceHeight - 1;
    for (int32_t y = band.first; y < band.end; ++y)
    {
        const float sourceY = static_cast<float>(y) * pass->yRatio;
        const float floorY = std::floor(sourceY);
        const int32_t fy = static_cast<int32_t>(floorY);
        // Both rows are clamped. On the last source row top and bottom are the same row, and the
        // blend between them gives that row back.
        const Color* top = source + static_cast<int64_t>(std::min(fy, lastRow)) * width;
        const Color* bottom = source + static_cast<int64_t>(std::min(fy + 1, lastRow)) * width;
        const float ty = sourceY - floorY;
        Color* out = destination + static_cast<int64_t>(y) * pass->destinationWidth;
        for (int32_t x = 0; x < pass->destinationWidth; ++x)
        {
            const float sourceX = static_cast<float>(x) * pass->xRatio;
            const float floorX = std::floor(sourceX);
            const int32_t fx = static_cast<int32_t>(floorX);
            const int32_t left = std::min(fx, lastColumn);
            const int32_t right = std::min(fx + 1, lastColumn);
            // The weight comes from the floor before clamping and lies from 0 up to, but not
            // including, 1. Where left and right are the same column it has no effect.
            const float tx = sourceX - floorX;
            const Color upper = LerpColorUnclamped(top[left], top[right], tx);
            const Color lower = LerpColorUnclamped(bottom[left], bottom[right], tx);
            out[x] = LerpColorUnclamped(upper, lower, ty);
        }
        managed::SafePoint();
    }
}

// Treats all four channels alike, alpha included, and limits neither t nor the result: t = 0 gives
// a for finite colours, and a t above 1 goes past b.
Color TextureResampler::LerpColorUnclamped(Color a, Color b, float t)
{
    return Color(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t);
}
} // namespace Frames

namespace Frames::testing
{
// Returns a running total, so a caller measures one resize by subtracting the value read before
// it. Workers are counted by the thread that starts them, so the total is complete once the resize
// returns.
int64_t ResamplerThreadsStarted()
{
    return s_ResamplerThreadsStarted.load(std::memory_order_relaxed);
}
} // namespace Frames::testing
