#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Host/iOS/HostConfiguration.h"
#include "Host/iOS/UserDefaults.h"

// Reports carry the install's cloud user id, which is made and stored in the
// preference store on first use: the whole test program keeps that store in
// a home folder of its own, never in the user's.
namespace
{
class TemporaryHomeEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "crashreporting-home-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            m_Path = pattern;
        ios::CurrentHostConfiguration().homeFolder = m_Path;
        ios::UserDefaults::Standard().Reset();
    }
    void TearDown() override
    {
        ios::UserDefaults::Standard().Reset();
        std::error_code ignored;
        std::filesystem::remove_all(m_Path, ignored);
    }

private:
    std::string m_Path;
};

testing::Environment* const s_Home = testing::AddGlobalTestEnvironment(new TemporaryHomeEnvironment);
} // namespace
