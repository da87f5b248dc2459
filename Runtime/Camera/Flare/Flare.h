#pragma once

#include <cstdint>
#include <map>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Light/Light.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Utilities/dynamic_array.h"

class Camera;
class Texture;
class Transform;

// One image of a flare, placed along the line from the source through the
// screen centre (position 0 on the source, 1 on the centre).
struct FlareElement
{
    uint32_t imageIndex = 0;
    float position = 0.0f;
    float size = 10.0f;
    ColorRGBAf color = ColorRGBAf(1, 1, 1, 1);
    bool useLightColor = true;
    bool rotate = false;
    bool zoom = true;
    bool fade = true;

    static const char* GetTypeString() { return "FlareElement"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(imageIndex, "m_ImageIndex");
        transfer.Transfer(position, "m_Position");
        transfer.Transfer(size, "m_Size");
        transfer.Transfer(color, "m_Color");
        transfer.Transfer(useLightColor, "m_UseLightColor");
        transfer.Transfer(rotate, "m_Rotate");
        transfer.Transfer(zoom, "m_Zoom");
        transfer.Transfer(fade, "m_Fade");
        transfer.Align();
    }
};

// A lens-flare asset: the texture holding its images, how the images are
// laid out in it ("m_TextureLayout", below), its elements and whether fog
// dims it.
class Flare : public NamedObject
{
    VELTO_DECLARE_OBJECT_CLASS(Flare, NamedObject)
    VELTO_DECLARE_OBJECT_TRANSFER()
    VELTO_DECLARE_OBJECT_JSON_READ()
public:
    static constexpr int32_t kPersistentTypeID = 121;

    Flare(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode), m_Elements(kMemDefault) {}

    Texture* GetTexture() const;
    void SetTexture(Texture* texture) { m_FlareTexture = PPtr<Texture>(texture); }
    int32_t GetTextureLayout() const { return m_TextureLayout; }
    void SetTextureLayout(int32_t layout) { m_TextureLayout = layout; }
    bool GetUseFog() const { return m_UseFog; }
    void SetUseFog(bool useFog) { m_UseFog = useFog; }
    const dynamic_array<FlareElement>& GetElements() const { return m_Elements; }
    dynamic_array<FlareElement>& GetElements() { return m_Elements; }

private:
    PPtr<Texture> m_FlareTexture;
    int32_t m_TextureLayout = 0;
    dynamic_array<FlareElement> m_Elements;
    bool m_UseFog = true;
};

template <class TransferFunction> void Flare::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_FlareTexture, "m_FlareTexture");
    transfer.Transfer(m_TextureLayout, "m_TextureLayout");
    transfer.Transfer(m_Elements, "m_Elements");
    transfer.Transfer(m_UseFog, "m_UseFog");
    transfer.Align();
}

// On a camera's game object: the camera draws flares while it is enabled.
class FlareLayer : public Behaviour
{
    VELTO_DECLARE_OBJECT_CLASS(FlareLayer, Behaviour)
    VELTO_DECLARE_OBJECT_TRANSFER()
    VELTO_DECLARE_OBJECT_JSON_READ()
public:
    static constexpr int32_t kPersistentTypeID = 124;

    FlareLayer(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}

protected:
    void AddToManager() override;
    void RemoveFromManager() override;
};

template <class TransferFunction> void FlareLayer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

void RegisterClass_Flare(const char* moduleName);
void RegisterClass_FlareLayer(const char* moduleName);

// One flare source of the manager.
struct FlareSlot
{
    ColorRGBAf color;
    // The source's world position, or for a directional source its forward
    // direction; refreshed each frame.
    Vector3f position;
    InstanceID flare;
    Transform* transform;
    uint32_t layerMask;
    // Layers whose colliders do not occlude.
    uint32_t ignoreLayers;
    float brightness;
    float fadeSpeed;
    int32_t systemIndex;
    uint8_t directional;
    uint8_t used;
};

// What a visibility test reads of one slot.
struct FlareVisibilityInput
{
    bool directional;
    // The source in the camera's viewport: x, y in [0, 1] on screen, z the
    // distance along the view.
    Vector3f viewport;
    float farClip;
    // The camera position and the source's position (or, directional, its
    // forward direction).
    Vector3f cameraPosition;
    Vector3f sourcePosition;
    uint32_t ignoreLayers;
};

// 1 when the source is on screen (strictly inside the viewport's x and y),
// in front of the camera within the far clip (or directional) and the occluder test reports no hit
// on the ray towards it (directional: against the direction, 10,000 long);
// otherwise 0. occluded is called with the ray's origin, unit direction,
// length and the layers that occlude.
float ComputeFlareTarget(const FlareVisibilityInput& input, bool (*occluded)(void* context, const Vector3f& origin, const Vector3f& direction,
                                                                              float length, int32_t layers),
                         void* context);
// Moves the brightness towards the target: up by step (at most 1), down by
// half the step (at least 0).
float StepFlareBrightness(float brightness, float target, float step);

// The image's rectangle of a texture layout, in texture units after the
// half-texel inset and the v flip (x, y: u0, v0; width, height to u1, v1).
Rectf FlareImageRect(int32_t layout, uint32_t imageIndex, const Vector2f& halfTexel);

// One flare's geometry input.
struct FlareGeometryInput
{
    Matrix4x4f view;
    Matrix4x4f inverseView;
    float brightness;
    ColorRGBAf color;
    int32_t textureLayout;
    float fogDensity;
    float twiceNearClip;
    bool directional;
    bool useFog;
    bool linearColorSpace;
    bool stereo;
    Vector3f position;
    Vector2f halfTexel;
    const FlareElement* elements;
    int32_t elementCount;
};
constexpr int kFlareVertexStride = 24;
constexpr uint32_t kFlareVertexChannels = 25;

// Writes 4 vertices (position, colour, texture coordinate) and 6 indices
// per element; the indices count from the flare's first vertex.
void BuildFlareGeometry(const FlareGeometryInput& input, uint8_t* vertices, uint16_t* indices);

// The flare sources of the world and, per flare-drawing camera, the
// brightness of each (0 invisible, 1 fully visible). Lights reach it through
// the LightFlareManager face.
//
// Threads: main thread; the visibility and geometry jobs touch disjoint slots.
class FlareManager final : public LightFlareManager
{
public:
    FlareManager();
    ~FlareManager() override;

    int AddFlare() override { return AddFlare(0); }
    int AddFlare(int32_t systemIndex);
    void UpdateFlare(int handle, Object& flare, Transform& transform, bool directional, const ColorRGBAf& color, uint32_t layerMask,
                     uint32_t ignoreLayers, float brightness, float fadeSpeed) override;
    void SetFlareTransform(int handle, Transform* transform) override;
    void MarkFlareUnused(int handle) override;

    void AddCamera(Camera& camera);
    void RemoveCamera(Camera& camera);
    bool HasCamera(Camera& camera) const { return m_Brightness.count(&camera) != 0; }

    // The camera's brightness of every slot, stepped one frame by the
    // visibility jobs.
    void UpdateVisibility(Camera& camera, float deltaTime);
    // Draws the current camera's flares after its scene.
    void RenderFlares(const Matrix4x4f& view);

    const dynamic_array<FlareSlot>& GetSlots() const { return m_Slots; }
    // The camera's brightness of a slot; -1 when it has none.
    float GetBrightness(Camera& camera, int slot) const;

private:
    static void OnTransformReplaced(const TransformAccess* transforms, size_t count);

    std::map<Camera*, dynamic_array<float>> m_Brightness;
    dynamic_array<FlareSlot> m_Slots;
    TransformHierarchyChangeSystemHandle m_Systems[2] = {-1, -1};
};

// Made at start-up by the graphics settings' class hook, destroyed at
// clean-up; null outside.
void CreateFlareManager();
void DestroyFlareManager();
FlareManager* GetFlareManager();
