/*
 * Checks that a property name's id is the CRC-32 of its UTF-8 bytes, by sending managed strings
 * through the binding and comparing the ids it writes. Empty and null names both give 0.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "Runtime/BindingSupport/PropertyNameUtils.bindings.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/Tests/ScriptingManagerTestSupport.h"
#include "Runtime/Utilities/Crc32.h"

namespace
{
class PropertyNameBindingsTest : public scriptingtest::ScriptingManagerTest
{
};

TEST_F(PropertyNameBindingsTest, ANamesIdIsTheCrc32OfItsUTF8Bytes)
{
    const struct
    {
        const char* text;
        uint32_t id;
    } cases[] = {
        {"", 0u},
        {"123456789", 0xCBF43926u}, // the standard check value
        {"Spatializer", ComputeCrc32("Spatializer", 11)},
        {"h\xC3\xA9llo", ComputeCrc32("h\xC3\xA9llo", 6)},
    };
    for (const auto& c : cases)
    {
        // Starting at -1 makes an id the binding never wrote fail the comparison.
        int32_t id = -1;
        ScriptingStringRef name = NewScriptingStringFromUTF8(c.text);
        PropertyNameUtils_PropertyNameFromString_Injected(name.Get(), &id);
        // Ids are signed on the managed side, so 0xCBF43926 arrives as -873187034 and is compared
        // as unsigned.
        EXPECT_EQ(static_cast<uint32_t>(id), c.id) << c.text;
    }
    int32_t id = -1;
    PropertyNameUtils_PropertyNameFromString_Injected(nullptr, &id);
    EXPECT_EQ(id, 0);
}
} // namespace
