/*
 * Checks how managed strings turn into property name ids. A test function backed by a map replaces
 * the registration function in the graphics services, so the test can see which names reach it;
 * the saved function is put back at the end. Null gives -1 without reaching the map, equal texts
 * share an id whichever string object holds them, and the empty string is registered like other
 * names.
 */
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GfxDeviceServices.h"
#include "Runtime/Scripting/ScriptingPropertyNames.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/Tests/ScriptingTestSupport.h"

namespace scriptingtest
{
namespace
{
// Stands in for the shader module's name table: "<noninit>" is -1, known
// names keep their id, new ones count up.
std::map<std::string, int32_t> s_ScriptingPropertyNames;
int32_t RegisterScriptingPropertyNameDouble(const char* name)
{
    if (std::string(name) == "<noninit>")
        return -1;
    auto found = s_ScriptingPropertyNames.find(name);
    if (found != s_ScriptingPropertyNames.end())
        return found->second;
    // Taken before the insertion, so ids start at 0 and follow on without gaps.
    const int32_t id = static_cast<int32_t>(s_ScriptingPropertyNames.size());
    s_ScriptingPropertyNames.emplace(name, id);
    return id;
}

using ScriptingPropertyNamesTest = ScriptingTest;

TEST_F(ScriptingPropertyNamesTest, NullEmptyNoninitAndRepeatedStrings)
{
    Seam<GfxDeviceServices>::ScopedOverride gfxDeviceServicesSeam;
    GfxDeviceServices& services = *gfxDeviceServicesSeam;
    const auto saved = services.registerShaderPropertyName;
    services.registerShaderPropertyName = &RegisterScriptingPropertyNameDouble;
    // The map outlives a test, and the size check below counts from empty.
    s_ScriptingPropertyNames.clear();

    ScriptingStringArgument none(nullptr);
    // A wrapper around null and a null wrapper are different inputs with the same answer.
    EXPECT_EQ(ScriptingStringToPropertyNameID(&none), -1);
    EXPECT_EQ(ScriptingStringToPropertyNameID(nullptr), -1);
    EXPECT_TRUE(s_ScriptingPropertyNames.empty()) << "a null string registers nothing";

    managed::Ref<managed::String> color = managed::String::Create("_Color");
    managed::Ref<managed::String> colorAgain = managed::String::Create("_Color");
    managed::Ref<managed::String> empty = managed::String::Create("");
    managed::Ref<managed::String> noninit = managed::String::Create("<noninit>");
    ScriptingStringArgument colorArgument(color.Get());
    ScriptingStringArgument colorAgainArgument(colorAgain.Get());
    ScriptingStringArgument emptyArgument(empty.Get());
    ScriptingStringArgument noninitArgument(noninit.Get());

    const int32_t id = ScriptingStringToPropertyNameID(&colorArgument);
    EXPECT_GE(id, 0);
    EXPECT_EQ(ScriptingStringToPropertyNameID(&colorAgainArgument), id) << "the same text from another string";
    EXPECT_NE(ScriptingStringToPropertyNameID(&emptyArgument), -1) << "the empty string is a name like any other";
    EXPECT_EQ(ScriptingStringToPropertyNameID(&noninitArgument), -1);
    // The two are _Color and the empty string; the noninit name returns before it can be stored.
    EXPECT_EQ(s_ScriptingPropertyNames.size(), 2u);

    services.registerShaderPropertyName = saved;
}
} // namespace
} // namespace scriptingtest
