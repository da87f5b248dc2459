/*
 * Checks the lookups between key names and key codes, the numbering of joystick buttons and the
 * hash kept with an axis name. The KeyNameLookupTest cases run twice, with the global name map
 * built and without it, and must give the same answers. Code 0 and the empty string mean "no key",
 * so unknown input yields one of them instead of an error.
 */
#include <cstdint>
#include <cstring>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/Input/InputAxis.h"
#include "Runtime/Input/KeyCodes.h"

namespace
{
// Lookups answer alike through the name map and before it is built.
class KeyNameLookupTest : public testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        if (GetParam())
            BuildKeyNameMap();
    }
    // Runs for both parameter values, so freeing must also work when no map was built. The map is
    // global and would otherwise stay built for the next test.
    void TearDown() override { FreeKeyNameMap(); }
};

TEST_P(KeyNameLookupTest, NamesGiveTheirCodes)
{
    // Makes sure the run really takes the path its parameter names.
    EXPECT_EQ(IsKeyNameMapBuilt(), GetParam());
    // Names are matched by case: "a" is 97 but "A" is 0, and "space" is 32 but "Space" is 0.
    const struct
    {
        const char* name;
        int32_t code;
    } cases[] = {
        {"joystick 1 button 0", 350}, {"joystick 16 button 19", 669}, {"A", 0},  {"a", 97},         {"mouse 0", 323},
        {"mouse 6", 329},             {"f15", 296},                   {"", 0},   {"backspace", 8},   {"0", 48},
        {"world 95", 255},            {"[9]", 265},                   {"enter", 271}, {"undo", 322}, {"joystick button 19", 349},
        {"space", 32},                {"right", 275},                 {"Space", 0},   {"joystick 17 button 0", 0},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(KeyCodeFromName(entry.name), entry.code) << entry.name;
    EXPECT_EQ(KeyCodeFromName(nullptr), 0);
}

TEST_P(KeyNameLookupTest, EveryNamedCodeComesBackFromItsName)
{
    std::set<std::string> names;
    int32_t named = 0;
    for (int32_t code = 0; code < kKeyCodeCount; ++code)
    {
        const char* name = KeyNameFromCode(code);
        if (name[0] == '\0')
            continue;
        ++named;
        // The set drops duplicates, so its size equals the count only if no two codes share a
        // name. Adding or removing a named key changes both numbers below.
        names.insert(name);
        EXPECT_EQ(KeyCodeFromName(name), code) << name;
    }
    EXPECT_EQ(named, 583);
    EXPECT_EQ(names.size(), 583u);
}

INSTANTIATE_TEST_SUITE_P(MapBuiltOrNot, KeyNameLookupTest, testing::Bool());

TEST(KeyCodes, CodesGiveTheirNames)
{
    // Gaps inside the range, such as 65, and codes outside it, -1 and 670, give an empty string
    // and not null; callers read the first character unchecked.
    const struct
    {
        int32_t code;
        const char* name;
    } cases[] = {
        {8, "backspace"}, {13, "return"},     {27, "escape"},    {33, "!"},        {64, "@"},          {65, ""},
        {90, ""},         {91, "["},          {96, "`"},         {122, "z"},       {126, "~"},         {127, "delete"},
        {159, ""},        {160, "world 0"},   {256, "[0]"},      {266, "[.]"},     {272, "equals"},    {281, "page down"},
        {282, "f1"},      {297, ""},          {299, ""},         {300, "numlock"}, {313, "alt gr"},    {330, "joystick button 0"},
        {369, "joystick 1 button 19"},        {370, "joystick 2 button 0"},        {-1, ""},           {670, ""},
    };
    for (const auto& entry : cases)
        EXPECT_STREQ(KeyNameFromCode(entry.code), entry.name) << entry.code;
}

// A code is 330 + 20 * joystick + button, so (16, 19) gives 330 + 320 + 19 = 669. Button 20 has to
// be refused: with joystick 0 it would give 350, which belongs to button 0 of joystick 1.
TEST(KeyCodes, JoystickButtonCodes)
{
    EXPECT_EQ(JoystickButtonKeyCode(0, 3), 333);
    EXPECT_EQ(JoystickButtonKeyCode(1, 0), 350);
    EXPECT_EQ(JoystickButtonKeyCode(16, 19), 669);
    EXPECT_EQ(JoystickButtonKeyCode(17, 0), 0);
    EXPECT_EQ(JoystickButtonKeyCode(0, 20), 0);
    EXPECT_EQ(JoystickButtonKeyCode(-1, 0), 0);
    EXPECT_EQ(JoystickButtonKeyCode(0, -1), 0);
}

TEST(InputAxisName, HashIsFnv1a32OfTheName)
{
    for (const char* name : {"", "Horizontal", "Mouse ScrollWheel"})
    {
        uint32_t expected = 2166136261u;
        // The product wraps modulo 2^32, and the cast keeps bytes of 128 and above from being
        // sign-extended before the xor. For "" the loop doesn't run and the start value is the
        // hash.
        for (const char* p = name; *p != '\0'; ++p)
            expected = (expected ^ static_cast<unsigned char>(*p)) * 16777619u;
        InputAxis axis(name);
        EXPECT_EQ(axis.GetNameHash(), expected) << name;
        EXPECT_EQ(HashInputAxisName(name), expected) << name;
    }
    InputAxis renamed("Horizontal");
    // The hash is stored beside the name, so renaming has to refresh it.
    renamed.SetName("Jump");
    EXPECT_EQ(renamed.GetNameHash(), HashInputAxisName("Jump"));
    EXPECT_EQ(InputAxis().GetNameHash(), HashInputAxisName(""));
}
} // namespace
