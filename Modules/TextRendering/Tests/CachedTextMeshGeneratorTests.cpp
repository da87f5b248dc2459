/*
 * Puts layout requests through the text mesh cache and checks which entry comes back, what it
 * stores, how long it lives and how it answers cursor, offset and draw calls. A hit is recognised
 * by pointer equality and by the cache size, so the tests depend on starting with an empty cache.
 * The cache, the cached default font and the time manager slot are shared by the process, which is
 * why the fixture resets them on both sides of a test. Expiry is driven by stepping the frame
 * counter and then running the collection by hand. Drawing tests use a second fixture with its own
 * recording device, where hooks count the buffers made, drawn and deleted.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Modules/TextRendering/CachedTextMeshGenerator.h"
#include "Modules/TextRendering/Tests/TextLayoutTestSupport.h"
#include "Modules/TextRendering/TextRenderingModule.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/GfxDevice/GfxDeviceServices.h"
#include "Runtime/GfxDevice/Tests/TestDynamicVBO.h"
#include "Runtime/Misc/ModuleRegistration.h"

using namespace TextRendering;

namespace
{
class CachedTextTest : public TextLayoutTest
{
protected:
    // The slot has to be filled before a test looks anything up, since entries are stamped with
    // the frame count of this manager.
    void SetUp() override
    {
        TextLayoutTest::SetUp();
        ClearCachedTextGenerators();
        ResetCachedDefaultFont();
        m_Time = &Make<TimeManager>("Time");
        SetManagerInSlot(kTimeManagerSlot, m_Time);
    }
    // Undoes SetUp from the inside out. The entries go first, while the manager and the base
    // fixture's fonts and device are still there, and the slot is emptied before the base teardown
    // so that it does not keep pointing at m_Time.
    void TearDown() override
    {
        ClearCachedTextGenerators();
        ResetCachedDefaultFont();
        SetManagerInSlot(kTimeManagerSlot, nullptr);
        TextLayoutTest::TearDown();
    }

    // Steps the manager one update at a time until the count is reached. The count cannot go back:
    // a frame that is already past leaves everything as it is.
    void AdvanceToFrame(int32_t frame)
    {
        while (m_Time->GetFrameCount() < frame)
            m_Time->Update();
    }

    // Copies the text into m_Texts and points the request at that copy, so a request may outlive
    // the string it was made from. The length travels separately from the pointer, and fields not
    // set here keep their defaults.
    CachedTextLayoutRequest Request(Font& font, const std::u16string& text)
    {
        m_Texts.push_back(text);
        CachedTextLayoutRequest request;
        request.text = Units(m_Texts.back());
        request.textLength = static_cast<int32_t>(text.size());
        request.font = &font.GetImpl();
        request.pixelCorrect = true;
        return request;
    }

    static size_t CacheSize() { return GetTextMeshGeneratorCache().size(); }

    TimeManager* m_Time = nullptr;
    // Requests point into these; a deque keeps them in place.
    std::deque<std::u16string> m_Texts;
};

// Each case looks up a base request, changes one aspect of it and looks it up again. The same
// pointer and one entry mean the change does not take part in the match; a new pointer and two
// entries mean it does.
TEST_F(CachedTextTest, EntriesMatchOnEveryField)
{
    Font& font = MakeLayoutFont();
    Font& other = MakeLayoutFont("Other");
    Font& dynamic = MakeDynamicFont();
    const std::u16string ab = U16("AB");
    const std::u16string aa = U16("AA");
    const std::u16string abc = U16("ABA");
    // dynamicFont picks the font because size and style count for dynamic fonts alone; change is
    // applied between the two lookups, and same says whether the second must find the first entry.
    struct Case
    {
        const char* name;
        bool dynamicFont;
        std::function<void(CachedTextLayoutRequest&)> change;
        bool same;
    };
    // The next float above v, the smallest change possible: 300 becomes roughly 300.00003. The
    // cases using it fail if the match ever allows a tolerance.
    const auto next = [](float v) { return std::nextafter(v, 1e9f); };
    const Case cases[] = {
        {"unchanged", false, [](CachedTextLayoutRequest&) {}, true},
        // Alignment 3 follows the anchor's column (4: centre).
        {"column alignment", false, [](CachedTextLayoutRequest& r) { r.alignment = 3; }, true},
        {"any anchor", false, [](CachedTextLayoutRequest& r) { r.anchor = 9; r.alignment = 0; }, true},
        {"anchor", false, [](CachedTextLayoutRequest& r) { r.anchor = 5; r.alignment = 1; }, false},
        {"alignment", false, [](CachedTextLayoutRequest& r) { r.alignment = 2; }, false},
        {"wrap width", false, [&](CachedTextLayoutRequest& r) { r.wrapWidth = next(r.wrapWidth); }, false},
        {"tab size", false, [&](CachedTextLayoutRequest& r) { r.tabSize = next(r.tabSize); }, false},
        {"line spacing", false, [&](CachedTextLayoutRequest& r) { r.lineSpacing = next(r.lineSpacing); }, false},
        {"scale", false, [&](CachedTextLayoutRequest& r) { r.scale = next(r.scale); }, false},
        {"text units", false, [&](CachedTextLayoutRequest& r) { r.text = Units(aa); }, false},
        {"text length", false, [&](CachedTextLayoutRequest& r) { r.text = Units(abc); r.textLength = 3; }, false},
        {"rich text", false, [](CachedTextLayoutRequest& r) { r.richText = true; }, false},
        {"pixel correct", false, [](CachedTextLayoutRequest& r) { r.pixelCorrect = false; }, false},
        {"colour byte", false, [](CachedTextLayoutRequest& r) { r.color.a = 254; }, false},
        {"font", false, [&](CachedTextLayoutRequest& r) { r.font = &other.GetImpl(); }, false},
        {"lifetime", false, [](CachedTextLayoutRequest& r) { r.lifetimeFrames = 50; }, true},
        // A static font keeps neither size nor style.
        {"static size", false, [](CachedTextLayoutRequest& r) { r.size = 20; }, true},
        {"static style", false, [](CachedTextLayoutRequest& r) { r.style = 1; }, true},
        {"dynamic size", true, [](CachedTextLayoutRequest& r) { r.size = 20; }, false},
        {"dynamic style", true, [](CachedTextLayoutRequest& r) { r.style = 1; }, false},
    };
    LogCapture log;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Empties the cache for each case, so that the expected size is 1 or 2 whatever the cases
        // before it left.
        ClearCachedTextGenerators();
        CachedTextLayoutRequest request = Request(c.dynamicFont ? dynamic : font, ab);
        // Anchor 4 lies in column 4 % 3 = 1, so alignment 3 resolves to 1 and finds this entry.
        // Anchor 9 finds it too, even with alignment 0, whereas anchor 5 is compared and misses.
        request.anchor = 4;
        request.alignment = 1;
        request.wrapWidth = 300;
        CachedTextMeshGenerator* first = GetCachedTextMeshGenerator(request);
        ASSERT_NE(first, nullptr);
        c.change(request);
        CachedTextMeshGenerator* second = GetCachedTextMeshGenerator(request);
        EXPECT_EQ(first == second, c.same);
        EXPECT_EQ(CacheSize(), c.same ? 1u : 2u);
    }
}

// A new entry stores the resolved values, not those of the request: an anchor out of range, an
// alignment that follows the anchor and a size over the cap are all replaced.
TEST_F(CachedTextTest, StoredValuesOfANewEntry)
{
    Font& font = MakeLayoutFont();
    Font& dynamic = MakeDynamicFont();
    const std::u16string text = U16("AB");
    CachedTextLayoutRequest request = Request(font, text);
    request.anchor = 9;
    CachedTextMeshGenerator* entry = GetCachedTextMeshGenerator(request);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->anchor, 0);
    // Alignment 3 with an anchor of 0-8 only.
    request.anchor = 7;
    // Anchor 7 is in column 7 % 3 = 1, so the stored alignment is 1.
    request.alignment = 3;
    EXPECT_EQ(GetCachedTextMeshGenerator(request)->alignment, 1);

    request = Request(dynamic, text);
    // 800 is stored as 500, so the later request for 500 finds this very entry.
    request.size = 800;
    CachedTextMeshGenerator* large = GetCachedTextMeshGenerator(request);
    EXPECT_EQ(large->size, 500);
    request.size = 500;
    EXPECT_EQ(GetCachedTextMeshGenerator(request), large);
    // The cap has to reach the rasteriser as well: the font must hold an A at 500, the size the
    // entry says it was laid out with.
    bool glyphAt500 = false;
    for (const CharacterInfo& info : dynamic.GetImpl().m_CharacterRects)
        glyphAt500 |= info.index == 'A' && info.size == 500;
    EXPECT_TRUE(glyphAt500);
}

// With a null text the length is ignored: the 7 below must not lead to a read. The entry is the
// one a real empty string finds, so the two forms share one layout.
TEST_F(CachedTextTest, ARequestWithoutTextIsTheEmptyText)
{
    Font& font = MakeLayoutFont();
    const std::u16string empty;
    CachedTextLayoutRequest request = Request(font, empty);
    request.text = nullptr;
    request.textLength = 7;
    CachedTextMeshGenerator* entry = GetCachedTextMeshGenerator(request);
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->text.empty());
    // A text of n units has n + 1 cursor positions, one before each unit and one at the end, so
    // the empty text still has one.
    EXPECT_EQ(entry->cursorPositions.size(), 1u);
    EXPECT_EQ(GetCachedTextMeshGenerator(request), entry);
    EXPECT_EQ(GetCachedTextMeshGenerator(Request(font, empty)), entry);
}

// The warning belongs to making an entry, not to looking one up. Three lookups make two entries
// and so give two warnings, one for a size and one for a style.
TEST_F(CachedTextTest, OverridesOnStaticFontsWarnForEveryNewEntry)
{
    Font& font = MakeLayoutFont();
    LogCapture log;
    const std::u16string a = U16("A"), b = U16("B");
    CachedTextLayoutRequest request = Request(font, a);
    request.size = 20;
    GetCachedTextMeshGenerator(request);
    GetCachedTextMeshGenerator(request); // found: no new entry
    // A fresh request drops the size of 20, which leaves the style as the one override of the
    // second entry.
    request = Request(font, b);
    request.style = 2;
    GetCachedTextMeshGenerator(request);
    int warnings = 0;
    // Counted by the exact message, so other log entries do not disturb the number.
    for (const LogCapture::Entry& entry : log.Entries())
        warnings += entry.message == "Font size and style overrides are only supported for dynamic fonts.";
    EXPECT_EQ(warnings, 2);
    EXPECT_EQ(CacheSize(), 2u);
}

// An entry goes once its age exceeds its lifetime. Last used at frame 100 with a lifetime of 5, it
// stays at 105, where the age is 5, and goes at 106, where it is 6.
TEST_F(CachedTextTest, UnusedEntriesExpireAfterTheirLifetime)
{
    Font& font = MakeLayoutFont();
    const std::u16string text = U16("A");
    AdvanceToFrame(100);
    CachedTextLayoutRequest request = Request(font, text);
    request.lifetimeFrames = 5;
    CachedTextMeshGenerator* entry = GetCachedTextMeshGenerator(request);
    EXPECT_EQ(entry->lastUsedFrame, 100);
    AdvanceToFrame(105);
    CollectUnusedTextMeshGenerators();
    EXPECT_EQ(CacheSize(), 1u);
    AdvanceToFrame(106);
    CollectUnusedTextMeshGenerators();
    EXPECT_EQ(CacheSize(), 0u);

    // A lookup stamps the entry; the order of the survivors is kept.
    const std::u16string b = U16("B"), c = U16("AA");
    CachedTextMeshGenerator* first = GetCachedTextMeshGenerator(Request(font, text));
    CachedTextMeshGenerator* second = GetCachedTextMeshGenerator(Request(font, b));
    CachedTextMeshGenerator* third = GetCachedTextMeshGenerator(Request(font, c));
    // All three entries were stamped at 106. The first and the third are stamped again at 110, so
    // at 112 their age is 2 while the second has reached 6, past the default lifetime.
    AdvanceToFrame(110);
    GetCachedTextMeshGenerator(Request(font, text));
    GetCachedTextMeshGenerator(Request(font, c));
    AdvanceToFrame(112);
    CollectUnusedTextMeshGenerators();
    ASSERT_EQ(CacheSize(), 2u);
    // The survivors keep their addresses as well as their order, so a pointer to an entry stays
    // good while other entries are collected.
    EXPECT_EQ(GetTextMeshGeneratorCache()[0], first);
    EXPECT_EQ(GetTextMeshGeneratorCache()[1], third);
    (void)second;
}

// Checks both directions on two lines: from an index to a point, and from a point back to the
// nearest index. The five units, newline included, give six positions.
TEST_F(CachedTextTest, CursorPositionsAndIndices)
{
    Font& font = MakeLayoutFont();
    const std::u16string text = U16("AB\nAB");
    CachedTextMeshGenerator* entry = GetCachedTextMeshGenerator(Request(font, text));
    ASSERT_NE(entry, nullptr);
    // Positions in layout space (y down, at each line's top): B keeps the
    // pen of before its kerning.
    ASSERT_EQ(entry->cursorPositions.size(), 6u);
    EXPECT_EQ(entry->cursorPositions[2], Vector2f(16, 0));
    // Index 3 follows the newline, so it sits at the start of the second line, one line height of
    // 20 down.
    EXPECT_EQ(entry->cursorPositions[3], Vector2f(0, 20));
    const Rectf rect(10, 20, 100, 50);
    // Indices are clamped to the text: -3 acts as 0 and 99 as 5. With the rectangle's corner at
    // (10, 20), index 4 is (10, 20) + (10, 20) = (20, 40), and index 5 is (10, 20) + (16, 20) =
    // (26, 40).
    EXPECT_EQ(entry->GetCursorPosition(rect, -3), Vector2f(10, 20));
    EXPECT_EQ(entry->GetCursorPosition(rect, 4), Vector2f(20, 40));
    EXPECT_EQ(entry->GetCursorPosition(rect, 99), Vector2f(26, 40));

    struct Case
    {
        Vector2f point;
        int32_t index;
    };
    // The corner (10, 20) is taken off first, so this point is (3, 5) in layout space. The first A
    // spans 0 to 10: 3 is left of its middle and gives 0, while the 7 of the next case gives 1. A
    // point past a line's end gives the index before the newline, not the one after it.
    const Case cases[] = {
        {Vector2f(13, 25), 0},  // left half of the first A
        {Vector2f(17, 25), 1},  // right half of it
        {Vector2f(60, 25), 2},  // past the first line's end
        {Vector2f(13, 45), 3},  // second line
        {Vector2f(23, 45), 4},  //
        {Vector2f(13, 120), 5}, // below the last line
        {Vector2f(13, 10), 0},  // above the first
    };
    for (const Case& c : cases)
        EXPECT_EQ(entry->GetCursorIndexAtPosition(rect, c.point), c.index) << c.point.x << ", " << c.point.y;
}

// The offset is the point of the rectangle the anchor names. Horizontally that is its left edge,
// middle or right edge, without regard to the text's width; vertically the text's height of 16 is
// taken into account.
TEST_F(CachedTextTest, TextOffsetByAnchor)
{
    Font& font = MakeLayoutFont();
    const std::u16string text = U16("A");
    CachedTextMeshGenerator* entry = GetCachedTextMeshGenerator(Request(font, text));
    ASSERT_EQ(entry->textRect.height, 16);
    // The odd sides produce halves, so rounding shows. The centre is 10 + 50.5 = 60.5, rounded to
    // 61; the middle row is 20 + (51 - 16) / 2 = 37.5, rounded to 38; the bottom row is 20 + 51 -
    // 16 = 55.
    const Rectf rect(10, 20, 101, 51);
    const Vector2f expected[] = {Vector2f(10, 20),   Vector2f(61, 20), Vector2f(111, 20), Vector2f(10, 38), Vector2f(61, 38),
                                 Vector2f(111, 38), Vector2f(10, 55), Vector2f(61, 55),  Vector2f(111, 55), Vector2f(0, 0)};
    // The anchor is read on each call, so it can be changed on the entry without a new layout.
    // Anchor 9 names no point and gives (0, 0), not the rectangle's corner.
    for (int32_t anchor = 0; anchor < 10; ++anchor)
    {
        entry->anchor = anchor;
        EXPECT_EQ(entry->GetTextOffset(rect), expected[anchor]) << anchor;
    }
    // Without pixel correction the halves stay.
    entry->pixelCorrect = false;
    entry->anchor = 4;
    EXPECT_EQ(entry->GetTextOffset(rect), Vector2f(60.5f, 37.5f));
}

// Four events must leave the cache empty: a font texture change, the end of a scene load, the
// release of device resources and the module's own call. The module is created first because its
// hooks are what connect some of them to the cache.
TEST_F(CachedTextTest, RebuildsSceneLoadsAndDeviceDropsEmptyTheCache)
{
    Font& font = MakeLayoutFont();
    const std::u16string text = U16("A");
    CreateTextRenderingModule();
    ITextRendering* module = GetTextRenderingModule();
    ASSERT_NE(module, nullptr);
    const std::function<void()> drops[] = {
        [] { OnFontTextureChanged(); },
        [] { GetGlobalCallbacks().afterSceneLoadCompleted.Invoke(); },
        [] { GetDeviceResourceCallbackLists().release.Invoke(); },
        [module] { module->ClearCachedTextGenerators(); },
    };
    for (const std::function<void()>& drop : drops)
    {
        // An entry is made anew for each event, so that each one has something to drop.
        ASSERT_NE(module->GetOrCreateCachedTextLayout(Request(font, text)), nullptr);
        EXPECT_EQ(CacheSize(), 1u);
        drop();
        EXPECT_EQ(CacheSize(), 0u);
    }
    // The collection the module's registration runs each frame collects.
    CachedTextMeshGenerator* entry = module->GetOrCreateCachedTextLayout(Request(font, text));
    // The A is 10 wide, so index 1 is at (1 + 10, 2). In the next check the point's x of 9 is past
    // the middle of the A and gives index 1.
    EXPECT_EQ(module->GetCursorPosition(*entry, Rectf(1, 2, 0, 0), 1), Vector2f(11, 2));
    EXPECT_EQ(module->GetCharacterIndexAtPosition(*entry, Rectf(0, 0, 0, 0), Vector2f(9, 5)), 1);
    // Six frames take the entry past the default lifetime. The cleanup is then called by hand, in
    // place of the frame loop.
    AdvanceToFrame(m_Time->GetFrameCount() + 6);
    ModuleRegistration registration("VeltoTextRendering");
    RegisterTextRenderingModule(registration);
    ASSERT_EQ(registration.GetCachedDataCleanups().size(), 1u);
    registration.GetCachedDataCleanups()[0]();
    EXPECT_EQ(CacheSize(), 0u);

    DestroyTextRenderingModule();
    // The scene-load hook stays, registered once.
    CreateTextRenderingModule();
    DestroyTextRenderingModule();
    // One removal is enough although the module was created twice, which shows that the hook was
    // registered once. It also keeps the hook from staying in the shared list for later tests.
    GetGlobalCallbacks().afterSceneLoadCompleted.Unregister(&ClearCachedTextGenerators);
    EXPECT_FALSE(GetGlobalCallbacks().afterSceneLoadCompleted.IsRegistered(&ClearCachedTextGenerators));
}

// An entry refers to its font by instance id and resolves it when it generates. If that fails, the
// quads of the earlier layout must go too, and the queries still answer: the cursor is at the
// rectangle's corner, the index is 0 and drawing does nothing.
TEST_F(CachedTextTest, AFontThatNoLongerResolvesGivesNoQuads)
{
    Font& font = MakeLayoutFont();
    const std::u16string text = U16("AB");
    CachedTextMeshGenerator* entry = GetCachedTextMeshGenerator(Request(font, text));
    // Four vertices for each of the two characters.
    EXPECT_EQ(entry->vertices.size(), 8u);
    entry->fontInstanceID = 0x7FFFFF00;
    entry->Generate();
    EXPECT_TRUE(entry->vertices.empty());
    EXPECT_EQ(entry->GetMaterialCount(), 0);
    EXPECT_EQ(entry->GetCursorPosition(Rectf(3, 4, 0, 0), 1), Vector2f(3, 4));
    EXPECT_EQ(entry->GetCursorIndexAtPosition(Rectf(0, 0, 0, 0), Vector2f(5, 5)), 0);
    entry->DrawMaterial(m_Device, 25, 0);
    EXPECT_EQ(m_Device.CountCalls(kGfxOpDrawBuffers), 0);
}

class CachedTextDrawTest : public CachedTextTest
{
    // A member, not a local of SetUp, so that it is still in place when TearDown destroys the
    // device.
    TestDynamicVBO::ScopedMaker m_GfxDeviceServicesSeam;

protected:
    // A device of its own, so that its dynamic buffer is made and destroyed
    // while the test buffer maker is installed.
    void SetUp() override
    {
        CachedTextTest::SetUp();
        TestDynamicVBO::Install(m_GfxDeviceServicesSeam);
        m_DrawDevice = std::make_unique<RecordingGfxDevice>();
        m_DrawDevice->SetRenderer(kGfxRendererNull);
        SetGfxDevice(m_DrawDevice.get());
    }
    void TearDown() override
    {
        // The entries may own buffers of the draw device, so they go while it is alive. The
        // current device is switched back before the reset, otherwise it would point at a
        // destroyed object.
        ClearCachedTextGenerators();
        SetGfxDevice(&m_Device);
        m_DrawDevice.reset();
        CachedTextTest::TearDown();
    }
    RecordingGfxDevice& Device() { return *m_DrawDevice; }
    std::unique_ptr<RecordingGfxDevice> m_DrawDevice;

    // What a test needs of one draw call, copied out while the hook runs, since the stream and the
    // range arrive as pointers.
    struct DrawRecord
    {
        GfxBuffer* indexBuffer;
        uint32_t indexStride;
        GfxBuffer* vertexBuffer;
        uint32_t stride;
        DrawBuffersRange range;
    };
    // self is the vector given to SetHook. The numbers are argument positions of the recorded
    // call, so they must follow the signature of the device's draw function. Of the vertex streams
    // only the first is read.
    static void RecordDraw(void* self, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
    {
        const VertexStreamSource* stream = call.Get<const VertexStreamSource*>(2);
        static_cast<std::vector<DrawRecord>*>(self)->push_back(
            DrawRecord{call.Get<GfxBuffer*>(0), call.Get<uint32_t>(1), stream->buffer, stream->stride, *call.Get<const DrawBuffersRange*>(4)});
    }
};

// An entry drawn once costs no buffers of its own: the first draw goes through the shared dynamic
// buffer and sets useBuffers, and the second uploads the whole mesh and draws from that.
TEST_F(CachedTextDrawTest, FirstDrawThroughTheDynamicBufferThenOwnBuffers)
{
    Font& font = MakeLayoutFont();
    TestBufferStore buffers(Device());
    std::vector<DrawRecord> draws;
    Device().SetHook(kGfxOpDrawBuffers, &RecordDraw, &draws);
    // The B gets material 2 and the two As get 0, so there are three materials and the middle one
    // is empty. Quads are grouped by material, not by text order: the As take vertices 0 to 7 and
    // the B, first in the text, takes 8 to 11.
    const std::u16string text = U16("<material=2>B</material>AA");
    CachedTextLayoutRequest request = Request(font, text);
    request.richText = true;
    CachedTextMeshGenerator* entry = GetCachedTextMeshGenerator(request);
    ASSERT_EQ(entry->GetMaterialCount(), 3);
    EXPECT_EQ(entry->quadCounts[0], 2);
    EXPECT_EQ(entry->quadCounts[1], 0);
    EXPECT_EQ(entry->quadCounts[2], 1);
    ASSERT_EQ(entry->vertices.size(), 12u);
    TestDynamicVBO& vbo = TestDynamicVBO::Of(Device());

    // Nothing for an empty or missing material.
    for (int32_t material : {1, 3, -1})
        entry->DrawMaterial(Device(), 25, material);
    EXPECT_TRUE(vbo.draws.empty());
    EXPECT_FALSE(entry->useBuffers);

    entry->DrawMaterial(Device(), 25, 2);
    ASSERT_EQ(vbo.draws.size(), 1u);
    EXPECT_EQ(vbo.draws[0].vertexCount, 4u);
    EXPECT_EQ(vbo.draws[0].vertexStride, 24u);
    EXPECT_EQ(vbo.draws[0].topology, 2);
    EXPECT_EQ(std::memcmp(vbo.draws[0].vertices.data(), &entry->vertices[8], 4 * 24), 0);
    EXPECT_EQ(Device().CountCalls(kGfxOpCreateBuffer), 0);
    EXPECT_TRUE(entry->useBuffers);

    entry->DrawMaterial(Device(), 25, 2);
    EXPECT_EQ(vbo.draws.size(), 1u);
    ASSERT_EQ(buffers.live.size(), 2u);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].vertexBuffer, entry->vertexBuffer);
    EXPECT_EQ(draws[0].indexBuffer, entry->indexBuffer);
    EXPECT_EQ(draws[0].stride, 24u);
    EXPECT_EQ(draws[0].indexStride, 2u);
    // Two quads come before the B: 2 x 6 indices x 2 bytes = 24 bytes, and 2 x 4 = 8 vertices.
    EXPECT_EQ(draws[0].range.firstIndexByte, 24);
    EXPECT_EQ(draws[0].range.indexCount, 6);
    EXPECT_EQ(draws[0].range.firstVertex, 8);
    EXPECT_EQ(draws[0].range.vertexCount, 4);
    EXPECT_EQ(draws[0].range.topology, 0);
    ASSERT_EQ(buffers.uploads.size(), 2u);
    EXPECT_EQ(buffers.uploads[0].bytes.size(), 12u * 24);
    EXPECT_EQ(std::memcmp(buffers.uploads[0].bytes.data(), entry->vertices.data(), 12 * 24), 0);
    // Two triangles a quad, with 4 added for each further quad. The numbers count from the start
    // of the shared vertex buffer, so the B's quad uses 8 to 11.
    const uint16_t expected[] = {1, 2, 0, 2, 3, 0, 5, 6, 4, 6, 7, 4, 9, 10, 8, 10, 11, 8};
    ASSERT_EQ(buffers.uploads[1].bytes.size(), sizeof(expected));
    EXPECT_EQ(std::memcmp(buffers.uploads[1].bytes.data(), expected, sizeof(expected)), 0);

    // The first material draws from the same buffers.
    entry->DrawMaterial(Device(), 25, 0);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[1].range.firstIndexByte, 0);
    EXPECT_EQ(draws[1].range.indexCount, 12);
    EXPECT_EQ(Device().CountCalls(kGfxOpCreateBuffer), 2);

    // Cleared here and not left to TearDown, because the store that counts the deletions is local
    // to the test. The entry pointer is dead after this.
    ClearCachedTextGenerators();
    EXPECT_TRUE(buffers.live.empty());
    EXPECT_EQ(buffers.deleted, 2);
}

// 16,385 quads need 65,540 vertices, more than the 65,536 a two-byte index can tell apart. Such an
// entry therefore stays on the dynamic buffer however often it is drawn.
TEST_F(CachedTextDrawTest, LargeEntriesKeepTheDynamicBuffer)
{
    Font& font = MakeLayoutFont();
    TestBufferStore buffers(Device());
    const std::u16string text(16385, u'A');
    CachedTextMeshGenerator* entry = GetCachedTextMeshGenerator(Request(font, text));
    ASSERT_EQ(entry->vertices.size(), 65540u);
    for (int draw = 0; draw < 3; ++draw)
        entry->DrawMaterial(Device(), 25, 0);
    EXPECT_EQ(TestDynamicVBO::Of(Device()).draws.size(), 3u);
    EXPECT_EQ(Device().CountCalls(kGfxOpCreateBuffer), 0);
    EXPECT_EQ(Device().CountCalls(kGfxOpDrawBuffers), 0);
    // The cursor of a text this long stops at 16,382.
    EXPECT_EQ(entry->GetCursorPosition(Rectf(0, 0, 0, 0), 16384), entry->cursorPositions[16382]);
    // Below the limit an index is used as it is; 16,384 above was cut although the text has a
    // position for it.
    EXPECT_EQ(entry->GetCursorPosition(Rectf(0, 0, 0, 0), 16381), entry->cursorPositions[16381]);
}

// The entry's buffers come as a pair. If the second cannot be made, the first is deleted, both
// pointers stay null and the draw falls back to the dynamic buffer, so the text still appears.
TEST_F(CachedTextDrawTest, AFailingIndexBufferLeavesNoVertexBuffer)
{
    Font& font = MakeLayoutFont();
    TestBufferStore buffers(Device());
    struct Refuse
    {
        static void Create(void* store, RecordingGfxDevice& device, const GfxRecordedCall& call, void* result)
        {
            // Returning without writing to result is what makes the creation fail; vertex buffers
            // are still made and owned by the store.
            if (call.Get<const GfxBufferDesc&>(0).target == kGfxBufferTargetIndex)
                return; // null
            TestBufferStore& buffers = *static_cast<TestBufferStore*>(store);
            buffers.live.push_back(std::make_unique<GfxBuffer>(call.Get<const GfxBufferDesc&>(0)));
            GfxBuffer* buffer = buffers.live.back().get();
            // result is the untyped place of the call's return value, so the pointer itself is
            // copied into it.
            std::memcpy(result, &buffer, sizeof(buffer));
            (void)device;
        }
    };
    // Set after the store is constructed, so that this hook is the one in force for creation.
    Device().SetHook(kGfxOpCreateBuffer, &Refuse::Create, &buffers);
    const std::u16string text = U16("AB");
    CachedTextMeshGenerator* entry = GetCachedTextMeshGenerator(Request(font, text));
    entry->DrawMaterial(Device(), 25, 0);
    entry->DrawMaterial(Device(), 25, 0);
    // Both calls come from the second draw: the vertex buffer, which is then deleted, and the
    // refused index buffer.
    EXPECT_EQ(Device().CountCalls(kGfxOpCreateBuffer), 2);
    EXPECT_EQ(buffers.deleted, 1);
    EXPECT_TRUE(buffers.live.empty());
    EXPECT_EQ(entry->vertexBuffer, nullptr);
    EXPECT_EQ(entry->indexBuffer, nullptr);
    // Both draws went through the dynamic buffer.
    EXPECT_EQ(TestDynamicVBO::Of(Device()).draws.size(), 2u);
}
} // namespace
