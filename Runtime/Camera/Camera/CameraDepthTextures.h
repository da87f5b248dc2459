#pragma once

#include <cstdint>

class Camera;
class ShaderPassContext;
struct CullResults;

// The camera's depth textures: which ones a render needs, and the
// "Camera DepthTexture" ("_CameraDepthTexture", "_LastCameraDepthTexture")
// drawn by the render loops' depth pass over the cull's shared scene.

// What the decision reads of the camera, the device and the settings.
struct CameraDepthTextureInputs
{
    // Bit 0 depth, bit 1 depth and normals.
    uint32_t depthTextureMode = 0;
    int32_t renderingPath = 1;
    bool orthographic = false;
    bool qualitySoftParticles = false;
    // The device reads the depth buffer as a texture in the deferred paths.
    bool deviceReadsDeferredDepth = false;
    bool cascadesInTier = false;
    bool screenSpaceShadowsOn = false;
    bool hasDirectionalShadowLight = false;
    bool shadowsEnabled = false;
    // Graphics format 144 renders.
    bool depthFormatRenders = false;
    bool validToRender = true;
};

struct CameraDepthTextureNeeds
{
    bool depth = false;
    bool depthNormals = false;
    // "SOFTPARTICLES_ON" (keyword 22).
    bool softParticles = false;
};

CameraDepthTextureNeeds CalculateCameraDepthTextureNeeds(const CameraDepthTextureInputs& inputs);

// The camera's depth textures for a render (the camera's depth-texture
// service).
void RenderCameraDepthTextures(Camera& camera, CullResults& results, ShaderPassContext& passContext);
// Fills the camera depth-texture entry of CameraDepthStereoServices.
void InstallCameraDepthTextureServices();
