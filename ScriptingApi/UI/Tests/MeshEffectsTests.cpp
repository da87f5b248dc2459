/*
 * Checks what mesh effects do to a graphic's vertices, by reading back the mesh its canvas
 * renderer holds after a canvas update. Each test puts a quad graphic on its own object, adds
 * effects beside it, runs a frame and compares the vertices, in order, with lists derived from the
 * plain quad. A shadow or outline that applies turns the quad's four shared vertices into a list
 * of six, so vertex counts also tell whether one ran. Both mesh paths of a graphic are covered, as
 * are the dirty marks set by the effects.
 */
#include <string>
#include <vector>

#include "Host/ManagedRuntime/Class.h"
#include "Host/ManagedRuntime/LayoutAudit.h"
#include "Host/ManagedRuntime/Statics.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "ScriptingApi/Core/ScriptAttributes.h"
#include "ScriptingApi/UI/Events/Collections.h"
#include "ScriptingApi/UI/Graphic.h"
#include "ScriptingApi/UI/MeshEffects.h"
#include "ScriptingApi/UI/Tests/UIToolkitTestSupport.h"
#include "ScriptingApi/UIModule/Canvas.h"

namespace
{
using managed::Ref;
using VeltoEngine::Color;
using VeltoEngine::Vector2;
using VeltoEngine::UI::BaseMeshEffect;
using VeltoEngine::UI::CanvasUpdateRegistry;
using VeltoEngine::UI::Graphic;
using VeltoEngine::UI::Outline;
using VeltoEngine::UI::PositionAsUV1;
using VeltoEngine::UI::Shadow;

// What the renderer was given for one vertex.
struct Drawn
{
    float x;
    float y;
    // Held as int although the mesh stores bytes, because a stream would print a uint8_t as a
    // character.
    int r, g, b, a;
    float u1;
    float v1;
    // Floats are compared exactly. That works because the positions and offsets used here are
    // small whole numbers.
    bool operator==(const Drawn&) const = default;
};

// Lets GoogleTest print readable vertices when two lists differ: position, then colour, then uv1.
std::ostream& operator<<(std::ostream& out, const Drawn& v)
{
    return out << "(" << v.x << ", " << v.y << " | " << v.r << " " << v.g << " " << v.b << " " << v.a << " | " << v.u1 << ", " << v.v1
               << ")";
}

// The quad graphic's triangles, 100 x 50 around its pivot, white.
const std::vector<Drawn> kQuadTriangles = {
    {-50, -25, 255, 255, 255, 255, 0, 0}, {-50, 25, 255, 255, 255, 255, 0, 0}, {50, 25, 255, 255, 255, 255, 0, 0},
    {50, 25, 255, 255, 255, 255, 0, 0},   {50, -25, 255, 255, 255, 255, 0, 0}, {-50, -25, 255, 255, 255, 255, 0, 0},
};

// `source` moved by (dx, dy) and coloured black with alpha `a`.
std::vector<Drawn> Copies(const std::vector<Drawn>& source, float dx, float dy, int a)
{
    // Works on a copy, so the source can be used again for the next offset. uv1 keeps the source's
    // values: an effect copy moves only the position.
    std::vector<Drawn> copies = source;
    for (Drawn& v : copies)
    {
        v.x += dx;
        v.y += dy;
        v.r = v.g = v.b = 0;
        v.a = a;
    }
    return copies;
}

std::vector<Drawn> Slice(const std::vector<Drawn>& all, size_t first, size_t count)
{
    // A short mesh gives an empty list, so the comparison fails in the test instead of reading
    // past the end.
    if (first + count > all.size())
        return {};
    return std::vector<Drawn>(all.begin() + first, all.begin() + first + count);
}

// Takes the list by value, so a constant such as kQuadTriangles can be passed without being
// changed.
std::vector<Drawn> WithAlpha(std::vector<Drawn> vertices, int a)
{
    for (Drawn& v : vertices)
        v.a = a;
    return vertices;
}

// Fixture with one canvas that the graphics of a test share. Uploaded() reads a single graphic's
// renderer, so several graphics can live under the canvas without mixing their results.
class MeshEffectsTest : public uitest::UIToolkitTest
{
protected:
    void SetUp() override
    {
        UIToolkitTest::SetUp();
        // Called for its effect alone: the registry should exist before the first canvas update is
        // sent.
        CanvasUpdateRegistry::get_instance();
        m_Canvas = &MakeCanvas("Canvas");
    }

    // A quad graphic of 100 x 50 on its own object under the canvas.
    Ref<Graphic> MakeGraphic(bool legacyPath = true)
    {
        ::CanvasRenderer& renderer = MakeRenderer("Graphic", m_Canvas->GetGameObject());
        GameObject& object = renderer.GetGameObject();
        Shell<VeltoEngine::RectTransform>(&object.GetTransform())->set_sizeDelta(Vector2(100.0f, 50.0f));
        Ref<Graphic> graphic = Shell<Graphic>(&AddScript(object, uitest::QuadGraphic::StaticClass()));
        // Chosen before the first frame, so the graphic's first mesh is already built on the
        // wanted path.
        graphic->set_useLegacyMeshPath(legacyPath);
        return graphic;
    }
    // The class to add is separate from T, so a table of different effects can be handled through
    // their common base. Effects apply in the order they are added here.
    template <class T> Ref<T> AddEffect(Graphic& graphic, const managed::Class* klass = T::StaticClass())
    {
        return Shell<T>(&AddScript(ObjectOf(graphic), klass));
    }
    static ::MonoBehaviour& NativeOf(managed::Object& behaviour)
    {
        // Unchecked casts: the argument must be a managed object whose native side is a
        // MonoBehaviour.
        return *static_cast<::MonoBehaviour*>(static_cast<VeltoEngine::Object&>(behaviour).GetCachedPtr());
    }
    static GameObject& ObjectOf(Graphic& graphic) { return NativeOf(graphic).GetGameObject(); }
    static void Frame() { VeltoEngine::Canvas::SendWillRenderCanvases(); }

    // Position x, y, colour and uv1 of every vertex the renderer was given.
    static std::vector<Drawn> Uploaded(Graphic& graphic)
    {
        std::vector<Drawn> drawn;
        SharedMeshData* data = static_cast<::CanvasRenderer*>(graphic.get_canvasRenderer()->GetCachedPtr())->GetMeshData();
        // A renderer without a mesh gives an empty list, which a comparison with expected vertices
        // then reports.
        if (data == nullptr)
            return drawn;
        const VertexData& vertices = data->m_VertexData;
        const StridedVertexChannel position = VertexChannelStrided(vertices, kVertexChannelPosition, 0);
        const StridedVertexChannel color = VertexChannelStrided(vertices, kVertexChannelColor, 0);
        const StridedVertexChannel uv1 = VertexChannelStrided(vertices, kVertexChannelTexCoord1, 0);
        // The ASSERT macros cannot be used in a function that returns a value, so the failures are
        // recorded here and the early return follows by hand.
        EXPECT_NE(position.data, nullptr);
        EXPECT_NE(color.data, nullptr);
        EXPECT_NE(uv1.data, nullptr);
        if (position.data == nullptr || color.data == nullptr || uv1.data == nullptr)
            return drawn;
        // The colour is read below as four separate bytes, which holds only for this vertex
        // format.
        EXPECT_EQ(vertices.GetChannel(kVertexChannelColor).format, kVertexFormatColor);
        for (uint32_t i = 0; i < vertices.GetVertexCount(); ++i)
        {
            // Channels may be interleaved, so each vertex is found by the channel's own stride.
            // Only x and y of the position are kept.
            const float* p = reinterpret_cast<const float*>(position.data + i * position.stride);
            const uint8_t* c = color.data + i * color.stride;
            const float* t = reinterpret_cast<const float*>(uv1.data + i * uv1.stride);
            drawn.push_back({p[0], p[1], c[0], c[1], c[2], c[3], t[0], t[1]});
        }
        return drawn;
    }

    ::Canvas* m_Canvas = nullptr;
};

// Checks the managed description of the classes: layout, the mesh modifier interface, the
// component menu, and the names and order of Shadow's serialized fields.
TEST_F(MeshEffectsTest, TheEffectsDescribeTheirFieldsAndMenus)
{
    const struct
    {
        const managed::Class* klass;
        const char* menu;
    } classes[] = {
        {BaseMeshEffect::StaticClass(), nullptr},
        {Shadow::StaticClass(), "UI/Effects/Shadow"},
        {Outline::StaticClass(), "UI/Effects/Outline"},
        {PositionAsUV1::StaticClass(), "UI/Effects/Position As UV1"},
    };
    for (const auto& c : classes)
    {
        SCOPED_TRACE(c.klass->GetFullName().c_str());
        core::string problems;
        EXPECT_TRUE(managed::AuditClassLayout(c.klass, &problems)) << problems.c_str();
        EXPECT_TRUE(c.klass->Implements(VeltoEngine::UI::IMeshModifier::StaticClass()));
        const managed::CustomAttribute* menu = c.klass->FindAttribute(VeltoEngine::AddComponentMenu::StaticClass());
        // EXPECT_STREQ accepts null pointers and treats two of them as equal, which covers the
        // base class without a menu entry.
        EXPECT_STREQ(menu == nullptr ? nullptr : menu->text, c.menu);
    }
    const char* const serialized[] = {"m_EffectColor", "m_EffectDistance", "m_UseGraphicAlpha"};
    const auto& fields = Shadow::StaticClass()->GetFields();
    // Has to stop the test on a mismatch, because the loop indexes both lists together.
    ASSERT_EQ(fields.size(), std::size(serialized));
    for (size_t i = 0; i < std::size(serialized); ++i)
    {
        EXPECT_STREQ(fields[i]->GetName(), serialized[i]);
        EXPECT_TRUE(fields[i]->HasAttribute(managed::SerializeFieldAttribute::StaticClass())) << serialized[i];
    }
}

TEST_F(MeshEffectsTest, AShadowDrawsAnOffsetTintedCopyBeneathEveryTriangleOnBothPaths)
{
    const struct
    {
        bool legacyPath;
        int sourceAlpha;
        bool useGraphicAlpha;
        // The default shadow alpha of 0.5 becomes 127 after truncation. With the graphic's alpha
        // it is scaled by the source: 127 * 128 / 255 = 63.7, cut to 63. Without it, 127 stays
        // whatever the source is.
        int copyAlpha;
    } cases[] = {
        {true, 255, true, 127}, {false, 255, true, 127}, {true, 128, true, 63}, {false, 128, true, 63}, {true, 128, false, 127},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.legacyPath << " " << c.sourceAlpha << " " << c.useGraphicAlpha);
        Ref<Graphic> graphic = MakeGraphic(c.legacyPath);
        // Half a level up, so the colour's truncation lands on the level.
        graphic->set_color(Color(1.0f, 1.0f, 1.0f, (static_cast<float>(c.sourceAlpha) + 0.5f) / 255.0f));
        Ref<Shadow> shadow = AddEffect<Shadow>(*graphic);
        shadow->set_useGraphicAlpha(c.useGraphicAlpha);
        Frame();
        const std::vector<Drawn> source = WithAlpha(kQuadTriangles, c.sourceAlpha);
        // (1, -1) is the shadow's default distance.
        std::vector<Drawn> expected = Copies(source, 1.0f, -1.0f, c.copyAlpha);
        // The source follows the copies because later triangles are drawn over earlier ones; this
        // order puts the shadow beneath.
        expected.insert(expected.end(), source.begin(), source.end());
        EXPECT_EQ(Uploaded(*graphic), expected);
    }
}

TEST_F(MeshEffectsTest, AnOutlineDrawsFourDiagonalCopiesAndThenTheInput)
{
    for (const bool legacyPath : {true, false})
    {
        SCOPED_TRACE(legacyPath);
        Ref<Graphic> graphic = MakeGraphic(legacyPath);
        Ref<Outline> outline = AddEffect<Outline>(*graphic);
        // Different sizes and signs for x and y, so a swapped axis or a wrong sign in one of the
        // copies would show.
        outline->set_effectDistance(Vector2(2.0f, -3.0f));
        Frame();
        const std::vector<Drawn> drawn = Uploaded(*graphic);
        // Six vertices for each of four copies and the input: 6 * 5 = 30.
        ASSERT_EQ(drawn.size(), 30u);
        // The copies come as (x, y), (x, -y), (-x, y), (-x, -y), which with y = -3 gives the signs
        // below.
        EXPECT_EQ(Slice(drawn, 0, 6), Copies(kQuadTriangles, 2.0f, -3.0f, 127));
        EXPECT_EQ(Slice(drawn, 6, 6), Copies(kQuadTriangles, 2.0f, 3.0f, 127));
        EXPECT_EQ(Slice(drawn, 12, 6), Copies(kQuadTriangles, -2.0f, -3.0f, 127));
        EXPECT_EQ(Slice(drawn, 18, 6), Copies(kQuadTriangles, -2.0f, 3.0f, 127));
        EXPECT_EQ(Slice(drawn, 24, 6), kQuadTriangles);
    }
}

TEST_F(MeshEffectsTest, EffectsApplyInComponentOrder)
{
    // Shadow then outline: the outline copies the shadow's copies too, their
    // alpha scaled once more (127 * 127 / 255 = 63).
    {
        Ref<Graphic> graphic = MakeGraphic();
        AddEffect<Shadow>(*graphic);
        AddEffect<Outline>(*graphic);
        Frame();
        const std::vector<Drawn> drawn = Uploaded(*graphic);
        // The shadow doubles 6 vertices to 12 and the outline makes five sets of them: 60.
        ASSERT_EQ(drawn.size(), 60u);
        // The outline's first copy of the shadow's copy: (1, -1) moved by (1, -1) again.
        EXPECT_EQ(Slice(drawn, 0, 6), Copies(kQuadTriangles, 2.0f, -2.0f, 63));
        // The same outline copy of the quad itself, whose full alpha leaves 127.
        EXPECT_EQ(Slice(drawn, 6, 6), Copies(kQuadTriangles, 1.0f, -1.0f, 127));
        // The last 12 vertices are the outline's untouched input: first the shadow's copy, then
        // the quad.
        EXPECT_EQ(Slice(drawn, 48, 6), Copies(kQuadTriangles, 1.0f, -1.0f, 127));
        EXPECT_EQ(Slice(drawn, 54, 6), kQuadTriangles);
    }
    // Outline then shadow: the shadow copies the whole outline.
    {
        Ref<Graphic> graphic = MakeGraphic();
        AddEffect<Outline>(*graphic);
        AddEffect<Shadow>(*graphic);
        Frame();
        const std::vector<Drawn> drawn = Uploaded(*graphic);
        ASSERT_EQ(drawn.size(), 60u);
        // The outline's 30 vertices are copied as a block, so the first six are its first copy
        // moved once more.
        EXPECT_EQ(Slice(drawn, 0, 6), Copies(kQuadTriangles, 2.0f, -2.0f, 63));
        // The quad was last in the outline's output, at 24, so its shadow is at 24 too.
        EXPECT_EQ(Slice(drawn, 24, 6), Copies(kQuadTriangles, 1.0f, -1.0f, 127));
        // The second half begins here, at 30, with the outline's own first copy, not shadowed.
        EXPECT_EQ(Slice(drawn, 30, 6), Copies(kQuadTriangles, 1.0f, -1.0f, 127));
        EXPECT_EQ(Slice(drawn, 54, 6), kQuadTriangles);
    }
}

TEST_F(MeshEffectsTest, ADisabledShadowChangesNothingWhileADisabledPositionAsUV1StillApplies)
{
    // The legacy path hands the mesh over, the other the shared helper.
    const std::vector<Drawn> quad = {
        {-50, -25, 255, 255, 255, 255, 0, 0},
        {-50, 25, 255, 255, 255, 255, 0, 0},
        {50, 25, 255, 255, 255, 255, 0, 0},
        {50, -25, 255, 255, 255, 255, 0, 0},
    };
    std::vector<Drawn> quadWithUV1 = quad;
    // The uv1 expected from the effect is the vertex position itself.
    for (Drawn& v : quadWithUV1)
    {
        v.u1 = v.x;
        v.v1 = v.y;
    }
    const struct
    {
        const managed::Class* effect;
        bool enabled;
        bool legacyPath;
        // Points at one of the two local lists above, which outlive the table.
        const std::vector<Drawn>* expected;
    } cases[] = {
        {Shadow::StaticClass(), false, true, &quad},
        {Shadow::StaticClass(), false, false, &quad},
        {Outline::StaticClass(), false, true, &quad},
        {PositionAsUV1::StaticClass(), false, true, &quadWithUV1},
        {PositionAsUV1::StaticClass(), false, false, &quadWithUV1},
        {PositionAsUV1::StaticClass(), true, true, &quadWithUV1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.effect->GetFullName().c_str() << " " << c.enabled << " " << c.legacyPath);
        Ref<Graphic> graphic = MakeGraphic(c.legacyPath);
        Ref<BaseMeshEffect> effect = AddEffect<BaseMeshEffect>(*graphic, c.effect);
        // Done before the first frame, so no mesh made with the effect enabled can be left over.
        NativeOf(*effect).SetEnabled(c.enabled);
        Frame();
        // Four vertices, not six: with the shadow or outline disabled the quad is not expanded
        // into a triangle list.
        EXPECT_EQ(Uploaded(*graphic), *c.expected);
    }
}

TEST_F(MeshEffectsTest, EnablingDisablingAndAnimatingAnEffectRegeneratesItsGraphic)
{
    Ref<Graphic> graphic = MakeGraphic();
    Ref<Shadow> shadow = AddEffect<Shadow>(*graphic);
    Frame();
    // Six vertices of the copy and six of the quad.
    EXPECT_EQ(Uploaded(*graphic).size(), 12u);

    NativeOf(*shadow).SetEnabled(false);
    // Checked before the frame, because regenerating the mesh clears the mark.
    EXPECT_TRUE(graphic->VerticesDirty());
    Frame();
    EXPECT_EQ(Uploaded(*graphic).size(), 4u);

    NativeOf(*shadow).SetEnabled(true);
    EXPECT_TRUE(graphic->VerticesDirty());
    Frame();
    EXPECT_EQ(Uploaded(*graphic).size(), 12u);

    // Animation writes fields without going through the setters, so this callback has to mark the
    // graphic by itself.
    shadow->OnDidApplyAnimationProperties();
    EXPECT_TRUE(graphic->VerticesDirty());
}

// Each case starts from the default shadow on a graphic that has just been updated. The distance
// is limited to -600..600 on each axis: (-700, 601) becomes (-600, 600), while the -2 in the first
// case is kept.
TEST_F(MeshEffectsTest, ShadowSettersClampAndMarkTheGraphic)
{
    const struct
    {
        const char* name;
        // The lambdas in the table capture nothing, so they convert to this plain function
        // pointer.
        void (*set)(Shadow&);
        Vector2 distance;
        // Only the distance setter skips a value it takes as equal. The colour and alpha flag
        // setters mark the graphic even when the value stays the same.
        bool marks;
    } cases[] = {
        {"far distance", [](Shadow& s) { s.set_effectDistance(Vector2(1000.0f, -2.0f)); }, {600.0f, -2.0f}, true},
        {"far both ways", [](Shadow& s) { s.set_effectDistance(Vector2(-700.0f, 601.0f)); }, {-600.0f, 600.0f}, true},
        // Squared difference 2.5e-11, below the vector equality's bound.
        {"nearly equal distance", [](Shadow& s) { s.set_effectDistance(Vector2(1.000005f, -1.0f)); }, {1.0f, -1.0f}, false},
        // Squared difference 4e-10, above it.
        {"slightly other distance", [](Shadow& s) { s.set_effectDistance(Vector2(1.00002f, -1.0f)); }, {1.00002f, -1.0f}, true},
        {"same colour", [](Shadow& s) { s.set_effectColor(Color(0.0f, 0.0f, 0.0f, 0.5f)); }, {1.0f, -1.0f}, true},
        {"same alpha flag", [](Shadow& s) { s.set_useGraphicAlpha(true); }, {1.0f, -1.0f}, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<Graphic> graphic = MakeGraphic();
        Ref<Shadow> shadow = AddEffect<Shadow>(*graphic);
        Frame();
        // The mark must be clear here, or the check after the setter would prove nothing.
        ASSERT_FALSE(graphic->VerticesDirty());
        c.set(*shadow);
        // Compared by component, since the vector equality would accept the nearly equal distance
        // that must not be stored.
        EXPECT_EQ(shadow->get_effectDistance().x, c.distance.x);
        EXPECT_EQ(shadow->get_effectDistance().y, c.distance.y);
        EXPECT_EQ(graphic->VerticesDirty(), c.marks);
    }

    // Without a graphic beside it the settings are only stored.
    ::CanvasRenderer& renderer = MakeRenderer("Bare", m_Canvas->GetGameObject());
    Ref<Shadow> bare = Shell<Shadow>(&AddScript(renderer.GetGameObject(), Shadow::StaticClass()));
    // An empty string means nothing was raised. Disabling is included because it too would mark a
    // graphic.
    EXPECT_EQ(uitest::CallAndCatch(
                  [&]
                  {
                      bare->set_effectDistance(Vector2(3.0f, 4.0f));
                      bare->set_effectColor(Color(1.0f, 0.0f, 0.0f, 1.0f));
                      bare->set_useGraphicAlpha(false);
                      NativeOf(*bare).SetEnabled(false);
                  }),
              "");
    EXPECT_EQ(bare->get_effectDistance().x, 3.0f);
    EXPECT_EQ(bare->get_effectColor().r, 1.0f);
    EXPECT_FALSE(bare->get_useGraphicAlpha());
    EXPECT_EQ(bare->get_graphic(), Ref<Graphic>());
}

TEST_F(MeshEffectsTest, AHelperBuiltFromTheMeshIsGivenBackWhenAnEffectRaises)
{
    Ref<Graphic> graphic = MakeGraphic();
    // Builds a first mesh without the effect, so the shared helper has already taken its lists
    // before the pool is counted.
    Frame();
    Ref<uitest::RaisingMeshEffect> raising = AddEffect<uitest::RaisingMeshEffect>(*graphic);
    // Adding the effect marks the graphic, which is what makes the next frame call it.
    ASSERT_TRUE(graphic->VerticesDirty());
    // Lists out of the index pool: the shared helper's, warm by now.
    auto& indexPool = *managed::GetStatics<VeltoEngine::UI::ListPoolStatics<int32_t>>()->s_ListPool;
    // The baseline to return to: a helper that was not given back would leave the count higher.
    const int32_t lent = indexPool.get_countActive();
    LogCapture log;
    Frame();
    std::vector<LogCapture::Entry> entries = log.Entries();
    // The error ends up as a single log entry and does not escape from Frame().
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_NE(entries[0].message.find("effect refused"), std::string::npos) << entries[0].message;
    ASSERT_TRUE(raising->m_Given);
    // The graphic uses the legacy path, so the effect got a helper filled from the mesh, not the
    // shared one.
    EXPECT_NE(raising->m_Given.Get(), Graphic::get_sharedVertexHelper().Get());
    // The helper held the mesh's four vertices; disposed, it holds no
    // streams and its lists are back in their pools.
    EXPECT_EQ(raising->m_Given->get_vertexCount(), 0);
    EXPECT_EQ(indexPool.get_countActive(), lent);
}
} // namespace
