#include <gtest/gtest.h>

#include "App/Media/Movies/MovieKitRegistration.h"
#include "Host/ManagedRuntime/ClassLibrary/BinaryStreams.h"
#include "Host/ManagedRuntime/Runtime.h"

namespace
{
class MovieKitEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        managed::InitializeRuntime();
        managed::LoadAssembly(MovieKit::kMovieKitAssembly);
        // Statics made on first use would count as left behind by that test.
        managed::Encoding::GetUTF8();
    }
    void TearDown() override { managed::ShutdownRuntime(); }
};

::testing::Environment* const s_MovieKitEnvironment = ::testing::AddGlobalTestEnvironment(new MovieKitEnvironment);
} // namespace
