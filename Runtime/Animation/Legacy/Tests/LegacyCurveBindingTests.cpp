/*
 * Exercises the path from a curve's key to a written value: keys go into a set that merges equal
 * ones, binding resolves them against a small transform tree, compaction drops what did not
 * resolve, and a write pushes a float into the target. The order matters, because indices from Add
 * count all distinct keys while Find after compaction answers with positions in the shortened
 * array. Material attributes are also bound directly, without a set, to check how their text is
 * parsed.
 */
#include <gtest/gtest.h>

#include <deque>

#include "Runtime/Animation/Legacy/LegacyCurveBinding.h"
#include "Runtime/Animation/Tests/AnimationTestSupport.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// Builds Root with the children Arm and Head, and Hand below Arm, so a path such as "Arm/Hand" is
// relative to Root and an empty path means Root itself. The binding cache is global: each test
// creates it and destroys it again, and SetUp stops if one is already there.
class LegacyCurveBindingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureAnimationClassesForTests();
        ASSERT_EQ(GetAnimationBindingCache(), nullptr);
        CreateAnimationBindingCache();
        m_Cache = GetAnimationBindingCache();
        m_Root = CreateGameObject("Root", "Transform", nullptr);
        m_Arm = AddChild("Arm", m_Root);
        m_Hand = AddChild("Hand", m_Arm);
        m_Head = AddChild("Head", m_Root);
    }
    void TearDown() override
    {
        // Destroying the root takes the whole tree with it, so the children need no calls of their
        // own.
        DestroyObjectImmediate(m_Root);
        DestroyAnimationBindingCache();
    }

    GameObject* AddChild(const char* name, GameObject* parent)
    {
        GameObject* child = CreateGameObject(name, "Transform", nullptr);
        child->GetTransform().SetParent(&parent->GetTransform());
        return child;
    }

    // A key over texts this fixture keeps alive.
    LegacyCurveBindingKey Key(const char* path, const Type* type, const char* attribute)
    {
        // The key holds pointers to its texts. A deque keeps references to its elements valid when
        // it grows at the end, so pathText survives the second emplace_back; a vector could move
        // the strings and leave it dangling.
        m_Texts.emplace_back(path);
        const core::string* pathText = &m_Texts.back();
        m_Texts.emplace_back(attribute);
        LegacyCurveBindingKey key;
        key.path = pathText;
        key.type = type;
        key.attribute = &m_Texts.back();
        return key;
    }

    // Fills m_Bound with one entry per distinct key, resolved or not, and m_Animated with the
    // topmost transforms that the curves move.
    void Bind(LegacyCurveBindingSet& set) { BindLegacyCurveBindings(*m_Cache, set, m_Root->GetTransform(), m_Bound, m_Animated); }

    AnimationBindingCache* m_Cache = nullptr;
    GameObject* m_Root = nullptr;
    GameObject* m_Arm = nullptr;
    GameObject* m_Hand = nullptr;
    GameObject* m_Head = nullptr;
    std::deque<core::string> m_Texts;
    dynamic_array<LegacyBoundProperty> m_Bound{kMemAnimation};
    dynamic_array<Transform*> m_Animated{kMemAnimation};
};

TEST_F(LegacyCurveBindingTest, TwoClipsOnOneChannelShareOneKeyAndOneEntry)
{
    LegacyCurveBindingSet set;
    set.Reserve();
    EXPECT_GE(set.bucket_count(), LegacyCurveBindingSet::kReservedBuckets);
    // Separate texts with the same bytes, as two clips hold them.
    const int32_t first = set.Add(Key("Arm", TypeOf<Transform>(), "m_LocalPosition"));
    const int32_t rotation = set.Add(Key("Arm", TypeOf<Transform>(), "m_LocalRotation"));
    const int32_t second = set.Add(Key("Arm", TypeOf<Transform>(), "m_LocalPosition"));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(rotation, 1);
    // The third Add passes other string objects with equal bytes and gets index 0 back, so keys
    // compare by text and not by pointer.
    EXPECT_EQ(second, 0);
    EXPECT_EQ(set.size(), 2u);

    Bind(set);
    set.CompactBound(m_Bound);
    ASSERT_EQ(m_Bound.size(), 2u);
    EXPECT_EQ(m_Bound[0].kind, kBoundTransformPosition);
    EXPECT_EQ(m_Bound[0].target, &m_Arm->GetTransform());
    EXPECT_EQ(m_Bound[0].targetInstanceID, m_Arm->GetTransform().GetInstanceID());
    EXPECT_EQ(m_Bound[1].kind, kBoundTransformRotation);
}

TEST_F(LegacyCurveBindingTest, KeysDifferingInAnyPartStayApartAndHashesAreAboveOne)
{
    LegacyCurveBindingKey key = Key("Arm", TypeOf<Transform>(), "m_LocalScale");
    ComputeLegacyCurveBindingHash(key);
    EXPECT_GE(key.hash, 2u);
    LegacyCurveBindingKey other = Key("Arm", TypeOf<GameObject>(), "m_LocalScale");
    ComputeLegacyCurveBindingHash(other);
    // Path and attribute are equal and only the type differs, so the hashes collide on purpose and
    // the equality test has to tell the keys apart.
    EXPECT_EQ(key.hash, other.hash) << "the type is not hashed";
    EXPECT_FALSE(key == other);
    LegacyCurveBindingKey scripted = key;
    scripted.script = InstanceID(42);
    EXPECT_FALSE(key == scripted);
}

TEST_F(LegacyCurveBindingTest, AMissingPathLeavesNoEntryAndRedirectsNoOtherCurve)
{
    LegacyCurveBindingSet set;
    set.Reserve();
    const LegacyCurveBindingKey missing = Key("Arm/Nowhere", TypeOf<Transform>(), "m_LocalPosition");
    const LegacyCurveBindingKey hand = Key("Arm/Hand", TypeOf<Transform>(), "m_LocalScale");
    set.Add(missing);
    set.Add(hand);
    Bind(set);
    ASSERT_EQ(m_Bound.size(), 2u);
    // Before compaction the unresolved key still holds its slot, so index 0 is the missing path
    // and index 1 is the hand.
    EXPECT_FALSE(m_Bound[0].IsBound());
    set.CompactBound(m_Bound);
    ASSERT_EQ(m_Bound.size(), 1u);
    EXPECT_EQ(m_Bound[0].target, &m_Hand->GetTransform());
    EXPECT_EQ(set.Find(missing), std::nullopt);
    // The hand was added at index 1 and moves to 0 once the missing entry is dropped. The missing
    // key stays in the set, which still counts 2, but Find gives no index for it.
    EXPECT_EQ(set.Find(hand), std::optional<int32_t>(0));
    EXPECT_EQ(set.Find(Key("Head", TypeOf<Transform>(), "m_LocalScale")), std::nullopt) << "Find never inserts";
    EXPECT_EQ(set.size(), 2u);
}

TEST_F(LegacyCurveBindingTest, MaterialAttributesPickKindComponentAndMaterial)
{
    auto* renderer = CreateObjectFromCode<AnimatorTestRenderer>();
    m_Head->AddComponentInternal(renderer);
    struct Case
    {
        const char* attribute;
        bool binds;
        int32_t kind;
        int32_t component;
        uintptr_t material;
    };
    // Colour and vector suffixes map r, g, b, a (or x to w) to components 0 to 3, and texture
    // attributes use 0 and 1 for scale and 2 and 3 for offset. "[2]._MainTex_ST.offset.y" thus
    // gives component 3 of material 2. The last four must fail: an unknown letter, a suffix that
    // is too long, no dot after the bracket, and an index that is not a number.
    const Case cases[] = {
        {"_Color.a", true, 15, 3, 0},
        {"_Color.b", true, 15, 2, 0},
        {"_Color.g", true, 15, 1, 0},
        {"_Color.r", true, 15, 0, 0},
        {"_Vec.w", true, 15, 3, 0},
        {"_Glossiness", true, 14, 0, 0},
        {"[2]._MainTex_ST.offset.y", true, 16, 3, 2},
        {"_MainTex_ST.offset.x", true, 16, 2, 0},
        {"_MainTex_ST.scale.x", true, 16, 0, 0},
        {"_MainTex_ST.scale.y", true, 16, 1, 0},
        {"_Color.q", false, 0, 0, 0},
        {"_Color.red", false, 0, 0, 0},
        {"[2]_Color", false, 0, 0, 0},
        {"[x]._Color", false, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attribute);
        LegacyBoundProperty out;
        const bool binds = BindLegacyAttribute(*m_Cache, TypeOf<Material>(), *renderer, core::string(c.attribute), kInstanceIDNone, out);
        ASSERT_EQ(binds, c.binds);
        if (!binds)
            continue;
        EXPECT_EQ(LegacyLowKind(out.kind), c.kind);
        EXPECT_EQ(LegacyMaterialComponent(out.kind), c.component);
        // For material bindings the address field carries the material index as a plain number,
        // not a pointer.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(out.address), c.material);
    }
}

TEST_F(LegacyCurveBindingTest, AMaterialCurveBindsTheFirstRendererAndWritesNothingPastTheMaterialCount)
{
    LegacyCurveBindingSet set;
    set.Reserve();
    set.Add(Key("Head", TypeOf<Material>(), "[2]._Color.a"));
    set.Add(Key("Arm", TypeOf<Material>(), "_Color.a"));
    auto* renderer = CreateObjectFromCode<AnimatorTestRenderer>();
    m_Head->AddComponentInternal(renderer);
    // With one material, index 2 is out of range. Binding still succeeds, and the range is checked
    // only at the write, which returns false.
    renderer->SetMaterialCount(1);
    Bind(set);
    set.CompactBound(m_Bound);
    ASSERT_EQ(m_Bound.size(), 1u) << "a path without a renderer does not bind";
    EXPECT_EQ(m_Bound[0].target, renderer);
    EXPECT_FALSE(WriteLegacyBoundFloat(m_Bound[0], 0.5f));
    EXPECT_EQ(renderer->GetMaterialCount(), 1) << "the write neither grew the list nor made a copy";
}

TEST_F(LegacyCurveBindingTest, TheRootsOwnActiveFlagBindsHere)
{
    LegacyCurveBindingSet set;
    set.Reserve();
    set.Add(Key("", TypeOf<GameObject>(), "m_IsActive"));
    set.Add(Key("", TypeOf<Animator>(), "MotionT.x"));
    Bind(set);
    set.CompactBound(m_Bound);
    ASSERT_EQ(m_Bound.size(), 1u) << "muscle curves are not played here";
    EXPECT_EQ(m_Bound[0].kind, kBoundGameObjectActive);
    EXPECT_EQ(m_Bound[0].target, m_Root);
    EXPECT_TRUE(WriteLegacyBoundFloat(m_Bound[0], 0.0f));
    EXPECT_FALSE(m_Root->IsSelfActive());
    WriteLegacyBoundFloat(m_Bound[0], 1.0f);
    EXPECT_TRUE(m_Root->IsSelfActive());
}

TEST_F(LegacyCurveBindingTest, OnlyTheTopmostAnimatedTransformsAreListed)
{
    LegacyCurveBindingSet set;
    set.Reserve();
    // The child is added before its parent, so the result cannot depend on the order of the keys.
    // Hand is covered by Arm, and Head has only an active flag, which moves no transform.
    set.Add(Key("Arm/Hand", TypeOf<Transform>(), "m_LocalScale"));
    set.Add(Key("Arm", TypeOf<Transform>(), "m_LocalEuler"));
    set.Add(Key("Head", TypeOf<GameObject>(), "m_IsActive"));
    Bind(set);
    ASSERT_EQ(m_Animated.size(), 1u);
    EXPECT_EQ(m_Animated[0], &m_Arm->GetTransform());

    // A rebind starts from nothing: only the hand now.
    LegacyCurveBindingSet hand;
    hand.Reserve();
    hand.Add(Key("Arm/Hand", TypeOf<Transform>(), "m_LocalScale"));
    Bind(hand);
    ASSERT_EQ(m_Animated.size(), 1u);
    EXPECT_EQ(m_Animated[0], &m_Hand->GetTransform());
    // The first bind left three entries here, so a single one shows that Bind replaces the output
    // arrays and does not append to them.
    ASSERT_EQ(m_Bound.size(), 1u);
    EXPECT_EQ(m_Bound[0].kind, kBoundTransformScale);
}

TEST_F(LegacyCurveBindingTest, PlainFieldsBindThroughTheFieldTables)
{
    auto* component = CreateObjectFromCode<AnimationBindingTestComponent>();
    m_Arm->AddComponentInternal(component);
    LegacyCurveBindingSet set;
    set.Reserve();
    set.Add(Key("Arm", TypeOf<AnimationBindingTestComponent>(), "m_Speed"));
    set.Add(Key("Arm", TypeOf<AnimationBindingTestComponent>(), "m_Tint.g"));
    set.Add(Key("Arm", TypeOf<AnimationBindingTestComponent>(), "m_Missing"));
    Bind(set);
    set.CompactBound(m_Bound);
    // Only m_Missing is dropped and the rest keep their order, so entry 0 is m_Speed and entry 1
    // the green part of m_Tint.
    ASSERT_EQ(m_Bound.size(), 2u);
    EXPECT_TRUE(WriteLegacyBoundFloat(m_Bound[0], 2.5f));
    EXPECT_TRUE(WriteLegacyBoundFloat(m_Bound[1], 0.25f));
    EXPECT_EQ(component->m_Speed, 2.5f);
    EXPECT_EQ(component->m_Tint.g, 0.25f);
    // Curves on component fields move no transform, so nothing is listed as animated.
    EXPECT_TRUE(m_Animated.empty());
}
} // namespace
