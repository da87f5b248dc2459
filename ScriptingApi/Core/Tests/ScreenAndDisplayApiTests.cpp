#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/Graphics/ScreenManager/Display.bindings.h"
#include "Runtime/Graphics/ScreenManager/ScreenManager.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingMethodCall.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "ScriptingApi/Core/Screen.h"
#include "ScriptingApi/Core/ScreenQueries.h"
#include "ScriptingApi/Core/SystemInfo.h"
#include "ScriptingApi/Core/Tests/ScriptingApiTestSupport.h"

namespace
{
namespace ve = VeltoEngine;
using managed::Ref;

// A platform screen of a fixed size, dots per inch and safe area that notes
// each cursor visibility change with the lock requested at that moment.
class FixedScreen final : public ScreenManager
{
public:
    // Static because the factory takes no arguments: the values have to be in place before
    // ScreenManager::Create makes the object.
    static int s_Width;
    static int s_Height;
    static float s_Dpi;
    static Rectf s_SafeArea;
    // Points at a vector owned by the test; null turns the noting off.
    static std::vector<std::string>* s_CursorEvents;

    int GetWidth() override { return s_Width; }
    int GetHeight() override { return s_Height; }
    float GetDPI() override { return s_Dpi; }
    Rectf GetSafeArea() override { return s_SafeArea; }
    void ApplyCursorVisibility(bool visible) override
    {
        // Reading the lock inside the callback is what reveals the order of the two steps. Reading
        // it afterwards would show just the final state.
        if (s_CursorEvents != nullptr)
            s_CursorEvents->push_back(std::string(visible ? "shown" : "hidden") + " at lock " + std::to_string(GetRequestedCursorLock()));
    }
};
int FixedScreen::s_Width = 0;
int FixedScreen::s_Height = 0;
float FixedScreen::s_Dpi = 0.0f;
Rectf FixedScreen::s_SafeArea(0.0f, 0.0f, 0.0f, 0.0f);
std::vector<std::string>* FixedScreen::s_CursorEvents = nullptr;

// Matches the plain function pointer that MakeScreen puts into the screen manager services.
ScreenManager* MakeFixedScreen()
{
    return new FixedScreen();
}

// The shell's display records by handle: each handle's system and rendering
// sizes.
struct ShellSizes
{
    int32_t systemWidth, systemHeight, renderingWidth, renderingHeight;
};
std::map<void*, ShellSizes> s_ShellDisplays;
// Takes each handle asked for, known or not, so a test can prove that the shell was not asked at
// all.
std::vector<void*> s_AskedHandles;

bool ShellSystemSize(void* handle, int32_t* width, int32_t* height)
{
    s_AskedHandles.push_back(handle);
    // A handle missing from the table gives false and leaves width and height unwritten; the
    // caller has to supply its own values for that case.
    auto found = s_ShellDisplays.find(handle);
    if (found == s_ShellDisplays.end())
        return false;
    *width = found->second.systemWidth;
    *height = found->second.systemHeight;
    return true;
}

// Same contract as ShellSystemSize, but with the rendering sizes, which the tests set to different
// numbers so that a mix-up of the two shows.
bool ShellRenderingSize(void* handle, int32_t* width, int32_t* height)
{
    s_AskedHandles.push_back(handle);
    auto found = s_ShellDisplays.find(handle);
    if (found == s_ShellDisplays.end())
        return false;
    *width = found->second.renderingWidth;
    *height = found->second.renderingHeight;
    return true;
}

// Makes a handle out of a plain number. It serves purely as a key into s_ShellDisplays and points
// at nothing.
void* Handle(uintptr_t value)
{
    return reinterpret_cast<void*>(value);
}

class ScreenAndDisplayApiTest : public apitest::ScriptingApiTest
{
protected:
    Seam<VeltoEngine::ScreenQueries>::ScopedOverride m_ScreenQueriesSeam;

    Seam<ShellDisplayQueries>::ScopedOverride m_ShellDisplayQueriesSeam;
    Seam<ScreenManagerServices>::ScopedOverride m_ScreenManagerServicesSeam;

protected:
    void SetUp() override
    {
        ScriptingApiTest::SetUp();
        // Entries from an earlier test would otherwise still answer for their handles, since both
        // tables live as long as the process.
        s_ShellDisplays.clear();
        s_AskedHandles.clear();
        ShellDisplayQueries queries;
        queries.systemSize = &ShellSystemSize;
        queries.renderingSize = &ShellRenderingSize;
        m_ShellDisplayQueriesSeam.Install(&queries);
    }
    void TearDown() override
    {
        // The display list as it stands before the shell reports any.
        Ref<ve::Display::NativeHandleArray> none = ve::Display::NativeHandleArray::Create(1);
        // The single element is left as a null handle, which gives one display with handle 0. An
        // array of length 0 would not do, because the rebuild ignores an empty list and the
        // displays of this test would stay.
        ve::Display::RecreateDisplayList(none.Get());
        ve::Display::onDisplaysUpdated() = Ref<ve::Display::DisplaysUpdatedDelegate>();
        m_ShellDisplayQueriesSeam.Install(nullptr);
        // Some tests never make a screen and one destroys its screens itself, so there may be
        // nothing left to destroy.
        if (GetScreenManager() != nullptr)
            ScreenManager::Destroy();
        FixedScreen::s_CursorEvents = nullptr;
        ScriptingApiTest::TearDown();
    }

    // Sets the static values and the factory first and creates the manager last, since creation
    // goes through that factory. A test that needs several screens destroys each one before asking
    // for the next.
    void MakeScreen(int width, int height, float dpi, Rectf safeArea)
    {
        FixedScreen::s_Width = width;
        FixedScreen::s_Height = height;
        FixedScreen::s_Dpi = dpi;
        FixedScreen::s_SafeArea = safeArea;
        m_ScreenManagerServicesSeam->makePlatformScreenManager = &MakeFixedScreen;
        ScreenManager::Create();
    }

    // The engine's own call: the shell's screens as an IntPtr[] handed to the
    // managed rebuild found by name.
    static void EngineRecreatesDisplayList(const std::vector<void*>& screens)
    {
        CoreScriptingClasses& core = GetCoreScriptingClasses();
        // A failed ASSERT returns from this helper and not from the test, so the caller's later
        // checks would still run against the old list.
        ASSERT_NE(core.displayRecreateDisplayList, nullptr);
        ScriptingArrayRef array =
            NewScriptingArray(GetCommonScriptingClasses().intPtr, sizeof(void*), static_cast<int32_t>(screens.size()));
        // The elements are raw pointers, so each is written at its computed address. The element
        // size given here has to match the one used to make the array.
        for (size_t i = 0; i < screens.size(); ++i)
            *static_cast<void**>(ScriptingArrayElementAddress(array.Get(), static_cast<int32_t>(i), sizeof(void*))) = screens[i];
        ScriptingMethodCall call(core.displayRecreateDisplayList);
        call.AddArray(array.Get());
        ScriptingExceptionRef exception;
        // An exception from the managed side is handed back through the argument, so it has to be
        // checked explicitly or it would go unnoticed.
        call.Invoke(&exception);
        EXPECT_FALSE(exception);
    }
};

TEST_F(ScreenAndDisplayApiTest, ScreenSizeDpiAndSafeAreaComeFromTheScreenManager)
{
    struct Case
    {
        int width, height;
        float dpi;
        Rectf safeArea;
    } const cases[] = {
        {1334, 750, 326.0f, Rectf(44.0f, 21.0f, 1246.0f, 729.0f)},
        {2048, 1536, 264.0f, Rectf(0.0f, 0.0f, 2048.0f, 1536.0f)},
        {1, 1, 0.0f, Rectf(0.0f, 0.0f, 0.0f, 0.0f)},
    };
    for (const Case& c : cases)
    {
        MakeScreen(c.width, c.height, c.dpi, c.safeArea);
        EXPECT_EQ(ve::Screen::get_width(), c.width);
        EXPECT_EQ(ve::Screen::get_height(), c.height);
        EXPECT_EQ(ve::Screen::get_dpi(), c.dpi);
        const ve::Rect safe = ve::Screen::get_safeArea();
        EXPECT_EQ(safe.get_x(), c.safeArea.x);
        EXPECT_EQ(safe.get_y(), c.safeArea.y);
        EXPECT_EQ(safe.get_width(), c.safeArea.width);
        EXPECT_EQ(safe.get_height(), c.safeArea.height);
        // Clears the way for the next case. After the last one it also leaves no screen manager,
        // which the checks below the loop rely on.
        ScreenManager::Destroy();
    }
    // Without a screen manager every answer is 0.
    EXPECT_EQ(ve::Screen::get_width(), 0);
    EXPECT_EQ(ve::Screen::get_height(), 0);
    EXPECT_EQ(ve::Screen::get_dpi(), 0.0f);
    EXPECT_EQ(ve::Screen::get_safeArea().get_width(), 0.0f);
}

TEST_F(ScreenAndDisplayApiTest, LockingTheCursorHidesItFirstAndUnlockingShowsItLast)
{
    std::vector<std::string> events;
    FixedScreen::s_CursorEvents = &events;
    MakeScreen(10, 10, 0.0f, Rectf(0.0f, 0.0f, 10.0f, 10.0f));
    ve::Screen::set_lockCursor(true);
    EXPECT_EQ(ve::Cursor::get_lockState(), ve::CursorLockMode::Locked);
    ve::Screen::set_lockCursor(false);
    EXPECT_EQ(ve::Cursor::get_lockState(), ve::CursorLockMode::None);
    // Lock 0 is the unlocked state. Seeing it in both notes means that the cursor is hidden before
    // the lock is requested and shown after the lock has been released; either order reversed
    // would put another number into the text.
    EXPECT_EQ(events, (std::vector<std::string>{"hidden at lock 0", "shown at lock 0"}));
}

TEST_F(ScreenAndDisplayApiTest, ResolutionTextNamesSizeAndRefreshRate)
{
    struct Case
    {
        int32_t width, height, refreshRate;
        const char* text;
    } const cases[] = {
        {1920, 1080, 60, "1920 x 1080 @ 60Hz"},
        {0, 0, 0, "0 x 0 @ 0Hz"},
        {-1, 750, 120, "-1 x 750 @ 120Hz"},
    };
    // The numbers are printed as they stand: zero and negative values are neither refused nor
    // clamped, so a width of -1 appears as "-1 x 750".
    for (const Case& c : cases)
    {
        ve::Resolution resolution;
        resolution.set_width(c.width);
        resolution.set_height(c.height);
        resolution.set_refreshRate(c.refreshRate);
        EXPECT_EQ(managed::String::ToUTF8(resolution.ToString().Get()), c.text);
    }
}

TEST_F(ScreenAndDisplayApiTest, BeforeTheShellReportsDisplaysTheMainDisplayHasHandleZeroAndMeasuresNothing)
{
    // Gives the null handle sizes other than 0. If the display did ask the shell, 1 to 4 would
    // appear in the checks below in place of 0.
    s_ShellDisplays[nullptr] = {1, 2, 3, 4};
    const Ref<ve::Display> main = ve::Display::get_main();
    ASSERT_TRUE(main);
    EXPECT_EQ(main->nativeDisplay, nullptr);
    ASSERT_EQ(ve::Display::displays()->GetLength(), 1);
    // The main display is the same object as the first element of the list, not an equal copy.
    EXPECT_EQ((*ve::Display::displays())[0].Get(), main.Get());
    EXPECT_EQ(main->get_systemWidth(), 0);
    EXPECT_EQ(main->get_systemHeight(), 0);
    EXPECT_EQ(main->get_renderingWidth(), 0);
    EXPECT_EQ(main->get_renderingHeight(), 0);
    EXPECT_TRUE(s_AskedHandles.empty()) << "handle 0 is never asked of the shell";
}

TEST_F(ScreenAndDisplayApiTest, TheEngineRebuildsTheDisplayListByNameAndEachDisplayMeasuresItsOwnScreen)
{
    // All four sizes differ between the two handles, so a display that measured the wrong screen,
    // or mixed up system and rendering size, would fail.
    s_ShellDisplays[Handle(0x1000)] = {1334, 750, 667, 375};
    s_ShellDisplays[Handle(0x2000)] = {1920, 1080, 1280, 720};
    EngineRecreatesDisplayList({Handle(0x1000), Handle(0x2000)});

    const Ref<ve::Display::DisplayArray> list = ve::Display::displays();
    ASSERT_EQ(list->GetLength(), 2);
    // After a rebuild, the display made from the first handle becomes the main one.
    EXPECT_EQ(ve::Display::get_main().Get(), (*list)[0].Get());
    struct Case
    {
        int index;
        int32_t systemWidth, systemHeight, renderingWidth, renderingHeight;
    } const cases[] = {{0, 1334, 750, 667, 375}, {1, 1920, 1080, 1280, 720}};
    for (const Case& c : cases)
    {
        const Ref<ve::Display> display = (*list)[c.index];
        EXPECT_EQ(display->get_systemWidth(), c.systemWidth) << c.index;
        EXPECT_EQ(display->get_systemHeight(), c.systemHeight) << c.index;
        EXPECT_EQ(display->get_renderingWidth(), c.renderingWidth) << c.index;
        EXPECT_EQ(display->get_renderingHeight(), c.renderingHeight) << c.index;
    }

    // An empty list changes nothing; a handle the shell does not know leaves
    // the sizes at 0.
    EngineRecreatesDisplayList({});
    // Compares the array object itself: an empty report does not even replace the list with an
    // equal one.
    EXPECT_EQ(ve::Display::displays().Get(), list.Get());
    // This handle is not in the table, so the shell functions return false. The main display is
    // now the new one, and its sizes read 0 and not those of the former main display.
    EngineRecreatesDisplayList({Handle(0x3000)});
    EXPECT_EQ(ve::Display::get_main()->get_systemWidth(), 0);
    EXPECT_EQ(ve::Display::get_main()->get_renderingHeight(), 0);
}

TEST_F(ScreenAndDisplayApiTest, ANullDisplayListRaisesAndChangesNothing)
{
    const Ref<ve::Display::DisplayArray> before = ve::Display::displays();
    EXPECT_EQ(apitest::CallAndCatch([] { ve::Display::RecreateDisplayList(nullptr); }).rfind("System.NullReferenceException", 0), 0u);
    // The very same array is still in place, so the failure comes before the list is replaced.
    EXPECT_EQ(ve::Display::displays().Get(), before.Get());
}

TEST_F(ScreenAndDisplayApiTest, TheEngineFiresDisplaysUpdatedByNameOnlyWhenSomeoneListens)
{
    CoreScriptingClasses& core = GetCoreScriptingClasses();
    ASSERT_NE(core.displayFireDisplaysUpdated, nullptr);
    ScriptingExceptionRef exception;
    // Goes through the method found by name, as a call from the engine would. With no listener
    // set, it must return without an exception.
    ScriptingMethodCall(core.displayFireDisplaysUpdated).Invoke(&exception);
    EXPECT_FALSE(exception) << "no listener: nothing to call";

    // The listener is a plain function pointer, as the + before the lambda forces, so it can't
    // capture a local; a static needs no capture. It is set to 0 separately because its initial
    // value applies just once in a process that repeats the test.
    static int s_Calls = 0;
    s_Calls = 0;
    ve::Display::onDisplaysUpdated() = ve::Display::DisplaysUpdatedDelegate::Create(+[] { ++s_Calls; });
    ScriptingMethodCall(core.displayFireDisplaysUpdated).Invoke(&exception);
    ScriptingMethodCall(core.displayFireDisplaysUpdated).Invoke(&exception);
    // Two calls after the listener was set, one count for each; the earlier call without a
    // listener adds nothing.
    EXPECT_EQ(s_Calls, 2);
}

TEST_F(ScreenAndDisplayApiTest, RelativeMouseAtIsAlwaysTheOriginOfDisplayZero)
{
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    // The inputs include fractions, negatives, values far beyond the int range and NaN. NaN is
    // unequal to everything, so a component that was passed through or computed from it could not
    // pass the checks for 0.
    const ve::Vector3 inputs[] = {{0.0f, 0.0f, 0.0f}, {640.7f, -3.2f, 9.0f}, {1e20f, -1e20f, 0.0f}, {kNaN, kNaN, kNaN}};
    for (const ve::Vector3& input : inputs)
    {
        const ve::Vector3 relative = ve::Display::RelativeMouseAt(input);
        EXPECT_EQ(relative.x, 0.0f);
        EXPECT_EQ(relative.y, 0.0f);
        EXPECT_EQ(relative.z, 0.0f);
    }
}

TEST_F(ScreenAndDisplayApiTest, TheInstalledScreenQueriesAnswerThroughScreenAndDisplay)
{
    MakeScreen(1024, 768, 132.0f, Rectf(0.0f, 0.0f, 1024.0f, 768.0f));
    s_ShellDisplays[Handle(0x1000)] = {1024, 768, 512, 384};
    s_ShellDisplays[Handle(0x2000)] = {800, 600, 400, 300};
    EngineRecreatesDisplayList({Handle(0x1000), Handle(0x2000)});

    // The screen of 1024 by 768 already exists at this point, so the 0 comes from the default
    // queries and not from a lack of a screen.
    EXPECT_EQ(ve::GetScreenQueries().ScreenWidth(), 0) << "the default until installed";
    ve::InstallEngineScreenQueries();
    // Fetched after the install, so that the reference is to the queries now in force.
    ve::ScreenQueries& queries = ve::GetScreenQueries();
    EXPECT_EQ(queries.ScreenWidth(), 1024);
    EXPECT_EQ(queries.ScreenHeight(), 768);
    EXPECT_EQ(queries.ScreenDpi(), 132.0f);
    EXPECT_EQ(queries.DisplayCount(), 2);
    struct Case
    {
        int32_t index;
        int32_t systemWidth, systemHeight, renderingWidth, renderingHeight;
    } const cases[] = {{0, 1024, 768, 512, 384}, {1, 800, 600, 400, 300}, {2, 0, 0, 0, 0}, {-1, 0, 0, 0, 0}};
    for (const Case& c : cases)
    {
        // Starts at -7, a size no case expects, so an output left untouched for a bad index would
        // be caught: it has to be written as 0.
        int32_t width = -7;
        int32_t height = -7;
        queries.DisplaySystemSize(c.index, width, height);
        EXPECT_EQ(width, c.systemWidth) << c.index;
        EXPECT_EQ(height, c.systemHeight) << c.index;
        queries.DisplayRenderingSize(c.index, width, height);
        EXPECT_EQ(width, c.renderingWidth) << c.index;
        EXPECT_EQ(height, c.renderingHeight) << c.index;
    }
    // The queries pass this on to the same rule as Display::RelativeMouseAt: whatever goes in,
    // here 5 and 6, the origin comes out.
    const ve::Vector3 relative = queries.RelativeMouseAt(ve::Vector3(5.0f, 6.0f, 0.0f));
    EXPECT_EQ(relative.x + relative.y + relative.z, 0.0f);
}
} // namespace
