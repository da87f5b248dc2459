#pragma once

// Drawing canvases: overlay canvases straight through the graphics device
// after their display's cameras, camera and world canvases as one-frame
// renderers in a camera's list (CanvasBatchIntermediateRenderer.h). Both
// walk the canvas's draw groups in order and descend into nested canvases at
// their placeholder groups. The named operations DrawOverlayCanvas and
// EmitCanvas (CanvasServices.h) run the code here.
//
// Threads: main thread.

class Canvas;
struct CanvasDrawGroup;

// Whether any batch of the group sets a non-zero "_UseClipRect".
bool GroupUsesClipping(Canvas& canvas, const CanvasDrawGroup& group);
