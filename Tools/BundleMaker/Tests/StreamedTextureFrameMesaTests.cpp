#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "App/Shared/ContentNames.h"
#include "PlatformDependent/rUderaVazuda/Tests/MesaGLTestSupport.h"
#include "Runtime/Graphics/Mesh/Tests/GLESDevice/ReferenceImageTestSupport.h"
#include "Runtime/Math/MathConstants.h"
#include "Runtime/Math/Quaternion.h"
#include "Shell/Tests/PlayerProgramSupport.h"
#include "Tools/BundleMaker/Tests/BundleMakerTestSupport.h"

// The cube scene with a textured cube, its texture made twice: once with its
// pixels in its serialized file, once "streamed", its pixels in the resource
// file beside it ("resources.assets.resS") and the stored image data empty.
// The built player draws both on OpenGL ES over Mesa's software driver; the
// frames read back from the folders (the streamed one loose and packed) are
// the same, and under strace the
// player's main thread opens the resource file (to check the range) but
// reads none of its bytes: the file reader's thread does.
namespace
{
constexpr int kStreamedFrameWidth = 160;
constexpr int kStreamedFrameHeight = 120;
constexpr const char* kStreamedTextureName = "Streamed Disc";
constexpr const char* kStreamedResourceFile = "resources.assets.resS";
constexpr size_t kStreamedPixelBytes = 64 * 64 * 4;

GameObjectDescription* FindStreamedSceneObject(std::vector<GameObjectDescription>& objects, const std::string& name)
{
    for (GameObjectDescription& object : objects)
    {
        if (object.name == name)
            return &object;
        if (GameObjectDescription* found = FindStreamedSceneObject(object.children, name))
            return found;
    }
    return nullptr;
}

std::vector<uint8_t> ReadStreamedFileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool HoldsBytes(const std::vector<uint8_t>& haystack, const std::vector<uint8_t>& needle)
{
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

class StreamedTextureFrameMesaTest : public BundleMakerTest
{
protected:
    void SetUp() override
    {
        BundleMakerTest::SetUp();
        const bool haveDisplay = OpenMesaGLContext();
        CloseMesaGLContext();
        if (!haveDisplay)
            GTEST_SKIP() << "no EGL display";
    }

    // The cube turned to show three faces, drawn with an unlit material over
    // a green disc texture that scripts could load as a resource.
    static DataFolderDescription Describe(bool streamed)
    {
        DataFolderDescription description = MakeCubeDataFolderDescription();
        AssetDescription& texture = description.assets.emplace_back();
        texture.kind = "Texture2D";
        texture.name = kStreamedTextureName;
        texture.resourcePath = "StreamedDisc";
        texture.parameters = std::string(R"({"generator": "disc", "width": 64, "height": 64, "color": [0.2, 0.8, 0.3, 1], "readable": false)") +
                             (streamed ? R"(, "streamed": true})" : "}");
        AssetDescription& material = description.assets.emplace_back();
        material.kind = "Material";
        material.name = "Streamed Material";
        material.parameters = std::string(R"({"shader": "Unlit/Texture", "textures": {"_MainTex": {"texture": ")") + kStreamedTextureName + "\"}}}";
        GameObjectDescription* cube = FindStreamedSceneObject(description.scenes[0].roots, ContentNames::kCubeObjectName);
        EXPECT_NE(cube, nullptr);
        if (cube != nullptr)
        {
            cube->localRotation = EulerToQuaternion(Vector3f(Deg2Rad(35.0f), Deg2Rad(40.0f), 0.0f), kOrderDefault);
            for (ComponentDescription& component : cube->components)
                if (component.className == "MeshRenderer")
                    component.fields = R"({"m_Materials": [{"asset": "Streamed Material"}]})";
        }
        return description;
    }

    std::string MakeFolder(bool streamed, ArchiveMode archive = ArchiveMode::kNone)
    {
        const std::string folder = Path(std::string(streamed ? "streamed" : "embedded") + (archive == ArchiveMode::kNone ? "" : "-packed"));
        std::string error;
        EXPECT_EQ(MakeDataFolder(Describe(streamed), "test", folder, archive, false, error), MakeFolderResult::kMade) << error;
        return folder;
    }

    std::string PlayerArguments(const std::string& folder, const std::string& readBack) const
    {
        return "--home '" + Path("home") + "' --data '" + folder + "' --headless --api gles3 --frames 3 --screen " +
               std::to_string(kStreamedFrameWidth) + "x" + std::to_string(kStreamedFrameHeight) + "@1 --read-back '" + readBack + "'";
    }

    // The last frame's read-back, RGBA rows from the top (empty on a failure).
    std::vector<uint8_t> RenderFrame(const std::string& folder)
    {
        const std::string readBack = folder + ".png";
        const player_tests::ProgramRun run = player_tests::RunProgram(VELTO_PLAYER_PROGRAM, PlayerArguments(folder, readBack), Path("."));
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err.find("async texture load"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("No texture data available"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("damaged pixel data"), std::string::npos) << run.err;
        std::vector<uint8_t> pixels;
        int width = 0, height = 0;
        EXPECT_TRUE(ReferenceImages::ReadPng(readBack, pixels, width, height)) << run.err;
        if (width != kStreamedFrameWidth || height != kStreamedFrameHeight)
            return {};
        return pixels;
    }
};

// Pixels where the disc's green shows.
int CountStreamedGreenPixels(const std::vector<uint8_t>& pixels)
{
    int green = 0;
    for (size_t at = 0; at + 4 <= pixels.size(); at += 4)
        green += pixels[at + 1] > 150 && pixels[at] < 100 && pixels[at + 2] < 120;
    return green;
}

TEST_F(StreamedTextureFrameMesaTest, AStreamedTextureDrawsTheFrameOfItsEmbeddedTwin)
{
    const std::string embedded = MakeFolder(false);
    const std::string streamed = MakeFolder(true);

    // The pixels lie in the resource file only; the embedded texture's file
    // holds the same bytes, and there is no resource file beside it.
    const std::vector<uint8_t> resource = ReadStreamedFileBytes(streamed + "/" + kStreamedResourceFile);
    ASSERT_EQ(resource.size(), kStreamedPixelBytes);
    EXPECT_FALSE(std::filesystem::exists(embedded + "/" + kStreamedResourceFile));
    EXPECT_TRUE(HoldsBytes(ReadStreamedFileBytes(embedded + "/resources.assets"), resource));
    EXPECT_FALSE(HoldsBytes(ReadStreamedFileBytes(streamed + "/resources.assets"), resource));
    // Smaller by the pixels, less the stored place of the resource file.
    EXPECT_GE(std::filesystem::file_size(embedded + "/resources.assets") + 64,
              std::filesystem::file_size(streamed + "/resources.assets") + kStreamedPixelBytes);

    const std::vector<uint8_t> fromEmbedded = RenderFrame(embedded);
    const std::vector<uint8_t> fromStreamed = RenderFrame(streamed);
    ASSERT_FALSE(fromEmbedded.empty());
    ASSERT_FALSE(fromStreamed.empty());
    EXPECT_GT(CountStreamedGreenPixels(fromEmbedded), 200) << "the cube shows the texture";
    EXPECT_TRUE(fromEmbedded == fromStreamed) << "the streamed texture draws the same frame";

    // Packed, the resource file is read from the archive under the same name.
    const std::vector<uint8_t> fromPacked = RenderFrame(MakeFolder(true, ArchiveMode::kLz4));
    ASSERT_FALSE(fromPacked.empty());
    EXPECT_TRUE(fromEmbedded == fromPacked) << "the streamed texture draws the same frame from the archive";
}

// Without a resource path the texture the material names is no resource: it
// is made with the material into the start-up assets, and the cube still
// shows its texels, not the white default.
TEST_F(StreamedTextureFrameMesaTest, ATextureAMaterialNamesOutsideTheResourcesDrawsItsTexels)
{
    DataFolderDescription description = Describe(false);
    for (AssetDescription& asset : description.assets)
        if (asset.name == kStreamedTextureName)
            asset.resourcePath.clear();
    const std::string folder = Path("scene-texture");
    std::string error;
    ASSERT_EQ(MakeDataFolder(description, "test", folder, ArchiveMode::kNone, false, error), MakeFolderResult::kMade) << error;
    const std::vector<uint8_t> frame = RenderFrame(folder);
    ASSERT_FALSE(frame.empty());
    EXPECT_GT(CountStreamedGreenPixels(frame), 200) << "the cube shows the texture";
}

// One system call of the trace: the thread, the call's name, its first
// argument, the quoted path (openat) and the result.
struct TracedCall
{
    int thread = 0;
    std::string name;
    std::string text;
    long result = -1;
};

// strace -f writes a call that another thread interrupts as "<unfinished
// ...>" and its rest as "<... name resumed>"; the two are joined here.
std::vector<TracedCall> ReadTrace(const std::string& path)
{
    std::vector<TracedCall> calls;
    std::map<int, std::string> unfinished;
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line))
    {
        std::istringstream stream(line);
        int thread = 0;
        if (!(stream >> thread))
            continue;
        std::string rest;
        std::getline(stream, rest);
        rest.erase(0, rest.find_first_not_of(' '));
        const size_t cut = rest.find(" <unfinished ...>");
        if (cut != std::string::npos)
        {
            unfinished[thread] = rest.substr(0, cut);
            continue;
        }
        if (rest.rfind("<... ", 0) == 0)
        {
            const size_t resumed = rest.find("resumed>");
            if (resumed == std::string::npos)
                continue;
            rest = unfinished[thread] + rest.substr(resumed + 8);
            unfinished.erase(thread);
        }
        TracedCall call;
        call.thread = thread;
        const size_t open = rest.find('(');
        if (open == std::string::npos)
            continue;
        call.name = rest.substr(0, open);
        call.text = rest;
        const size_t equals = rest.rfind(" = ");
        if (equals != std::string::npos)
            call.result = std::strtol(rest.c_str() + equals + 3, nullptr, 10);
        calls.push_back(call);
    }
    return calls;
}

int TracedFirstArgument(const TracedCall& call)
{
    return std::atoi(call.text.c_str() + call.name.size() + 1);
}

TEST_F(StreamedTextureFrameMesaTest, ThePlayersMainThreadReadsNoneOfTheStreamedBytes)
{
    struct stat info;
    if (stat("/usr/bin/strace", &info) != 0)
        GTEST_SKIP() << "no /usr/bin/strace to watch the player's reads";
    const std::string streamed = MakeFolder(true);
    const std::string trace = Path("trace.txt");
    // The leak checker does not run under a tracer.
    const player_tests::ProgramRun run = player_tests::RunProgram(
        "/usr/bin/strace",
        "-f -qq -s 256 -E ASAN_OPTIONS=detect_leaks=0 -e trace=execve,openat,read,pread64,close,prctl -o '" + trace + "' '" +
            VELTO_PLAYER_PROGRAM + "' " + PlayerArguments(streamed, streamed + ".png"),
        Path("."));
    const std::vector<TracedCall> calls = ReadTrace(trace);
    if (run.exitCode != 0 && calls.empty())
        GTEST_SKIP() << "strace cannot trace here: " << run.err;
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ASSERT_FALSE(calls.empty());

    // The main thread is the process's first; names come from PR_SET_NAME.
    const int mainThread = calls.front().thread;
    std::map<int, std::string> names;
    std::map<int, bool> resourceFds;
    std::map<int, size_t> bytesByThread;
    int mainThreadOpens = 0;
    for (const TracedCall& call : calls)
    {
        if (call.name == "prctl" && call.text.find("PR_SET_NAME, \"") != std::string::npos)
        {
            const size_t start = call.text.find("PR_SET_NAME, \"") + 14;
            names[call.thread] = call.text.substr(start, call.text.find('"', start) - start);
        }
        else if (call.name == "openat" && call.text.find(std::string("/") + kStreamedResourceFile + "\"") != std::string::npos && call.result >= 0)
        {
            resourceFds[static_cast<int>(call.result)] = true;
            mainThreadOpens += call.thread == mainThread;
        }
        else if (call.name == "close")
            resourceFds.erase(TracedFirstArgument(call));
        else if ((call.name == "read" || call.name == "pread64") && resourceFds.count(TracedFirstArgument(call)) != 0 && call.result > 0)
            bytesByThread[call.thread] += static_cast<size_t>(call.result);
    }
    EXPECT_GE(mainThreadOpens, 1) << "the main thread checks the range against the file";
    EXPECT_EQ(bytesByThread[mainThread], 0u) << "the main thread read streamed bytes";
    size_t readElsewhere = 0;
    for (const auto& [thread, bytes] : bytesByThread)
    {
        if (thread == mainThread)
            continue;
        readElsewhere += bytes;
        EXPECT_EQ(names[thread].rfind("AsyncRe", 0), 0u) << "read by thread " << thread << " named " << names[thread];
    }
    EXPECT_EQ(readElsewhere, kStreamedPixelBytes);
}
} // namespace
