#include <string>
#include <vector>

#include "App/Frames/FrameEditorB.h"
#include "App/Manipulation/Controllers/PartPositionDrag.h"
#include "App/Manipulation/Controllers/SceneChoice.h"
#include "App/Manipulation/Controllers/Tests/PartDragTestSupport.h"
#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Statics.h"
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/Renderer/SpriteRenderer.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Transform/Transform.h"

namespace partdragtest
{
namespace
{
using managed::Ref;
using Manipulation::PartPositionDrag;
using Calls = std::vector<std::string>;

// The part's sprite renderer as a list of what was asked.
class RecordingSprites final : public Manipulation::PartSpriteRenderer
{
public:
    Ref<VeltoEngine::Sprite> GetSprite(VeltoEngine::GameObject*) override { return normal; }
    void SetSprite(VeltoEngine::GameObject*, VeltoEngine::Sprite* sprite) override
    {
        calls.push_back(sprite == normal.Get() ? "sprite normal" : sprite == highlight.Get() ? "sprite highlight" : "sprite other");
    }
    void SetColor(VeltoEngine::GameObject*, VeltoEngine::Color c) override
    {
        calls.push_back("colour " + std::to_string(static_cast<int>(c.r)) + " " + std::to_string(static_cast<int>(c.g)) + " " +
                        std::to_string(static_cast<int>(c.b)) + " " + std::to_string(static_cast<int>(c.a)));
    }
    Ref<VeltoEngine::Sprite> normal = managed::New<VeltoEngine::Sprite>();
    Ref<VeltoEngine::Sprite> highlight = managed::New<VeltoEngine::Sprite>();
    Calls calls;
};

int FrameChangedHandlers()
{
    const Ref<Frames::FrameEditorB::FrameChangedHandler> handlers = managed::GetStatics<Frames::FrameEditorBStatics>()->frameChanged;
    return handlers ? handlers->GetInvocationCount() : 0;
}

// A sprite part at the origin, the view camera at (0, 0, -8): pressed at
// (64, 64), moved in steps of pixels from there.
class PartPositionDragTest : public PartDragTest
{
protected:
    Seam<Manipulation::PartSpriteRenderer>::ScopedOverride m_PartSpriteRendererSeam;
    void SetUp() override
    {
        PartDragTest::SetUp();
        m_PartSpriteRendererSeam.Install(&m_Sprites);
        MakeMemberScene();
        m_Part = &MakeGameObject("Part");
        m_Drag = AddScriptOf<PartPositionDrag>(*m_Part);
        m_Drag->facingObject = GameObjectShell(*m_Part);
        m_Drag->highlightSprite = m_Sprites.highlight;
    }
    void TearDown() override
    {
        m_Drag->OnDisable();
        PartDragTest::TearDown();
    }
    void Start(int mode)
    {
        SetAppMode(mode);
        m_Drag->Start();
        m_Services.Take();
    }
    void Press(int touches = 1)
    {
        SetTouches(touches, 64.0f, 64.0f);
        m_Drag->Press();
    }
    void MoveTo(float x, float y, int touches = 1)
    {
        SetTouches(touches, x, y);
        m_Drag->Drag();
    }
    Calls FeedbackCalls()
    {
        Calls feedback;
        for (const std::string& call : m_Services.Take())
            if (call.rfind("B.feedback", 0) == 0)
                feedback.push_back(call);
        return feedback;
    }

    RecordingSprites m_Sprites;
    GameObject* m_Part = nullptr;
    Ref<PartPositionDrag> m_Drag;
};

TEST_F(PartPositionDragTest, APressAndReleaseWithoutMovementRecordNothing)
{
    Start(1);
    Press();
    EXPECT_EQ(m_Services.Take(),
              (Calls{"B.current frame edited", "hud pressed " + std::to_string(m_Part->GetTransform().GetInstanceID()), "B.feedback T 0.15"}));
    EXPECT_EQ(m_Drag->ringIndex, -1);
    m_Drag->Release();
    EXPECT_EQ(m_Services.Take(), (Calls{"B.feedback T 0.0784"}));
    EXPECT_EQ(m_Services.UndoCount(), 0);
    EXPECT_EQ(m_Drag->positionHistory->GetCount(), 0);
}

TEST_F(PartPositionDragTest, DraggingATenthPerFrameFillsTheRingWithOnePointOneFive)
{
    Start(1);
    Press();
    m_Services.Take();
    // 0.1 world units are 6.4 pixels.
    MoveTo(64.0f + 6.4f, 64.0f);
    EXPECT_EQ(m_Drag->ringIndex, 0) << "the first drag frame writes entry 0";
    EXPECT_NEAR(m_Drag->speedRing->Data()[0], 1.15f, 1e-5f);
    EXPECT_NEAR(m_Drag->speedRing->Data()[1], 0.15f, 1e-6f);
    for (int frame = 2; frame <= 20; ++frame)
        MoveTo(64.0f + 6.4f * static_cast<float>(frame), 64.0f);
    EXPECT_EQ(m_Drag->ringIndex, 19);
    const Calls feedback = FeedbackCalls();
    ASSERT_EQ(feedback.size(), 20u);
    EXPECT_EQ(feedback.back(), "B.feedback T 1.15");
    EXPECT_NEAR(m_Part->GetTransform().GetPosition().x, 2.0f, 1e-4f);
    // The ring goes round.
    MoveTo(64.0f + 6.4f * 21.0f, 64.0f);
    EXPECT_EQ(m_Drag->ringIndex, 0);
}

TEST_F(PartPositionDragTest, AMovedPartIsUndoneToWhereTheDragBegan)
{
    Start(1);
    Press();
    MoveTo(64.0f + 32.0f, 64.0f);
    MoveTo(64.0f + 64.0f, 64.0f + 32.0f);
    m_Drag->Release();
    EXPECT_EQ(m_Services.UndoCount(), 1);
    ExpectPointNear(TransformShell(*m_Part)->get_position(), 1.0f, 0.5f, 0.0f);
    m_Services.Take();
    m_Services.RunNewestUndo();
    ExpectPointNear(TransformShell(*m_Part)->get_position(), 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(m_Services.Take(), (Calls{"B.current frame edited", "link.editing", "B.undo finished"}));
}

TEST_F(PartPositionDragTest, TheHighlightSpriteIsSwappedInOutsideTheDisplayModesAndKeptInModeFive)
{
    for (int mode : {5, 8})
    {
        Start(mode);
        Press();
        EXPECT_EQ(m_Sprites.calls, (Calls{"sprite highlight", "colour 135 236 14 137"})) << mode;
        m_Sprites.calls.clear();
        m_Drag->Release();
        if (mode == 5)
            EXPECT_EQ(m_Sprites.calls, Calls{}) << "only modes above 7 restore";
        else
            EXPECT_EQ(m_Sprites.calls, (Calls{"sprite normal", "colour 1 2 13 137"}));
        m_Sprites.calls.clear();
        for (const std::string& call : m_Services.Take())
            EXPECT_EQ(call.rfind("hud", 0), std::string::npos) << mode;
    }
}

// The stored mode against the ranges the controllers' gates test: none stored
// (0) counts as a low mode, and every mode above the menu's 7 as beyond them.
TEST_F(PartDragTest, TheModeRangesEndAtThreeFiveAndSeven)
{
    struct Case
    {
        int mode;
        bool early, upToFrameEditor, menu;
    };
    const Case cases[] = {
        {0, true, true, true},   {1, true, true, true},   {3, true, true, true},    {4, false, true, true},    {5, false, true, true},
        {6, false, false, true}, {7, false, false, true}, {8, false, false, false}, {12, false, false, false}, {-1, true, true, true},
    };
    for (const Case& c : cases)
    {
        SetAppMode(c.mode);
        EXPECT_EQ(Manipulation::IsEarlyPoseMode(), c.early) << c.mode;
        EXPECT_EQ(Manipulation::IsUpToFrameEditorMode(), c.upToFrameEditor) << c.mode;
        EXPECT_EQ(Manipulation::IsMenuMode(), c.menu) << c.mode;
        EXPECT_EQ(Manipulation::IsBeyondMenuModes(), !c.menu) << c.mode;
    }
}

TEST_F(PartPositionDragTest, TwoFingerPressesSubscribeOnceAndAFrameChangeRecordsTheMoveSoFar)
{
    Start(1);
    const int before = FrameChangedHandlers();
    Press(2);
    Press(2);
    EXPECT_EQ(FrameChangedHandlers(), before + 1) << "one handler per component";
    EXPECT_FALSE(m_Drag->dragging);
    m_Drag->Release();
    EXPECT_EQ(FrameChangedHandlers(), before + 1) << "a release without a drag keeps it";
    m_Drag->OnDisable();
    EXPECT_EQ(FrameChangedHandlers(), before);

    // During a drag a frame change records the move made so far once.
    Press();
    MoveTo(64.0f + 64.0f, 64.0f);
    Frames::FrameEditorB::RaiseFrameChanged();
    EXPECT_EQ(m_Services.UndoCount(), 1);
    EXPECT_EQ(m_Drag->positionHistory->GetCount(), 1);
    m_Drag->Release();
    EXPECT_EQ(m_Services.UndoCount(), 1) << "nothing moved since the frame change";
    EXPECT_EQ(FrameChangedHandlers(), before);
}

TEST_F(PartPositionDragTest, WithoutASpriteRendererStartRaisesTheNullReferenceFailure)
{
    m_PartSpriteRendererSeam.Install(nullptr);
    SetAppMode(1);
    EXPECT_EQ(RaisedClass([&] { m_Drag->Start(); }), "System.NullReferenceException");
    m_PartSpriteRendererSeam.Install(&m_Sprites);
}

TEST_F(PartPositionDragTest, TheDefaultSpriteRendererIsThePartsOwn)
{
    m_PartSpriteRendererSeam.Install(nullptr);
    ::SpriteRenderer& renderer = *static_cast<::SpriteRenderer*>(AddComponentInternal(*m_Part, TypeOf<::SpriteRenderer>(), nullptr));
    ::Sprite* sprite = CreateObjectFromCode<::Sprite>();
    Ref<VeltoEngine::Sprite> shell = managed::Cast<VeltoEngine::Sprite>(GetOrCreateScriptingWrapper(sprite).Get());
    Manipulation::PartSpriteRenderer& sprites = Manipulation::GetPartSpriteRenderer();
    sprites.SetSprite(GameObjectShell(*m_Part).Get(), shell.Get());
    EXPECT_EQ(renderer.GetSpriteID(), sprite->GetInstanceID());
    EXPECT_EQ(sprites.GetSprite(GameObjectShell(*m_Part).Get()).Get(), shell.Get());
    sprites.SetColor(GameObjectShell(*m_Part).Get(), VeltoEngine::Color(0.5f, 0.25f, 1.0f, 1.0f));
    EXPECT_EQ(renderer.GetColor().g, 0.25f);
    sprites.SetSprite(GameObjectShell(*m_Part).Get(), nullptr);
    DestroyObjectImmediate(sprite);
    m_PartSpriteRendererSeam.Install(&m_Sprites);
}
} // namespace
} // namespace partdragtest
