#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "Host/iOS/Application.h"
#include "Host/iOS/Assertion.h"
#include "Host/iOS/Bundle.h"
#include "Host/iOS/HostConfiguration.h"
#include "Host/iOS/HostFiles.h"
#include "Host/iOS/NotificationCenter.h"
#include "Host/iOS/PropertyList.h"
#include "Host/iOS/RunLoop.h"
#include "Host/iOS/Screen.h"
#include "Host/iOS/UserDefaults.h"
#include "PlatformDependent/rUderaVazuda/EntryLayerState.h"
#include "PlatformDependent/rUderaVazuda/PlatformServices.h"
#include "PlatformDependent/rUderaVazuda/ScreenManagerIPhone.h"
#include "Runtime/Graphics/ScreenManager/ScreenManager.h"
#include "Shell/ShellState.h"

// In-process shell tests that need no engine: a bundle folder with an info
// dictionary, an application without running its loop, and assertions that
// throw so that a misuse stops the call that made it.
namespace shell_unit
{
struct Asserted : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

inline void ThrowOnShellAssertion(const ios::AssertionFailure& failure)
{
    throw Asserted(failure.text);
}

class ShellUnitTest : public ::testing::Test
{
    Seam<ShellServices>::ScopedOverride m_ShellServicesSeam;

protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/velto-shell-unit-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Root = pattern;
        m_Bundle = m_Root + "/App";
        ios::MakeDirectories(m_Bundle);
        ios::HostConfiguration& configuration = ios::CurrentHostConfiguration();
        configuration = ios::HostConfiguration();
        configuration.homeFolder = m_Root + "/home";
        ios::Bundle::SetMainPath(m_Bundle);
        ios::Screen::ResetScreens(ios::ScreenSpec());
        m_AssertionHandlerServicesSeam->handle = &ThrowOnShellAssertion;
        // The engine's screen manager holds the autorotation set the shell reads.
        InstallScreenManagerIPhone();
        ScreenManager::Create();
    }
    void TearDown() override
    {
        ios::NotificationCenter::Default().Reset();
        m_ShellServicesSeam.Install(ShellServices());
        ResetShellState();
        ResetPlatformScreenState();
        ScreenManager::Destroy();
        ios::Application::Shutdown();
        ios::RunLoop::Main().Reset();
        ios::UserDefaults::Standard().Reset();
        ios::Bundle::SetMainPath("");
        std::filesystem::remove_all(m_Root);
    }
    // Writes the bundle's info dictionary (read again from now on).
    void WriteInfo(const ios::Ref<ios::Dictionary>& info)
    {
        ASSERT_TRUE(ios::WriteFileReplacing(m_Bundle + "/Info.plist", ios::WritePropertyList(ios::Value(info))));
        ios::Bundle::SetMainPath(m_Bundle);
    }
    void WriteBundleFile(const std::string& name, const std::string& contents)
    {
        ASSERT_TRUE(ios::WriteFileReplacing(m_Bundle + "/" + name, contents));
    }
    ios::Application& LaunchApplication()
    {
        if (!m_Application)
            m_Application = ios::Application::Launch(ios::MakeRef<ios::ApplicationDelegate>());
        return *m_Application;
    }

    std::string m_Root;
    std::string m_Bundle;
    ios::Ref<ios::Application> m_Application;
    Seam<ios::AssertionHandlerServices>::ScopedOverride m_AssertionHandlerServicesSeam;
};
} // namespace shell_unit
