/*
 * Checks the ids that PropertyNameTextToID gives for texts, with a map-backed double in place of
 * the registering service. The first lookup runs before the double is installed through the seam,
 * and the later ones reach it. The map lives for the whole process, so the test empties it before
 * counting entries.
 */
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GfxDeviceServices.h"
#include "Runtime/GfxDevice/PropertyNameLookup.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"

namespace
{
// Stands in for the shader module's name table: "<noninit>" is -1, known
// names keep their id, new ones count up.
std::map<std::string, int32_t> s_PropertyNames;
int32_t RegisterPropertyNameDouble(const char* name)
{
    if (std::string(name) == "<noninit>")
        return -1;
    auto found = s_PropertyNames.find(name);
    if (found != s_PropertyNames.end())
        return found->second;
    // The size is read before the insertion, so new names get 0, 1, 2 and so on.
    const int32_t id = static_cast<int32_t>(s_PropertyNames.size());
    s_PropertyNames.emplace(name, id);
    return id;
}

TEST(PropertyNameLookup, NullNoninitAndRepeatedText)
{
    Seam<GfxDeviceServices>::ScopedOverride gfxDeviceServicesSeam;
    ScopedGfxDeviceEnvironment environment;
    s_PropertyNames.clear();
    EXPECT_EQ(PropertyNameTextToID("_MainTex"), -1) << "no shader module";

    gfxDeviceServicesSeam->registerShaderPropertyName = &RegisterPropertyNameDouble;
    EXPECT_EQ(PropertyNameTextToID(nullptr), -1);
    EXPECT_TRUE(s_PropertyNames.empty()) << "null registers nothing";
    const int32_t color = PropertyNameTextToID("_Color");
    EXPECT_GE(color, 0);
    EXPECT_EQ(PropertyNameTextToID("_Color"), color);
    EXPECT_NE(PropertyNameTextToID(""), -1) << "the empty text is a name like any other";
    EXPECT_EQ(PropertyNameTextToID("<noninit>"), -1);
    // Just "_Color" and the empty text were stored: the repeat found its entry, and "<noninit>"
    // returned before the map was touched.
    EXPECT_EQ(s_PropertyNames.size(), 2u);
}
} // namespace
