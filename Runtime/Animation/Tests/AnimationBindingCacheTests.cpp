/*
 * Checks how curve bindings are resolved against game objects and how values then travel through
 * the resolved property. Each test starts with a new process-wide cache and a root with one child.
 * A GenericBinding carries hashes and a type ID, BindGenericBinding turns it into a BoundProperty
 * for the transform passed beside it, and the read and write functions then need only that
 * property. A recording custom binding sits at the far end of the same path, so a test can see
 * which index and value arrive there.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Animation/AnimationBindingCache.h"
#include "Runtime/Animation/Humanoid/MuscleCurveNames.h"
#include "Runtime/Animation/Tests/AnimationTestSupport.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Crc32.h"

namespace
{
// Serves for transform paths and attribute names alike. The terminating zero is not hashed, so the
// result can be compared with a hash made from a string and its length.
uint32_t PathHash(const char* text)
{
    return ComputeCrc32(text, std::strlen(text));
}

// A custom binding that binds one attribute and records what it is given.
class RecordingBinding final : public IAnimationBinding
{
public:
    // Adds the index to the stored value, so one read proves that both arrived: index 5 with 2
    // stored gives 7.
    float GetFloatValue(const BoundCurve& curve) const override { return float(curve.boundIndex) + stored; }
    // The interface's setters are const, which is why the recorded values below are mutable.
    void SetFloatValue(const BoundCurve& curve, float value) const override
    {
        stored = value;
        lastIndex = curve.boundIndex;
    }
    void SetPPtrValue(const BoundCurve&, InstanceID value) const override { reference = value; }
    InstanceID GetPPtrValue(const BoundCurve&) const override { return reference; }
    // A refusal leaves outBinding untouched; the binding then falls back to the plain attribute
    // hash and custom type 0, as the "m_Speed" case below shows.
    bool GenerateBinding(const core::string& attribute, bool isReference, GenericBinding& outBinding) const override
    {
        if (attribute != "custom.value" || isReference)
            return false;
        // Replaces the name's hash in the finished binding. GetBindingValueType accepts only this
        // number, which ties the two steps together.
        outBinding.attribute = 77;
        return true;
    }
    AnimationValueType GetBindingValueType(Object*, const GenericBinding& binding, int32_t& outBoundIndex) const override
    {
        if (binding.attribute != 77)
            return AnimationValueType();
        // Comes back as BoundCurve::boundIndex in later reads and writes.
        outBoundIndex = 5;
        return AnimationValueType::Float();
    }

    mutable float stored = 0.0f;
    // Starts at a value no bind hands out here, so a write that never arrived would show.
    mutable int32_t lastIndex = -1;
    mutable InstanceID reference = kInstanceIDNone;
};

// Owns the cache and the two game objects. The child hangs below the root, and only the root is
// destroyed explicitly.
class AnimationBindingCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureAnimationClassesForTests();
        // The cache is one per process, so one left over from an earlier test must stop this one
        // before a second is created.
        ASSERT_EQ(GetAnimationBindingCache(), nullptr);
        CreateAnimationBindingCache();
        m_Cache = GetAnimationBindingCache();
        ASSERT_NE(m_Cache, nullptr);
        m_Root = CreateGameObject("Root", "Transform", nullptr);
        m_Child = CreateGameObject("Child", "Transform", nullptr);
        m_Child->GetTransform().SetParent(&m_Root->GetTransform());
    }
    void TearDown() override
    {
        // The objects go while the cache still exists; the cache is destroyed last.
        DestroyObjectImmediate(m_Root);
        DestroyAnimationBindingCache();
        EXPECT_EQ(GetAnimationBindingCache(), nullptr);
    }

    // Returns the component itself so that tests can compare its field addresses with those in a
    // bound property.
    AnimationBindingTestComponent& AddComponent(GameObject& gameObject)
    {
        auto* component = CreateObjectFromCode<AnimationBindingTestComponent>();
        gameObject.AddComponentInternal(component);
        return *component;
    }

    // Neither a name nor a pointer goes into the binding: the class is given by its persistent
    // type ID and the field by its hash, so the lookup must find the hash among the class's
    // fields.
    static GenericBinding FieldBinding(const char* attribute, uint32_t path = 0)
    {
        GenericBinding binding;
        binding.path = path;
        binding.attribute = PathHash(attribute);
        binding.typeID = TypeOf<AnimationBindingTestComponent>()->GetPersistentTypeID();
        return binding;
    }

    AnimationBindingCache* m_Cache = nullptr;
    GameObject* m_Root = nullptr;
    GameObject* m_Child = nullptr;
};

// The same binding is tried twice and differs only in path and transform: refused on the root,
// accepted on the child.
TEST_F(AnimationBindingCacheTest, TheRootsOwnActiveFlagStaysUnboundAndAChildsBinds)
{
    GenericBinding binding;
    binding.attribute = PathHash("m_IsActive");
    binding.typeID = TypeOf<GameObject>()->GetPersistentTypeID();
    BoundProperty property;
    EXPECT_TRUE(BindGenericBinding(*m_Cache, binding, m_Root->GetTransform(), property).IsNone());
    EXPECT_EQ(property.kind, kBoundUnbound);

    binding.path = PathHash("Child");
    const AnimationValueType type = BindGenericBinding(*m_Cache, binding, m_Child->GetTransform(), property);
    EXPECT_EQ(type.kind, kAnimationValueBool);
    EXPECT_EQ(property.kind, kBoundGameObjectActive);
    EXPECT_EQ(property.target, m_Child);
    // There is no field to point at, so reads and writes have to go through the target.
    EXPECT_EQ(property.address, nullptr);

    EXPECT_EQ(ReadBoundFloat(property), 1.0f);
    // 0.0009 is close enough to zero to count as false. The child does switch off, as the next
    // line shows, although the write returns false.
    EXPECT_FALSE(WriteBoundFloat(property, 0.0009f)) << "the active flag never reports a change";
    EXPECT_FALSE(m_Child->IsSelfActive());
    EXPECT_EQ(ReadBoundFloat(property), 0.0f);
    // Only the distance from zero counts, not the sign, so -0.5 switches the child on.
    WriteBoundFloat(property, -0.5f);
    EXPECT_TRUE(m_Child->IsSelfActive());
}

// A field's name is its chain of transfer names joined by dots; neither the record "m_Tint" nor
// the bare leaf "g" is enough.
TEST_F(AnimationBindingCacheTest, FieldsBindByTheirDottedPathsWithTheirKinds)
{
    AnimationBindingTestComponent& component = AddComponent(*m_Root);
    struct Case
    {
        const char* attribute;
        BoundValueKind kind;
        AnimationValueKind value;
        const void* address;
    };
    // m_Flag is a uint8_t yet binds as a boolean, because its Transfer passes
    // kTreatIntegerValueAsBoolean.
    const Case cases[] = {
        {"m_Speed", kBoundFloat, kAnimationValueFloat, &component.m_Speed},
        {"m_Visible", kBoundBool, kAnimationValueBool, &component.m_Visible},
        {"m_Flag", kBoundBool, kAnimationValueBool, &component.m_Flag},
        {"m_Count", kBoundInt, kAnimationValueInt, &component.m_Count},
        {"m_Tint.g", kBoundFloat, kAnimationValueFloat, &component.m_Tint.g},
        // Not animatable, not a field, and a reference an engine field cannot take.
        {"m_Locked", kBoundUnbound, kAnimationValueNone, nullptr},
        {"m_Tint", kBoundUnbound, kAnimationValueNone, nullptr},
        {"g", kBoundUnbound, kAnimationValueNone, nullptr},
        {"m_Target.m_FileID", kBoundUnbound, kAnimationValueNone, nullptr},
        {"m_Enabled", kBoundUnbound, kAnimationValueNone, nullptr},
    };
    for (const Case& c : cases)
    {
        // A new property for each case, so nothing bound by an earlier row can pass for the result
        // of this one.
        BoundProperty property;
        const AnimationValueType type = BindGenericBinding(*m_Cache, FieldBinding(c.attribute), m_Root->GetTransform(), property);
        EXPECT_EQ(type.kind, c.value) << c.attribute;
        EXPECT_EQ(property.kind, c.kind) << c.attribute;
        EXPECT_EQ(property.address, c.address) << c.attribute;
        EXPECT_EQ(property.target, c.kind != kBoundUnbound ? &component : nullptr) << c.attribute;
    }

    // An object-reference curve on an engine field stays unbound.
    GenericBinding reference = FieldBinding("m_Target");
    // Marks the curve as one that yields object references rather than floats.
    reference.isPPtrCurve = 1;
    BoundProperty property;
    EXPECT_TRUE(BindObjectReferenceBinding(*m_Cache, reference, m_Root->GetTransform(), property).IsNone());
    EXPECT_EQ(property.kind, kBoundUnbound);
    // Nor does a class the game object lacks bind.
    EXPECT_TRUE(BindGenericBinding(*m_Cache, FieldBinding("m_Speed"), m_Child->GetTransform(), property).IsNone());
}

// A write returns whether the stored value changed, so every kind is written twice with values
// that convert to the same result.
TEST_F(AnimationBindingCacheTest, BooleansTakeTheThresholdAndIntegersRoundHalfUp)
{
    AnimationBindingTestComponent& component = AddComponent(*m_Root);
    BoundProperty boolean;
    BindGenericBinding(*m_Cache, FieldBinding("m_Visible"), m_Root->GetTransform(), boolean);
    // m_Visible starts false and 0.0005 converts to false, so nothing changes.
    EXPECT_FALSE(WriteBoundFloat(boolean, 0.0005f));
    EXPECT_FALSE(component.m_Visible);
    // -0.002 lies beyond the threshold that 0.0005 stayed under, and its sign is ignored.
    EXPECT_TRUE(WriteBoundFloat(boolean, -0.002f));
    EXPECT_TRUE(component.m_Visible);
    EXPECT_FALSE(WriteBoundFloat(boolean, 0.5f)) << "unchanged";
    EXPECT_EQ(ReadBoundFloat(boolean), 1.0f);

    BoundProperty integer;
    BindGenericBinding(*m_Cache, FieldBinding("m_Count"), m_Root->GetTransform(), integer);
    struct Case
    {
        float value;
        int32_t stored;
    };
    // Halves go up, as with floor(v + 0.5): 2.5 gives 3, -2.5 gives floor(-2.0) = -2 and -2.6
    // gives floor(-2.1) = -3. NaN becomes 0 and the infinities clamp to the ends of the integer
    // range.
    const Case cases[] = {{2.5f, 3},
                          {-2.5f, -2},
                          {-2.6f, -3},
                          {0.49f, 0},
                          {-0.5f, 0},
                          {std::numeric_limits<float>::quiet_NaN(), 0},
                          {std::numeric_limits<float>::infinity(), INT32_MAX},
                          {-std::numeric_limits<float>::infinity(), INT32_MIN}};
    for (const Case& c : cases)
    {
        // Equals no expected result, so the first write of each case must report a change and the
        // second must not.
        component.m_Count = 12345;
        EXPECT_TRUE(WriteBoundFloat(integer, c.value)) << c.value;
        EXPECT_EQ(component.m_Count, c.stored) << c.value;
        EXPECT_FALSE(WriteBoundFloat(integer, c.value)) << c.value;
    }
    component.m_Count = -7;
    EXPECT_EQ(ReadBoundFloat(integer), -7.0f);

    BoundProperty real;
    BindGenericBinding(*m_Cache, FieldBinding("m_Speed"), m_Root->GetTransform(), real);
    EXPECT_TRUE(WriteBoundFloat(real, 1.25f));
    EXPECT_FALSE(WriteBoundFloat(real, 1.25f));
    EXPECT_EQ(component.m_Speed, 1.25f);
}

// The second bind yields the second component's own address, so the shared table cannot hold
// addresses of one object.
TEST_F(AnimationBindingCacheTest, TwoComponentsOfOneClassShareOneTable)
{
    AddComponent(*m_Root);
    AnimationBindingTestComponent& second = AddComponent(*m_Child);
    BoundProperty property;
    BindGenericBinding(*m_Cache, FieldBinding("m_Speed"), m_Root->GetTransform(), property);
    BindGenericBinding(*m_Cache, FieldBinding("m_Speed", PathHash("Child")), m_Child->GetTransform(), property);
    EXPECT_EQ(property.address, &second.m_Speed);
    size_t tables = 0;
    // The array has empty slots, which are skipped.
    for (const FieldBindingTable* table : m_Cache->classTables)
        if (table != nullptr)
        {
            ++tables;
            EXPECT_EQ(table->engineType, TypeOf<AnimationBindingTestComponent>());
            // Strictly rising hashes are what a binary search needs, and they rule out two entries
            // with one hash. Starting at 1 lets a table of one entry pass.
            for (uint32_t i = 1; i < table->entryCount; ++i)
                EXPECT_LT(table->entries[i - 1].attributeHash, table->entries[i].attributeHash);
        }
    EXPECT_EQ(tables, 1u);
}

TEST_F(AnimationBindingCacheTest, CustomBindingsTakeTheirAttributesAndDoTheWork)
{
    // Registered by address, as the customBinding check below shows, so it has to outlive every
    // bind, read and write of this test.
    RecordingBinding custom;
    // 40 and -1 are refused as custom types while 30 is accepted further down.
    EXPECT_FALSE(RegisterAnimationBinding(*m_Cache, TypeOf<Component>(), 40, &custom));
    EXPECT_FALSE(RegisterAnimationBinding(*m_Cache, TypeOf<Component>(), -1, &custom));
    // Registered for a base class, through the interface the classes use.
    ASSERT_NE(GetAnimationInterface(), nullptr);
    GetAnimationInterface()->RegisterBinding(TypeOf<Component>(), 30, &custom);

    GenericBinding binding;
    // The derived component type finds the registration made for Component, and the binding takes
    // 77 in place of the name's hash.
    CreateGenericBinding(*m_Cache, "Child", TypeOf<AnimationBindingTestComponent>(), kInstanceIDNone, "custom.value", false, binding);
    EXPECT_EQ(binding.path, PathHash("Child"));
    EXPECT_EQ(binding.customType, 30);
    EXPECT_EQ(binding.attribute, 77u);
    EXPECT_EQ(binding.isIntCurve, 0);

    // A type outside the registration, and an attribute it refuses.
    GenericBinding other;
    // GameObject does not derive from Component, so the custom binding does not apply to it.
    CreateGenericBinding(*m_Cache, "", TypeOf<GameObject>(), kInstanceIDNone, "custom.value", false, other);
    EXPECT_EQ(other.customType, 0);
    CreateGenericBinding(*m_Cache, "", TypeOf<AnimationBindingTestComponent>(), kInstanceIDNone, "m_Speed", false, other);
    EXPECT_EQ(other.customType, 0);
    EXPECT_EQ(other.attribute, PathHash("m_Speed"));

    AnimationBindingTestComponent& component = AddComponent(*m_Child);
    BoundProperty property;
    EXPECT_EQ(BindGenericBinding(*m_Cache, binding, m_Child->GetTransform(), property).kind, kAnimationValueFloat);
    // For a custom binding the kind is the registered custom type number itself.
    EXPECT_EQ(property.kind, BoundValueKind(30));
    EXPECT_EQ(property.customBinding, &custom);
    EXPECT_EQ(property.target, &component);
    EXPECT_EQ(property.GetCustomIndex(), 5);
    // The stored value goes from 0 to 2, yet a write through a custom binding reports no change.
    EXPECT_FALSE(WriteBoundFloat(property, 2.0f));
    EXPECT_EQ(custom.stored, 2.0f);
    EXPECT_EQ(custom.lastIndex, 5);
    EXPECT_EQ(ReadBoundFloat(property), 7.0f);
    EXPECT_FALSE(WriteBoundObjectReference(property, 99));
    EXPECT_EQ(ReadBoundObjectReference(property), 99);

    // No component of the type on the game object: unbound.
    EXPECT_TRUE(BindGenericBinding(*m_Cache, binding, m_Root->GetTransform(), property).IsNone());
    // The property still held kind 30 from the earlier bind; a failed bind resets it.
    EXPECT_EQ(property.kind, kBoundUnbound);
}

TEST_F(AnimationBindingCacheTest, AnAnimatorHumanoidCurveIsTheAnimatorsOwn)
{
    // Fills the names that the next lines read by index.
    gestalo::InitializeMuscleCurveTable();
    GenericBinding binding;
    // The name at index 3 turns into attribute 3 with custom type 8, so the attribute is the
    // position in the name table and not a hash.
    CreateGenericBinding(*m_Cache, "", TypeOf<Animator>(), kInstanceIDNone, gestalo::GetMuscleCurveNames()[3], false, binding);
    EXPECT_EQ(binding.customType, 8);
    EXPECT_EQ(binding.attribute, 3u);
    BoundProperty property;
    EXPECT_EQ(BindGenericBinding(*m_Cache, binding, m_Root->GetTransform(), property).kind, kAnimationValueFloat);
    // A float type comes back although nothing is bound: a caller has to check the kind as well as
    // the type.
    EXPECT_EQ(property.kind, kBoundUnbound);
}
} // namespace
