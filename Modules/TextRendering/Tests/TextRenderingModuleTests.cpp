/*
 * Follows the text rendering module through creation, use and destruction, checking that its
 * device callbacks are registered only while it exists.
 */
#include <gtest/gtest.h>

#include "Modules/TextRendering/Tests/TextRenderingTestSupport.h"
#include "Modules/TextRendering/TextRenderingModule.h"

using namespace TextRendering;

namespace
{
// The service entry takes a plain function pointer, so the count is static and the test resets it
// before use.
struct Cleared
{
    static inline int count = 0;
    static void Clear() { ++count; }
};

TEST_F(FontTest, TheModuleExistsBetweenCreationAndDestruction)
{
    Seam<TextRendering::TextRenderingServices>::ScopedOverride textRenderingServicesSeam;
    EXPECT_EQ(GetTextRenderingModule(), nullptr);
    CreateTextRenderingModule();
    ITextRendering* module = GetTextRenderingModule();
    ASSERT_NE(module, nullptr);
    DeviceResourceCallbackLists& lists = GetDeviceResourceCallbackLists();
    EXPECT_TRUE(lists.recreate.IsRegistered(&RebuildAllDynamicFontTextures));

    Font& font = MakeDynamicFont();
    const std::u16string text = U16("ab");
    EXPECT_EQ(module->GetCharacterIndexAtWidth(font.GetImpl(), Units(text), 2, 0, 0, 1000), 2);

    TextRenderingServices services;
    services.clearCachedTextGenerators = &Cleared::Clear;
    // Installed after the module was created, so the release callback has to look up the service
    // when it runs, not when it is registered.
    textRenderingServicesSeam.Install(&services);
    Cleared::count = 0;
    lists.release.Invoke();
    EXPECT_EQ(Cleared::count, 1);

    DestroyTextRenderingModule();
    EXPECT_EQ(GetTextRenderingModule(), nullptr);
    EXPECT_FALSE(lists.recreate.IsRegistered(&RebuildAllDynamicFontTextures));
    EXPECT_EQ(Cleared::count, 2); // destruction drops every cached layout
    // The count stays at 2 because destruction also removed the release callback.
    lists.release.Invoke();
    EXPECT_EQ(Cleared::count, 2);
}
} // namespace
