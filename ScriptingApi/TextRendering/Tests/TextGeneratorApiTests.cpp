/*
 * Tests the managed TextGenerator against real engine fonts: list capacities, reuse of the last
 * layout, errors and warnings, lazy fetching of the output lists, preferred sizes and disposal,
 * and finally the font's rebuild notifications. The fixture's counters show how often the native
 * layout or vertex copy really ran, which the return values alone cannot tell. Most checks
 * therefore compare counter values before and after a call.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Host/ManagedRuntime/Collector.h"
#include "Host/ManagedRuntime/New.h"
#include "Modules/TextRendering/Public/FontImpl.h"
#include "ScriptingApi/TextRendering/Tests/TextRenderingApiTestSupport.h"

using namespace textapitest;
using managed::Ref;
using VeltoEngine::TextGenerationSettings;
using VeltoEngine::TextGenerator;

namespace
{
// The texts the generator logs for a static font asked for more.
const std::string kSizeAndStyleWarning = "Font size and style overrides are only supported for dynamic fonts. Font 'Static' is not dynamic.";
const std::string kBestFitWarning = "Best fit is only supported for dynamic fonts. Font 'Static' is not dynamic.";

class TextGeneratorApiTest : public TextRenderingApiTest
{
protected:
    // Exposes the stored result of the last layout as a number, so tests can tell failures apart
    // where Populate returns just false.
    static int32_t LastValid(const TextGenerator& generator) { return static_cast<int32_t>(generator.m_LastValid); }

    // "Static": a glyph record for 'A' only.
    TextRendering::Font& MakeStaticFontWithA()
    {
        TextRendering::Font& font = MakeStaticFont();
        TextRendering::CharacterInfo record;
        record.index = 'A';
        record.advance = 10;
        record.vert = Rectf(0, 0, 10, -10);
        font.GetImpl().m_CharacterRects.push_back(record);
        // The record was pushed straight into the vector, so the lookup must be rebuilt before the
        // glyph can be found through it.
        font.GetImpl().RebuildGlyphLookup();
        return font;
    }
};

TEST_F(TextGeneratorApiTest, NewGeneratorsGetListsWithRoomForTheirCharacters)
{
    struct CapacityCase
    {
        int32_t initial;
        int32_t vertices;
        int32_t characters;
    };
    // Room is made for one character more than asked, with four vertices for each: 50 gives 51
    // characters and 51 * 4 = 204 vertices, and 0 still gives 1 and 4. The line list starts at 20
    // whatever the request.
    for (const CapacityCase& c : {CapacityCase{50, 204, 51}, CapacityCase{0, 4, 1}, CapacityCase{9, 40, 10}})
    {
        Ref<TextGenerator> generator = TextGenerator::Create(c.initial);
        EXPECT_EQ(generator->m_Verts->GetCapacity(), c.vertices) << c.initial;
        EXPECT_EQ(generator->m_Characters->GetCapacity(), c.characters) << c.initial;
        EXPECT_EQ(generator->m_Lines->GetCapacity(), 20) << c.initial;
        EXPECT_NE(generator->m_Ptr, 0);
    }
    // Construct without an argument must end up with the same capacities as an initial size of 50.
    Ref<TextGenerator> constructed = managed::New<TextGenerator>();
    constructed->Construct();
    EXPECT_EQ(constructed->m_Verts->GetCapacity(), 204);
    EXPECT_EQ(constructed->m_Characters->GetCapacity(), 51);
    EXPECT_EQ(constructed->m_Lines->GetCapacity(), 20);
}

TEST_F(TextGeneratorApiTest, AnEqualRequestReusesTheLastLayoutUntilInvalidated)
{
    TextRendering::Font& font = MakeDynamicFont();
    TextRendering::Font& other = MakeDynamicFont("Other");
    const TextGenerationSettings base = Settings(&font);
    struct ReuseCase
    {
        const char* what;
        void (*change)(TextGenerationSettings&);
        bool reused;
    };
    // Each row changes one setting and says whether the old layout may still be used. The values
    // 4e-7 below and 5e-7 above 1 are distinct floats, so those rows test the tolerance of the
    // comparison, not rounding. A new setting that affects the layout needs a row here, or a stale
    // reuse would go unnoticed.
    const ReuseCase cases[] = {
        {"the same settings", [](TextGenerationSettings&) {}, true},
        {"only generateOutOfBounds", [](TextGenerationSettings& s) { s.generateOutOfBounds = !s.generateOutOfBounds; }, true},
        {"a colour within the tolerance", [](TextGenerationSettings& s) { s.color.g = 1.0f - 4e-7f; }, true},
        {"a scale within the tolerance", [](TextGenerationSettings& s) { s.scaleFactor = 1.0f + 5e-7f; }, true},
        {"a colour beyond the tolerance", [](TextGenerationSettings& s) { s.color.g = 0.999f; }, false},
        {"the extents", [](TextGenerationSettings& s) { s.generationExtents.x = 201.0f; }, false},
        {"the pivot", [](TextGenerationSettings& s) { s.pivot.y = 0.5f; }, false},
        {"the size", [](TextGenerationSettings& s) { s.fontSize = 20; }, false},
        {"the style", [](TextGenerationSettings& s) { s.fontStyle = VeltoEngine::FontStyle::Bold; }, false},
        {"rich text", [](TextGenerationSettings& s) { s.richText = true; }, false},
        {"the anchor", [](TextGenerationSettings& s) { s.textAnchor = VeltoEngine::TextAnchor::LowerRight; }, false},
        {"align by geometry", [](TextGenerationSettings& s) { s.alignByGeometry = true; }, false},
        {"best fit", [](TextGenerationSettings& s) { s.resizeTextForBestFit = true; }, false},
        {"the best-fit bounds", [](TextGenerationSettings& s) { s.resizeTextMaxSize = 40; }, false},
        {"update bounds", [](TextGenerationSettings& s) { s.updateBounds = true; }, false},
        {"the overflow", [](TextGenerationSettings& s) { s.horizontalOverflow = 1; }, false},
        {"the line spacing", [](TextGenerationSettings& s) { s.lineSpacing = 1.5f; }, false},
    };
    for (const ReuseCase& c : cases)
    {
        // A fresh generator for each row means that the first Populate has no earlier layout to
        // match.
        Ref<TextGenerator> generator = TextGenerator::Create();
        EXPECT_TRUE(generator->Populate(Text("Score").Get(), base));
        TextGenerationSettings changed = base;
        c.change(changed);
        // Equals and the layout counter are checked separately: the first shows what the
        // comparison says, the second that Populate acts on it.
        EXPECT_EQ(changed.Equals(base), c.reused) << c.what;
        // The counter keeps running across rows, so only the difference is meaningful: 0 for a
        // reuse, 1 for a new layout.
        const int before = Counts().populates;
        EXPECT_TRUE(generator->Populate(Text("Score").Get(), changed));
        EXPECT_EQ(Counts().populates - before, c.reused ? 0 : 1) << c.what;
    }

    Ref<TextGenerator> generator = TextGenerator::Create();
    generator->Populate(Text("Score").Get(), base);
    const int before = Counts().populates;
    // The new text makes the first extra layout, and the other font with that same text makes the
    // second.
    generator->Populate(Text("Score!").Get(), base);
    TextGenerationSettings otherFont = base;
    otherFont.font = FontShell(other);
    generator->Populate(Text("Score!").Get(), otherFont);
    EXPECT_EQ(Counts().populates - before, 2) << "another text and another font lay out again";
    generator->Invalidate();
    generator->Populate(Text("Score!").Get(), otherFont);
    EXPECT_EQ(Counts().populates - before, 3) << "Invalidate drops the reuse";
    // After Invalidate forced the third layout, the cache is valid again, so this repeat leaves
    // the count at 3.
    generator->Populate(Text("Score!").Get(), otherFont);
    EXPECT_EQ(Counts().populates - before, 3);
}

TEST_F(TextGeneratorApiTest, NoFontFailsWithErrorFourWithoutALogOrANativeLayout)
{
    TextRendering::Font& font = MakeDynamicFont();
    // The settings are taken while the font is alive, so they keep a shell whose engine font is
    // then deleted. That differs from a null font, yet both must fail in the same way.
    TextGenerationSettings destroyedFont = Settings(&font);
    Object::DeleteInstance(&font);
    // The deleted font's pointer must leave the fixture's list, which would otherwise keep a
    // dangling entry.
    m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), &font));
    LogCapture log;
    for (const TextGenerationSettings& settings : {Settings(nullptr), destroyedFont})
    {
        Ref<TextGenerator> generator = TextGenerator::Create();
        EXPECT_FALSE(generator->Populate(Text("Hi").Get(), settings));
        EXPECT_EQ(LastValid(*generator), 4);
        // The text differs from the previous call, so this is not a repeat of the request that
        // just failed.
        EXPECT_FALSE(generator->PopulateWithErrors(Text("Hi!").Get(), settings, nullptr));
        EXPECT_EQ(LastValid(*generator), 4);
    }
    // Failing before the native call is part of the contract: four attempts, and the layout
    // counter is still 0.
    EXPECT_EQ(Counts().populates, 0);
    EXPECT_TRUE(log.Messages().empty());
}

TEST_F(TextGeneratorApiTest, AStaticFontDropsTheOverridesWithOneWarningPerLayout)
{
    TextRendering::Font& font = MakeStaticFontWithA();
    TextGenerationSettings settings = Settings(&font);
    // A size other than 0 is an override, which a static font cannot honour.
    settings.fontSize = 14;
    Ref<TextGenerator> generator = TextGenerator::Create();
    {
        LogCapture log;
        EXPECT_TRUE(generator->Populate(Text("AA").Get(), settings));
        // An identical request is answered from the cache, so the two calls make one layout and
        // one warning.
        EXPECT_TRUE(generator->Populate(Text("AA").Get(), settings));
        const std::vector<LogCapture::Entry> entries = log.Records();
        ASSERT_EQ(entries.size(), 1u) << "a cached repeat does not warn";
        EXPECT_EQ(entries[0].message, kSizeAndStyleWarning);
        EXPECT_EQ(entries[0].type, kLogTypeWarning);
        EXPECT_EQ(entries[0].instanceID, font.GetInstanceID()) << "the font is the context";
        EXPECT_EQ(Counts().populates, 1);
        // The size of 14 is replaced by 0 before it reaches the native layout, and the call still
        // succeeds.
        EXPECT_EQ(Counts().lastFontSize, 0) << "laid out at the font's own size";
    }
    {
        LogCapture log;
        // "A" instead of "AA" misses the cache, so the font is checked again.
        generator->Populate(Text("A").Get(), settings);
        EXPECT_EQ(log.Messages(), std::vector<std::string>({kSizeAndStyleWarning})) << "a new layout warns again";
    }
    {
        LogCapture log;
        TextGenerationSettings styledBestFit = Settings(&font);
        // The style alone is enough for the combined size and style warning. Best fit has its own
        // warning, logged second, and both overrides are dropped from the native request.
        styledBestFit.fontStyle = VeltoEngine::FontStyle::Italic;
        styledBestFit.resizeTextForBestFit = true;
        generator->Populate(Text("A").Get(), styledBestFit);
        EXPECT_EQ(log.Messages(), std::vector<std::string>({kSizeAndStyleWarning, kBestFitWarning}));
        EXPECT_EQ(Counts().lastFontStyle, 0);
        EXPECT_FALSE(Counts().lastBestFit);
    }
    {
        // A dynamic font keeps its overrides silently.
        LogCapture log;
        TextRendering::Font& dynamicFont = MakeDynamicFont();
        TextGenerationSettings dynamicSettings = Settings(&dynamicFont);
        dynamicSettings.fontSize = 14;
        EXPECT_TRUE(generator->Populate(Text("A").Get(), dynamicSettings));
        EXPECT_EQ(Counts().lastFontSize, 14);
        EXPECT_TRUE(log.Messages().empty());
    }
}

TEST_F(TextGeneratorApiTest, PopulateWithErrorsLogsTheLayoutsErrorsAgainstTheContext)
{
    TextRendering::Font& font = MakeStaticFontWithA();
    TextRendering::Font& context = MakeDynamicFont("Context");
    TextGenerationSettings settings = Settings(&font);
    // Rich text must be on for the tags to count as formatting. The size tag and the bold tag each
    // ask a static font for something it cannot do, which gives one error apiece.
    settings.richText = true;
    Ref<TextGenerator> generator = TextGenerator::Create();
    LogCapture log;
    // The context is a different font from the one laid out, so the instance ID check proves that
    // the errors are attached to the context and not to the failing font.
    EXPECT_FALSE(generator->PopulateWithErrors(Text("<size=30>A</size><b>A</b>").Get(), settings, FontShell(context).Get()));
    EXPECT_EQ(LastValid(*generator), 3);
    const std::vector<LogCapture::Entry> entries = log.Records();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].message, "Font size cannot be set on the font Static (VeltoEngine.Font): only dynamic fonts take a size other than 0.");
    EXPECT_EQ(entries[1].message,
              "Font style cannot be set on the font Static (VeltoEngine.Font): only dynamic fonts take a style other than Normal.");
    for (const LogCapture::Entry& entry : entries)
    {
        EXPECT_EQ(entry.type, kLogTypeError);
        EXPECT_EQ(entry.instanceID, context.GetInstanceID());
    }
    EXPECT_FALSE(generator->Populate(Text("<size=30>A</size><b>A</b>").Get(), settings)) << "Populate reports the same layout quietly";
    // Still the two records from before: Populate returned the failure without logging it.
    EXPECT_EQ(log.Records().size(), 2u);
}

TEST_F(TextGeneratorApiTest, OutputListsAreFetchedOncePerLayoutWhenRead)
{
    TextRendering::Font& font = MakeDynamicFont();
    Ref<TextGenerator> generator = TextGenerator::Create();
    ASSERT_TRUE(generator->Populate(Text("Abc").Get(), Settings(&font)));
    EXPECT_EQ(Counts().vertexCopies, 0) << "nothing is fetched before it is read";
    // "Abc" counts as 4 characters, one more than its visible 3, and each has 4 vertices, so 16.
    // "Ab" below gives 3 * 4 = 12 in the same way.
    EXPECT_EQ(generator->get_verts()->GetCount(), 16);
    // The getter hands out the generator's own list, not a copy, so a caller that keeps it sees
    // its contents change when a later layout is fetched. This second read also causes no further
    // native copy.
    EXPECT_EQ(generator->get_verts().Get(), generator->m_Verts.Get());
    EXPECT_EQ(Counts().vertexCopies, 1);
    EXPECT_EQ(generator->get_characters()->GetCount(), 4);
    EXPECT_EQ(generator->get_lines()->GetCount(), 1);
    EXPECT_EQ(generator->get_characterCountVisible(), 3);
    EXPECT_EQ(generator->get_characterCount(), 4);

    generator->Populate(Text("Abc").Get(), Settings(&font));
    generator->get_verts();
    EXPECT_EQ(Counts().vertexCopies, 1) << "a reused layout keeps its fetched list";
    // A new layout marks the fetched list as outdated, but the copy happens only at the read that
    // follows, which brings the counter to 2.
    generator->Populate(Text("Ab").Get(), Settings(&font));
    EXPECT_EQ(generator->get_verts()->GetCount(), 12);
    EXPECT_EQ(Counts().vertexCopies, 2);
    EXPECT_EQ(generator->m_Verts->GetCapacity(), 204) << "the list keeps its room";

    // The explicit copy leaves the cache alone.
    Ref<managed::Collections::Generic::List<VeltoEngine::UIVertex>> own = managed::New<managed::Collections::Generic::List<VeltoEngine::UIVertex>>();
    generator->GetVertices(own.Get());
    EXPECT_EQ(own->GetCount(), 12);
    generator->get_verts();
    // The third copy is the one GetVertices made into the caller's list. The property read after
    // it added none.
    EXPECT_EQ(Counts().vertexCopies, 3);
}

TEST_F(TextGeneratorApiTest, PreferredSizesOverflowAsAskedAndTheHeightKeepsTheWrapping)
{
    TextRendering::Font& font = MakeDynamicFont();
    TextGenerationSettings narrow = Settings(&font);
    // 40 units are narrow enough to put each "word" on a line of its own, which gives the four
    // lines expected below.
    narrow.generationExtents = VeltoEngine::Vector2(40.0f, 10.0f);
    Ref<TextGenerator> generator = TextGenerator::Create();
    const float oneLine = generator->GetPreferredHeight(Text("word").Get(), narrow);
    EXPECT_GT(oneLine, 0.0f);
    const float wrapped = generator->GetPreferredHeight(Text("word word word word").Get(), narrow);
    EXPECT_EQ(generator->get_lineCount(), 4);
    // The factor is 3.5 rather than 4, so the total height need not be an exact multiple of the
    // one-line height.
    EXPECT_GE(wrapped, 3.5f * oneLine) << "the caller's wrapping is kept";
    // Measuring the width lets the text overflow horizontally, so the same four words now form one
    // line that is wider than the 40 units allowed.
    const float width = generator->GetPreferredWidth(Text("word word word word").Get(), narrow);
    EXPECT_EQ(generator->get_lineCount(), 1) << "the width lays out on one line";
    EXPECT_GT(width, 40.0f);
    // The overflow used for measuring must not leak back into the caller's settings, or its next
    // layout would stop wrapping.
    EXPECT_EQ(narrow.horizontalOverflow, 0) << "the caller's settings are not changed";
}

TEST_F(TextGeneratorApiTest, DisposeFreesTheNativeGeneratorOnceAndLaterCallsRaise)
{
    Ref<TextGenerator> generator = TextGenerator::Create();
    generator->Dispose();
    EXPECT_EQ(generator->m_Ptr, 0);
    // Dispose has set the pointer to zero, and both a second Dispose and the finalizer must take
    // that as nothing left to free. Without it the native generator would be freed twice.
    generator->Dispose();
    generator->Finalize();
    // A disposed generator passes a zero pointer, which is reported as a null argument instead of
    // being used.
    EXPECT_EQ(CallAndCatch([&] { generator->get_characterCount(); }), "System.ArgumentNullException: Value cannot be null. [_velto_self]");

    // An undisposed generator is freed by its finalizer (AddressSanitizer
    // reports a leak otherwise).
    Ref<TextGenerator> dropped = TextGenerator::Create();
    dropped->Finalize();
    EXPECT_EQ(dropped->m_Ptr, 0);
}

TEST_F(TextGeneratorApiTest, ATextureRebuildRaisesTheEventThenTheFontsCallback)
{
    TextRendering::Font& font = MakeDynamicFont();
    Ref<VeltoEngine::Font> shell = FontShell(font);
    // Static storage lets the lambdas use the list without capturing it. It also outlives the
    // test, so it is cleared before use.
    static std::vector<std::string> s_Calls;
    s_Calls.clear();
    Ref<VeltoEngine::Font::TextureRebuiltHandler> first = VeltoEngine::Font::TextureRebuiltHandler::Create(
        [](VeltoEngine::Font* rebuilt) { s_Calls.push_back("event " + std::string(managed::String::ToUTF8(rebuilt->get_name().Get()).c_str())); });
    Ref<VeltoEngine::Font::TextureRebuiltHandler> second =
        VeltoEngine::Font::TextureRebuiltHandler::Create([](VeltoEngine::Font*) { s_Calls.push_back("second"); });
    VeltoEngine::Font::add_textureRebuilt(first.Get());
    // Handlers run in the order they were added, which the expected list below depends on.
    VeltoEngine::Font::add_textureRebuilt(second.Get());
    shell->m_FontTextureRebuildCallback = VeltoEngine::Font::FontTextureRebuildCallback::Create([] { s_Calls.push_back("callback"); });

    VeltoEngine::Font::InvokeTextureRebuilt_Internal(shell.Get());
    EXPECT_EQ(s_Calls, std::vector<std::string>({"event Dynamic", "second", "callback"}));

    // The engine reaches it by name after a rebuild of the font's texture.
    s_Calls.clear();
    VeltoEngine::Font::remove_textureRebuilt(second.Get());
    // Goes through the engine's font rather than calling the managed method directly, so it also
    // covers the route from the engine font back to its shell.
    font.GetImpl().InvokeTextureRebuiltCallback();
    EXPECT_EQ(s_Calls, std::vector<std::string>({"event Dynamic", "callback"}));

    // The event belongs to the class, not to this font, so a handler left subscribed would also
    // run for rebuilds in later tests.
    VeltoEngine::Font::remove_textureRebuilt(first.Get());
    shell->m_FontTextureRebuildCallback = nullptr;
    s_Calls.clear();
    // With no handler and no callback left, the call must simply do nothing.
    VeltoEngine::Font::InvokeTextureRebuilt_Internal(shell.Get());
    EXPECT_TRUE(s_Calls.empty());
}
} // namespace
