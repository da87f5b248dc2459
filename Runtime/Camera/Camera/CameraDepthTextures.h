#pragma once

#include <cstdint>

class Camera;
class RenderTexture;
class Shader;
class ShaderPassContext;
struct ColorRGBAf;
struct TexturePropertyNames;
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
// service): "Camera DepthTexture" by the depth pass, "Camera
// DepthNormalsTexture" ("_CameraDepthNormalsTexture",
// "_LastCameraDepthNormalsTexture") by the replacement pass with the
// "m_DepthNormals" setting's shader.
void RenderCameraDepthTextures(Camera& camera, CullResults& results, ShaderPassContext& passContext);
// A camera texture drawn by the replacement pass over the cull's shared
// scene with the shader and the tag "RenderType": cleared with the colour,
// the camera's matrices and stereo set up, the two events around it, both
// properties set to the texture (already active).
void RenderCameraWithReplacement(Camera& camera, CullResults& results, ShaderPassContext& passContext, Shader& shader,
                                 const TexturePropertyNames& property, const TexturePropertyNames& secondProperty, RenderTexture* texture,
                                 const ColorRGBAf& clearColor, int32_t firstEvent, int32_t secondEvent);
// "Camera DepthNormalsTexture"; nothing when the setting is off or its
// shader does not resolve.
void RenderCameraDepthNormalsTexture(Camera& camera, CullResults& results, ShaderPassContext& passContext);
// "Camera ODSWorldTexture" ("_CameraODSWorldTexture") with
// "Hidden/Internal-ODSWorldTexture", looked up once; when it is missing the
// error "Unable to find ODSWorldTexture shader" and "Diffuse" instead.
void RenderCameraODSWorldTexture(Camera& camera, CullResults& results, ShaderPassContext& passContext);
// Fills the depth-texture and world-texture entries of
// CameraDepthStereoServices.
void InstallCameraDepthTextureServices();
