#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/ClassLibrary/List.h"
#include "Host/ManagedRuntime/ClassLibrary/Delegate.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Camera.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Geometry.h"
#include "ScriptingApi/Core/Material.h"
#include "ScriptingApi/Core/Mesh.h"
#include "ScriptingApi/Core/Texture.h"
#include "ScriptingApi/Core/Vector.h"
#include "ScriptingApi/TextRendering/UIVertex.h"

// The canvas components as managed code sees them: every value lives in the
// engine component behind the shell and is reached through an internal call,
// which raises System.NullReferenceException for a shell whose component is
// gone. The engine's canvas manager calls Canvas.SendWillRenderCanvases by
// name once per frame, before the canvases are batched.
namespace VeltoEngine
{
class Canvas;
namespace delegate_tags
{
struct WillRenderCanvasesTag
{
    template <class R, class... A, class Builder> static void Describe(Builder& d);
};
} // namespace delegate_tags

enum class RenderMode : int32_t
{
    ScreenSpaceOverlay = 0,
    ScreenSpaceCamera = 1,
    WorldSpace = 2,
};

// Whether a raycast at a screen point may hit the component's object.
class IRaycastFilter : public managed::Interface
{
    MANAGED_INTERFACE(IRaycastFilter)

public:
    virtual bool IsRaycastPointValid(Vector2 sp, Camera* eventCamera) = 0;
};

class Canvas final : public Behaviour
{
    MANAGED_CLASS(Canvas, Behaviour)

public:
    using WillRenderCanvases = managed::DelegateOf<delegate_tags::WillRenderCanvasesTag, void()>;

    // Compare-and-swap on the class static, retried until no other writer
    // intervened.
    static void add_willRenderCanvases(WillRenderCanvases* value);
    static void remove_willRenderCanvases(WillRenderCanvases* value);
    // The engine's call, once per frame: the event when anybody listens.
    static void SendWillRenderCanvases();
    // Every pending UI rebuild, now.
    static void ForceUpdateCanvases();

    RenderMode get_renderMode();
    bool get_isRootCanvas();
    float get_scaleFactor();
    void set_scaleFactor(float value);
    float get_referencePixelsPerUnit();
    void set_referencePixelsPerUnit(float value);
    bool get_pixelPerfect();
    int32_t get_renderOrder();
    bool get_overrideSorting();
    void set_overrideSorting(bool value);
    int32_t get_sortingOrder();
    void set_sortingOrder(int32_t value);
    int32_t get_targetDisplay();
    int32_t get_sortingLayerID();
    void set_sortingLayerID(int32_t value);
    managed::Ref<Canvas> get_rootCanvas();
    // Null when the root's camera does not resolve.
    managed::Ref<Camera> get_worldCamera();
    static managed::Ref<Material> GetDefaultCanvasMaterial();
    static managed::Ref<Material> GetETC1SupportedCanvasMaterial();
};

class CanvasStatics final : public managed::Object
{
    MANAGED_CLASS(CanvasStatics, managed::Object)

public:
    managed::Ref<Canvas::WillRenderCanvases> willRenderCanvases;
};

class CanvasGroup final : public Behaviour, public IRaycastFilter
{
    MANAGED_CLASS(CanvasGroup, Behaviour)

public:
    float get_alpha();
    void set_alpha(float value);
    bool get_interactable();
    bool get_blocksRaycasts();
    bool get_ignoreParentGroups();
    // Whatever the point: blocksRaycasts.
    bool IsRaycastPointValid(Vector2 sp, Camera* eventCamera) override;
};

class CanvasRenderer final : public Component
{
    MANAGED_CLASS(CanvasRenderer, Component)

public:
    using VertexList = managed::Collections::Generic::List<UIVertex>;
    using Vector3List = managed::Collections::Generic::List<Vector3>;
    using Vector4List = managed::Collections::Generic::List<Vector4>;
    using Vector2List = managed::Collections::Generic::List<Vector2>;
    using Color32List = managed::Collections::Generic::List<Color32>;
    using IndexList = managed::Collections::Generic::List<int32_t>;

    void set_hasPopInstruction(bool value);
    int32_t get_materialCount();
    void set_materialCount(int32_t value);
    void set_popMaterialCount(int32_t value);
    // -1 while the renderer has no place in a canvas.
    int32_t get_absoluteDepth();
    bool get_hasMoved();
    bool get_cull();
    void set_cull(bool value);
    void SetColor(Color color);
    Color GetColor();
    void EnableRectClipping(Rect rect);
    void DisableRectClipping();
    // An index outside the material list is logged by the engine.
    void SetMaterial(Material* material, int32_t index);
    // At least one material slot, the material in slot 0, then the texture.
    void SetMaterial(Material* material, Texture* texture);
    void SetPopMaterial(Material* material, int32_t index);
    void SetTexture(Texture* texture);
    void SetAlphaTexture(Texture* texture);
    // Copies the mesh's geometry now; later changes of the mesh stay behind.
    void SetMesh(Mesh* mesh);
    void Clear();

    // Every channel list gets one entry per vertex, the index list 0 .. n - 1.
    static void SplitUIVertexStreams(VertexList* verts, Vector3List* positions, Color32List* colors, Vector2List* uv0S, Vector2List* uv1S,
                                     Vector2List* uv2S, Vector2List* uv3S, Vector3List* normals, Vector4List* tangents, IndexList* indices);
    static void AddUIVertexStream(VertexList* verts, Vector3List* positions, Color32List* colors, Vector2List* uv0S, Vector2List* uv1S,
                                  Vector2List* uv2S, Vector2List* uv3S, Vector3List* normals, Vector4List* tangents);
    // The vertex list becomes one vertex per index, gathered from the
    // channel lists.
    static void CreateUIVertexStream(VertexList* verts, Vector3List* positions, Color32List* colors, Vector2List* uv0S, Vector2List* uv1S,
                                     Vector2List* uv2S, Vector2List* uv3S, Vector3List* normals, Vector4List* tangents, IndexList* indices);
    static void SplitIndicesStreamsInternal(managed::Object* verts, managed::Object* indices);
    static void SplitUIVertexStreamsInternal(managed::Object* verts, managed::Object* positions, managed::Object* colors, managed::Object* uv0S,
                                             managed::Object* uv1S, managed::Object* uv2S, managed::Object* uv3S, managed::Object* normals,
                                             managed::Object* tangents);
    static void CreateUIVertexStreamInternal(managed::Object* verts, managed::Object* positions, managed::Object* colors, managed::Object* uv0S,
                                             managed::Object* uv1S, managed::Object* uv2S, managed::Object* uv3S, managed::Object* normals,
                                             managed::Object* tangents, managed::Object* indices);
};

template <class R, class... A, class Builder> void delegate_tags::WillRenderCanvasesTag::Describe(Builder& d)
{
    d.Name("VeltoEngine", "WillRenderCanvases", "VeltoEngine.UIModule.dll").template NestedIn<Canvas>();
}
} // namespace VeltoEngine

MANAGED_ENUM(VeltoEngine::RenderMode)
