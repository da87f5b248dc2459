#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Host/iOS/Clock.h"
#include "Host/iOS/Device.h"
#include "Host/iOS/HostConfiguration.h"
#include "Host/iOS/NotificationCenter.h"
#include "Host/iOS/RunLoop.h"
#include "Host/iOS/Screen.h"
#include "Host/iOS/UserDefaults.h"

namespace ios::test
{

// A fresh, empty folder under the system's temporary folder, removed with the object.
class TemporaryFolder
{
public:
    TemporaryFolder()
    {
        char pattern[] = "/tmp/velto-ios-test-XXXXXX";
        const char* made = mkdtemp(pattern);
        m_Path = made != nullptr ? made : "";
    }
    ~TemporaryFolder()
    {
        std::error_code ignored;
        if (!m_Path.empty())
            std::filesystem::remove_all(m_Path, ignored);
    }
    const std::string& Path() const { return m_Path; }

private:
    std::string m_Path;
};

// Every platform test starts from an empty run loop and notification center,
// a virtual clock at 0 ticking at 60 Hz, the default configuration and a home
// folder of its own.
class PlatformTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RunLoop::Main().Reset();
        NotificationCenter::Default().Reset();
        Clock::Main().SetTickRate(60.0);
        Clock::Main().UseVirtualTime();
        CurrentHostConfiguration() = HostConfiguration();
        CurrentHostConfiguration().homeFolder = m_Home.Path();
        UserDefaults::Standard().Reset();
        Screen::ResetScreens(ScreenSpec());
        Device::Current().Reset();
    }
    void TearDown() override
    {
        RunLoop::Main().Reset();
        NotificationCenter::Default().Reset();
        UserDefaults::Standard().Reset();
    }

    TemporaryFolder m_Home;
};

} // namespace ios::test
