#pragma once

#include <cstdint>
#include <map>

#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/Seam.h"
#include "Runtime/Misc/ModuleRegistration.h"

class Camera;
class ShaderPassContext;
struct RenderSurfaceBase;

namespace Prismal
{
class Pass;
}

// Grab passes copy what was rendered so far into a temporary render texture
// ("GrabPass Temp", from the render-texture pool) and hand it to the later
// passes as a texture property: the pass's grab name, or "_GrabTexture" for a
// pass that names none. A named grab is made once per frame and reused; an
// unnamed one grabs anew each time. The textures go back to the pool at the
// end of the frame (ReleaseGrabTextures).
//
// Threads: main thread only; the global grab state has no lock.

// What grabbing needs of the camera being rendered, installed by the camera
// module; without it there is no current camera and every query answers
// "nothing".
struct GrabPassCameraServices
{
    Camera* (*currentCamera)() = nullptr;
    Rectf (*pixelRect)(Camera& camera) = nullptr;
    // The texture the camera renders into when it has one and a current
    // target, else null.
    RenderTexture* (*currentTargetTexture)(Camera& camera) = nullptr;
    int (*defaultTargetColorFormat)(Camera& camera) = nullptr;
    // The camera's setting that allows dynamic scaling (description flag 0x400).
    bool (*allowsDynamicScale)(Camera& camera) = nullptr;
};
VELTO_SEAM(GrabPassCameraServices, GetGrabPassCameraServices, "VeltoCamera")

// Flags of a grab record.
enum GrabRecordFlags : uint8_t
{
    kGrabRecordUnnamed = 1 << 0,
    kGrabRecordGrabbed = 1 << 1,
};

// A grab prepared by a render loop for one grab name: the sheet holding the
// texture property, the surface the pixels go to, the texture's description,
// the rectangle to grab and the flags.
struct GrabRecord
{
    explicit GrabRecord(MemLabelId label) : properties(label) {}

    ShaderPropertySheet properties;
    RenderSurfaceBase* surface = nullptr;
    RenderTextureDesc description;
    RectInt rect{0, 0, 0, 0};
    uint8_t flags = 0;
};

// A render loop's prepared grabs by grab name. Destroying the map destroys
// the records; their textures go back only through ReleaseGrabTextures.
class GrabPassMap
{
public:
    explicit GrabPassMap(MemLabelId label) : m_Label(label) {}
    ~GrabPassMap();
    GrabPassMap(const GrabPassMap&) = delete;
    GrabPassMap& operator=(const GrabPassMap&) = delete;

    // The slot of the name, made empty (null) when new.
    GrabRecord*& InsertOrFind(int32_t nameID) { return m_Records[nameID]; }
    GrabRecord* Find(int32_t nameID) const;
    size_t GetCount() const { return m_Records.size(); }
    MemLabelId GetMemoryLabel() const { return m_Label; }

private:
    MemLabelId m_Label;
    std::map<int32_t, GrabRecord*> m_Records;
};

// The description a grab texture is made with: the active render texture's
// size, anti-aliasing, dimension and colour format, else the camera's pixel
// size and default target format; flags 0x82, with 0x400 when dynamic
// scaling is allowed and the device can do it, and 0x4 when the colour format
// is not the device's default.
RenderTextureDesc MakeGrabTextureDesc(Camera* camera);
// The grab texture for the name (made and, with copyNow, filled); null when
// the pool has none. alreadyGrabbed tells that a named grab of this frame was
// reused.
RenderTexture* GrabIntoTemporary(Camera* camera, int32_t nameID, bool unnamed, bool copyNow, bool& alreadyGrabbed);
// The road of pass application without a prepared map: grabs now and sets
// the texture on the context's sheet. Nothing without a current camera.
void GrabPassImmediate(const FastPropertyName* name, ShaderPassContext& context);
// 1 when the map holds (or now holds) a record for the pass's grab name, 0
// when no usable texture could be had.
int PrepareGrabPass(GrabPassMap& map, const Prismal::Pass& pass, Camera* camera);
// Grabs into the prepared record on its first use (every use for an unnamed
// grab) and sets its texture on the context's sheet.
void ApplyPreparedGrabPass(const FastPropertyName* name, ShaderPassContext& context, GrabPassMap& map);
// Every grab texture back to the pool; the named list emptied.
void ReleaseGrabTextures();
// Forgets the grab textures without returning them (shut-down).
void ResetGrabTextures();
// Lets pass application reach the two grab roads and engine clean-up forget
// the grab textures (the platform layer calls it before the engine starts).
void InstallGrabPasses();

// The module's start-up parts (its descriptor's STARTUP): it fills the grab
// roads and their clean-up (InstallGrabPasses) when the player starts, before
// the engine (FillSeamAtPlayerStart).
void RegisterGrabPassModule(ModuleRegistration& registration);
