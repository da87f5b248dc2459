#include <gtest/gtest.h>

#include <string>

#include "Shell/Tests/PlayerProgramSupport.h"
#include "Tools/BundleMaker/BundleMaker.h"
#include "Tools/BundleMaker/SceneComponents.h"
#include "Tools/BundleMaker/Tests/BundleMakerTestSupport.h"

// A text whose characters the built-in font lacks: the player looks them up
// in the system's fonts (the system font index the text rendering builds
// through fontconfig), and what that lookup loaded is let go at the end of
// the run, which ends cleanly; RunProgram fails the test on a leak report of
// the sanitizer build.
namespace
{
using FontFallbackPlayerTest = BundleMakerTest;

TEST_F(FontFallbackPlayerTest, ATextTheBuiltinFontLacksFallsBackToTheSystemsFontsAndTheRunEndsWithNothingLeft)
{
    DataFolderDescription description = MakeCubeDataFolderDescription();
    GameObjectDescription sign;
    sign.name = "Sign";
    // Two CJK ideographs, which the built-in font does not hold.
    AddTextMesh(sign, TextMeshSettings{"\xE6\x97\xA5\xE6\x9C\xAC", 0.05f, 32, 4, 1, ColorRGBAf(1.0f, 0.5f, 0.0f, 1.0f)});
    description.scenes[0].roots.push_back(sign);
    std::string error;
    ASSERT_EQ(MakeDataFolder(description, "test", DataFolder(), ArchiveMode::kNone, false, error), MakeFolderResult::kMade) << error;

    const player_tests::ProgramRun run = player_tests::RunProgram(
        VELTO_PLAYER_PROGRAM, "--home '" + Path("home") + "' --data '" + DataFolder() + "' --headless --api none --frames 10", Path("."));
    EXPECT_EQ(run.exitCode, 0) << run.err;
}
} // namespace
