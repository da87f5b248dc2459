/*
 * Drives the sketch overlay through whole input frames and checks the strokes it stores, the pen
 * it keeps and the drawing calls it issues. The fixture puts a tagged editor, the overlay and a
 * named line shader into the engine. Its frame helper sets pointer, button and keys, runs the
 * overlay's update, then ends the frame. Strokes go to the list of the editor's current frame or
 * to a shared list, as two flags decide. Rendering is called by hand, and the tests read it back
 * from a recorded list of calls.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "App/Frames/EditorSceneServices.h"
#include "App/Frames/FrameEditorB.h"
#include "App/Frames/FramesTexts.h"
#include "App/Screens/SketchOverlay.h"
#include "App/Screens/Tests/ScreensTestSupport.h"
#include "App/Shared/ContentNames.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"

namespace screenstest
{
namespace sketchtests
{
using managed::Ref;
using Screens::GlPolyline;
using Screens::SketchOverlay;
using Strings = std::vector<std::string>;

constexpr int kEditorTag = 20000;

class SketchOverlayTest : public ScreensTest
{
protected:
    void SetUp() override
    {
        ScreensTest::SetUp();
        // The number must be bound to the editor tag's text before the holder takes that number as
        // its tag.
        m_Tags->SetTag(kEditorTag, Frames::FramesTexts::kFrameEditorTag);
        GameObject& holder = MakeGameObject("Editor");
        holder.SetTag(kEditorTag);
        m_Editor = AddComponent<Frames::FrameEditorB>(holder);
        m_Editor->currentFrame = 1;
        m_Overlay = AddComponent<SketchOverlay>(MakeGameObject("Main Camera"));
        // The line shader the app's data carries, listed by its name (a
        // shader without passes: the pass itself draws nothing here).
        m_Mapper = CreateObjectFromCode<ScriptMapper>();
        m_LineShader = CreateObjectFromCode<Shader>();
        m_LineShader->SetName(ContentNames::kSketchLineShader);
        m_LineShader->GetParsedForm()->m_SubShaders.emplace_back();
        m_LineShader->EnsureBuilt();
        // The name index is rebuilt after this entry goes in, so a lookup by name can find the
        // shader.
        m_Mapper->GetShaders().m_ObjectToName[PPtr<Shader>(m_LineShader)] = ContentNames::kSketchLineShader;
        m_Mapper->GetShaders().RebuildNameIndex();
        // The recorded calls are shared by all tests, so leftovers would spoil the counts.
        GLCalls().clear();
    }
    void TearDown() override
    {
        // Touches live in the input manager, not in the fixture, so fingers left down here could
        // reach the next test.
        SetTouches({});
        // Drawing creates the material, so it is null in tests that never render. It goes while
        // the overlay that holds it and the shader still exist; the base class destroys the game
        // objects last.
        if (m_Overlay->lineMaterial)
            VeltoEngine::Object::DestroyImmediateNoAssets(m_Overlay->lineMaterial.Get());
        Object::DeleteInstance(m_Mapper);
        Object::DeleteInstance(m_LineShader);
        ScreensTest::TearDown();
    }

    // One frame of input: the button pressed (or held, or released) at a
    // pointer position, and the keys pressed this frame.
    void Frame(bool down, float x, float y, std::vector<int> keys = {})
    {
        // Input has to be in place before the update reads it. Keys are lifted again afterwards,
        // and ending the frame clears the edges, so a button held over two calls counts as one
        // press.
        m_Input->SetMousePosition(Vector2f(x, y));
        SetPrimaryButton(down);
        for (int key : keys)
            m_Input->SetKeyPressed(key, true);
        m_Overlay->Update();
        for (int key : keys)
            m_Input->SetKeyPressed(key, false);
        EndFrame();
    }
    // A stroke pressed at (x, y), dragged to (x + 10, y), released.
    void Stroke(float x, float y)
    {
        // The final released frame lets the next stroke begin with a fresh press. Stroke(10, 10)
        // runs from (10, 10) to (20, 10).
        Frame(true, x, y);
        Frame(true, x + 10.0f, y);
        Frame(false, x + 10.0f, y);
    }
    // Needs Start to have run, since the array of lists is null before it.
    Screens::StrokeList& FrameList(int frame) { return *m_Overlay->frameStrokes->Data()[frame]; }
    static int Begins()
    {
        int count = 0;
        // Each begin is recorded with its mode after it, so the match is on the prefix.
        for (const std::string& call : GLCalls())
            count += call.rfind("begin", 0) == 0 ? 1 : 0;
        return count;
    }
    static bool SameColour(VeltoEngine::Color c, int r, int g, int b)
    {
        // Exact comparison works when the overlay's channels equal the same division by 255; alpha
        // must be exactly 1.
        return c.r == r / 255.0f && c.g == g / 255.0f && c.b == b / 255.0f && c.a == 1.0f;
    }

    Ref<Frames::FrameEditorB> m_Editor;
    Ref<SketchOverlay> m_Overlay;
    ScriptMapper* m_Mapper = nullptr;
    Shader* m_LineShader = nullptr;
    LogCapture m_Quiet;
};

TEST_F(SketchOverlayTest, StartUpBuildsAListPerFrameAndKeepsTheScenesPenColour)
{
    EXPECT_EQ(m_Overlay->penWidth, 5);
    EXPECT_TRUE(SameColour(m_Overlay->penColor, 0, 0, 0));
    // Set before Start, which copies the pen colour of that moment as the default.
    m_Overlay->penColor = VeltoEngine::Color(1.0f, 0.0f, 0.0f, 1.0f);
    m_Editor->currentFrame = 7;
    m_Overlay->Start();
    EXPECT_TRUE(m_Overlay->started);
    EXPECT_EQ(m_Overlay->frameStrokes->GetLength(), 1000);
    EXPECT_EQ(m_Overlay->currentFrame, 7);
    EXPECT_TRUE(SameColour(m_Overlay->defaultPenColor, 255, 0, 0));
}

TEST_F(SketchOverlayTest, KeysSetTheWidthAndTheColourAndQGoesBackToTheDefault)
{
    m_Overlay->Start();
    // Keys are lower-case character codes: 119 is w, 101 e, 114 r, 116 t, 121 y, 117 u, and 113
    // below is q.
    const struct
    {
        int key;
        int r, g, b;
    } kColours[] = {{119, 9, 112, 84}, {101, 255, 222, 0}, {114, 101, 153, 255}, {116, 255, 153, 0}, {121, 210, 67, 60}, {117, 0, 0, 0}};
    for (const auto& c : kColours)
    {
        Frame(false, 0, 0, {c.key});
        EXPECT_TRUE(SameColour(m_Overlay->penColor, c.r, c.g, c.b)) << c.key;
        Frame(false, 0, 0, {113});
        EXPECT_TRUE(SameColour(m_Overlay->penColor, 0, 0, 0)) << "q after " << c.key;
    }
    const struct
    {
        int key;
        int width;
    } kWidths[] = {{'1', 1}, {'2', 2}, {'3', 3}, {'4', 5}, {'5', 7}};
    for (const auto& w : kWidths)
    {
        Frame(false, 0, 0, {w.key});
        EXPECT_EQ(m_Overlay->penWidth, w.width) << static_cast<char>(w.key);
    }
}

TEST_F(SketchOverlayTest, HoldingStillAddsNoPointAndAPressAtTheCapStartsNoStroke)
{
    m_Overlay->Start();
    m_Overlay->drawShared = true;
    Frame(true, 100, 100);
    Frame(true, 100, 100);
    // This literal rounds to 100 as a float, so all three frames hold the same position.
    Frame(true, 100.000001f, 100);
    ASSERT_EQ(m_Overlay->sharedStrokes->GetCount(), 1);
    EXPECT_EQ(m_Overlay->currentStroke->PointCount(), 2) << "the start point twice, nothing added";
    Frame(true, 120, 100);
    EXPECT_EQ(m_Overlay->currentStroke->PointCount(), 3);
    Frame(false, 120, 100);

    // Fills the list directly up to 999, one drawn stroke plus 998 made here, which leaves the
    // current stroke untouched.
    while (m_Overlay->sharedStrokes->GetCount() < 999)
        m_Overlay->sharedStrokes->Add(GlPolyline::Create(5, 0, 0, 0, 1, 0, 0));
    Ref<GlPolyline> last = m_Overlay->currentStroke;
    Frame(true, 300, 300);
    Frame(true, 340, 300);
    EXPECT_EQ(m_Overlay->sharedStrokes->GetCount(), 999);
    EXPECT_EQ(m_Overlay->currentStroke.Get(), last.Get());
    EXPECT_EQ(last->PointCount(), 3) << "holding at the cap adds nothing";
}

TEST_F(SketchOverlayTest, ThreeFingersWipeTheActiveListsAndSharedStrokesKeepTheirEmptiedStrokes)
{
    m_Overlay->Start();
    m_Overlay->drawShared = true;
    m_Overlay->drawPerFrame = true;
    // With both flags on, the stroke goes to the frame's list alone; the shared count of 1 below
    // comes from the second stroke.
    Stroke(10, 10);
    m_Overlay->drawPerFrame = false;
    Stroke(50, 50);
    m_Overlay->drawPerFrame = true;
    ASSERT_EQ(FrameList(1).GetCount(), 1);
    ASSERT_EQ(m_Overlay->sharedStrokes->GetCount(), 1);
    SetTouches({MakeTouch(0, 1, 1, 0, 0, 0), MakeTouch(1, 2, 2, 0, 0, 0)});
    Frame(false, 0, 0);
    EXPECT_EQ(FrameList(1).GetCount(), 1) << "two fingers wipe nothing";
    SetTouches({MakeTouch(0, 1, 1, 0, 0, 0), MakeTouch(1, 2, 2, 0, 0, 0), MakeTouch(2, 3, 3, 0, 0, 0)});
    Frame(false, 0, 0);
    SetTouches({});
    EXPECT_EQ(FrameList(1).GetCount(), 0);
    ASSERT_EQ(m_Overlay->sharedStrokes->GetCount(), 1);
    EXPECT_EQ(m_Overlay->sharedStrokes->GetItem(0)->PointCount(), 0);
    m_Overlay->OnPostRender();
    int vertices = 0;
    for (const std::string& call : GLCalls())
        vertices += call.rfind("vertex", 0) == 0 ? 1 : 0;
    EXPECT_EQ(vertices, 0) << "an emptied stroke draws nothing";
    // The frame's list is empty by now, so both begins belong to the one shared stroke left
    // without points.
    EXPECT_EQ(Begins(), 2) << "its primitives are still begun";
}

TEST_F(SketchOverlayTest, AnotherEditorFrameShowsItsOwnStrokesFromTheNextDrawnFrame)
{
    m_Overlay->Start();
    m_Overlay->drawPerFrame = true;
    Stroke(10, 10);
    ASSERT_EQ(FrameList(1).GetCount(), 1);
    GLCalls().clear();
    m_Overlay->OnPostRender();
    EXPECT_EQ(Begins(), 2) << "frame 1's stroke: quads and discs";
    ASSERT_TRUE(m_Overlay->lineMaterial);
    // Rendering uses the overlay's own copy of the frame number, which the update refreshes from
    // the editor.
    m_Editor->currentFrame = 2;
    GLCalls().clear();
    m_Overlay->OnPostRender();
    EXPECT_EQ(Begins(), 2) << "still frame 1 until the next input step";
    Frame(false, 0, 0);
    EXPECT_EQ(m_Overlay->currentFrame, 2);
    GLCalls().clear();
    m_Overlay->OnPostRender();
    EXPECT_EQ(Begins(), 0);
    // Even with no strokes, the matrix and viewport are set, the latter from the default 1024 x
    // 768 screen.
    EXPECT_EQ(GLCalls(), (Strings{"pixel matrix", "viewport 0 0 1024 768"}));
    Stroke(30, 30);
    EXPECT_EQ(FrameList(2).GetCount(), 1);
    EXPECT_EQ(FrameList(1).GetCount(), 1);
}

TEST_F(SketchOverlayTest, CRemovesTheLastStrokeAndDoesNothingOnAnEmptyList)
{
    m_Overlay->Start();
    m_Overlay->drawPerFrame = true;
    Frame(false, 0, 0, {99});
    EXPECT_EQ(FrameList(1).GetCount(), 0);
    Stroke(10, 10);
    Stroke(20, 20);
    Frame(false, 0, 0, {99});
    ASSERT_EQ(FrameList(1).GetCount(), 1);
    // With just the shared list active and empty, the key must not fall back to frame 1's
    // remaining stroke.
    m_Overlay->drawPerFrame = false;
    m_Overlay->drawShared = true;
    Frame(false, 0, 0, {99});
    EXPECT_EQ(m_Overlay->sharedStrokes->GetCount(), 0);
    EXPECT_EQ(FrameList(1).GetCount(), 1);
}

TEST_F(SketchOverlayTest, ClearAllStrokesWaitsForStartUpThenEmptiesEveryFrameButTheShared)
{
    m_Overlay->ClearAllStrokes();
    EXPECT_EQ(m_Overlay->frameStrokes.Get(), nullptr) << "nothing before start-up";
    m_Overlay->Start();
    m_Overlay->drawPerFrame = true;
    m_Overlay->drawShared = true;
    Stroke(10, 10);
    m_Overlay->drawPerFrame = false;
    Stroke(40, 40);
    // Opened after the strokes are drawn, so it holds just what the clearing logs.
    LogCapture log;
    m_Overlay->ClearAllStrokes();
    EXPECT_EQ(FrameList(1).GetCount(), 0);
    EXPECT_EQ(m_Overlay->sharedStrokes->GetCount(), 1);
    EXPECT_EQ(log.Messages(kLogTypeLog).size(), 1000u) << "one count a frame";
    // Counts are taken before emptying: frame 1 held one stroke, so a single line reads 1.
    EXPECT_EQ(CountOf(log, "1", kLogTypeLog), 1);
}
// What the frame editors' sketch button reaches through their services.
TEST_F(SketchOverlayTest, TheEditorsServiceAnswersFromTheOverlayOnTheObject)
{
    Frames::EditorSketchOverlay& service = Frames::GetEditorService<Frames::EditorSketchOverlay>();
    Ref<VeltoEngine::GameObject> holder = m_Overlay->get_gameObject();
    EXPECT_TRUE(service.IsPresent(holder.Get()));
    EXPECT_FALSE(service.IsPresent(nullptr));
    service.SetDrawing(holder.Get(), true);
    service.SetDrawingActive(holder.Get(), true);
    EXPECT_TRUE(m_Overlay->drawShared);
    EXPECT_TRUE(m_Overlay->drawPerFrame);
    service.SetEnabled(holder.Get(), false);
    EXPECT_FALSE(service.IsEnabled(holder.Get()));
    EXPECT_FALSE(m_Overlay->get_enabled());
    // The component is disabled by now, but the test calls Start and the update directly, so the
    // stroke is still recorded.
    m_Overlay->Start();
    Stroke(10, 10);
    service.ClearAllStrokes(holder.Get());
    EXPECT_EQ(FrameList(1).GetCount(), 0);
}
} // namespace sketchtests
} // namespace screenstest
