#pragma once

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Utilities/dynamic_array.h"

class Object;
class RenderTexture;
class ShaderPassContext;
struct RenderLoopContext;

// Kinds of image effects, in running order within a list.
enum ImageFilterKind : int32_t
{
    kImageFilterOpaque = 0,
    kImageFilterOther = 1,
    kImageFilterAfterScale = 2,
};

// One registered image effect: the callback renders from source to
// destination (null for either is the back buffer) and gets the component as
// its first argument.
struct ImageFilter
{
    using Callback = void (*)(Object* component, RenderTexture* source, RenderTexture* destination);

    Object* component = nullptr;
    Callback callback = nullptr;
    // The effect's output is low dynamic range.
    bool transformsToLDR = false;
    int32_t kind = kImageFilterOther;
    // The component's index in its game object's component list (-1 when
    // absent), taken when the effect is added.
    int32_t componentIndex = -1;
};

// The camera's image filters: the opaque list (kind 0) and the final list
// (kinds 1 and 2), each ordered by kind, then component index; an entry of
// the same key goes after the ones already there.
struct ImageFilters
{
    dynamic_array<ImageFilter> opaqueFilters{kMemRenderer};
    dynamic_array<ImageFilter> filters{kMemRenderer};

    void AddImageFilter(const ImageFilter& filter);
    // Removes the entry of the component and callback from whichever list
    // holds it; answers whether there was one.
    bool RemoveImageFilter(Object* component, ImageFilter::Callback callback);
    bool HasImageFilters() const { return !opaqueFilters.empty() || !filters.empty(); }

    // Runs one list from source to destination through "ImageEffects Temp"
    // temporaries; an empty list copies when the two differ. Built with the
    // image effects (Runtime/Camera/ImageEffects), which the cameras do not
    // link.
    static void DoRender(ShaderPassContext& context, RenderTexture* source, RenderTexture* destination,
                         const dynamic_array<ImageFilter>& list);
};

// What a camera keeps of its render loop between frames: the context of the
// frame being drawn (null between frames, made and dropped by the render
// loop code) and its image filters. Every camera owns one from construction.
struct CameraRenderLoop
{
    RenderLoopContext* context = nullptr;
    ImageFilters imageFilters;

    ImageFilters& GetImageFilters() { return imageFilters; }
};

// Made with each camera ("NewDelete"); destroying null is ignored.
CameraRenderLoop* CreateCameraRenderLoop();
void DestroyCameraRenderLoop(CameraRenderLoop* loop);
