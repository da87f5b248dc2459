/*
 * Drives the frame dial through its cursor messages, with touches placed in world units, and
 * checks the frame it picks, how the editor moves there and how the knob looks meanwhile. A case
 * usually sets the dial's Euler z, places the finger, sends press, drag and release, then reads
 * the dial and the editor. The last tests cover the sprite swap button, counting redraws through a
 * listener on its Image. Sprites and materials are compared by identity, so each fixture makes its
 * own.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "App/Frames/EditorSceneServices.h"
#include "App/Frames/FrameDial.h"
#include "App/Frames/SpriteSwapButtons.h"
#include "App/Frames/Tests/FrameEditorTestSupport.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshRenderer.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/UI/Image.h"

namespace
{
using managed::Ref;
using VeltoEngine::Vector3;

// The main camera's conversion as the frame tests' camera makes it: screen
// (400 + 100 x, 300 + 100 y) is world (x, y), the depth kept.
struct DialCamera final : Frames::EditorSceneGeometry
{
    Vector3 ScreenToWorldPoint(VeltoEngine::Camera*, Vector3 point) override
    {
        // The inverse of FingerAt: a finger at world (2, 0) is put at screen (600, 300), and (600
        // - 400) / 100 gives 2 again.
        return Vector3((point.x - 400.0f) / 100.0f, (point.y - 300.0f) / 100.0f, point.z);
    }
};

// Returns the script wrapper and puts the native sprite into the caller's list, because the
// fixture has to destroy it at tear-down.
Ref<VeltoEngine::Sprite> MakeSprite(std::vector<::Sprite*>& made, const char* name)
{
    ::Sprite* sprite = CreateObjectFromCode<::Sprite>();
    sprite->SetName(name);
    made.push_back(sprite);
    return managed::Cast<VeltoEngine::Sprite>(GetOrCreateScriptingWrapper(sprite).Get());
}

// The dial (at the origin) over the second editor with eight frames: its
// knob a separate quad at (1, 0), its centre a quad 0.5 wide at depth 1 (where
// the press looks for it). The dial component is disabled: the tests call
// Start and the cursor messages.
class FrameDialTest : public framestest::FrameEditorTest
{
protected:
    void SetUp() override
    {
        FrameEditorTest::SetUp();
        // The sprite service outlives a test, so sprites remembered for earlier objects are
        // dropped before this dial gets its own.
        Frames::GetEditorService<Frames::EditorSpriteRenderer>().Forget();
        SetTag(editor->get_gameObject(), kFrameEditorTagNumber);
        MakeFrames(8, 1);
        m_Dial = MakeQuad("Dial", 2.0f, Vector3(0.0f, 0.0f, 0.0f), nullptr);
        ::Material& skin = MakeMaterial("KnobSkin");
        m_Skin = skin.GetInstanceID();
        m_Knob = MakeQuad("Knob", 0.25f, Vector3(1.0f, 0.0f, 0.0f), &skin);
        m_Centre = MakeQuad("Centre", 0.5f, Vector3(0.0f, 0.0f, 1.0f), nullptr);
        ::Material& glow = MakeMaterial("Glow");
        m_Glow = glow.GetInstanceID();
        normalSprite = MakeSprite(m_Sprites, "Dial");
        heldSprite = MakeSprite(m_Sprites, "DialHeld");
        // Has to come before Start: with no pressed sprite set, Start takes the dial's current
        // sprite as the pressed one.
        Frames::GetEditorService<Frames::EditorSpriteRenderer>().SetSprite(m_Dial.Get(), normalSprite.Get());

        dial = AddTo<Frames::FrameDial>(m_Dial);
        dial->set_enabled(false);
        dial->knob = m_Knob;
        dial->centerObject = m_Centre;
        dial->knobHighlightMaterial = managed::Cast<VeltoEngine::Material>(GetOrCreateScriptingWrapper(&glow).Get());
        // Called by hand once the knob, the centre and the highlight material are set, since the
        // disabled component is not started by the engine.
        dial->Start();
    }
    void TearDown() override
    {
        // The fixture's references go first, then the base tears down, and the meshes and sprites
        // made from code are destroyed last, when the test's objects no longer need them.
        dial = nullptr;
        normalSprite = heldSprite = nullptr;
        m_Dial = m_Knob = m_Centre = nullptr;
        Frames::GetEditorService<Frames::EditorSpriteRenderer>().Forget();
        FrameEditorTest::TearDown();
        for (Mesh* mesh : m_Meshes)
            DestroyObjectImmediate(mesh);
        for (::Sprite* sprite : m_Sprites)
            DestroyObjectImmediate(sprite);
    }

    // Builds an object whose renderer bounds are a square of the given width. A null material
    // leaves the renderer without any slot.
    Ref<VeltoEngine::GameObject> MakeQuad(const char* name, float width, Vector3 position, ::Material* material)
    {
        ::GameObject& native = MakeGameObject(name);
        native.GetTransform().SetPosition(Vector3f(position.x, position.y, position.z));
        std::vector<::Material*> slots;
        if (material != nullptr)
            slots.push_back(material);
        AddMeshRenderer(native, slots);
        Mesh* mesh = CreateObjectFromCode<Mesh>();
        m_Meshes.push_back(mesh);
        const float half = width * 0.5f;
        // One triangle is enough, since its three corners already span the square: a width of 0.5
        // puts them at -0.25 and 0.25, which makes bounds of 0.5 by 0.5.
        const Vector3f corners[3] = {Vector3f(-half, -half, 0), Vector3f(half, -half, 0), Vector3f(-half, half, 0)};
        mesh->SetVertices(corners, 3);
        const uint32_t triangle[3] = {0, 1, 2};
        mesh->SetIndices(triangle, 3, 0, kPrimitiveTriangles, true, 0);
        mesh->RecalculateBounds();
        static_cast<MeshFilter*>(AddComponentInternal(native, TypeOf<MeshFilter>(), nullptr))->SetMesh(mesh);
        return Shell(native);
    }

    // One finger on the world point (x, y).
    static void FingerAt(float x, float y) { framestest::Doubles().touches = {{0, 400.0f + 100.0f * x, 300.0f + 100.0f * y}}; }
    // The finger on the knob's direction turned by the degrees (the dial
    // then turns by them).
    static void FingerTurnedBy(float degrees)
    {
        // The finger stays two units from the dial's middle, at (2, 0) for 0 degrees and (0, 2)
        // for 90. That is well outside the centre quad, which reaches 0.25, so such a press counts
        // as one on the dial.
        const float radians = degrees * 3.14159265f / 180.0f;
        FingerAt(2.0f * std::cos(radians), 2.0f * std::sin(radians));
    }
    void SetDialZ(float z) { framestest::TransformOf(m_Dial)->set_eulerAngles(Vector3(0.0f, 0.0f, z)); }
    float DialZ() { return framestest::TransformOf(m_Dial)->get_eulerAngles().z; }
    // The instance ID of the material in the first slot, to be compared with m_Skin and m_Glow.
    int32_t KnobMaterial() { return Native(m_Knob).QueryComponent<::MeshRenderer>()->GetMaterial(0); }
    Vector3 KnobScale() { return framestest::TransformOf(m_Knob)->get_localScale(); }
    Ref<VeltoEngine::Sprite> DialSprite() { return Frames::GetEditorService<Frames::EditorSpriteRenderer>().GetSprite(m_Dial.Get()); }

    // Press on the knob, one step that does not turn, one that turns by the
    // degrees, release.
    void Turn(float degrees)
    {
        FingerTurnedBy(0.0f);
        dial->MouseDown();
        // After this step dial->frame holds the frame under the present Euler z, so the next drag
        // starts from a known frame.
        dial->MouseDrag();
        FingerTurnedBy(degrees);
        dial->MouseDrag();
        dial->MouseUp();
    }

    // Declared before the scope that installs it. Members are destroyed in reverse order, so the
    // service is put back while the camera still exists.
    DialCamera m_Camera;
    Frames::ScopedEditorService<Frames::EditorSceneGeometry> m_CameraInstall{m_Camera};
    Ref<Frames::FrameDial> dial;
    Ref<VeltoEngine::Sprite> normalSprite;
    Ref<VeltoEngine::Sprite> heldSprite;
    Ref<VeltoEngine::GameObject> m_Dial;
    Ref<VeltoEngine::GameObject> m_Knob;
    Ref<VeltoEngine::GameObject> m_Centre;
    int32_t m_Skin = 0;
    int32_t m_Glow = 0;
    std::vector<Mesh*> m_Meshes;
    std::vector<::Sprite*> m_Sprites;
};

TEST_F(FrameDialTest, EachOfEightFramesOwnsFortyFiveDegreesEndingAtItsEulerZ)
{
    EXPECT_EQ(dial->pressedSprite, normalSprite) << "no pressed sprite set: the dial's own";
    // Frame f covers the Euler z from 360 - 45 f (exclusive) to 405 - 45 f:
    // z 270 belongs to frame 3, just past it to frame 2.
    const struct
    {
        float z;
        int32_t frame;
    } cases[] = {{269.9f, 3}, {247.5f, 3}, {270.1f, 2}, {22.5f, 8}, {337.5f, 1}};
    // Frame 3 covers 225 to 270, so 269.9 and 247.5 fall in it, while 270.1 is already in frame 2,
    // which covers 270 to 315. At the ends, 22.5 lies in frame 8 (0 to 45) and 337.5 in frame 1
    // (315 to 360).
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.z);
        SetDialZ(c.z);
        // Frame 5 is none of the expected answers, so the result must come from the angle and not
        // from the editor's current frame.
        editor->currentFrame = 5;
        FingerTurnedBy(0.0f);
        dial->MouseDown();
        // A full turn shared by the eight frames: 360 / 8 = 45.
        EXPECT_EQ(dial->sectorAngle, 45.0f);
        EXPECT_EQ(dial->frameCount, 8);
        dial->MouseDrag();
        EXPECT_EQ(dial->frame, c.frame);
        // Ends the hold, so that the next case begins with a fresh press.
        dial->MouseUp();
    }
}

TEST_F(FrameDialTest, TurningChoosesBetweenTheTimelineMoveAndTheJump)
{
    // poseDirty after the move tells the two apart: the timeline move clears
    // it, the jump (which also records its undo step) sets it.
    const struct
    {
        const char* name;
        float z;
        int32_t from;
        float turn;
        int32_t to;
        bool jumps;
    } cases[] = {
        {"over the top from 8 to 1", 22.5f, 8, -45.0f, 1, false},
        {"back from 2 to 1", 292.5f, 2, 45.0f, 1, false},
        {"on from 1 to 2", 337.5f, 1, -45.0f, 2, false},
        {"one frame back, the axis's z -1", 247.5f, 3, 45.0f, 2, true},
        {"one frame on, the axis's z 1", 247.5f, 3, -45.0f, 4, false},
    };
    // A negative turn goes forward through the frames. From 22.5 in frame 8, -45 gives -22.5,
    // which is 337.5 and so frame 1. From 247.5 in frame 3, 45 gives 292.5 in frame 2, and -45
    // gives 202.5 in frame 4. Of these moves, the step back from 3 to 2 is the one that jumps.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetDialZ(c.z);
        editor->currentFrame = c.from;
        // Starts as the opposite of the expected value, so the check fails if the move leaves the
        // flag alone.
        editor->poseDirty = !c.jumps;
        // Keeps the undo count below to this case's own calls.
        seams.calls.clear();
        Turn(c.turn);
        // Adding 360 before the remainder keeps it from going negative: 22.5 - 45 + 360 = 337.5,
        // while 247.5 + 45 + 360 = 652.5 comes back to 292.5.
        EXPECT_NEAR(DialZ(), std::fmod(c.z + c.turn + 360.0f, 360.0f), 0.01f);
        EXPECT_EQ(editor->currentFrame, c.to);
        EXPECT_EQ(editor->poseDirty, c.jumps);
        EXPECT_EQ(seams.Only("undo").size(), c.jumps ? 1u : 0u);
    }
}

TEST_F(FrameDialTest, HoldingTheDialEnlargesAndLightsTheKnobUntilTheRelease)
{
    FingerTurnedBy(0.0f);
    dial->MouseDown();
    EXPECT_TRUE(dial->held);
    // The knob starts at scale 1, and holding the dial sets 1.99 on all three axes.
    EXPECT_TRUE(framestest::NearVector(KnobScale(), Vector3(1.99f, 1.99f, 1.99f)));
    EXPECT_EQ(KnobMaterial(), m_Glow);
    EXPECT_EQ(DialSprite(), normalSprite) << "the pressed sprite is the dial's own here";
    dial->MouseUp();
    EXPECT_FALSE(dial->held);
    EXPECT_TRUE(framestest::NearVector(KnobScale(), Vector3(1.0f, 1.0f, 1.0f)));
    EXPECT_NE(KnobMaterial(), m_Glow);

    // Changed after Start, so the press has to read the field at that moment. With two different
    // sprites the swap and its return can now be seen.
    dial->pressedSprite = heldSprite;
    dial->MouseDown();
    EXPECT_EQ(DialSprite(), heldSprite);
    dial->MouseUp();
    EXPECT_EQ(DialSprite(), normalSprite);
}

TEST_F(FrameDialTest, ATouchThatBeginsOnTheCentreNeverTurnsTheDial)
{
    SetDialZ(247.5f);
    editor->currentFrame = 3;
    // The dial's middle lies inside the centre quad, so this press is refused for turning.
    FingerAt(0.0f, 0.0f);
    dial->MouseDown();
    EXPECT_FALSE(dial->turning);
    EXPECT_EQ(KnobMaterial(), m_Skin) << "not highlighted";
    // The finger then moves out to where a drag would normally turn the dial. A turn of 90 degrees
    // would bring 247.5 to 337.5 and frame 1, so an unchanged angle and frame 3 show that the
    // refusal lasts for the whole touch.
    for (float turn : {0.0f, 45.0f, 90.0f})
    {
        FingerTurnedBy(turn);
        dial->MouseDrag();
    }
    EXPECT_NEAR(DialZ(), 247.5f, 0.01f);
    EXPECT_EQ(editor->currentFrame, 3);
    dial->MouseUp();
    // The release must not put back a material that was never saved by a highlight.
    EXPECT_EQ(KnobMaterial(), m_Skin) << "a release after no highlight keeps the knob's own material";
}

TEST_F(FrameDialTest, ASecondFingerIsIgnoredAndAReleaseOutsideTheFramesComesBackToOne)
{
    // The fingers are at world (2, 0) and (3, 0). The first alone would hold the dial, as the
    // other tests show, so it is the number of touches that refuses the press.
    framestest::Doubles().touches = {{0, 600.0f, 300.0f}, {0, 700.0f, 300.0f}};
    dial->MouseDown();
    EXPECT_FALSE(dial->held);
    EXPECT_TRUE(framestest::NearVector(KnobScale(), Vector3(1.0f, 1.0f, 1.0f)));

    FingerTurnedBy(0.0f);
    dial->MouseDown();
    // With eight frames, 0 and 9 lie just outside either end. Both come back to 1, so 9 is not
    // clamped to 8. The second release follows no new press and still corrects the frame.
    for (int32_t frame : {0, 9})
    {
        dial->frame = frame;
        dial->MouseUp();
        EXPECT_EQ(dial->frame, 1);
    }
}

// An image on a UI object of its own that counts its redraws.
class SpriteSwapButtonTest : public framestest::ComponentTest
{
protected:
    void SetUp() override
    {
        ComponentTest::SetUp();
        GameObject& native = MakeGameObject("Button", true, true);
        image = AddComponent<VeltoEngine::UI::Image>(native);
        button = AddComponent<Frames::SpriteSwapButton>(native);
        // Counts how often the Image marks its vertices dirty, which stands for a redraw here. It
        // is attached before a test sets any sprite, so the count starts from zero.
        image->AddVerticesDirtyListener(VeltoEngine::UI::Graphic::Callback::Create([this] { ++redraws; }).Get());
        normal = MakeSprite(m_Sprites, "Normal");
        pressed = MakeSprite(m_Sprites, "Pressed");
    }
    void TearDown() override
    {
        // The managed references are let go before the base tears down, and the native sprites are
        // destroyed after it.
        image = nullptr;
        button = nullptr;
        normal = pressed = nullptr;
        ComponentTest::TearDown();
        for (::Sprite* sprite : m_Sprites)
            DestroyObjectImmediate(sprite);
    }

    Ref<VeltoEngine::UI::Image> image;
    Ref<Frames::SpriteSwapButton> button;
    Ref<VeltoEngine::Sprite> normal;
    Ref<VeltoEngine::Sprite> pressed;
    int redraws = 0;
    std::vector<::Sprite*> m_Sprites;
};

TEST_F(SpriteSwapButtonTest, TwoPressesShowThePressedSpriteWithOneRedraw)
{
    button->normalSprite = normal;
    button->pressedSprite = pressed;
    button->ShowPressedSprite();
    button->ShowPressedSpriteAgain();
    EXPECT_EQ(image->get_sprite(), pressed);
    // The second handler sets the sprite already shown, which marks nothing dirty. Going back to
    // the normal sprite is a real change and makes the count 2.
    EXPECT_EQ(redraws, 1);
    button->ShowNormalSprite();
    EXPECT_EQ(image->get_sprite(), normal);
    EXPECT_EQ(redraws, 2);
}

TEST_F(SpriteSwapButtonTest, AnUnsetSpriteClearsTheImageAndAnObjectWithoutImageRaises)
{
    // The Image gets a sprite first, so that the unset pressed sprite has something to clear.
    image->set_sprite(normal.Get());
    button->ShowPressedSprite();
    EXPECT_FALSE(image->get_sprite());

    // The normal sprite is set, so the error can only come from the absent Image.
    Ref<Frames::SpriteSwapButton> bare = AddComponent<Frames::SpriteSwapButton>(MakeGameObject("Bare"));
    bare->normalSprite = normal;
    EXPECT_EQ(framestest::RaisedClass([&] { bare->ShowNormalSprite(); }), "System.NullReferenceException");
    EXPECT_TRUE(AddComponent<Frames::SpriteSwapPlaceholder>(MakeGameObject("Placeholder")));
}
} // namespace
