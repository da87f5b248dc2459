/*
 * Takes animation paths through the renderer's three bindings as a curve would: GenerateBinding
 * turns a path into a GenericBinding, GetBindingValueType resolves that on a renderer to a bound
 * index, and the values are then read and written through the BoundCurve. A recording interface
 * sits in the animation seam, so what Initialize registers can be inspected. The bindings are
 * static state, so the fixture installs the interface first, then cleans up and initializes, and
 * cleans up again after the test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Animation/Binding/GenericPropertyBinding.h"
#include "Runtime/Graphics/Renderer/RendererAnimationBindings.h"
#include "Runtime/Graphics/Renderer/RendererAnimationPaths.h"
#include "Runtime/Graphics/Renderer/Tests/RendererTestSupport.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
// One RegisterBinding call. The binding pointer is only compared with the getters' results, not
// followed.
struct Registration
{
    const Type* type;
    int32_t kind;
    IAnimationBinding* binding;
};

// Keeps the calls in the order they arrive; the first test matches kinds by position.
class RecordingAnimationInterface final : public IAnimationInterface
{
public:
    void RegisterBinding(const Type* type, int32_t kind, IAnimationBinding* binding) override
    {
        registered.push_back({type, kind, binding});
    }
    std::vector<Registration> registered;
};

// The three bindings made for a recording animation module.
class RendererAnimationBindingsTest : public RendererTest
{
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        // Must come before Initialize, which makes no bindings while the seam holds no interface.
        m_AnimationSeam.Install(&m_Animation);
        RendererAnimationBindings::Cleanup();
        RendererAnimationBindings::Initialize();
    }
    void TearDown() override
    {
        RendererAnimationBindings::Cleanup();
        RendererTest::TearDown();
    }
    // The bound value of the attribute on the renderer, through the binding
    // of the kind; false when the attribute does not bind.
    static bool Bind(const IAnimationBinding& binding, Renderer& renderer, const char* attribute, bool isReference, BoundCurve& curve)
    {
        // The path alone decides the first step; the renderer comes in only with the second, which
        // writes boundIndex. If the first step fails, the curve is left untouched.
        GenericBinding generic;
        if (!binding.GenerateBinding(attribute, isReference, generic))
            return false;
        curve.targetObject = &renderer;
        return !binding.GetBindingValueType(&renderer, generic, curve.boundIndex).IsNone();
    }

    // Declared before the override that points to it, and so destroyed after it.
    RecordingAnimationInterface m_Animation;
    Seam<IAnimationInterface>::ScopedOverride m_AnimationSeam;
};

TEST_F(RendererAnimationBindingsTest, TheThreeBindingsAreRegisteredForRendererOnlyWithTheAnimationModule)
{
    ASSERT_EQ(3u, m_Animation.registered.size());
    // The order counts: entry 0 has to be the material slot binding, as checked below.
    const int32_t kinds[] = {21, 22, 26};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(TypeOf<Renderer>(), m_Animation.registered[i].type);
        EXPECT_EQ(kinds[i], m_Animation.registered[i].kind);
    }
    EXPECT_EQ(RendererAnimationBindings::GetMaterialSlotBinding(), m_Animation.registered[0].binding);
    EXPECT_EQ(2u, RendererAnimationBindings::GetGenericBinding()->GetCount());

    RendererAnimationBindings::Cleanup();
    EXPECT_EQ(nullptr, RendererAnimationBindings::GetMaterialSlotBinding());
    // Nested over the fixture's override, with null as the interface, so Initialize runs as if
    // there were no animation module.
    Seam<IAnimationInterface>::ScopedOverride absent;
    absent.Install(nullptr);
    RendererAnimationBindings::Initialize();
    EXPECT_EQ(nullptr, RendererAnimationBindings::GetMaterialSlotBinding());
    EXPECT_EQ(nullptr, RendererAnimationBindings::GetGenericBinding());
}

// Binding a slot checks only the path; whether the slot exists is decided again at every read and
// write. The list can therefore shrink or grow under a bound curve.
TEST_F(RendererAnimationBindingsTest, ASlotPastTheMaterialsBindsButReadsNoneAndIgnoresWrites)
{
    const RendererAnimationBinding& binding = *RendererAnimationBindings::GetMaterialSlotBinding();
    TestSceneRenderer& renderer = MakeRenderer();
    Material* first = NewMaterial(BuildPropertyShader());
    Material* second = NewMaterial(BuildPropertyShader("Test/Second"));
    renderer.SetMaterialCount(2);
    renderer.SetMaterial(first->GetInstanceID(), 0);

    BoundCurve slot;
    EXPECT_FALSE(Bind(binding, renderer, "m_Materials.Array.data[1]", false, slot));
    ASSERT_TRUE(Bind(binding, renderer, "m_Materials.Array.data[1]", true, slot));
    EXPECT_EQ(1, slot.boundIndex);
    binding.SetPPtrValue(slot, second->GetInstanceID());
    EXPECT_EQ(second->GetInstanceID(), binding.GetPPtrValue(slot));
    EXPECT_EQ(second->GetInstanceID(), renderer.GetMaterial(1));

    BoundCurve beyond;
    // With two materials, index 2 is the first one past the end.
    ASSERT_TRUE(Bind(binding, renderer, "m_Materials.Array.data[2]", true, beyond));
    EXPECT_EQ(kInstanceIDNone, binding.GetPPtrValue(beyond));
    binding.SetPPtrValue(beyond, first->GetInstanceID());
    // The write past the end must not grow the list.
    EXPECT_EQ(2, renderer.GetMaterialCount());
    EXPECT_EQ(0.0f, binding.GetFloatValue(beyond));
}

// A read looks in the renderer's property block first and falls back to its materials; a write
// touches the block alone, so a shared material is not changed by animating one renderer.
TEST_F(RendererAnimationBindingsTest, MaterialPropertiesReadTheBlockThenTheMaterialsAndWriteTheBlock)
{
    const RendererMaterialAnimationBinding& binding = *RendererAnimationBindings::GetMaterialPropertyBinding();
    TestSceneRenderer& renderer = MakeRenderer();
    Material* material = NewMaterial(BuildPropertyShader());
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(material->GetInstanceID(), 0);

    BoundCurve alpha, gloss, offsetW, missing;
    EXPECT_FALSE(Bind(binding, renderer, "material._Color.a", true, alpha));
    ASSERT_TRUE(Bind(binding, renderer, "material._Color.a", false, alpha));
    ASSERT_TRUE(Bind(binding, renderer, "material._Glossiness", false, gloss));
    ASSERT_TRUE(Bind(binding, renderer, "material._MainTex_ST.w", false, offsetW));
    // A property that the shader lacks still binds; it reads 0 until it is written.
    ASSERT_TRUE(Bind(binding, renderer, "material._Missing", false, missing));
    // Unsigned before shifting, because a float property has kind 2, which sets bit 31 and makes
    // boundIndex negative; a signed shift by 30 would give -2 instead of 2. Here colour (1) and
    // component a (3) make the top hex digit 7.
    const uint32_t packed = static_cast<uint32_t>(alpha.boundIndex);
    EXPECT_EQ(3u, (packed >> kRendererMaterialComponentShift) & 3u);
    EXPECT_EQ(uint32_t(kRendererMaterialColorComponent), packed >> kRendererMaterialKindShift);
    // The bound index is checked against the shader property id, whereas the parser's attribute
    // carries the low 28 bits of the name's CRC-32.
    EXPECT_EQ(ShaderPropertyIdFromName("_Color"), static_cast<int>(packed & kRendererMaterialPropertyMask));
    EXPECT_EQ(uint32_t(kRendererMaterialVectorComponent), static_cast<uint32_t>(offsetW.boundIndex) >> kRendererMaterialKindShift);
    EXPECT_EQ(uint32_t(kRendererMaterialFloat), static_cast<uint32_t>(gloss.boundIndex) >> kRendererMaterialKindShift);

    // From the material while the renderer has no block.
    EXPECT_FLOAT_EQ(1.0f, binding.GetFloatValue(alpha));
    EXPECT_FLOAT_EQ(0.5f, binding.GetFloatValue(gloss));
    EXPECT_EQ(0.0f, binding.GetFloatValue(missing));

    // A write goes to the renderer's block (the material keeps its value)
    // and is read back from it.
    binding.SetFloatValue(gloss, 0.25f);
    ASSERT_NE(nullptr, renderer.GetCustomProperties());
    EXPECT_FLOAT_EQ(0.25f, binding.GetFloatValue(gloss));
    EXPECT_FLOAT_EQ(0.5f, material->GetFloat(FastPropertyName("_Glossiness")));
    // The block takes a property that no material has, and the read then finds it there.
    binding.SetFloatValue(missing, 3.0f);
    EXPECT_FLOAT_EQ(3.0f, binding.GetFloatValue(missing));
    binding.SetFloatValue(offsetW, 7.0f);
    const ShaderPropertySheet& block = *renderer.GetCustomProperties();
    // The vector is read back as a colour, so the written w appears as a, and the unwritten x as
    // r, which is 0.
    const int32_t position = block.FindVectorPropertyIndex(FastPropertyName("_MainTex_ST"));
    ASSERT_GE(position, 0);
    EXPECT_FLOAT_EQ(7.0f, block.GetColor(position).a);
    EXPECT_FLOAT_EQ(0.0f, block.GetColor(position).r);
}

TEST_F(RendererAnimationBindingsTest, PathsOtherThanAComponentLetterDoNotBind)
{
    const RendererMaterialAnimationBinding& binding = *RendererAnimationBindings::GetMaterialPropertyBinding();
    TestSceneRenderer& renderer = MakeRenderer();
    BoundCurve curve;
    // In turn: a letter that names no component, two letters, a wrong prefix, and a path that
    // belongs to the slot binding.
    for (const char* path : {"material._Color.q", "material._Color.rg", "materials._Color", "m_Materials.Array.data[0]"})
        EXPECT_FALSE(Bind(binding, renderer, path, false, curve)) << path;
}

TEST_F(RendererAnimationBindingsTest, ReceiveShadowsAndSortingOrderAreGenericProperties)
{
    const GenericPropertyBindingT& binding = *RendererAnimationBindings::GetGenericBinding();
    TestSceneRenderer& renderer = MakeRenderer();
    BoundCurve receive, order;
    ASSERT_TRUE(Bind(binding, renderer, "m_ReceiveShadows", false, receive));
    ASSERT_TRUE(Bind(binding, renderer, "m_SortingOrder", false, order));
    // Both refused paths are given the curve that is already bound to the sorting order and is
    // used again below, so a refusal has to leave its bound index usable.
    EXPECT_FALSE(Bind(binding, renderer, "m_SortingOrder", true, order));
    EXPECT_FALSE(Bind(binding, renderer, "m_CastShadows", false, order));
    GenericBinding generic;
    ASSERT_TRUE(binding.GenerateBinding("m_SortingOrder", false, generic));
    EXPECT_EQ(1, generic.isIntCurve);
    int32_t index = -1;
    GenericBinding receiveShadows;
    // Resolving needs only the attribute hash, so this binding is filled by hand without
    // GenerateBinding.
    receiveShadows.attribute = AnimationAttributeHash("m_ReceiveShadows");
    EXPECT_EQ(kAnimationValueBool, binding.GetBindingValueType(&renderer, receiveShadows, index).kind);

    EXPECT_EQ(1.0f, binding.GetFloatValue(receive));
    // Distance from zero decides, not the sign: 0.0005 is close enough to count as false, while
    // -0.5 is true.
    binding.SetFloatValue(receive, 0.0005f);
    EXPECT_FALSE(renderer.GetReceiveShadows());
    EXPECT_EQ(0.0f, binding.GetFloatValue(receive));
    binding.SetFloatValue(receive, -0.5f);
    EXPECT_TRUE(renderer.GetReceiveShadows());

    struct Case
    {
        float value;
        int16_t order;
    } cases[] = {{2.5f, 3}, {-2.5f, -2}, {-2.6f, -3}, {7.0f, 7}};
    for (const Case& c : cases)
    {
        binding.SetFloatValue(order, c.value);
        EXPECT_EQ(c.order, renderer.GetSortingOrder()) << c.value;
        // The read gives the stored whole number, not the value written: after 2.5 it is 3.
        EXPECT_EQ(float(c.order), binding.GetFloatValue(order));
    }
}
} // namespace
