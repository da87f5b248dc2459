#pragma once

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Vector2.h"

// Where root canvases sit: an overlay canvas covers its display, a camera
// canvas fills its camera's view at its plane distance. Both drive their
// RectTransform (anchors at the origin, centred pivot, size, position and
// scale); the named operations UpdateCanvasRectTransform and
// PlaceCanvasInFrontOfCamera (CanvasServices.h) run the code here.
//
// Threads: main thread.

class Canvas;

// What UpdateCanvasRectTransform and PlaceCanvasInFrontOfCamera do when no
// slot of CanvasServices replaces them. The nested canvases of the first are
// visited through UpdateCanvasRectTransform.
void DriveCanvasRectTransform(Canvas& canvas, bool placeCamera);
void PlaceCameraCanvas(Canvas& canvas);

// The size of a display: the shell's record for an index above 0 and below
// the display count, otherwise the screen's width and height.
Vector2f GetDisplaySize(int displayIndex);

// The bounds of the canvas's batches and, recursively, its nested canvases'
// in the top-most canvas's space; kept until the canvas's bounds are marked
// dirty again (computing them first waits for the batch jobs).
const MinMaxAABB& GetCanvasGeometryBounds(Canvas& canvas);
