/*
 * Holds the constant category table and answers lookups by index, so its rows must stay in the
 * order of ProfilerCategoryId.
 */
#include "Runtime/Profiler/ProfilerCategory.h"

namespace
{
// Plain names after the engine areas whose markers they hold: "Profiler" holds
// the statistics-collection markers, "Frame" the frame-time marker.
constexpr ProfilerCategory kCategories[kProfilerCategoryCount] = {
    {"Rendering", 0x4CAF50FF},
    {"Scripts", 0x3F8FD9FF},
    {"UI", 0xB060D0FF},
    {"Physics", 0xE8A33AFF},
    {"Animation", 0x49C6C2FF},
    {"Audio", 0x2E7D6EFF},
    {"Video", 0x8C5A3CFF},
    {"Particles", 0xE0585BFF},
    {"Lighting", 0xF2D23EFF},
    {"Network", 0x6F7FD6FF},
    {"Loading", 0x9E9E9EFF},
    {"Jobs", 0x7CB342FF},
    {"Memory", 0xD98A6AFF},
    {"Garbage Collection", 0xC2185BFF},
    {"Input", 0x5C9DB8FF},
    {"File IO", 0x8D6E63FF},
    {"Render Thread", 0x388E3CFF},
    {"Profiler", 0x607D8BFF},
    {"Shaders", 0x9575CDFF},
    {"Textures", 0xFF8A65FF},
    {"Meshes", 0x4DB6ACFF},
    {"Scenes", 0xA1887FFF},
    {"Frame", 0xB0BEC5FF},
    {"Player Loop", 0x64B5F6FF},
    {"Physics 2D", 0xFFB74DFF},
    {"Global Illumination", 0xFFD54FFF},
    {"Plug-ins", 0xBA68C8FF},
    {"Threads", 0x81C784FF},
    {"Other", 0x757575FF},
};
} // namespace

const ProfilerCategory* GetProfilerCategories()
{
    // The caller bounds its own index by kProfilerCategoryCount, as AddCategoryCreatedCallback
    // does. A row missing from the table would still compile and leave a null name at the end.
    return kCategories;
}

const ProfilerCategory& GetProfilerCategory(uint16_t categoryId)
{
    // The id is unsigned, so one comparison covers the range: 28 answers its own row, and 29 or
    // 65535 answers row 28.
    return kCategories[categoryId < kProfilerCategoryCount ? categoryId : static_cast<uint16_t>(kProfilerCategoryOther)];
}
