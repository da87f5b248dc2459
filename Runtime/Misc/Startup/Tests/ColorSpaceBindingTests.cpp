/*
 * Checks that the colour space binding follows the player settings object through its life: -1
 * before it exists, the stored value while it is loaded, and -1 again once it is deleted.
 */
#include <gtest/gtest.h>

#include "Runtime/Graphics/QualitySettings/QualitySettings.bindings.h"
#include "Runtime/Misc/PlayerSettings/PlayerSettings.h"
#include "Runtime/Misc/PlayerSettings/Tests/PlayerSettingsTestSupport.h"
#include "Runtime/Misc/Startup/Tests/StartupTestSupport.h"

namespace
{
// The colour space scripts read is the loaded player settings' own value.
TEST(ColorSpaceBindingTest, AnswersTheLoadedSettingsOrMinusOneWithoutThem)
{
    EnsureEngineClassesForTests();
    // The -1 case needs a process without settings, so an object left behind by an earlier test
    // stops this one here.
    ASSERT_EQ(GetPlayerSettings(), nullptr);
    EXPECT_EQ(QualitySettings_get_activeColorSpace(), -1);

    PlayerSettings* settings = CreateObjectFromCode<PlayerSettings>();
    ASSERT_EQ(GetPlayerSettings(), settings);
    // Two different values in turn show that the binding reads the settings afresh on each call.
    for (int colorSpace : {1, 0})
    {
        StoredSettings<OneField<int>> stored;
        stored.fields.name = "m_ActiveColorSpace";
        stored.fields.value = colorSpace;
        SafeReadStoredInto(stored, *settings);
        EXPECT_EQ(QualitySettings_get_activeColorSpace(), colorSpace);
    }
    Object::DeleteInstance(settings);
    EXPECT_EQ(QualitySettings_get_activeColorSpace(), -1);
}
} // namespace
