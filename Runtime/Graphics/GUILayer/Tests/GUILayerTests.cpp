/*
 * Checks delayed registration of GUI elements, hit testing, screen rectangles and the nine-slice
 * mesh of a GUI texture. The fixture puts a camera and a layer on one game object; elements made
 * by a test only wait in the registry until ApplyChanges runs, so a test that expects hits must
 * call it first. The mesh test works on plain buffers and needs no fixture.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/BaseClasses/Tests/GameObjectTestSupport.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Graphics/GUIElement/GUIElement.h"
#include "Runtime/Graphics/GUILayer/GUILayer.h"
#include "Runtime/Graphics/ScreenManager/ScreenManager.h"
#include "Runtime/Graphics/Texture/Tests/TextureTestSupport.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// The initialiser of a local static does the registration once per process, whichever test gets
// here first.
void EnsureGUILayerClasses()
{
    EnsureTextureClassesForTests();
    static const bool registered = []
    {
        RegisterGameObjectTestClasses();
        // Registered only while the name is unknown, as another set-up in the same process may
        // have added the class already.
        if (FindTypeByName("Camera") == nullptr)
            VELTO_ENSURE_CLASS_FOR_TESTS(Camera, "Core");
        if (FindTypeByName("GUIElement") == nullptr)
            VELTO_ENSURE_CLASS_FOR_TESTS(GUIElement, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(GUILayer, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(GUITexture, "Core");
        // Built after the classes above have been added; the message handler and Camera's own
        // set-up follow it.
        InitializeTypeRegistry();
        GetMessageHandler().Initialize();
        Camera::InitializeClass();
        return true;
    }();
    (void)registered;
}

// A 640 x 480 screen, a camera filling it with a GUI layer, and GUI textures
// made in the test; the registry made as the layer's class makes it.
class GUILayerTest : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        EnsureGUILayerClasses();
        // Replaced before the manager is created, so that a size query made during creation
        // already gets 640 x 480.
        m_Screen->mainDisplaySize = &QueryScreen;
        ScreenManager::Create();
        // The element registry has to exist before a test makes elements or calls ApplyChanges.
        GUILayer::InitializeClass();
        GameObject& cameraObject = Make("Camera");
        m_Camera = static_cast<Camera*>(AddComponentInternal(cameraObject, TypeOf<Camera>(), nullptr, nullptr));
        m_Layer = static_cast<GUILayer*>(AddComponentInternal(cameraObject, TypeOf<GUILayer>(), nullptr, nullptr));
    }
    void TearDown() override
    {
        // Objects go first, while the registry and the screen manager still exist; those two then
        // go in the reverse of their order in SetUp.
        for (GameObject* gameObject : m_GameObjects)
            DestroyObjectChecked(gameObject);
        m_GameObjects.clear();
        GUILayer::CleanupClass();
        ScreenManager::Destroy();
        TextureTest::TearDown();
    }

    static bool QueryScreen(int* width, int* height)
    {
        *width = 640;
        *height = 480;
        return true;
    }

    // Records the object so that TearDown destroys it; a test must not destroy it itself.
    GameObject& Make(const char* name)
    {
        GameObject& gameObject = MakeTestGameObject(name);
        m_GameObjects.push_back(&gameObject);
        return gameObject;
    }

    // A texture element centred at (x, y) of the screen in parts of it, a
    // tenth of the screen wide and high, at local depth z.
    GUITexture& MakeElement(const char* name, float x, float y, float z, int layer = 0)
    {
        GameObject& gameObject = Make(name);
        gameObject.SetLayer(static_cast<uint32_t>(layer));
        gameObject.GetTransform().SetPosition(Vector3f(x, y, z));
        gameObject.GetTransform().SetLocalScale(Vector3f(0.1f, 0.1f, 1.0f));
        return *static_cast<GUITexture*>(AddComponentInternal(gameObject, TypeOf<GUITexture>(), nullptr, nullptr));
    }

    void ApplyChanges() { GetGUIElementRegistry()->ApplyPendingChanges(); }

    Seam<ScreenManagerServices>::ScopedOverride m_Screen;
    std::vector<GameObject*> m_GameObjects;
    Camera* m_Camera = nullptr;
    GUILayer* m_Layer = nullptr;
};

TEST_F(GUILayerTest, AnElementEnabledAndDisabledBeforeTheNextRenderIsNotRegistered)
{
    GUITexture& shown = MakeElement("Shown", 0.5f, 0.5f, 0);
    GUITexture& flicker = MakeElement("Flicker", 0.2f, 0.2f, 0);
    // Disabling does not take back the waiting add: it queues a remove as a third entry, and the
    // element is gone once all three are applied.
    flicker.SetEnabled(false);
    GUIElementRegistry& registry = *GetGUIElementRegistry();
    EXPECT_EQ(registry.GetPendingCount(), 3u) << "two adds and a remove, applied at the next render";
    EXPECT_TRUE(registry.GetElements().empty());
    ApplyChanges();
    EXPECT_EQ(registry.GetElements(), (std::set<InstanceID>{shown.GetInstanceID()}));
    EXPECT_EQ(registry.GetPendingCount(), 0u);
}

TEST_F(GUILayerTest, TheHitTestAnswersTheFrontmostElementUnderThePointNeverOneOnLayerTwo)
{
    GUITexture& back = MakeElement("Back", 0.5f, 0.5f, 1);
    GUITexture& front = MakeElement("Front", 0.5f, 0.5f, 2);
    GUITexture& twinA = MakeElement("TwinA", 0.2f, 0.2f, 3);
    GUITexture& twinB = MakeElement("TwinB", 0.2f, 0.2f, 3);
    // The last argument is the layer. Nothing else lies at this point, so a null answer there
    // comes from the layer being skipped.
    MakeElement("IgnoreRaycast", 0.8f, 0.8f, 5, 2);
    ApplyChanges();
    // (Objects made at run time count their ids down: the later one is lower.)
    ASSERT_NE(twinA.GetInstanceID(), twinB.GetInstanceID());
    (void)back;
    // The screen centre (320, 240): both overlapping elements, the one at z 2.
    EXPECT_EQ(m_Layer->HitTest(Vector2f(320, 240)), &front);
    // Equal depth: the lower instance id.
    EXPECT_EQ(m_Layer->HitTest(Vector2f(128, 96)), twinA.GetInstanceID() < twinB.GetInstanceID() ? &twinA : &twinB);
    // Layer 2 is never hit; nothing elsewhere; nothing off the viewport.
    EXPECT_EQ(m_Layer->HitTest(Vector2f(512, 384)), nullptr);
    // On the screen but clear of the elements; the next two points lie beyond its right and left
    // sides.
    EXPECT_EQ(m_Layer->HitTest(Vector2f(20, 460)), nullptr);
    EXPECT_EQ(m_Layer->HitTest(Vector2f(700, 240)), nullptr);
    EXPECT_EQ(m_Layer->HitTest(Vector2f(-1, 240)), nullptr);
    // The element's own edges: x in [288, 352), y in [216, 264).
    EXPECT_EQ(m_Layer->HitTest(Vector2f(288, 216)), &front);
    EXPECT_EQ(m_Layer->HitTest(Vector2f(351.9f, 263.9f)), &front);
    EXPECT_EQ(m_Layer->HitTest(Vector2f(352, 240)), nullptr);
}

TEST_F(GUILayerTest, TheScreenRectIsTheTransformsPartOfTheCameraRectPlusTheInset)
{
    GUITexture& element = MakeElement("Element", 0.5f, 0.25f, 0);
    // The inset's x and y move the rectangle, while its width and height are added to the size.
    element.SetPixelInset(Rectf(3, -2, 10, 6));
    const Rectf rect = element.GetScreenRect(Rectf(100, 50, 640, 480));
    // x: (0.5 - 0.05) x 640 + 3; width 0.1 x 640 + 10; the camera rect's own
    // x and y are not added.
    EXPECT_FLOAT_EQ(rect.x, 291.0f);
    // (0.25 - 0.05) x 480 - 2 = 94, and the height is 0.1 x 480 + 6 = 54.
    EXPECT_FLOAT_EQ(rect.y, 94.0f);
    EXPECT_FLOAT_EQ(rect.width, 74.0f);
    EXPECT_FLOAT_EQ(rect.height, 54.0f);
}

TEST(GUITextureMesh, EdgesSnapToWholePixelsAndBordersMakeANineSliceGrid)
{
    // A 4 x 4 grid has 16 vertices and 9 cells of 6 indices, 54 in all; the caller provides the
    // room.
    std::vector<GUITextureVertex> vertices(16);
    std::vector<uint16_t> indices(54);
    // The right edge 3.5 + 10.4 = 13.9 snaps to 14 and the top 2.2 + 20 = 22.2 to 22. Borders are
    // left 2, right 3, top 4 and bottom 1, counted from the snapped edges: 4 + 2 = 6 and 14 - 3 =
    // 11.
    BuildGUITextureMesh(Rectf(3.5f, 2.2f, 10.4f, 20.0f), 2, 3, 4, 1, 20, 10, ColorRGBAf(1, 0.5f, 0, 2), vertices.data(), indices.data());
    // Columns 4, 6, 11, 14 and rows 2, 3, 18, 22 (y grows upward).
    const float columns[4] = {4, 6, 11, 14};
    const float rows[4] = {2, 3, 18, 22};
    // Borders divided by the 20 x 10 texture size: 2 / 20 = 0.1 and 1 - 3 / 20 = 0.85 across, 1 /
    // 10 = 0.1 and 1 - 4 / 10 = 0.6 upwards.
    const float us[4] = {0, 0.1f, 0.85f, 1};
    const float vs[4] = {0, 0.1f, 0.6f, 1};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
        {
            const GUITextureVertex& vertex = vertices[static_cast<size_t>(4 * row + column)];
            EXPECT_EQ(vertex.x, columns[column]);
            EXPECT_EQ(vertex.y, rows[row]);
            EXPECT_FLOAT_EQ(vertex.u, us[column]);
            EXPECT_FLOAT_EQ(vertex.v, vs[row]);
            // Channels are limited to the byte range: 0.5 becomes 128 and the alpha of 2 becomes
            // 255.
            EXPECT_EQ(vertex.color, ColorRGBA32(255, 128, 0, 255));
        }
    EXPECT_EQ(std::vector<uint16_t>(indices.begin(), indices.begin() + 12), (std::vector<uint16_t>{0, 4, 1, 1, 4, 5, 1, 5, 2, 2, 5, 6}));
    // The last cell starts at vertex 4 x 2 + 2 = 10, so its corners are 10, 11, 14 and 15.
    EXPECT_EQ(std::vector<uint16_t>(indices.end() - 6, indices.end()), (std::vector<uint16_t>{10, 14, 11, 11, 14, 15}));
}
} // namespace
