#pragma once

#include "Runtime/Utilities/Seam.h"

#include <cstdint>

// The canvas work done outside the canvas update: the batch build (sorting,
// merging and geometry), the placement of canvases on screen and the drawing.
// Each named operation below calls its slot in CanvasServices when one is
// installed (tests install recording doubles there). Otherwise it does the
// work: the batch build on the canvas's batch data (CanvasBatches.h), the
// placement (CanvasPlacement.h) and the drawing (CanvasDrawing.h).
//
// Threads: main thread.

class Camera;
class Canvas;
struct CanvasInstruction;

// What a canvas hands to the batch build with its records.
struct CanvasBatchSettings
{
    bool screenSpace = false;     // the render mode is not world space
    float bucketSize = 0.1f;      // the top-most canvas's bucket size, 0.1 for 0
    int32_t minimumCellSize = 1;  // GetSortingCellSize
    int32_t extraChannels = 0;    // the canvas's additional shader channels
};

struct CanvasServices
{
    void (*buildBatches)(Canvas& canvas, const CanvasInstruction* records, int32_t recordCount, uint32_t totalVertices,
                         uint32_t totalIndices, const CanvasBatchSettings& settings) = nullptr;
    void (*releaseBatches)(Canvas& canvas) = nullptr;
    void (*waitBatches)(Canvas& canvas) = nullptr;
    // Waits for the canvas's batch job fence before its instructions change;
    // null: the fence itself is waited for.
    void (*syncBatchFence)(Canvas& canvas) = nullptr;
    void (*updateRectTransform)(Canvas& canvas, bool placeCamera) = nullptr;
    void (*placeInFrontOfCamera)(Canvas& canvas) = nullptr;
    void (*drawOverlay)(Canvas& canvas) = nullptr;
    void (*emit)(Canvas& canvas, Camera& camera, uint16_t& counter, bool fromPlayerLoop) = nullptr;
};

VELTO_SEAM(CanvasServices, GetCanvasServices, "(tests)")

// The batch build.
void BuildCanvasBatches(Canvas& canvas, const CanvasInstruction* records, int32_t recordCount, uint32_t totalVertices,
                        uint32_t totalIndices, const CanvasBatchSettings& settings);
void ReleaseCanvasBatches(Canvas& canvas);
void WaitCanvasBatches(Canvas& canvas);
void SyncCanvasBatchFence(Canvas& canvas);

// Placement.
void UpdateCanvasRectTransform(Canvas& canvas, bool placeCamera);
void PlaceCanvasInFrontOfCamera(Canvas& canvas);

// Drawing.
void DrawOverlayCanvas(Canvas& canvas);
void EmitCanvas(Canvas& canvas, Camera& camera, uint16_t& counter, bool fromPlayerLoop);
