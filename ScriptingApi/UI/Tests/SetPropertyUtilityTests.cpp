/*
 * Checks that the property setters write a field and return true when the new value differs, and
 * otherwise leave the field as it was and return false. The field is passed by reference, so a
 * test reads both the returned flag and the field afterwards. Colours, plain values and object
 * references go through separate setters, each with its own idea of equality.
 */
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/Geometry.h"
#include "ScriptingApi/UI/SetPropertyUtility.h"
#include "ScriptingApi/UI/Tests/UIToolkitTestSupport.h"

namespace
{
using managed::Ref;
using VeltoEngine::Color;
using VeltoEngine::UI::SetPropertyUtility;

class SetPropertyUtilityTest : public ::testing::Test
{
protected:
    void SetUp() override { uitest::EnsureUIToolkitEnvironment(); }
};

TEST_F(SetPropertyUtilityTest, ColoursAreStoredUnlessEveryComponentIsExactlyEqual)
{
    const struct
    {
        Color stored;
        Color next;
        bool changed;
    } cases[] = {
        {Color(0.1f, 0.2f, 0.3f, 0.4f), Color(0.1f, 0.2f, 0.3f, 0.4f), false},
        // The colours' own equality calls these two equal.
        {Color(0.1f, 0.2f, 0.3f, 0.4f), Color(0.1f, 0.2f, 0.3f, 0.400001f), true},
        {Color(0.0f, 0.0f, 0.0f, 0.0f), Color(0.0f, 0.0f, 0.0f, 1.0f), true},
    };
    for (const auto& c : cases)
    {
        // SetColor writes through the reference, so it works on a copy and the table stays
        // constant for the comparison below.
        Color field = c.stored;
        EXPECT_EQ(SetPropertyUtility::SetColor(field, c.next), c.changed);
        const Color expected = c.changed ? c.next : c.stored;
        EXPECT_EQ(field.a, expected.a);
        EXPECT_EQ(field.r, expected.r);
    }
    // Shows that the second case rests on a real disagreement: the approximate equality accepts an
    // alpha off by 0.000001, the setter does not.
    EXPECT_TRUE(Color::op_Equality(Color(0.1f, 0.2f, 0.3f, 0.4f), Color(0.1f, 0.2f, 0.3f, 0.400001f)));
}

TEST_F(SetPropertyUtilityTest, ValuesAndReferencesAreStoredOnlyWhenTheyDiffer)
{
    float value = 1.5f;
    EXPECT_FALSE(SetPropertyUtility::SetStruct(value, 1.5f));
    EXPECT_TRUE(SetPropertyUtility::SetStruct(value, 2.0f));
    EXPECT_EQ(value, 2.0f);
    int32_t count = 3;
    EXPECT_FALSE(SetPropertyUtility::SetStruct(count, 3));
    bool flag = false;
    EXPECT_TRUE(SetPropertyUtility::SetStruct(flag, true));
    EXPECT_TRUE(flag);

    Ref<managed::String> text;
    // Null over null counts as no change.
    EXPECT_FALSE(SetPropertyUtility::SetClass<managed::String>(text, nullptr));
    Ref<managed::String> first = managed::String::Create("a");
    EXPECT_TRUE(SetPropertyUtility::SetClass(text, first.Get()));
    EXPECT_EQ(text.Get(), first.Get());
    // Equal by the stored object's Equals: kept.
    Ref<managed::String> same = managed::String::Create("a");
    EXPECT_FALSE(SetPropertyUtility::SetClass(text, same.Get()));
    EXPECT_EQ(text.Get(), first.Get());
    EXPECT_TRUE(SetPropertyUtility::SetClass<managed::String>(text, nullptr));
    EXPECT_FALSE(text);
}
} // namespace
