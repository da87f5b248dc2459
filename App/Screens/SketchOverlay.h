#pragma once

#include <cstdint>

#include "App/Screens/Lines/GlPolyline.h"
#include "App/Screens/ScreensKit.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/ClassLibrary/List.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Geometry.h"
#include "ScriptingApi/Core/Material.h"
#include "ScriptingApi/Core/Vector.h"

// Free-hand strokes over the frame editor's scene, drawn in screen pixels
// after the camera has rendered. Strokes live in one shared list or in one
// list per animation frame (0 to the editor's maximum, 999). On the camera's
// game object: start-up on "Start", the input step on "Update", the drawing
// on "OnPostRender". The frame editor's sketch button enables it and sets
// drawShared; the editors call ClearAllStrokes when a project is reset.
namespace Screens
{
using StrokeList = managed::Collections::Generic::List<managed::Ref<GlPolyline>>;
using StrokeListArray = managed::Array<managed::Ref<StrokeList>>;

class SketchOverlay final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(SketchOverlay, VeltoEngine::MonoBehaviour)

public:
    SketchOverlay();

    void Start();
    void Update();
    void OnPostRender();
    // Nothing before start-up; then every frame's list is logged by its
    // count, its strokes emptied and the list cleared (sharedStrokes stays).
    void ClearAllStrokes();

    VeltoEngine::Color penColor{0.0f, 0.0f, 0.0f, 1.0f};
    VeltoEngine::Color defaultPenColor{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t penWidth = 5;
    managed::Ref<VeltoEngine::Material> lineMaterial;
    VeltoEngine::Vector2 lastPoint{0.0f, 0.0f};
    VeltoEngine::Vector2 currentPoint{0.0f, 0.0f};
    managed::Ref<StrokeListArray> frameStrokes;
    managed::Ref<StrokeList> sharedStrokes;
    bool drawShared = false;
    bool drawPerFrame = false;
    managed::Ref<GlPolyline> currentStroke;
    int32_t currentFrame = 1;
    managed::Ref<VeltoEngine::GameObject> editorHolder;
    bool started = false;

private:
    // The current frame index of the editor on editorHolder.
    int32_t EditorCurrentFrame();
    void HandleKeys(StrokeList& frameList);
};

// What the sketch overlay reads of the scene's frame editor.
int32_t SketchEditorMaxFrame();

void RegisterSketchOverlayClasses(managed::Image& image);
} // namespace Screens
