/*
 * Checks which frames the detector marks as repeats of earlier ones, and what work it does to find
 * out. A scripted decoder paints solid colours into a texture, and the detector steps over them
 * through the ordinary decoder interface. Detect runs one sequence to its end and returns the
 * repeatOf array, where -1 means a frame repeats nothing. Decoder and detector stay alive after
 * that, so a test can read their counters until the next Detect or TearDown releases them.
 * CompareFrames is also called directly on pixel arrays, to pin down its arithmetic.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "App/Media/Movies/RepeatedFrameDetector.h"
#include "App/Media/Movies/Tests/MovieKitTestSupport.h"
#include "Host/ManagedRuntime/Describe.h"
#include "ScriptingApi/Core/Object.h"

namespace movietest
{
// A decoder double: frames of any size as pixels, written into the frame
// texture (resized when a frame's size differs); counts its decodes.
class ScriptedFrameDecoder final : public MovieKit::VideoTrackDecoder
{
    MANAGED_CLASS(ScriptedFrameDecoder, MovieKit::VideoTrackDecoder)

public:
    struct Frame
    {
        int32_t width;
        int32_t height;
        VeltoEngine::Color32 colour;
    };

    ScriptedFrameDecoder() = default;
    // The texture takes its size from the first frame, so the list must not be empty. The body
    // reads m_Frames because the parameter has been moved from by then.
    explicit ScriptedFrameDecoder(std::vector<Frame> frames) : m_Frames(std::move(frames))
    {
        m_Texture = New<VeltoEngine::Texture2D>();
        m_Texture->ConstructWithFormat(m_Frames[0].width, m_Frames[0].height, VeltoEngine::TextureFormat::ARGB32, false);
    }
    VeltoEngine::Texture2D* Texture() { return m_Texture.Get(); }

    // Hands out the decoder's own texture, the same one Texture() returns, so pixels written by
    // DecodeNext show up for whoever holds it. Reader and options are ignored.
    void Init(Ref<VeltoEngine::Texture2D>& frameTexture, MovieKit::ContainerReader*, MovieKit::MovieLoadOptions*) override
    {
        frameTexture = m_Texture;
    }
    void Shutdown() override {}
    int32_t GetPosition() override { return m_Position; }
    void SetPosition(int32_t frame) override { m_Position = frame; }
    void DecodeNext() override
    {
        // Decodes the frame at the position and moves on by one, so going back needs a SetPosition
        // first. A position outside the script throws from at() and does not count as a decode.
        const Frame& frame = m_Frames.at(static_cast<size_t>(m_Position++));
        // The resize comes before the pixels are set, as the array below is sized for the new
        // frame.
        if (m_Texture->get_width() != frame.width || m_Texture->get_height() != frame.height)
            m_Texture->Resize(frame.width, frame.height);
        Ref<Array<VeltoEngine::Color32>> pixels = managed::NewArray<VeltoEngine::Color32>(frame.width * frame.height);
        for (int32_t i = 0; i < pixels->GetLength(); ++i)
            pixels->Data()[i] = frame.colour;
        m_Texture->SetPixels32(pixels.Get());
        ++decodes;
    }
    float LastFrameDecodeTime() override { return 0; }
    int32_t LastFrameSize() override { return 0; }
    float TotalDecodeTime() override { return 0; }
    int64_t TotalSize() override { return 0; }

    // Goes up once for each completed DecodeNext, so any excess over the number of frames shows
    // that the detector went back to decode a frame again.
    int32_t decodes = 0;

private:
    std::vector<Frame> m_Frames;
    Ref<VeltoEngine::Texture2D> m_Texture;
    int32_t m_Position = 0;
};

void ScriptedFrameDecoder::Describe(managed::ClassBuilder<ScriptedFrameDecoder>& d)
{
    d.Name("MovieKitTests", "ScriptedFrameDecoder", "MovieKitTests.dll");
}
MANAGED_CLASS_DEFINE(ScriptedFrameDecoder)
} // namespace movietest

namespace
{
using namespace movietest;
using MovieKit::RepeatedFrameDetector;
using MovieKit::RepeatedFrameDetectorSettings;
using VeltoEngine::Color32;
using DecodedFrame = ScriptedFrameDecoder::Frame;

class RepeatedFrameDetectorTest : public MovieKitTest
{
protected:
    void TearDown() override
    {
        // Runs before the base class's TearDown, while the fixture's environment is still up for
        // destroying the texture.
        ReleaseDecoder();
        MovieKitTest::TearDown();
    }

    // Drops the detector first, since it was built on the decoder and its texture. The texture is
    // destroyed explicitly while m_Decoder can still name it. Before the first Detect there is no
    // decoder, hence the check.
    void ReleaseDecoder()
    {
        m_Detector = nullptr;
        if (m_Decoder)
            VeltoEngine::Object::DestroyWithoutDelay(m_Decoder->Texture());
        m_Decoder = nullptr;
        RunDelayedDestroys();
    }

    // Runs the detector over every frame; its repeatOf array.
    std::vector<int32_t> Detect(const std::vector<DecodedFrame>& frames, RepeatedFrameDetectorSettings* settings = nullptr)
    {
        // A test may call Detect more than once; the previous pair and its texture go first, and
        // with them the old counters.
        ReleaseDecoder();
        m_Decoder = New<ScriptedFrameDecoder>(frames);
        m_Detector = New<RepeatedFrameDetector>(m_Decoder.Get(), m_Decoder->Texture(), 0, static_cast<int32_t>(frames.size()), settings);
        // Step does the work and returns false when no frame is left, so the body is empty.
        while (m_Detector->Step())
        {
        }
        Ref<Array<int32_t>> repeatOf = m_Detector->RepeatOf();
        return std::vector<int32_t>(repeatOf->Data(), repeatOf->Data() + repeatOf->GetLength());
    }

    static DecodedFrame Solid(uint8_t r, uint8_t g, uint8_t b, int32_t width = 2, int32_t height = 2)
    {
        return DecodedFrame{width, height, Color32(r, g, b, 255)};
    }

    static Ref<Array<Color32>> Pixels(int32_t count, Color32 colour)
    {
        Ref<Array<Color32>> pixels = managed::NewArray<Color32>(count);
        for (int32_t i = 0; i < count; ++i)
            pixels->Data()[i] = colour;
        return pixels;
    }

    Ref<ScriptedFrameDecoder> m_Decoder;
    Ref<RepeatedFrameDetector> m_Detector;
};

TEST_F(RepeatedFrameDetectorTest, TheSecondOfTwoIdenticalFramesRepeatsTheFirstAndStepStopsAtTheEnd)
{
    // Index 0 has nothing before it and gets -1; index 1 holds 0, the index of the frame it
    // repeats.
    EXPECT_EQ(Detect({Solid(10, 20, 30), Solid(10, 20, 30)}), (std::vector<int32_t>{-1, 0}));
    EXPECT_EQ(m_Detector->ProcessedCount(), 2);
    // A Step past the end must neither decode nor fail: the decode count stays at 2.
    EXPECT_FALSE(m_Detector->Step());
    EXPECT_EQ(m_Decoder->decodes, 2);

    m_Detector->Reset();
    EXPECT_EQ(m_Detector->ProcessedCount(), 0);
    EXPECT_EQ(m_Detector->repeatsFound, 0);
    // Reset clears the results as well as the counters, so the entry that held 0 is back to -1.
    EXPECT_EQ(m_Detector->RepeatOf()->Data()[1], -1);
}

TEST_F(RepeatedFrameDetectorTest, AUniformGreenDropPassesTheFastMaximumButFailsOnTheMean)
{
    // 5,300 pixels, the second's green 40 below: 100 samples of 1,600, x 4, over 5,300.
    Ref<Array<Color32>> earlier = Pixels(5300, Color32(100, 100, 100, 255));
    Ref<Array<Color32>> later = Pixels(5300, Color32(100, 60, 100, 255));
    float mean = 0;
    // Starts at -1 so that the 0 expected below proves CompareFrames wrote the value.
    int32_t maximum = -1;
    RepeatedFrameDetector::CompareFrames(mean, maximum, later.Get(), earlier.Get(), true, RepeatedFrameDetector::kFastStep);
    // The fast maximum uses a signed difference, later minus earlier: 60 - 100 = -40 does not lift
    // it above 0. The mean squares the difference, so it still sees the change and goes over the
    // limit.
    EXPECT_EQ(maximum, 0);
    EXPECT_NEAR(mean, 120.75f, 0.01f);
    EXPECT_GT(mean, RepeatedFrameDetectorSettings::Default()->maxMeanSquare);

    // The other way round the signed difference raises the maximum; full
    // compares the colour distance: the square root of 1,600.
    RepeatedFrameDetector::CompareFrames(mean, maximum, earlier.Get(), later.Get(), true, RepeatedFrameDetector::kFastStep);
    EXPECT_EQ(maximum, 40);
    // The full comparison takes every pixel, so its mean is exactly 40 * 40 = 1,600 with no
    // sampling factor, and the direction no longer matters.
    RepeatedFrameDetector::CompareFrames(mean, maximum, later.Get(), earlier.Get(), false, 0);
    EXPECT_EQ(maximum, 40);
    EXPECT_FLOAT_EQ(mean, 1600.0f);
    // Alpha counts like the other channels: its difference of 4 adds the 16.
    EXPECT_EQ(RepeatedFrameDetector::ColourDistanceSquared(Color32(1, 2, 3, 4), Color32(2, 4, 6, 8)), 1 + 4 + 9 + 16);
}

TEST_F(RepeatedFrameDetectorTest, TheLookBackBudgetAndRepeatsInIt)
{
    struct Case
    {
        const char* name;
        std::vector<DecodedFrame> frames;
        int32_t lookBack;
        bool countRepeats;
        std::vector<int32_t> repeatOf;
    };
    const DecodedFrame a = Solid(200, 0, 0), b = Solid(0, 200, 0);
    // In the third case frame 2 passes over frame 1, itself a repeat, and still has its budget of
    // 1 for frame 0. In the fourth, frame 1 costs that budget without being a candidate, so frame
    // 2 finds nothing although it looks the same. A match therefore names the original frame and
    // not a repeat of it.
    const Case cases[] = {
        {"look-back 1 sees only the predecessor", {a, b, a}, 1, false, {-1, -1, -1}},
        {"look-back 2 reaches the frame before", {a, b, a}, 2, false, {-1, -1, 0}},
        {"a repeat predecessor is skipped at no cost", {a, a, a}, 1, false, {-1, 0, 0}},
        {"counted, the repeat uses up the budget", {a, a, a}, 1, true, {-1, 0, -1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<RepeatedFrameDetectorSettings> settings = RepeatedFrameDetectorSettings::Default();
        settings->lookBack = c.lookBack;
        settings->countRepeatsInLookBack = c.countRepeats;
        EXPECT_EQ(Detect(c.frames, settings.Get()), c.repeatOf);
    }
}

TEST_F(RepeatedFrameDetectorTest, ACandidate101OrMoreFramesBackIsDecodedAgain)
{
    // The two gaps lie on either side of the limit: a candidate 100 frames back is still served
    // from the cache, one 101 back is not.
    for (int32_t gap : {100, 101})
    {
        SCOPED_TRACE(gap);
        // DecodedFrame 0 and frame `gap` match; those between differ from each other and from it.
        std::vector<DecodedFrame> frames{Solid(250, 0, 250)};
        // At k = 100 the colour value is 200, so it does not wrap in eight bits, and blue stays 0
        // to keep these frames far from the magenta ones.
        for (int32_t k = 1; k < gap; ++k)
            frames.push_back(Solid(uint8_t(2 * k), uint8_t(2 * k), 0));
        frames.push_back(Solid(250, 0, 250));
        Ref<RepeatedFrameDetectorSettings> settings = RepeatedFrameDetectorSettings::Default();
        // Wider than both gaps, so the look-back does not decide the outcome and the match is
        // found either way.
        settings->lookBack = 200;
        EXPECT_EQ(Detect(frames, settings.Get()).back(), 0);
        const int32_t count = static_cast<int32_t>(frames.size());
        // Gap 100 makes 101 frames and 101 decodes. Gap 101 makes 102 frames and 103 decodes, the
        // extra one fetching frame 0 again.
        EXPECT_EQ(m_Decoder->decodes, gap == 100 ? count : count + 1);
        EXPECT_EQ(m_Detector->cacheHits, gap == 100 ? 1 : 0);
    }
}

TEST_F(RepeatedFrameDetectorTest, CountersAndPercentagesAfterTwentyFramesWithFiveRepeats)
{
    // Frames 3, 7, 11, 15 and 19 repeat their predecessors; the other 15 are all different.
    std::vector<DecodedFrame> frames;
    std::vector<int32_t> expected;
    int32_t distinct = 0;
    for (int32_t i = 0; i < 20; ++i)
    {
        if (i % 4 == 3)
        {
            frames.push_back(frames.back());
            expected.push_back(i - 1);
            continue;
        }
        // The 15 distinct reds run from 0 to 16 * 14 = 224, which fits in eight bits without
        // wrapping back to an earlier colour.
        frames.push_back(Solid(uint8_t(16 * distinct++), 0, 0));
        expected.push_back(-1);
    }
    // No settings are passed, so the totals below rest on the defaults: the look-back must reach
    // over all 14 earlier distinct frames for the sum of 105 to hold.
    EXPECT_EQ(Detect(frames), expected);
    // A new frame examines every earlier distinct frame (0 + 1 + ... + 14);
    // a repeat only its predecessor, which matches at every stage.
    EXPECT_EQ(m_Detector->candidatesExamined, 105 + 5);
    EXPECT_EQ(m_Detector->averageColourMatches, 5);
    EXPECT_EQ(m_Detector->cacheHits, 5);
    EXPECT_EQ(m_Detector->fastComparisons, 5);
    EXPECT_EQ(m_Detector->fullComparisons, 5);
    EXPECT_EQ(m_Detector->repeatsFound, 5);
    // The comparison percentages are shares of the candidates examined, 5 of 110 or about 4.55.
    // The cache percentage is a share of the candidates whose pixels were needed, 5 of 5.
    EXPECT_NEAR(m_Detector->FastComparePercent(), 500.0f / 110.0f, 1e-4f);
    EXPECT_NEAR(m_Detector->FullComparePercent(), 500.0f / 110.0f, 1e-4f);
    EXPECT_FLOAT_EQ(m_Detector->CacheHitPercent(), 100.0f);
    EXPECT_EQ(m_Decoder->decodes, 20);
}

TEST_F(RepeatedFrameDetectorTest, FramesOfDifferentSizesAreNeverRepeats)
{
    const DecodedFrame small = Solid(10, 20, 30, 2, 2), large = Solid(10, 20, 30, 3, 2);
    EXPECT_EQ(Detect({small, large}), (std::vector<int32_t>{-1, -1}));
    // Both frames have the same colour, so the average lets the pair through; the differing size
    // must stop it before any pixels are compared. This is read before the next Detect replaces
    // the detector.
    EXPECT_EQ(m_Detector->averageColourMatches, 1);
    EXPECT_EQ(m_Detector->fastComparisons, 0);
    // Frame 2 passes over no size difference with frame 1 and repeats it, so a size change does
    // not disturb later matches.
    EXPECT_EQ(Detect({large, small, small}), (std::vector<int32_t>{-1, -1, 1}));

    float mean = 0;
    int32_t maximum = 0;
    Ref<Array<Color32>> four = Pixels(4, Color32(0, 0, 0, 0)), six = Pixels(6, Color32(0, 0, 0, 0));
    // Called directly, CompareFrames raises an error on unequal lengths, so its caller has to rule
    // them out first. The message gives the later frame's count before the earlier one's.
    EXPECT_EQ(managedtest::CatchManaged([&] { RepeatedFrameDetector::CompareFrames(mean, maximum, six.Get(), four.Get(), false, 1); }),
              "System.ArgumentException: Frames of 6 and 4 pixels cannot be compared.");
}
} // namespace
