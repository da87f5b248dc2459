/*
 * Serves a small generated movie from a loopback server and plays it through the asset and reader
 * classes. The server handler records each Range header and answers with that slice of the file,
 * so the test can check both the request sizes and the decoded result. Loading has to finish
 * before the asset's values are checked.
 */
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Host/iOS/AVFoundation.h"
#include "Host/iOS/Tests/TestMovieSupport.h"
#include "Shell/Tests/LoopbackServerSupport.h"

namespace
{
// A remote movie is read through the stand-in's libcurl reads: a server
// that answers ranges gets ranged GETs of at most 256 KiB, and the asset
// loads and decodes as a local one does.
TEST(RemoteMovieRange, AServerAnsweringRangesServesTheMovieInRangedReads)
{
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/velto-remote-movie-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    const std::string movie = folder + "/movie.mp4";
    ASSERT_TRUE(test_movie::WriteMovie(movie, 64, 36, 10, 10));
    std::ifstream file(movie, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());

    // Guards the list shared by the server's handler and the test body. Both are declared before
    // the server, so they outlive the handler that holds them by reference.
    std::mutex mutex;
    std::vector<std::string> ranges;
    loopback::LoopbackServer server([&](const loopback::ReceivedRequest& request) {
        const std::string* range = request.Header("Range");
        if (range == nullptr)
            return loopback::Answer("200 OK", "Content-Length: " + std::to_string(bytes.size()) + "\r\n", bytes);
        {
            std::lock_guard<std::mutex> lock(mutex);
            ranges.push_back(*range);
        }
        const size_t dash = range->find('-');
        // Skips the six characters of "bytes=". For "bytes=0-262143" the dash is at index 7, so
        // first is 0 and last is 262143.
        const size_t first = std::stoul(range->substr(6, dash - 6));
        size_t last = std::stoul(range->substr(dash + 1));
        // A range may run past the end of a short file. The end is inclusive, hence the clamp to
        // size - 1 and the + 1 in the length; a start beyond the file yields an empty part.
        if (last >= bytes.size())
            last = bytes.size() - 1;
        const std::string part = first < bytes.size() ? bytes.substr(first, last - first + 1) : std::string();
        return loopback::Answer("206 Partial Content",
                                "Content-Range: bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" + std::to_string(bytes.size()) +
                                    "\r\nContent-Length: " + std::to_string(part.size()) + "\r\n",
                                part);
    });
    ios::URL url;
    ASSERT_TRUE(ios::URL::Parse(server.Url("/movie.mp4"), url));
    ios::Ref<ios::AVURLAsset> asset(new ios::AVURLAsset(url));
    asset->LoadValuesAsynchronously({"tracks", "playable"}, nullptr);
    ios::AVURLAsset::WaitForLoads();
    EXPECT_EQ(asset->StatusOfValue("tracks", nullptr), ios::AVURLAsset::kKeyLoaded);
    EXPECT_EQ(asset->NaturalWidth(), 64);
    // Ten pictures at ten a second make one second.
    EXPECT_NEAR(asset->DurationSeconds(), 1.0, 0.05);
    {
        std::lock_guard<std::mutex> lock(mutex);
        ASSERT_FALSE(ranges.empty());
        // 256 KiB is 262144 bytes, so the inclusive end of the first read is 262143.
        EXPECT_EQ(ranges[0], "bytes=0-262143");
    }
    ios::Ref<ios::AVAssetReader> reader = ios::AVAssetReader::Create(asset.Get(), nullptr);
    ASSERT_NE(reader.Get(), nullptr);
    ASSERT_TRUE(reader->StartReading());
    int pictures = 0;
    while (reader->CopyNextSampleBuffer().Get() != nullptr)
        ++pictures;
    EXPECT_EQ(pictures, 10);
    reader = nullptr;
    std::system(("rm -rf '" + folder + "'").c_str());
}
} // namespace
