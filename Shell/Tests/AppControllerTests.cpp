/*
 * Calls single VeltoAppController methods without launching the shell and checks their assertions,
 * notifications and answers. An installed handler turns a failed assertion into a C++ exception
 * that carries its text, file and line, so a test can catch it and compare the whole string. The
 * controller, the notification centre and the run loop work on process-wide state, which TearDown
 * resets between tests.
 */
#include <stdexcept>

#include <gtest/gtest.h>

#include "Host/iOS/Assertion.h"
#include "Host/iOS/NotificationCenter.h"
#include "Host/iOS/RunLoop.h"
#include "PlatformDependent/rUderaVazuda/PlatformServices.h"
#include "Shell/VeltoAppController.h"

namespace
{
// A type of its own, so the catch clauses take assertions and let other runtime errors fail the
// test.
struct Asserted : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// Throwing leaves the asserting method at once. The text has the form "message @file:line", as in
// "Use createUI @VeltoAppController:112", so the expected strings change with the file and line
// the assertion reports.
void ThrowOnAssertion(const ios::AssertionFailure& failure)
{
    throw Asserted(failure.text + " @" + failure.file + ":" + std::to_string(failure.line));
}

class AppControllerTest : public ::testing::Test
{
    Seam<ShellServices>::ScopedOverride m_ShellServicesSeam;

protected:
    void SetUp() override { m_AssertionHandlerServicesSeam->handle = &ThrowOnAssertion; }
    // m_Application still holds its reference while the application is shut down, since the
    // fixture's members are destroyed after TearDown.
    void TearDown() override
    {
        ios::NotificationCenter::Default().Reset();
        m_ShellServicesSeam.Install(ShellServices());
        ResetShellState();
        ios::Application::Shutdown();
        ios::RunLoop::Main().Reset();
    }
    // An application with a delegate that does nothing, for the calls that
    // take one.
    ios::Application& Application()
    {
        // Launched at the first call and kept, so tests that pass no application never launch one.
        if (!m_Application)
            m_Application = ios::Application::Launch(ios::MakeRef<ios::ApplicationDelegate>());
        return *m_Application;
    }
    ios::Ref<ios::Application> m_Application;
    Seam<ios::AssertionHandlerServices>::ScopedOverride m_AssertionHandlerServicesSeam;
};

// Claims to implement one retired method, the name given to the constructor, which is how Init
// finds out about an outdated subclass.
class RetiredController : public VeltoAppController
{
public:
    explicit RetiredController(const char* retired) : m_Retired(retired) {}
    bool AnswersRetiredMethod(const char* name) const override { return std::string(name) == m_Retired; }

private:
    std::string m_Retired;
};

// Each case must assert with the name of its replacement method. The plain controller at the end
// answers no retired name, so its Init passes and puts it into the shell state.
TEST_F(AppControllerTest, ASubclassAnsweringARetiredMethodAssertsAtInit)
{
    const char* cases[][2] = {
        {"createVeltoViewImpl", "createVeltoViewImpl is deprecated and will not be called. Override createVeltoView @VeltoAppController:106"},
        {"createViewHierarchyImpl",
         "createViewHierarchyImpl is deprecated and will not be called. Override willStartWithViewController @VeltoAppController:109"},
        {"createViewHierarchy", "createViewHierarchy is deprecated and will not be implemented. Use createUI @VeltoAppController:112"},
    };
    for (const auto& test : cases)
    {
        ios::Ref<RetiredController> controller = ios::MakeRef<RetiredController>(test[0]);
        try
        {
            controller->Init();
            ADD_FAILURE() << test[0];
        }
        catch (const Asserted& assertion)
        {
            EXPECT_STREQ(assertion.what(), test[1]);
        }
    }
    ios::Ref<VeltoAppController> plain = ios::MakeRef<VeltoAppController>();
    EXPECT_NO_THROW(plain->Init());
    EXPECT_EQ(GetShellState().appController, plain.Get());
}

// Nothing has called SelectRenderingAPI on this controller, so there is no answer to give and the
// call asserts.
TEST_F(AppControllerTest, RenderingApiBeforeTheChoiceAsserts)
{
    ios::Ref<VeltoAppController> controller = ios::MakeRef<VeltoAppController>();
    try
    {
        (void)controller->RenderingAPI();
        ADD_FAILURE();
    }
    catch (const Asserted& assertion)
    {
        EXPECT_STREQ(assertion.what(),
                     "[VeltoAppController renderingAPI] called before [VeltoAppController selectRenderingApi] @VeltoAppController+Rendering:148");
    }
}

// The options hold an annotation but no source application. The posted dictionary then has two
// entries, the URL and the annotation, and the missing one is left out rather than stored as an
// empty value.
TEST_F(AppControllerTest, OpenURLPostsOnlyTheEntriesPresent)
{
    ios::Ref<VeltoAppController> controller = ios::MakeRef<VeltoAppController>();
    ios::Ref<ios::Dictionary> posted;
    ios::NotificationCenter::Default().AddObserver(this, kVeltoOnOpenURL, controller.Get(),
                                                   [&](const ios::Notification& notification) { posted = notification.userInfo; });
    ios::Ref<ios::Dictionary> options = ios::MakeRef<ios::Dictionary>();
    options->Set("UIApplicationOpenURLOptionsAnnotationKey", ios::Value("note"));
    EXPECT_TRUE(controller->OpenURL(Application(), "velto://frames", options.Get()));
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->Count(), 2u);
    EXPECT_EQ(posted->Get("url").AsString(), "velto://frames");
    EXPECT_EQ(posted->Get("annotation").AsString(), "note");
    EXPECT_FALSE(posted->Contains("sourceApplication"));
    // The observer's lambda refers to the local posted, so it has to go before the test returns.
    ios::NotificationCenter::Default().RemoveObserver(this);
}

// 30 is 2 + 4 + 8 + 16: the bits for portrait, upside down, landscape right and landscape left
// together.
TEST_F(AppControllerTest, AWindowWithoutARootControllerAllowsAllFourOrientations)
{
    ios::Ref<VeltoAppController> controller = ios::MakeRef<VeltoAppController>();
    ios::Ref<ios::Window> window = ios::MakeRef<ios::Window>();
    EXPECT_EQ(controller->SupportedInterfaceOrientationsForWindow(Application(), window.Get()), 30);
}
} // namespace
