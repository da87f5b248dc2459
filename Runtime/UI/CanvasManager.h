#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>

// The single keeper of the root canvases, in draw order, and of the canvas
// renderers whose changes wait to be applied. It hooks the canvases into the
// frame: rect transforms sized, the UI toolkit's rebuild, the canvas
// updates, emission to cameras and the overlay draw per display.
//
// Threads: main thread, without locks.

class Camera;
class Canvas;
class CanvasRenderer;
struct JobFence;

class CanvasManager
{
public:
    CanvasManager();
    virtual void Unused() {}
    virtual ~CanvasManager();
    CanvasManager(const CanvasManager&) = delete;
    CanvasManager& operator=(const CanvasManager&) = delete;

    // Nothing when present. An overlay canvas goes before the first canvas
    // whose sorting canvas has a larger sorting order (or at the end); any
    // other canvas at the end. No re-sort.
    void AddCanvas(Canvas& canvas);
    void RemoveCanvas(Canvas& canvas);
    void SortCanvases();
    // The position in the root list; the list's length when absent.
    int32_t GetRenderOrder(const Canvas& canvas) const;
    const std::vector<Canvas*>& GetRootCanvases() const { return m_RootCanvases; }

    void AddDirtyRenderer(Canvas* canvas, CanvasRenderer& renderer);
    void RemoveDirtyRenderer(Canvas* canvas, CanvasRenderer& renderer);
    void ForgetCanvas(Canvas& canvas);
    void ApplyDirtyRenderers(Canvas& canvas, JobFence& fence);
    bool IsDirtyRenderer(Canvas* canvas, CanvasRenderer& renderer) const;

    // The frame's work.
    void UpdateRootRectTransforms();
    void PlaceCameraCanvasesAndUpdate();
    // Emission into the render manager's camera lists: bit 2 the second
    // (off-screen) list, bit 1 the first (on-screen).
    void EmitGeometry(uint32_t cameraListBits);
    void EmitForCamera(Camera& camera);
    void DrawOverlays(int displayIndex);
    void ClearVRWarning() { m_VRWarningShown = false; }

    // The strict canvas order of the root list.
    static bool CanvasOrderLess(Canvas* a, Canvas* b);

private:
    std::vector<Canvas*> m_RootCanvases;
    std::map<Canvas*, std::set<CanvasRenderer*>> m_DirtyRenderers;
    bool m_VRWarningShown = false;
};

// Null before the Canvas class is initialised and after its clean-up.
CanvasManager* GetCanvasManager();
// Made and destroyed by the Canvas class hooks, with the overlay hook.
void CreateCanvasManager();
void DestroyCanvasManager();

// The canvases' player-loop systems, which the UI module joins
// (RegisterUIModule); each does nothing while there is no canvas manager.
// "EarlyUpdate/UpdateCanvasRectTransform" and
// "PostLateUpdate/UpdateCanvasRectTransform": the root canvases' rect
// transforms.
void UpdateCanvasRectTransformsSystem();
// "PostLateUpdate/PlayerUpdateCanvases": camera canvases placed, then every
// canvas updated.
void UpdateCanvasesSystem();
// "PostLateUpdate/PlayerEmitCanvasGeometry": the geometry of world-space
// canvases, then of camera canvases.
void EmitCanvasGeometrySystem();

// The managed UI toolkit's rebuild before the canvases update
// ("VeltoEngine.Canvas" SendWillRenderCanvases); skipped while absent.
void SendWillRenderCanvases();
