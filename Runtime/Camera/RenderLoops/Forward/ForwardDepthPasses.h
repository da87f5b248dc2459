#pragma once

#include "Runtime/Camera/RenderLoops/Forward/RenderLoopContext.h"

class RenderSurfaceBase;
class RenderTexture;

// The depth passes the deferred paths run over forward objects.

// The forward objects that receive shadows drawn into the scene depth: the
// colour and depth surfaces made active (all slices for a stereo array
// target), the depth pass without replacement and without merged draws. Unless
// keepAll is set only objects whose node receives shadows and whose shader
// has a forward subshader are drawn; nothing for an empty list.
void RenderForwardShadowReceiverDepth(RenderLoopContext& context, RenderTexture* target, dynamic_array<RenderObjectData>& objects,
                                      RenderSurfaceBase* color, RenderSurfaceBase* depth, bool keepAll);

// The deferred paths' depth-normals texture: the camera stack's built-in
// texture 4 ("Camera DepthNormals", point filtered) cleared to (0.5, 0.5, 1,
// 1) and drawn over by every pass of "Hidden/Internal-CombineDepthNormals"
// (found once, its material kept for the process), set as
// "_CameraDepthNormalsTexture" and "_LastCameraDepthNormalsTexture". Null
// without the shader or the texture.
RenderTexture* RenderGBufferDepthNormals(RenderLoopContext& context);
// Drops the combine material (tests).
void CleanupGBufferDepthNormals();
