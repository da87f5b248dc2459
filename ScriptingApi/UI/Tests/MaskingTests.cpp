/*
 * Checks how nested masks turn into stencil settings on the materials of UI graphics. The fixture
 * builds objects under a canvas, all drawing with one base material, and sends a canvas update,
 * after which the tests look up the derived materials in the static StencilMaterial cache.
 * Expected settings are written as Stencil values in the order ref, op, comp, read, write, colour
 * mask. Because the cache outlives a test, it is emptied before and after each one, and the tests
 * that count entries rely on that.
 */
#include <string>
#include <vector>

#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/UI/UIShaderProperties.h"
#include "ScriptingApi/UI/Masking.h"
#include "ScriptingApi/UI/Tests/UIToolkitTestSupport.h"
#include "ScriptingApi/UIModule/Canvas.h"

namespace
{
using managed::Ref;
using VeltoEngine::Vector2;
using VeltoEngine::UI::CanvasUpdateRegistry;
using VeltoEngine::UI::Mask;
using VeltoEngine::UI::MaskableGraphic;
using VeltoEngine::UI::StencilMaterial;
namespace props = UIShaderProperties;

// The stencil settings of a material, as the shaders read them.
struct Stencil
{
    int ref = 0;
    int op = 0;
    int comp = 0;
    int read = 0;
    int write = 0;
    int colorMask = 0;
    // Compares all six members, so an expectation fails if a single setting differs. A
    // value-initialised Stencil stands for a material the cache does not hold.
    bool operator==(const Stencil&) const = default;
};

// GoogleTest finds this by argument-dependent lookup when it prints a failed comparison, so it has
// to stay in the namespace of Stencil.
std::ostream& operator<<(std::ostream& out, const Stencil& s)
{
    return out << "{ref " << s.ref << ", op " << s.op << ", comp " << s.comp << ", read " << s.read << ", write " << s.write
               << ", colour " << s.colorMask << "}";
}

// Fixture with a base material that has the stencil properties, and helpers that build graphics
// and masks as parent and child objects. A test normally builds its hierarchy, calls Frame() once
// and only then looks at depths and materials.
class MaskingTest : public uitest::UIToolkitTest
{
protected:
    void SetUp() override
    {
        UIToolkitTest::SetUp();
        // The result is dropped: the call makes sure the registry exists before a test sends its
        // first canvas update.
        CanvasUpdateRegistry::get_instance();
        // Entries are static, so leftovers of an earlier test would upset the entry and reference
        // counts checked below.
        StencilMaterial::ClearAll();
        m_Base = StencilCapableMaterial("Panel");
    }
    void TearDown() override
    {
        StencilMaterial::ClearAll();
        UIToolkitTest::TearDown();
    }

    // A material whose shader has the float properties named.
    Ref<VeltoEngine::Material> MaterialWith(const char* name, std::initializer_list<const char*> properties)
    {
        ::Shader* shader = CreateObjectFromCode<::Shader>();
        // Only the name and the float type are filled in. The masking code looks for properties by
        // name, so the list decides which of them a material seems to support.
        for (const char* property : properties)
        {
            SerializedProperty& added = shader->GetParsedForm()->m_Props.emplace_back();
            added.m_Name = property;
            added.m_Type = kSerializedPropertyFloat;
        }
        // Grab passes need no programs, so the shader is kept without a device
        // (a sub-shader of one grab pass alone is dropped).
        SerializedSubShader& subShader = shader->GetParsedForm()->m_SubShaders.emplace_back();
        subShader.m_Passes.resize(2);
        for (SerializedPass& pass : subShader.m_Passes)
            pass.m_Type = kSerializedPassGrab;
        shader->GetParsedForm()->m_Name = "Test/Stencil";
        shader->SetName("Test/Stencil");
        // Comes after the properties, passes and name have been put in the parsed form, and before
        // the material takes the shader.
        shader->EnsureBuilt();
        ::Material* native = CreateObjectFromCode<::Material>();
        native->SetShader(shader);
        native->SetName(name);
        return Shell<VeltoEngine::Material>(native);
    }
    // A material carrying the UI shaders' stencil and alpha-clip properties.
    Ref<VeltoEngine::Material> StencilCapableMaterial(const char* name)
    {
        return MaterialWith(name, {props::kStencilReference, props::kStencilComparison, props::kStencilOperation, props::kStencilReadMask,
                                   props::kStencilWriteMask, props::kColorMask, props::kAlphaClip});
    }

    // A maskable quad on its own object under `parent`, drawing with the base material.
    Ref<MaskableGraphic> MakeGraphic(const char* name, GameObject& parent)
    {
        ::CanvasRenderer& renderer = MakeRenderer(name, parent);
        GameObject& object = renderer.GetGameObject();
        Shell<VeltoEngine::RectTransform>(&object.GetTransform())->set_sizeDelta(Vector2(100.0f, 100.0f));
        Ref<MaskableGraphic> graphic = Shell<MaskableGraphic>(&AddScript(object, uitest::MaskedQuadGraphic::StaticClass()));
        // Sharing one base is what lets two graphics at the same depth end up with the same cached
        // copy, and lets tests compare an unmasked graphic with m_Base.
        graphic->set_material(m_Base.Get());
        return graphic;
    }
    // A mask with its graphic on its own object under `parent`.
    Ref<Mask> MakeMask(const char* name, GameObject& parent)
    {
        // The graphic is added first, so the mask has one beside it on the same object from the
        // start.
        Ref<MaskableGraphic> graphic = MakeGraphic(name, parent);
        return Shell<Mask>(&AddScript(ObjectOf(*graphic), Mask::StaticClass()));
    }
    static GameObject& ObjectOf(VeltoEngine::Component& component)
    {
        // Goes from the managed component to its native object, which the helpers need as a parent
        // for further objects.
        return *static_cast<GameObject*>(component.get_gameObject()->GetCachedPtr());
    }
    // Sends one canvas update. Changes such as a new mask or a hidden mask graphic are checked
    // after it.
    static void Frame() { VeltoEngine::Canvas::SendWillRenderCanvases(); }

    // The settings the cache made the copy with ({} for a material it does not hold).
    static Stencil Read(VeltoEngine::Material* material)
    {
        StencilMaterial::EntryList& entries = StencilMaterial::Entries();
        for (int32_t i = 0; i < entries.GetCount(); ++i)
        {
            // The returned list follows the member order of Stencil, so the operation comes before
            // the comparison. The null check keeps a null argument from matching an entry without
            // a copy.
            Ref<VeltoEngine::UI::StencilMaterialEntry> e = entries.GetItem(i);
            if (material != nullptr && e->customMaterial.Get() == material)
                return {e->stencilId, e->operation, e->compareFunction, e->readMask, e->writeMask, e->colorMask};
        }
        return {};
    }

    // Made anew in SetUp for each test. The cache derives its copies from it but never lists it as
    // a copy.
    Ref<VeltoEngine::Material> m_Base;
};

// Builds canvas > Outer > Inner with one plain graphic under each mask, and checks the settings at
// depths 1 and 2 along with those of the masks themselves.
TEST_F(MaskingTest, AGraphicTestsTheBitsOfEveryEnclosingMask)
{
    Canvas& canvas = MakeCanvas("Canvas");
    Ref<Mask> outer = MakeMask("Outer", canvas.GetGameObject());
    Ref<MaskableGraphic> underOne = MakeGraphic("UnderOne", ObjectOf(*outer));
    Ref<Mask> inner = MakeMask("Inner", ObjectOf(*outer));
    Ref<MaskableGraphic> underTwo = MakeGraphic("UnderTwo", ObjectOf(*inner));
    Frame();

    EXPECT_EQ(underOne->StencilValue(), 1);
    // At depth d a graphic tests the lowest d bits, so reference and read mask are both (1 << d) -
    // 1, here 1. The write mask is 0: a plain graphic leaves the stencil as it is.
    EXPECT_EQ(Read(underOne->get_materialForRendering().Get()), (Stencil{1, 0, 3, 1, 0, 15}));
    EXPECT_EQ(underTwo->StencilValue(), 2);
    // Depth 2 gives (1 << 2) - 1 = 3, so the bits of both masks must be set.
    EXPECT_EQ(Read(underTwo->get_materialForRendering().Get()), (Stencil{3, 0, 3, 3, 0, 15}));

    // The outermost mask replaces with 1 wherever it draws, its unmask zeroes it.
    EXPECT_EQ(Read(outer->MaskMaterial()), (Stencil{1, 2, 8, 255, 255, 15}));
    // The colour mask of 0 keeps the unmask pass invisible; it only resets the stencil.
    EXPECT_EQ(Read(outer->UnmaskMaterial()), (Stencil{1, 1, 8, 255, 255, 0}));
    // The second sets bit 1 where bit 0 is set and its unmask writes 1 back.
    EXPECT_EQ(Read(inner->MaskMaterial()), (Stencil{3, 2, 3, 1, 3, 15}));
    // Reference 1 through write mask 3 clears bit 1 and keeps bit 0, which restores what Outer had
    // written.
    EXPECT_EQ(Read(inner->UnmaskMaterial()), (Stencil{1, 2, 3, 1, 3, 0}));

    // A mask's own graphic draws with the mask material, not a testing copy.
    Ref<MaskableGraphic> innerGraphic = managed::As<MaskableGraphic>(inner->get_graphic().Get());
    EXPECT_EQ(innerGraphic->get_materialForRendering().Get(), inner->MaskMaterial());
    EXPECT_EQ(innerGraphic->MaskMaterial(), nullptr);

    // Hiding the graphic changes only the colour mask, from 15 to 0. The stencil is still written,
    // so the children stay masked.
    outer->set_showMaskGraphic(false);
    Frame();
    EXPECT_EQ(Read(outer->MaskMaterial()), (Stencil{1, 2, 8, 255, 255, 0}));
}

TEST_F(MaskingTest, CopiesAreSharedAndCountedAndTheCacheIgnoresStrangers)
{
    Canvas& canvas = MakeCanvas("Canvas");
    Ref<Mask> mask = MakeMask("Mask", canvas.GetGameObject());
    Ref<MaskableGraphic> first = MakeGraphic("First", ObjectOf(*mask));
    Ref<MaskableGraphic> second = MakeGraphic("Second", ObjectOf(*mask));
    Frame();
    ASSERT_NE(first->MaskMaterial(), nullptr);
    EXPECT_EQ(first->MaskMaterial(), second->MaskMaterial());

    // Looks the entry up afresh on each call, since a Remove in between may have taken it off the
    // list. Null means the cache does not hold the material.
    auto entryOf = [](VeltoEngine::Material* custom) -> VeltoEngine::UI::StencilMaterialEntry*
    {
        StencilMaterial::EntryList& entries = StencilMaterial::Entries();
        for (int32_t i = 0; i < entries.GetCount(); ++i)
            if (entries.GetItem(i)->customMaterial.Get() == custom)
                return entries.GetItem(i).Get();
        return nullptr;
    };
    // A reference of the test's own keeps the material alive after its entry is gone, so it can
    // still serve as the key for the last lookup.
    Ref<VeltoEngine::Material> shared(first->MaskMaterial());
    ASSERT_NE(entryOf(shared.Get()), nullptr);
    // One entry serves both graphics: same base, same settings, one count for each.
    EXPECT_EQ(entryOf(shared.Get())->refCount, 2);
    EXPECT_FALSE(entryOf(shared.Get())->useAlphaClip);
    // The mask's copy writes the stencil and uses alpha clip; the graphics' copy above has write
    // mask 0 and does not.
    EXPECT_TRUE(entryOf(mask->MaskMaterial())->useAlphaClip);

    // Neither the base nor null is a copy in the cache, so both calls must leave the counts alone.
    StencilMaterial::Remove(m_Base.Get());
    StencilMaterial::Remove(nullptr);
    EXPECT_EQ(entryOf(shared.Get())->refCount, 2);

    // Gives back the two uses one at a time: the count goes from 2 to 1, and the entry leaves the
    // list with the last one.
    StencilMaterial::Remove(shared.Get());
    ASSERT_NE(entryOf(shared.Get()), nullptr);
    EXPECT_EQ(entryOf(shared.Get())->refCount, 1);
    StencilMaterial::Remove(shared.Get());
    EXPECT_EQ(entryOf(shared.Get()), nullptr);

    // Nothing to test or write hands back the base; the older form answers null.
    EXPECT_EQ(StencilMaterial::Add(m_Base.Get(), 0, 0, 8, 15).Get(), m_Base.Get());
    EXPECT_EQ(StencilMaterial::Add(m_Base.Get(), 1).Get(), nullptr);
    // The mask's own two copies are still listed here; clearing drops them although the mask is
    // using them.
    StencilMaterial::ClearAll();
    EXPECT_EQ(StencilMaterial::Entries().GetCount(), 0);
}

// Runs the same hierarchy twice: canvas > Outer > Inner > Nested canvas > Local, with graphics
// under Inner, Nested and Local. Only the nested canvas's override sorting differs between the
// rounds.
TEST_F(MaskingTest, UnmaskableGraphicsAndOverrideSortingCanvasesLimitTheDepth)
{
    for (const bool overrideSorting : {false, true})
    {
        SCOPED_TRACE(overrideSorting ? "override sorting" : "nested canvas");
        // SetUp empties the cache once per test, so the second round has to do it itself.
        StencilMaterial::ClearAll();
        Canvas& canvas = MakeCanvas("Canvas");
        Ref<Mask> outer = MakeMask("Outer", canvas.GetGameObject());
        Ref<Mask> inner = MakeMask("Inner", ObjectOf(*outer));
        Canvas& nested = MakeCanvas("Nested", &ObjectOf(*inner));
        nested.SetOverrideSorting(overrideSorting);
        Ref<MaskableGraphic> beyondCanvas = MakeGraphic("BeyondCanvas", nested.GetGameObject());
        Ref<Mask> local = MakeMask("Local", nested.GetGameObject());
        Ref<MaskableGraphic> underLocal = MakeGraphic("UnderLocal", ObjectOf(*local));
        Ref<MaskableGraphic> unmaskable = MakeGraphic("Unmaskable", ObjectOf(*inner));
        unmaskable->set_maskable(false);
        Frame();

        // A plain nested canvas lets both outer masks count. One that overrides sorting ends the
        // search for masks, leaving 0.
        EXPECT_EQ(beyondCanvas->StencilValue(), overrideSorting ? 0 : 2);
        // Local adds one to the depth of its canvas: 2 + 1 = 3, or 0 + 1 = 1.
        EXPECT_EQ(underLocal->StencilValue(), overrideSorting ? 1 : 3);
        // Sits under Inner, outside the nested canvas, so its result is the same in both rounds.
        EXPECT_EQ(unmaskable->StencilValue(), 0);
        EXPECT_EQ(unmaskable->get_materialForRendering().Get(), m_Base.Get());
        EXPECT_EQ(unmaskable->MaskMaterial(), nullptr);

        // Masking again takes the mask back into account.
        unmaskable->set_maskable(true);
        Frame();
        EXPECT_EQ(unmaskable->StencilValue(), 2);
        EXPECT_EQ(Read(unmaskable->MaskMaterial()), (Stencil{3, 0, 3, 3, 0, 15}));
    }
}

TEST_F(MaskingTest, TheNinthNestedMaskLogsAnErrorAndMasksNothing)
{
    uitest::ApiLogWatch log;
    Canvas& canvas = MakeCanvas("Canvas");
    GameObject* parent = &canvas.GetGameObject();
    std::vector<Ref<Mask>> masks;
    // Each mask becomes the parent of the next, so masks[i] has i masks above it.
    for (int i = 0; i < 9; ++i)
    {
        masks.push_back(MakeMask(("Mask" + std::to_string(i)).c_str(), *parent));
        parent = &ObjectOf(*masks.back());
    }
    Frame();
    // The eighth mask takes the last bit: 1 << 7 = 128, with the 127 of the seven above it gives
    // reference 255, and it reads 127.
    EXPECT_EQ(Read(masks[7]->MaskMaterial()), (Stencil{255, 2, 3, 127, 255, 15}));
    // The ninth would need 1 << 8 = 256, which does not fit in eight bits, so it gets no mask
    // material.
    EXPECT_EQ(masks[8]->MaskMaterial(), nullptr);
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"error: Masks are nested more than 8 deep; the stencil buffer has a bit for 8 "
                                                     "levels only, so this mask masks nothing."}));
}

TEST_F(MaskingTest, DisablingAMaskGivesItsCopiesBackAndUnmasksTheGraphicsBelow)
{
    Canvas& canvas = MakeCanvas("Canvas");
    Ref<Mask> mask = MakeMask("Mask", canvas.GetGameObject());
    Ref<MaskableGraphic> graphic = MakeGraphic("Graphic", ObjectOf(*mask));
    Frame();
    ASSERT_EQ(graphic->StencilValue(), 1);
    // One copy each for the mask, its unmask and the graphic below.
    ASSERT_EQ(StencilMaterial::Entries().GetCount(), 3);

    // The checks up to the next Frame() show that the copies are given back at once, not at the
    // next canvas update.
    mask->set_enabled(false);
    EXPECT_EQ(mask->MaskMaterial(), nullptr);
    EXPECT_EQ(mask->UnmaskMaterial(), nullptr);
    EXPECT_EQ(graphic->MaskMaterial(), nullptr);
    EXPECT_EQ(StencilMaterial::Entries().GetCount(), 0);
    Frame();
    EXPECT_EQ(graphic->StencilValue(), 0);
    EXPECT_EQ(graphic->get_materialForRendering().Get(), m_Base.Get());
}

TEST_F(MaskingTest, AShaderWithoutTheStencilPropertiesIsWarnedOfAndDrawsUnmasked)
{
    Canvas& canvas = MakeCanvas("Canvas");
    Ref<Mask> mask = MakeMask("Mask", canvas.GetGameObject());
    Ref<MaskableGraphic> graphic = MakeGraphic("Graphic", ObjectOf(*mask));
    // The stencil reference alone: the operation is the first one missing.
    Ref<VeltoEngine::Material> plain = MaterialWith("Plain", {props::kStencilReference});
    graphic->set_material(plain.Get());
    // Started just before the update, so only what the update logs is compared.
    uitest::ApiLogWatch log;
    Frame();
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"warning: Material Plain cannot be used with a mask: its shader has no " +
                                                     std::string(props::kStencilOperation) + " property."}));
    // The depth is still counted; only the material is left without stencil settings.
    EXPECT_EQ(graphic->StencilValue(), 1);
    const ::CanvasRenderer& renderer = *static_cast<::CanvasRenderer*>(graphic->get_canvasRenderer()->GetCachedPtr());
    ASSERT_EQ(renderer.GetMaterials().size(), 1u);
    EXPECT_EQ(renderer.GetMaterials()[0], static_cast<::Material*>(plain->GetCachedPtr())->GetInstanceID()) << "the renderer draws the base";
    EXPECT_EQ(Read(graphic->MaskMaterial()), Stencil{}) << "no copy is made";
    // The mask's own material, which has them all, is masked as before.
    EXPECT_EQ(Read(mask->MaskMaterial()), (Stencil{1, 2, 8, 255, 255, 15}));
}
} // namespace
