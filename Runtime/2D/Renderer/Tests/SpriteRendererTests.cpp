/*
 * Exercises the sprite renderer through its public calls: bounds, size, draw modes, transform
 * updates, render nodes, storage, slice data, mask stencil states and animation curves. The
 * fixture puts renderers on real game objects and makes sprites at 100 pixels per unit, so
 * expected numbers follow from pixel sizes: a 300 x 100 texture gives 3 x 1 units. What the
 * fixture makes is listed for clean-up, so a test that destroys such an object itself also takes
 * it off its list. Some state outlives a test, such as the slice data list, the animation binding
 * and the callback lists, so tests compare with a starting count or reset first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/2D/Common/Tests/SpriteTestSupport.h"
#include "Runtime/2D/Common/SpriteRendererNodes.h"
#include "Runtime/2D/Renderer/SpriteRenderer.h"
#include "Runtime/2D/Renderer/SpriteRendererAnimationBinding.h"
#include "Runtime/Allocator/PagedBuffer.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/BaseClasses/Tests/GameObjectTestSupport.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNode.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNodeQueue.h"
#include "Runtime/Camera/RendererScene/RendererScene.h"
#include "Runtime/GfxDevice/GfxDeviceServices.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/RendererUpdates/RendererTypeUpdates.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/SafeReader.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/BaseClasses/ObjectTransfer.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// Safe to call from each test's set-up: the initialiser of the static runs once per process. The
// steps inside depend on their order, with the classes registered before the type registry is
// initialised and the message support table built after both class set-ups.
void EnsureSpriteRendererClassesForTests()
{
    EnsureSpriteClassesForTests();
    static const bool registered = []
    {
        RegisterGameObjectTestClasses();
        VELTO_ENSURE_CLASS_FOR_TESTS(SpriteRenderer, "Core");
        InitializeTypeRegistry();
        MessageHandler& handler = GetMessageHandler();
        handler.Initialize();
        Renderer::InitializeClass();
        SpriteRenderer::InitializeClass();
        handler.BuildSupportTable();
        return true;
    }();
    (void)registered;
}

class SpriteRendererTest : public SpriteTest
{
protected:
    void SetUp() override
    {
        SpriteTest::SetUp();
        EnsureSpriteRendererClassesForTests();
    }
    // The game objects go first, while the sprites their renderers use still exist. The node count
    // of 0 then shows that each destroyed renderer also left the renderer scene; a renderer left
    // behind by a test would fail here.
    void TearDown() override
    {
        for (GameObject* gameObject : m_GameObjects)
            DestroyObjectChecked(gameObject);
        EXPECT_EQ(GetRendererScene().GetNodeCount(), 0u);
        SpriteTest::TearDown();
    }

    // A sprite of width x height pixels at 100 pixels per unit.
    Sprite& NewSprite(int width, int height, const Vector2f& pivot, int meshType = kSpriteMeshTypeFullRect)
    {
        Texture2D& texture = MakeTexture(width, height, [](int, int) { return 255; });
        Sprite* sprite = CreateObjectFromCode<Sprite>();
        m_Objects.push_back(sprite);
        sprite->Reset();
        sprite->AwakeAfterLoad(kAwakeCreatedFromCode);
        // The rectangle covers the whole texture and the borders are zero, so the sprite's size in
        // units is just its pixels divided by 100.
        sprite->Initialize(texture, Rectf(0, 0, static_cast<float>(width), static_cast<float>(height)), pivot, 0, meshType,
                           Vector4f(0, 0, 0, 0), false, 100, -1, nullptr, nullptr, false);
        sprite->AwakeAfterLoad(kAwakeCreatedFromCode);
        return *sprite;
    }
    SpriteRenderer& NewRenderer(const char* name = "Sprite")
    {
        GameObject& gameObject = MakeTestGameObject(name, true);
        m_GameObjects.push_back(&gameObject);
        Component* component = AddComponentInternal(gameObject, TypeOf<SpriteRenderer>(), nullptr);
        EXPECT_NE(component, nullptr);
        return *static_cast<SpriteRenderer*>(component);
    }
    // Reads the box stored in the renderer data, not a freshly computed one, so the tests also see
    // whether a setter refreshed it.
    static const AABB& LocalBox(const SpriteRenderer& renderer) { return renderer.GetRendererData().transformInfo.localAABB; }

    std::vector<GameObject*> m_GameObjects;
};

void ExpectVector(const Vector3f& actual, const Vector3f& expected, const std::string& what)
{
    EXPECT_FLOAT_EQ(actual.x, expected.x) << what;
    EXPECT_FLOAT_EQ(actual.y, expected.y) << what;
    EXPECT_FLOAT_EQ(actual.z, expected.z) << what;
}

TEST_F(SpriteRendererTest, ANewRendererIsTypeThreeWithoutShadowsAndWithOneMaterialSlot)
{
    SpriteRenderer& renderer = NewRenderer();
    EXPECT_EQ(renderer.GetRendererType(), kRendererSprite);
    EXPECT_EQ(renderer.GetShadowCastingMode(), 0u);
    // Bit 8 of the renderer flags must be clear.
    EXPECT_EQ(renderer.GetFlags() & (1u << 8), 0u) << "receives no shadows";
    EXPECT_EQ(renderer.GetMaterialCount(), 1);
    EXPECT_EQ(renderer.GetDrawMode(), kSpriteDrawModeSimple);
    // The lookup must give the SpriteRendererSource base of this object. The cast matters because,
    // with several base classes, that base can lie at another address than the renderer itself.
    EXPECT_EQ(GetSpriteRendererSource(renderer), static_cast<SpriteRendererSource*>(&renderer)) << "drawing finds the renderer";
    ExpectVector(LocalBox(renderer).GetExtent(), Vector3f(0, 0, 0), "no sprite, no bounds");
}

TEST_F(SpriteRendererTest, TheTransformPassReachesMovedRenderersAcrossReparentingAndLeavesADisabledOneAsItWas)
{
    Sprite& sprite = NewSprite(200, 100, Vector2f(0.5f, 0.5f));
    GameObject& root = MakeTestGameObject("Root", true);
    m_GameObjects.push_back(&root);
    SpriteRenderer& moved = NewRenderer("Moved");
    SpriteRenderer& disabled = NewRenderer("Disabled");
    for (SpriteRenderer* renderer : {&moved, &disabled})
        renderer->SetSpriteByID(sprite.GetInstanceID());
    // The child's local position is (1, 0, 0) under a root still at the origin. The first update
    // takes in all the changes made during set-up, so that the second one sees only the moves made
    // after it.
    moved.GetGameObject().GetTransform().SetParent(&root.GetTransform());
    moved.GetGameObject().GetTransform().SetLocalPosition(Vector3f(1.0f, 0.0f, 0.0f));
    RendererTypeUpdates& updates = GetRendererTypeUpdates();
    updates.SetContextValue(1);
    updates.UpdateType(nullptr, kRendererSprite);

    disabled.SetEnabled(false);
    // A copy, taken after disabling, so that the later comparison covers the whole struct:
    // matrices, type and both boxes.
    const TransformInfo kept = disabled.GetRendererData().transformInfo;
    // Only the root moves here; the child's own transform is not touched. Its world position must
    // still become (1, 0, 0) + (0, 2, 0) = (1, 2, 0), which shows that a parent's change reaches
    // renderers below it.
    root.GetTransform().SetLocalPosition(Vector3f(0.0f, 2.0f, 0.0f));
    disabled.GetGameObject().GetTransform().SetLocalPosition(Vector3f(5.0f, 5.0f, 5.0f));
    updates.SetContextValue(2);
    updates.UpdateType(nullptr, kRendererSprite);
    // A reference, so the checks after the later updates read the current values through it.
    const TransformInfo& info = moved.GetRendererData().transformInfo;
    ExpectVector(info.worldMatrix.GetPosition(), Vector3f(1.0f, 2.0f, 0.0f), "world position under the moved root");
    ExpectVector(info.worldAABB.GetCenter(), Vector3f(1.0f, 2.0f, 0.0f) + sprite.GetBounds().GetCenter(), "world box centre");
    ExpectVector(info.worldAABB.GetExtent(), sprite.GetBounds().GetExtent(), "world box extent");
    // The frame stored in the renderer is the context value set before the update, here 2.
    EXPECT_EQ(moved.GetLastTransformUpdateFrame(), 2);
    EXPECT_EQ(std::memcmp(&disabled.GetRendererData().transformInfo, &kept, sizeof(TransformInfo)), 0)
        << "a disabled renderer is not reached";

    // Under another root, the new root's moves reach it.
    GameObject& other = MakeTestGameObject("OtherRoot", true);
    m_GameObjects.push_back(&other);
    other.GetTransform().SetLocalPosition(Vector3f(0.0f, 0.0f, 4.0f));
    // With the local position kept at (1, 0, 0), the child stands at (1, 0, 4) after this update.
    // The new root's move to z = 8 then gives (1, 0, 8). The old root moves to y = 9 in the same
    // step, and a y other than 0 would show that the child still followed it.
    moved.GetGameObject().GetTransform().SetParent(&other.GetTransform(), kLocalPositionStays);
    updates.SetContextValue(3);
    updates.UpdateType(nullptr, kRendererSprite);
    other.GetTransform().SetLocalPosition(Vector3f(0.0f, 0.0f, 8.0f));
    root.GetTransform().SetLocalPosition(Vector3f(0.0f, 9.0f, 0.0f));
    updates.SetContextValue(4);
    updates.UpdateType(nullptr, kRendererSprite);
    ExpectVector(info.worldMatrix.GetPosition(), Vector3f(1.0f, 0.0f, 8.0f), "world position under the new root");
    EXPECT_EQ(moved.GetLastTransformUpdateFrame(), 4);
}

// Each case draws a 1 x 1 unit sprite at a size of 2 x 1. A pivot of 0.5 centres the box, x from
// -1 to 1; a pivot of 0 starts it at the origin, x from 0 to 2; flipping x mirrors that about the
// pivot to -2 to 0. The z range stays -0.1 to 0.1.
TEST_F(SpriteRendererTest, SizedBoundsFollowThePivotAndTheFlips)
{
    struct Case
    {
        Vector2f pivot;
        bool flipX;
        Vector3f min;
        Vector3f max;
    };
    const Case cases[] = {
        {Vector2f(0.5f, 0.5f), false, Vector3f(-1.0f, -0.5f, -0.1f), Vector3f(1.0f, 0.5f, 0.1f)},
        {Vector2f(0.0f, 0.0f), false, Vector3f(0.0f, 0.0f, -0.1f), Vector3f(2.0f, 1.0f, 0.1f)},
        {Vector2f(0.0f, 0.0f), true, Vector3f(-2.0f, 0.0f, -0.1f), Vector3f(0.0f, 1.0f, 0.1f)},
    };
    for (const Case& c : cases)
    {
        const std::string what = "pivot " + std::to_string(c.pivot.x) + (c.flipX ? " flipped" : "");
        SpriteRenderer& renderer = NewRenderer();
        renderer.SetSpriteByID(NewSprite(100, 100, c.pivot).GetInstanceID());
        // The mode is set before the size, because the sized box applies only outside draw mode 0.
        // No update runs between the setters and the checks, so SetSize and SetFlipX must refresh
        // the stored box themselves.
        renderer.SetDrawMode(kSpriteDrawModeSliced);
        renderer.SetSize(Vector2f(2.0f, 1.0f));
        renderer.SetFlipX(c.flipX);
        ExpectVector(LocalBox(renderer).GetMin(), c.min, what);
        ExpectVector(LocalBox(renderer).GetMax(), c.max, what);
    }
}

// Separates two things that change together on the first assignment: the stored size, which later
// sprites leave alone, and the bounds, which in draw mode 0 follow whichever sprite is set.
TEST_F(SpriteRendererTest, OnlyTheFirstSpriteSetsTheSizeAndDrawModeZeroUsesTheSpritesOwnBounds)
{
    SpriteRenderer& renderer = NewRenderer();
    EXPECT_FALSE(renderer.GetWasSpriteAssigned());
    Sprite& wide = NewSprite(300, 100, Vector2f(0.5f, 0.5f));
    renderer.SetSpriteByID(wide.GetInstanceID());
    EXPECT_FLOAT_EQ(renderer.GetSize().x, 3.0f);
    EXPECT_FLOAT_EQ(renderer.GetSize().y, 1.0f);
    EXPECT_TRUE(renderer.GetWasSpriteAssigned());
    ExpectVector(LocalBox(renderer).GetExtent(), wide.GetBounds().GetExtent(), "the sprite's own bounds");

    Sprite& tall = NewSprite(100, 200, Vector2f(0.5f, 0.5f));
    renderer.SetSpriteByID(tall.GetInstanceID());
    EXPECT_FLOAT_EQ(renderer.GetSize().x, 3.0f) << "a later sprite keeps the size";
    EXPECT_FLOAT_EQ(renderer.GetSize().y, 1.0f);
    ExpectVector(LocalBox(renderer).GetExtent(), tall.GetBounds().GetExtent(), "bounds follow the new sprite");
    // An extent is half a side: 200 pixels are 2 units, so 1. The stored size, still 3 x 1, would
    // have given 0.5, so this shows that it is not used in draw mode 0.
    EXPECT_FLOAT_EQ(LocalBox(renderer).GetExtent().y, 1.0f);

    // Setting no sprite also clears the assigned flag, not just the cached pointer.
    renderer.SetSpriteByID(kInstanceIDNone);
    EXPECT_EQ(renderer.GetSprite(), nullptr);
    EXPECT_FALSE(renderer.GetWasSpriteAssigned());
}

TEST_F(SpriteRendererTest, TheTilingPropertyTakesTheSpriteInUnitsAndTheRenderersMode)
{
    SpriteRenderer& renderer = NewRenderer();
    // Tile mode 1 is the value that GetAdaptiveTiling reports as true.
    renderer.SetSpriteTileMode(1);
    renderer.SetAdaptiveModeThreshold(0.25f);
    SpriteTilingProperty property;
    renderer.GetSpriteTilingProperty(property);
    EXPECT_EQ(property.spriteSize, Vector2f(0.0f, 0.0f)) << "no sprite, no sizes";
    // The renderer's own size starts at 1 x 1, so zeros here show that it is left out while there
    // is no sprite. The mode, adaptive flag and threshold are filled in either way.
    EXPECT_EQ(property.size, Vector2f(0.0f, 0.0f));
    EXPECT_TRUE(property.adaptiveTiling);
    EXPECT_EQ(property.adaptiveThreshold, 0.25f);

    Sprite& sprite = NewSprite(300, 100, Vector2f(0.25f, 0.5f));
    renderer.SetSpriteByID(sprite.GetInstanceID());
    renderer.SetDrawMode(kSpriteDrawModeSliced);
    // The first sprite set the size to 3 x 1. Setting 6 x 2 makes the renderer's size differ from
    // the sprite's on both axes, so a mix-up of the two fields would show.
    renderer.SetSize(Vector2f(6.0f, 2.0f));
    renderer.GetSpriteTilingProperty(property);
    EXPECT_EQ(property.drawMode, kSpriteDrawModeSliced);
    EXPECT_FLOAT_EQ(property.spriteSize.x, 3.0f);
    EXPECT_FLOAT_EQ(property.spriteSize.y, 1.0f);
    EXPECT_EQ(property.size, Vector2f(6.0f, 2.0f));
    EXPECT_EQ(property.pivot, sprite.GetPivot());
}

TEST_F(SpriteRendererTest, ChangingToASlicedModeRescalesTheTransformToKeepTheDrawnSize)
{
    SpriteRenderer& renderer = NewRenderer();
    renderer.SetSpriteByID(NewSprite(200, 100, Vector2f(0.5f, 0.5f)).GetInstanceID());
    renderer.SetSize(Vector2f(4.0f, 4.0f));
    Transform& transform = renderer.GetGameObject().GetTransform();
    // The z scale of 3 is there to show that the mode change scales x and y only.
    transform.SetLocalScale(Vector3f(1.0f, 1.0f, 3.0f));

    // The box goes from the sprite's 2 x 1 to the sized 4 x 4, so the scale is multiplied by 2 / 4
    // = 0.5 along x and 1 / 4 = 0.25 along y. What appears on screen stays 2 x 1.
    renderer.SetDrawMode(kSpriteDrawModeSliced);
    ExpectVector(transform.GetLocalScale(), Vector3f(0.5f, 0.25f, 3.0f), "2 x 1 drawn at a size of 4 x 4");
    ExpectVector(LocalBox(renderer).GetExtent(), Vector3f(2.0f, 2.0f, 0.1f), "the sized box");

    // A second scaling would be visible here if the call did not stop at an equal mode.
    renderer.SetDrawMode(kSpriteDrawModeSliced);
    ExpectVector(transform.GetLocalScale(), Vector3f(0.5f, 0.25f, 3.0f), "an unchanged mode changes nothing");

    // A size of 0 along y: that axis keeps its scale rather than an infinite one.
    renderer.SetDrawMode(kSpriteDrawModeSimple);
    // The sprite is still 2 x 1 and the size is now 1 x 0. Along x the ratio is 2 / 1 = 2; along y
    // it would be 1 / 0, so that axis must be skipped.
    renderer.SetSize(Vector2f(1.0f, 0.0f));
    // Starts from a scale of 1 on all axes, whatever the change back to draw mode 0 did to it, so
    // the expected values are the plain ratios.
    transform.SetLocalScale(Vector3f(1.0f, 1.0f, 1.0f));
    renderer.SetDrawMode(kSpriteDrawModeTiled);
    ExpectVector(transform.GetLocalScale(), Vector3f(2.0f, 1.0f, 1.0f), "x from 2 to 1 wide, y kept");
}

TEST_F(SpriteRendererTest, AStretchedModeOverATightMeshWarnsAndStillDraws)
{
    SpriteRenderer& renderer = NewRenderer();
    renderer.SetSpriteByID(NewSprite(64, 64, Vector2f(0.5f, 0.5f), kSpriteMeshTypeTight).GetInstanceID());
    // Capturing starts after the sprite is assigned, so the single message expected below can come
    // only from the mode change.
    LogCapture log;
    renderer.SetDrawMode(kSpriteDrawModeTiled);
    const std::vector<std::string> messages = log.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Sprite Tiling might not appear correctly because the Sprite used is not generated with Full Rect. To fix "
                           "this, change the Mesh Type in the Sprite's import setting to Full Rect");

    RenderNodeQueue queue(kMemRenderer);
    // FillRenderNode writes into a node that already exists, so the queue gets room for one first.
    // The value 0 it returns is that node's index.
    queue.GetNodes().resize_uninitialized(1);
    PagedBuffer allocator(queue.GetPageAllocator());
    const RenderNodeFillContext context{0.0f, 0, &allocator};
    ASSERT_EQ(renderer.FillRenderNode(queue, context), 0u) << "the generated mesh is drawn";
    const SpriteNodeData& record = *static_cast<const SpriteNodeData*>(queue.GetNode(0).typeData);
    // The node must point at the mesh held in the renderer's own render data. The sprite's own
    // tight mesh here would mean that the tiled mode was ignored when drawing.
    EXPECT_EQ(record.mesh, &renderer.GetOwnRenderData().GetMeshData());
}

TEST_F(SpriteRendererTest, TwoMaterialsLogTheErrorAndMakeNoNode)
{
    // The error text starts with the game object's name, so the renderer gets one that can be
    // recognised in it.
    SpriteRenderer& renderer = NewRenderer("Badge");
    renderer.SetSpriteByID(NewSprite(32, 32, Vector2f(0.5f, 0.5f)).GetInstanceID());
    RenderNodeQueue queue(kMemRenderer);
    queue.GetNodes().resize_uninitialized(1);
    PagedBuffer allocator(queue.GetPageAllocator());
    const RenderNodeFillContext context{0.0f, 0, &allocator};
    // The same queue and context succeed with one material, so the later refusal can only come
    // from the second one.
    ASSERT_EQ(renderer.FillRenderNode(queue, context), 0u) << "one material draws";
    // The node's own cleanup callback is run on index 0 before the queue is used for the second
    // attempt.
    queue.GetNode(0).cleanupCallback(queue, 0);

    renderer.SetMaterialCount(2);
    LogCapture log;
    // 0xFFFFFFFF means that no node was made; it must be told apart from 0, which is a valid
    // index.
    EXPECT_EQ(renderer.FillRenderNode(queue, context), 0xFFFFFFFFu);
    const std::vector<LogCapture::Entry> records = log.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message, "Badge has more than 1 material attached to its SpriteRenderer. Use Debug Inspector to reset the "
                                  "SpriteRenderer's material list.");
    EXPECT_EQ(records[0].type, kLogTypeError);

    renderer.CheckConsistency();
    EXPECT_EQ(renderer.GetMaterialCount(), 1) << "a stored list of two is cut to one";
}

// Each field gets a value other than its default, except the x flip, so a field that is dropped on
// writing or reading shows up. Only y is flipped, which also catches the two flips being
// exchanged.
TEST_F(SpriteRendererTest, TheStoredFormRoundTripsTheSpriteFields)
{
    SpriteRenderer& source = NewRenderer();
    Sprite& sprite = NewSprite(100, 100, Vector2f(0.5f, 0.5f));
    source.SetSpriteByID(sprite.GetInstanceID());
    source.SetColor(ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
    source.SetFlipY(true);
    source.SetDrawMode(kSpriteDrawModeTiled);
    // Set after the sprite, whose first assignment made the size 1 x 1.
    source.SetSize(Vector2f(3.0f, 2.0f));
    source.SetSpriteTileMode(1);
    source.SetAdaptiveModeThreshold(0.75f);
    source.SetMaskInteraction(2);
    source.SetSpriteSortPoint(1);

    TypeTree tree;
    GenerateTypeTree(source, tree, kNoTransferFlags);
    std::vector<std::string> names;
    for (TypeTreeIterator child = tree.Root().FirstChild(); child; child = child.Next())
        names.push_back(child.Name());
    // The base renderer's fields come first in the tree, so only the last 11 names are compared.
    // Their order is the stored order; adding or moving a field in Transfer means changing this
    // list as well.
    const std::vector<std::string> tail(names.end() - 11, names.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"m_Sprite", "m_Color", "m_FlipX", "m_FlipY", "m_DrawMode", "m_Size", "m_AdaptiveModeThreshold",
                                              "m_SpriteTileMode", "m_WasSpriteAssigned", "m_MaskInteraction", "m_SpriteSortPoint"}));
    const std::vector<uint8_t> bytes = WriteBinaryWith([&source](StreamBinaryWriter& writer) { source.DispatchTransferWrite(writer); });
    // Bools take one byte each, so the alignment steps matter: the two flips are padded from 2
    // bytes to 4, and the assigned flag from 1 to 4.
    EXPECT_EQ(bytes.size() % 4, 0u);

    // A loose renderer: the read names the source's game object.
    SpriteRenderer& copy = *CreateObjectFromCode<SpriteRenderer>();
    BytesCache blocks(bytes);
    // The safe reader finds fields through the type tree made from the source, so the tree and the
    // bytes must outlive the read.
    SafeReader reader(kNoTransferFlags, kMemDefault, tree.Root(), 0, bytes.size());
    reader.GetCachedReader().InitRead(blocks.Cache(), 0, bytes.size());
    copy.DispatchTransferSafeRead(reader);
    // Only the id is compared. The cached sprite pointer is not a stored field and nothing here
    // awakes the copy to resolve it.
    EXPECT_EQ(copy.GetSpriteID(), sprite.GetInstanceID());
    EXPECT_FLOAT_EQ(copy.GetColor().b, 0.75f);
    EXPECT_FALSE(copy.GetFlipX());
    EXPECT_TRUE(copy.GetFlipY());
    EXPECT_EQ(copy.GetDrawMode(), kSpriteDrawModeTiled);
    EXPECT_FLOAT_EQ(copy.GetSize().x, 3.0f);
    EXPECT_TRUE(copy.GetAdaptiveTiling());
    EXPECT_FLOAT_EQ(copy.GetAdaptiveThreshold(), 0.75f);
    EXPECT_EQ(copy.GetMaskInteraction(), 2);
    EXPECT_EQ(copy.GetSpriteSortPoint(), 1);
    EXPECT_TRUE(copy.GetWasSpriteAssigned());
    // The copy was never added to a game object or to the fixture's lists, so the test deletes it
    // itself.
    Object::DeleteInstance(&copy);
}

TEST_F(SpriteRendererTest, EachRendererListsItsSliceDataOnceAndADestroyedSpriteIsForgotten)
{
    // Other renderers may already be listed, so the counts are checked against this one and not
    // against 0.
    const size_t before = GetSliceRenderDataCount();
    SpriteRenderer& renderer = NewRenderer();
    EXPECT_EQ(GetSliceRenderDataCount(), before + 1);
    {
        LogCapture log;
        // The renderer listed its data when it was made, so this is the second insertion.
        InsertSliceRenderData(&renderer.GetOwnRenderData());
        EXPECT_EQ(log.Messages(), std::vector<std::string>{"Attempt to insert 9Slice RenderData twice"});
        EXPECT_EQ(GetSliceRenderDataCount(), before + 1);
    }

    Sprite& sprite = NewSprite(32, 32, Vector2f(0.5f, 0.5f));
    renderer.SetSpriteByID(sprite.GetInstanceID());
    ASSERT_EQ(renderer.GetSprite(), &sprite);
    // Taken off the fixture's list before it is deleted, or the tear-down would be left with a
    // pointer to a freed sprite.
    m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), &sprite));
    Object::DeleteInstance(&sprite);
    EXPECT_EQ(renderer.GetSprite(), nullptr) << "the sprite told its user";

    // The last entry is this renderer's game object. Destroying it must take the slice data off
    // the list at once, since the count is checked next; the entry is then dropped so that the
    // tear-down does not destroy it again.
    DestroyObjectChecked(m_GameObjects.back());
    m_GameObjects.pop_back();
    EXPECT_EQ(GetSliceRenderDataCount(), before);
}
// Answers each stencil state asked of the device with a handle of its own
// and keeps what was asked.
struct StencilStateMaker
{
    std::vector<GfxStencilState> made;
};
void MakeStencilState(void* userData, RecordingGfxDevice& /*device*/, const GfxRecordedCall& call, void* result)
{
    StencilStateMaker& maker = *static_cast<StencilStateMaker*>(userData);
    maker.made.push_back(call.Get<const GfxStencilState&>(0));
    // The size is read after the push, so the first handle is 0x1010, the second 0x1020 and the
    // third 0x1030. None is null and no two are equal, so a held state can be traced back to the
    // request that made it.
    const uintptr_t handle = 0x1000u + 16u * maker.made.size();
    // The recorded call hands over untyped storage for its result, so the handle is copied in as
    // raw bytes.
    std::memcpy(result, &handle, sizeof(handle));
}

TEST_F(SpriteRendererTest, TheMaskStencilStatesAreMadeWithTheDevicesResourcesAndForgottenBeforeTheyGo)
{
    StencilStateMaker maker;
    m_Device.SetHook(kGfxOpCreateStencilState, &MakeStencilState, &maker);
    EXPECT_TRUE(GetGlobalCallbacks().graphicsInitialized.IsRegistered(&CreateSpriteMaskStencilStates))
        << "made once the engine's graphics exist";

    // Stands in for a device making its resources. The states are requested in the order of the
    // mask interactions, which lets the index into the recorded list double as the interaction
    // below.
    GetDeviceResourceCallbackLists().recreate.Invoke();
    ASSERT_EQ(maker.made.size(), 3u);
    EXPECT_EQ(maker.made[0].stencilEnable, 0) << "interaction 0 draws without the test";
    for (int interaction : {1, 2})
    {
        // Interactions 1 and 2 differ only in their compare function. With a write mask of 0,
        // drawing tests the stencil buffer but leaves its contents alone.
        const GfxStencilState& state = maker.made[interaction];
        EXPECT_EQ(state.stencilEnable, 1) << interaction;
        EXPECT_EQ(state.readMask, 255) << interaction;
        EXPECT_EQ(state.writeMask, 0) << interaction;
        const int compare = interaction == 1 ? 4 : 5;
        EXPECT_EQ(state.stencilFuncFront, compare) << interaction;
        EXPECT_EQ(state.stencilFuncBack, compare) << interaction;
        const uint8_t operations[6] = {state.stencilPassOpFront, state.stencilFailOpFront, state.stencilZFailOpFront,
                                       state.stencilPassOpBack,  state.stencilFailOpBack,  state.stencilZFailOpBack};
        for (uint8_t operation : operations)
            EXPECT_EQ(operation, 0) << interaction;
    }
    for (int interaction = 0; interaction < 3; ++interaction)
        EXPECT_EQ(reinterpret_cast<uintptr_t>(GetHeldSpriteMaskStencilState(interaction)), 0x1010u + 16u * interaction);
    // Values outside 0 to 2 must give null instead of reading past the held states.
    EXPECT_EQ(GetHeldSpriteMaskStencilState(3), nullptr);
    EXPECT_EQ(GetHeldSpriteMaskStencilState(-1), nullptr);

    // After a release the old handles must not be handed out any more, so each one reads as null
    // until the next recreate.
    GetDeviceResourceCallbackLists().release.Invoke();
    for (int interaction = 0; interaction < 3; ++interaction)
        EXPECT_EQ(GetHeldSpriteMaskStencilState(interaction), nullptr) << interaction;

    GetDeviceResourceCallbackLists().recreate.Invoke();
    // The list is never cleared, so three more requests after the first three make 6.
    EXPECT_EQ(maker.made.size(), 6u) << "made again on a device that recreated its resources";
    // Shutdown is a callback list separate from the device's release list, so forgetting the
    // states is checked on this path too.
    GetGlobalCallbacks().graphicsShutdown.Invoke();
    EXPECT_EQ(GetHeldSpriteMaskStencilState(1), nullptr) << "forgotten when the device goes";
    // The hook holds a pointer to the local maker, so it is removed before the maker goes out of
    // scope.
    m_Device.SetHook(kGfxOpCreateStencilState, nullptr, nullptr);
}

class RecordingAnimationInterface final : public IAnimationInterface
{
public:
    // Each call adds one entry to all three lists, so the same index in each describes one
    // registration.
    void RegisterBinding(const Type* type, int32_t kind, IAnimationBinding* binding) override
    {
        types.push_back(type);
        kinds.push_back(kind);
        bindings.push_back(binding);
    }
    std::vector<const Type*> types;
    std::vector<int32_t> kinds;
    std::vector<IAnimationBinding*> bindings;
};

TEST_F(SpriteRendererTest, SpriteCurvesBindOnlyAsReferencesOnTheSpriteAndSetItByID)
{
    const SpriteRendererAnimationBinding binding;
    GenericBinding generic;
    // A value that the binding does not write itself, so the 0 read after the accepted call must
    // come from that call.
    generic.attribute = 99;
    EXPECT_FALSE(binding.GenerateBinding("m_Sprite", false, generic)) << "a float curve on the sprite";
    EXPECT_FALSE(binding.GenerateBinding("blendShape.Smile", true, generic));
    // The attribute must match as a whole; a path that merely starts with the sprite field is
    // refused.
    EXPECT_FALSE(binding.GenerateBinding("m_Sprite.x", true, generic));
    ASSERT_TRUE(binding.GenerateBinding("m_Sprite", true, generic));
    EXPECT_EQ(generic.attribute, 0u);

    SpriteRenderer& renderer = NewRenderer();
    int32_t bound = -1;
    const AnimationValueType type = binding.GetBindingValueType(&renderer, generic, bound);
    EXPECT_EQ(type.kind, kAnimationValueReference);
    EXPECT_EQ(type.referenceType, TypeOf<Sprite>());

    // The curve carries the key 0 that GenerateBinding gave, and the renderer as its target.
    const BoundCurve curve{0, &renderer};
    Sprite& wide = NewSprite(300, 100, Vector2f(0.5f, 0.5f));
    binding.SetPPtrValue(curve, wide.GetInstanceID());
    EXPECT_EQ(renderer.GetSprite(), &wide);
    EXPECT_FLOAT_EQ(renderer.GetSize().x, 3.0f) << "the first sprite sets the size";
    EXPECT_EQ(binding.GetPPtrValue(curve), wide.GetInstanceID());
    EXPECT_EQ(binding.GetFloatValue(curve), 0.0f);
    // The binding class does not override these two, so the empty results come from the
    // interface's own defaults.
    EXPECT_TRUE(binding.PathToAttributeName(&renderer, "m_Sprite").empty());
    EXPECT_TRUE(binding.BoundToPropertyPath(curve).empty());
}

TEST_F(SpriteRendererTest, TheSpriteBindingIsRegisteredWithKind23OnlyWithTheAnimationModule)
{
    // The class set-up may already have registered a binding, and registering does nothing while
    // one exists. Removing it first makes both halves of the test start from none.
    UnregisterSpriteRendererAnimationBinding();
    {
        // The null interface applies only within this block, so it no longer hides the recording
        // one installed below.
        Seam<IAnimationInterface>::ScopedOverride absent;
        absent.Install(nullptr);
        RegisterSpriteRendererAnimationBinding();
        EXPECT_EQ(GetSpriteRendererAnimationBinding(), nullptr);
    }
    // Declared before the override, so it is destroyed after it and the seam does not keep
    // pointing at a dead interface.
    RecordingAnimationInterface animation;
    Seam<IAnimationInterface>::ScopedOverride seam;
    seam.Install(&animation);
    RegisterSpriteRendererAnimationBinding();
    ASSERT_EQ(animation.kinds.size(), 1u);
    EXPECT_EQ(animation.kinds[0], 23);
    EXPECT_EQ(animation.types[0], TypeOf<SpriteRenderer>());
    // The pointer handed to the animation side must be the very object that the getter returns,
    // not a copy.
    EXPECT_EQ(animation.bindings[0], GetSpriteRendererAnimationBinding());
    // Leaves no binding behind, so a later registration makes a new one.
    UnregisterSpriteRendererAnimationBinding();
    EXPECT_EQ(GetSpriteRendererAnimationBinding(), nullptr);
}
} // namespace
