#pragma once

#include <cstdint>

// The profiler's 29 categories. Every marker belongs to one; the id is the
// index into the category table.
enum ProfilerCategoryId : uint16_t
{
    kProfilerCategoryRendering = 0,
    kProfilerCategoryScripts = 1,
    kProfilerCategoryUI = 2,
    kProfilerCategoryPhysics = 3,
    kProfilerCategoryAnimation = 4,
    kProfilerCategoryAudio = 5,
    kProfilerCategoryVideo = 6,
    kProfilerCategoryParticles = 7,
    kProfilerCategoryLighting = 8,
    kProfilerCategoryNetwork = 9,
    kProfilerCategoryLoading = 10,
    kProfilerCategoryJobs = 11,
    kProfilerCategoryMemory = 12,
    kProfilerCategoryGarbageCollection = 13,
    kProfilerCategoryInput = 14,
    kProfilerCategoryFileIO = 15,
    kProfilerCategoryRenderThread = 16,
    kProfilerCategoryProfiler = 17,
    kProfilerCategoryShaders = 18,
    kProfilerCategoryTextures = 19,
    kProfilerCategoryMeshes = 20,
    kProfilerCategoryScenes = 21,
    kProfilerCategoryFrame = 22,
    kProfilerCategoryPlayerLoop = 23,
    kProfilerCategoryPhysics2D = 24,
    kProfilerCategoryGlobalIllumination = 25,
    kProfilerCategoryPlugins = 26,
    kProfilerCategoryThreads = 27,
    kProfilerCategoryOther = 28,

    kProfilerCategoryCount = 29,
};

// A category's entry: its display name and its colour word, 0xRRGGBBAA (red
// in the most significant byte, alpha in the least).
struct ProfilerCategory
{
    const char* name;
    uint32_t color;
};

// The table of kProfilerCategoryCount entries, indexed by category id.
const ProfilerCategory* GetProfilerCategories();
// The entry of a category id; an id past the table answers the "Other" entry.
const ProfilerCategory& GetProfilerCategory(uint16_t categoryId);
