#include <gtest/gtest.h>

#include "App/Media/Movies/Tests/MovieKitTestSupport.h"
#include "Host/ManagedRuntime/Runtime.h"

namespace
{
// The engine under the kit's tests, started once for the program.
class MovieKitEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { movietest::StartMovieKitEngine(); }
    void TearDown() override { managed::ShutdownRuntime(); }
};

::testing::Environment* const s_MovieKitEnvironment = ::testing::AddGlobalTestEnvironment(new MovieKitEnvironment);
} // namespace
