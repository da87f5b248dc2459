#pragma once

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <png.h>

#include "Runtime/Math/MathConstants.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Tools/BundleMaker/DataFolderDescription.h"

// What the player tests write into a scripted event feed and read back of the
// frames the player wrote: the feed's lines with one finger (id 1) at points
// from the screen's top left, the menu's places on the screen, and the PNG
// frames.
namespace player_tests
{
// A feed line's time, seconds with three decimals.
inline std::string Seconds(float at)
{
    std::ostringstream text;
    text.precision(3);
    text << std::fixed << at;
    return text.str();
}

inline std::string TouchLine(float at, const char* phase, const Vector2f& point)
{
    return Seconds(at) + " touch " + phase + " id=1 x=" + std::to_string(static_cast<int>(std::lround(point.x))) +
           " y=" + std::to_string(static_cast<int>(std::lround(point.y))) + "\n";
}

// The app as made opens on its splash, which loads the menu this long after
// the start.
constexpr float kSplashSeconds = 3.0f;

// The feed with every line's time `by` seconds later.
inline std::string ShiftedFeed(const std::string& feed, float by)
{
    std::istringstream lines(feed);
    std::string shifted;
    std::string line;
    while (std::getline(lines, line))
    {
        const size_t space = line.find(' ');
        if (space == std::string::npos)
            continue;
        shifted += Seconds(std::stof(line.substr(0, space)) + by) + line.substr(space) + "\n";
    }
    return shifted;
}

// A press and its release a tenth of a second later.
inline std::string Tap(float at, const Vector2f& point)
{
    return TouchLine(at, "began", point) + TouchLine(at + 0.1f, "ended", point);
}

// A press, `ticks` even moves over `by`, one a frame at `rate` frames a
// second, and the release a frame after the last.
inline std::string Drag(float at, const Vector2f& from, const Vector2f& by, int ticks = 20, float rate = 30.0f)
{
    std::string feed = TouchLine(at, "began", from);
    for (int tick = 1; tick <= ticks; ++tick)
        feed += TouchLine(at + static_cast<float>(tick) / rate, "moved", from + by * (static_cast<float>(tick) / static_cast<float>(ticks)));
    return feed + TouchLine(at + static_cast<float>(ticks + 1) / rate, "ended", from + by);
}

// Where a camera at `camera` looking along +z with a vertical field of view
// of 60 degrees (the menu's) shows a point on a screen of `screen` points.
inline Vector2f MenuScreenPoint(const Vector3f& camera, const Vector3f& world, const Vector2f& screen)
{
    const Vector3f local = world - camera;
    const float halfHeight = local.z * std::tan(Deg2Rad(30.0f));
    const float halfWidth = halfHeight * screen.x / screen.y;
    return Vector2f(0.5f * screen.x * (1.0f + local.x / halfWidth), 0.5f * screen.y * (1.0f - local.y / halfHeight));
}

inline const GameObjectDescription* FindRoot(const SceneDescription& scene, const std::string& name)
{
    for (const GameObjectDescription& root : scene.roots)
        if (root.name == name)
            return &root;
    return nullptr;
}

// A PNG frame as RGBA rows from the top; empty when the file does not read.
struct Picture
{
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;
};

inline Picture ReadPicture(const std::filesystem::path& path)
{
    Picture picture;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return picture;
    image.format = PNG_FORMAT_RGBA;
    picture.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr))
    {
        png_image_free(&image);
        return Picture{};
    }
    picture.width = image.width;
    picture.height = image.height;
    return picture;
}
} // namespace player_tests
