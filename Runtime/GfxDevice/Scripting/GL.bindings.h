#pragma once

#include <cstdint>

#include "Runtime/Math/Rect.h"

// The internal calls of VeltoEngine.GL: the graphics device's immediate mode,
// the pixel matrix of the camera being rendered, plugin events and the
// viewport. Main thread only; the calls go to the main thread's device, which
// records them for the render thread when rendering is threaded. Without a
// graphics device they do nothing (GL.Begin still refuses a bad mode).

void GL_Vertex3(float x, float y, float z);
void GL_ImmediateColor(float r, float g, float b, float a);
// The current camera's pixel rectangle as an orthographic projection (depth
// -1 to 100) with an identity view; nothing outside camera rendering.
void GL_LoadPixelMatrix();
void GL_GLIssuePluginEvent(void* callback, int32_t eventID);
// Modes 1 lines, 2 line strip, 4 triangles, 5 triangle strip, 7 quads, begun
// with the channel mask the last scripted Material.SetPass left; any other
// mode raises System.ArgumentException "Invalid mode for GL.Begin: %i" and
// leaves the device alone.
void GL_Begin(int32_t mode);
void GL_End();
// Rounded to whole pixels (RoundRectToPixels).
void GL_Viewport_Injected(const Rectf* pixelRect);
