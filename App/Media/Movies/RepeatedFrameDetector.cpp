/*
 * Finds the frames of a movie range that repeat an earlier frame, handling one frame per call of
 * Step. Step decodes a frame, then walks back over earlier ones and sifts them in three stages of
 * rising cost: average colour, a sampled fast compare and a full compare. The first candidate to
 * pass them all is recorded in m_RepeatOf. Frames are decoded through one texture, and a small
 * ring of pixel arrays saves decoding recent ones again. Reset allocates this state and zeroes the
 * counters behind the percentages; the constructor calls it, and calling it again restarts the
 * range.
 */
#include "App/Media/Movies/RepeatedFrameDetector.h"

#include <cmath>

#include "App/Media/Movies/MovieErrors.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Image.h"

namespace MovieKit
{
using VeltoEngine::Color32;

RepeatedFrameDetector::RepeatedFrameDetector(VideoTrackDecoder* decoder, VeltoEngine::Texture2D* frameTexture, int32_t rangeStart,
                                             int32_t frameCount, RepeatedFrameDetectorSettings* settings)
    : m_Decoder(decoder), m_FrameTexture(frameTexture), m_RangeStart(rangeStart), m_FrameCount(frameCount), m_Settings(settings)
{
    // Missing settings are filled in before Reset, which already reads the cache size from them.
    if (!m_Settings)
        m_Settings = RepeatedFrameDetectorSettings::Default();
    Reset();
}

void RepeatedFrameDetector::Reset()
{
    m_AverageColours = managed::NewArray<Color32>(m_FrameCount);
    m_RepeatOf = managed::NewArray<int32_t>(m_FrameCount);
    // -1 marks a frame that repeats nothing. The entries must be filled in, because 0 would name
    // the first frame as the original.
    for (int32_t i = 0; i < m_FrameCount; ++i)
        m_RepeatOf->Data()[i] = -1;
    // A cache size of 0 or less turns the cache off, which Step recognises by the null array.
    m_FrameCache = m_Settings->cacheSize > 0 ? managed::NewArray<Ref<managed::Object>>(m_Settings->cacheSize) : nullptr;
    m_CurrentIndex = 0;
    candidatesExamined = fastComparisons = fullComparisons = averageColourMatches = cacheHits = repeatsFound = 0;
}

Ref<RepeatedFrameDetector::PixelArray> RepeatedFrameDetector::DecodePixels(int32_t index)
{
    // Indexes count from the start of the range: with a start of 100, index 5 decodes frame 105.
    // Each decode replaces the texture's content, and Step keeps one frame's pixels while it
    // decodes another, so it relies on GetPixels32 returning a separate array.
    m_Decoder->DecodeFrame(m_RangeStart + index);
    return m_FrameTexture->GetPixels32();
}

bool RepeatedFrameDetector::Step()
{
    // False means the range is finished. True means a frame was processed, whether or not it was a
    // repeat, so a caller can loop until false.
    if (m_CurrentIndex >= m_FrameCount)
        return false;
    const int32_t i = m_CurrentIndex;
    Ref<PixelArray> pixels = DecodePixels(i);
    // The cache is a ring: with 4 slots, frame 10 goes into slot 2 and pushes out frame 6.
    if (m_FrameCache)
        (*m_FrameCache)[i % m_FrameCache->GetLength()] = pixels.Get();

    // The sums need 64 bits: 4096 by 4096 pixels at 255 add up to about 4.28 billion, beyond a
    // signed 32-bit integer.
    int64_t sums[4] = {0, 0, 0, 0};
    const int32_t pixelCount = pixels->GetLength();
    for (int32_t p = 0; p < pixelCount; ++p)
    {
        const Color32& c = pixels->Data()[p];
        sums[0] += c.r;
        sums[1] += c.g;
        sums[2] += c.b;
        sums[3] += c.a;
    }
    Color32 average(0, 0, 0, 0);
    // The division drops fractions, and a frame without pixels keeps the zero average instead of
    // dividing by zero.
    if (pixelCount > 0)
        average = Color32(uint8_t(sums[0] / pixelCount), uint8_t(sums[1] / pixelCount), uint8_t(sums[2] / pixelCount),
                          uint8_t(sums[3] / pixelCount));
    (*m_AverageColours)[i] = average;

    const RepeatedFrameDetectorSettings& settings = *m_Settings;
    const int32_t maxDistance = settings.maxAverageColourDistance;
    int32_t budget = 0;
    // The walk starts at the nearest earlier frame, so of several matches the latest one wins. The
    // budget limits how far it goes.
    for (int32_t j = i - 1; j >= 0 && budget < settings.lookBack; --j)
    {
        // Repeats are passed over because their original lies further back. Entries in m_RepeatOf
        // thus point straight at an original and never form chains: if 5 repeats 3, frame 6 is
        // compared with 3.
        if ((*m_RepeatOf)[j] >= 0)
        {
            // Suppose lookBack is 3, and of the frames before 9 only 7 and 8 are repeats. When
            // repeats count, only 6 is examined; when they don't, 6, 5 and 4 are.
            if (settings.countRepeatsInLookBack)
                ++budget;
            continue;
        }
        ++candidatesExamined;
        // Both sides are squared, which saves a root. With a limit of 10, averages that differ by
        // 6 and 8 in two channels give 100 and pass, while 6 and 9 give 117 and fail.
        if (ColourDistanceSquared(average, (*m_AverageColours)[j]) <= maxDistance * maxDistance)
        {
            ++averageColourMatches;
            Ref<PixelArray> candidate;
            // Frame j is still in the ring only if fewer frames than it has slots have followed.
            // With 4 slots at frame 10, frame 7 is found, but the slot of frame 6 already holds
            // frame 10.
            if (m_FrameCache && i - j < m_FrameCache->GetLength())
            {
                ++cacheHits;
                candidate = static_cast<PixelArray*>((*m_FrameCache)[j % m_FrameCache->GetLength()].Get());
            }
            else
            {
                // A candidate decoded again is not put into the cache, as it would overwrite the
                // slot of a more recent frame and break the distance test above.
                candidate = DecodePixels(j);
            }
            // Frames of different sizes are never repeats (a compare would
            // index past the shorter one).
            if (pixels->GetLength() == candidate->GetLength())
            {
                float mean = 0;
                int32_t maximum = 0;
                ++fastComparisons;
                CompareFrames(mean, maximum, pixels.Get(), candidate.Get(), true, kFastStep);
                if (mean <= settings.maxMeanSquare && maximum <= settings.maxPixelDifference)
                {
                    ++fullComparisons;
                    // The full compare visits every pixel and overwrites both results, so the
                    // final decision rests on it alone.
                    CompareFrames(mean, maximum, pixels.Get(), candidate.Get(), false, 1);
                    if (mean <= settings.maxMeanSquare && maximum <= settings.maxPixelDifference)
                    {
                        (*m_RepeatOf)[i] = j;
                        ++repeatsFound;
                        // This early return has to advance the index itself, or the next call
                        // would process the same frame again.
                        ++m_CurrentIndex;
                        return true;
                    }
                }
            }
        }
        // A candidate uses up budget whichever stage rejected it.
        ++budget;
    }
    ++m_CurrentIndex;
    return true;
}

static float Percent(int64_t part, int64_t whole)
{
    // Before any candidate has been examined the whole is 0, and the answer is 0 instead of a
    // division by zero.
    return whole > 0 ? static_cast<float>(part) / static_cast<float>(whole) * 100.0f : 0.0f;
}

float RepeatedFrameDetector::FastComparePercent() const { return Percent(fastComparisons, candidatesExamined); }
float RepeatedFrameDetector::FullComparePercent() const { return Percent(fullComparisons, candidatesExamined); }
// Hits are measured against average colour matches, since only those need a candidate's pixels: 20
// hits in 50 matches give 40.
float RepeatedFrameDetector::CacheHitPercent() const { return Percent(cacheHits, averageColourMatches); }

void RepeatedFrameDetector::CompareFrames(float& mean, int32_t& maximum, PixelArray* a, PixelArray* b, bool fast, int32_t step)
{
    // Managed code can call this directly, so it checks its arguments itself although Step has
    // already compared the lengths.
    if (!a || !b)
        managed::RaiseArgumentNullException(!a ? "a" : "b");
    if (a->GetLength() != b->GetLength())
        RaiseKitArgumentError(Messages::kFrameLengthsDiffer, a->GetLength(), b->GetLength());
    // A step of 0 would never end the loop, and a negative one would index before the arrays.
    if (step < 1)
        step = 1;
    const int32_t length = a->GetLength();
    const Color32* pa = a->Data();
    const Color32* pb = b->Data();
    // One pixel can add up to 260100, so a 32-bit sum could overflow after some 8,000 pixels.
    int64_t sum = 0;
    int32_t largest = 0;
    for (int32_t p = 0; p < length; p += step)
    {
        const int32_t d = fast ? int32_t(pa[p].g) - int32_t(pb[p].g) : ColourDistanceSquared(pa[p], pb[p]);
        if (d > largest)
            largest = d;
        sum += fast ? int64_t(d) * d : d;
    }
    if (fast)
        sum *= 4;
    else
        largest = static_cast<int32_t>(std::nearbyint(std::sqrt(static_cast<double>(largest))));
    // In a full compare the largest value is a rounded root, while the mean stays in squares,
    // matching maxPixelDifference and maxMeanSquare. A pixel off by 3 and 4 in two channels has a
    // squared distance of 25 and is reported as 5.
    maximum = largest;
    // Two empty frames give 0 for both results and so count as equal.
    mean = length > 0 ? static_cast<float>(sum) / static_cast<float>(length) : 0.0f;
}

int32_t RepeatedFrameDetector::ColourDistanceSquared(Color32 a, Color32 b)
{
    // Alpha weighs as much as each colour channel. The largest result, 4 times 255 squared, fits
    // easily into 32 bits.
    const int32_t dr = int32_t(a.r) - b.r, dg = int32_t(a.g) - b.g, db = int32_t(a.b) - b.b, da = int32_t(a.a) - b.a;
    return dr * dr + dg * dg + db * db + da * da;
}

void RepeatedFrameDetectorSettings::Describe(managed::ClassBuilder<RepeatedFrameDetectorSettings>& d)
{
    d.Name(kNamespace, "RepeatedFrameDetectorSettings", kAppAssemblyFileName).Flags(managed::kTypeSealed);
    d.Field("maxMeanSquare", &RepeatedFrameDetectorSettings::maxMeanSquare, managed::kFieldPublic);
    d.Field("maxPixelDifference", &RepeatedFrameDetectorSettings::maxPixelDifference, managed::kFieldPublic);
    d.Field("lookBack", &RepeatedFrameDetectorSettings::lookBack, managed::kFieldPublic);
    d.Field("maxAverageColourDistance", &RepeatedFrameDetectorSettings::maxAverageColourDistance, managed::kFieldPublic);
    d.Field("cacheSize", &RepeatedFrameDetectorSettings::cacheSize, managed::kFieldPublic);
    d.Field("countRepeatsInLookBack", &RepeatedFrameDetectorSettings::countRepeatsInLookBack, managed::kFieldPublic);
    // Registered under a get_ name, the static method follows the naming of a managed property
    // getter, as do the detector's getters below.
    d.Method<&RepeatedFrameDetectorSettings::Default>("get_Default", managed::kMethodPublic | managed::kMethodStatic);
}
MANAGED_CLASS_DEFINE(RepeatedFrameDetectorSettings)

void RepeatedFrameDetector::Describe(managed::ClassBuilder<RepeatedFrameDetector>& d)
{
    d.Name(kNamespace, "RepeatedFrameDetector", kAppAssemblyFileName).Flags(managed::kTypeSealed);
    d.Field("candidatesExamined", &RepeatedFrameDetector::candidatesExamined, managed::kFieldPublic);
    d.Field("fastComparisons", &RepeatedFrameDetector::fastComparisons, managed::kFieldPublic);
    d.Field("fullComparisons", &RepeatedFrameDetector::fullComparisons, managed::kFieldPublic);
    d.Field("averageColourMatches", &RepeatedFrameDetector::averageColourMatches, managed::kFieldPublic);
    d.Field("cacheHits", &RepeatedFrameDetector::cacheHits, managed::kFieldPublic);
    d.Field("repeatsFound", &RepeatedFrameDetector::repeatsFound, managed::kFieldPublic);
    // The managed field names drop the m_ prefix of the C++ members.
    d.Field("repeatOf", &RepeatedFrameDetector::m_RepeatOf, managed::kFieldPrivate);
    d.Field("averageColours", &RepeatedFrameDetector::m_AverageColours, managed::kFieldPrivate);
    d.Field("frameCache", &RepeatedFrameDetector::m_FrameCache, managed::kFieldPrivate);
    d.Field("currentIndex", &RepeatedFrameDetector::m_CurrentIndex, managed::kFieldPrivate);
    d.Field("decoder", &RepeatedFrameDetector::m_Decoder, managed::kFieldPrivate);
    d.Field("frameTexture", &RepeatedFrameDetector::m_FrameTexture, managed::kFieldPrivate);
    d.Field("rangeStart", &RepeatedFrameDetector::m_RangeStart, managed::kFieldPrivate);
    d.Field("frameCount", &RepeatedFrameDetector::m_FrameCount, managed::kFieldPrivate);
    d.Field("settings", &RepeatedFrameDetector::m_Settings, managed::kFieldPrivate);
    d.Method<&RepeatedFrameDetector::Reset>("Reset");
    d.Method<&RepeatedFrameDetector::Step>("Step");
    d.Method<&RepeatedFrameDetector::ProcessedCount>("get_ProcessedCount");
    d.Method<&RepeatedFrameDetector::RepeatOf>("get_RepeatOf");
    d.Method<&RepeatedFrameDetector::FastComparePercent>("get_FastComparePercent");
    d.Method<&RepeatedFrameDetector::FullComparePercent>("get_FullComparePercent");
    d.Method<&RepeatedFrameDetector::CacheHitPercent>("get_CacheHitPercent");
    // Out(0) and Out(1) refer to mean and maximum by position, so a parameter put in front of them
    // means changing these indexes too.
    d.Method<&RepeatedFrameDetector::CompareFrames>("CompareFrames", managed::kMethodPublic | managed::kMethodStatic)
        .Params({"mean", "maximum", "a", "b", "fast", "step"})
        .Out(0)
        .Out(1);
    d.Method<&RepeatedFrameDetector::ColourDistanceSquared>("ColourDistanceSquared", managed::kMethodPublic | managed::kMethodStatic)
        .Params({"a", "b"});
}
MANAGED_CLASS_DEFINE(RepeatedFrameDetector)

void RegisterRepeatedFrameDetectorClasses(managed::Image& image)
{
    image.Register<RepeatedFrameDetectorSettings>();
    image.Register<RepeatedFrameDetector>();
}
} // namespace MovieKit
