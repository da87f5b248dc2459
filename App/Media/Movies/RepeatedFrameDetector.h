#pragma once

#include <cstdint>

#include "App/Media/Movies/VideoTrackDecoder.h"
#include "ScriptingApi/Core/Geometry.h"
#include "ScriptingApi/Core/Texture.h"

namespace MovieKit
{
// The detector's limits.
class RepeatedFrameDetectorSettings final : public managed::Object
{
    MANAGED_CLASS(RepeatedFrameDetectorSettings, managed::Object)

public:
    // A new instance with the defaults.
    static Ref<RepeatedFrameDetectorSettings> Default() { return managed::New<RepeatedFrameDetectorSettings>(); }

    float maxMeanSquare = 5.0f;
    int32_t maxPixelDifference = 50;
    int32_t lookBack = 100;
    int32_t maxAverageColourDistance = 2;
    // 0 or less: no cache.
    int32_t cacheSize = 101;
    // Whether frames already marked as repeats use up the look-back budget.
    bool countRepeatsInLookBack = false;
};

// Walks a range of a movie's frames, one per step, and marks each frame that
// repeats an earlier one closely enough. A candidate is tried in three
// stages of rising cost: the frames' average colours, every 53rd pixel's
// green, then all pixels; the last decoded frames stay in a cache so that
// near candidates are not decoded again. The detector moves the decoder's
// position and overwrites its frame texture.
class RepeatedFrameDetector final : public managed::Object
{
    MANAGED_CLASS(RepeatedFrameDetector, managed::Object)

public:
    static constexpr int32_t kFastStep = 53;

    RepeatedFrameDetector() = default;
    // Null settings: RepeatedFrameDetectorSettings::Default.
    RepeatedFrameDetector(VideoTrackDecoder* decoder, VeltoEngine::Texture2D* frameTexture, int32_t rangeStart, int32_t frameCount,
                          RepeatedFrameDetectorSettings* settings);

    void Reset();
    // Processes the frame at the current index; false, with nothing done,
    // once every frame has been processed.
    bool Step();
    int32_t ProcessedCount() const { return m_CurrentIndex; }
    // Per frame of the range: the index of the earlier frame it repeats, or -1.
    Ref<Array<int32_t>> RepeatOf() const { return m_RepeatOf; }
    // Per examined candidate (per average-colour match for the cache), x 100;
    // 0 before there is anything to count.
    float FastComparePercent() const;
    float FullComparePercent() const;
    float CacheHitPercent() const;

    // Over pixel indices 0, step, 2 x step, ... of `a`: fast compares the
    // signed green difference (maximum from 0, sum of squares x 4), full the
    // colour distance (maximum the rounded square root of the largest);
    // the mean divides by all of `a`'s pixels. Arrays of different lengths
    // are the argument error.
    static void CompareFrames(float& mean, int32_t& maximum, Array<VeltoEngine::Color32>* a, Array<VeltoEngine::Color32>* b, bool fast,
                              int32_t step);
    static int32_t ColourDistanceSquared(VeltoEngine::Color32 a, VeltoEngine::Color32 b);

    int64_t candidatesExamined = 0;
    int64_t fastComparisons = 0;
    int64_t fullComparisons = 0;
    int64_t averageColourMatches = 0;
    int64_t cacheHits = 0;
    int64_t repeatsFound = 0;

private:
    using PixelArray = Array<VeltoEngine::Color32>;

    Ref<PixelArray> DecodePixels(int32_t index);

    Ref<Array<int32_t>> m_RepeatOf;
    Ref<PixelArray> m_AverageColours;
    // Pixel arrays, held as objects: the runtime makes no typed array of arrays.
    Ref<Array<Ref<managed::Object>>> m_FrameCache;
    int32_t m_CurrentIndex = 0;
    Ref<VideoTrackDecoder> m_Decoder;
    Ref<VeltoEngine::Texture2D> m_FrameTexture;
    int32_t m_RangeStart = 0;
    int32_t m_FrameCount = 0;
    Ref<RepeatedFrameDetectorSettings> m_Settings;
};

void RegisterRepeatedFrameDetectorClasses(managed::Image& image);
} // namespace MovieKit
