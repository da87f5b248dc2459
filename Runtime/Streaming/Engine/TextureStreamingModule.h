#pragma once

class ModuleRegistration;
class Renderer;
class Texture;
class TextureStreamingManager;

// The module's start-up parts (its descriptor's STARTUP): the texture
// streaming manager made and destroyed with the engine module "Core", updated
// in "EarlyUpdate/UpdateTextureStreamingManager", hearing of 2D textures
// through the texture services, of renderers entering and leaving the
// renderer scene through the renderer's streaming services, of material
// texture changes through the material services and of the quality level's
// streaming settings.
void RegisterTextureStreamingModule(ModuleRegistration& registration);

// What the start-up and shut-down run (also for tests of the engine alone):
// the manager made with the engine's environment, the seams filled; then
// the seams emptied and the manager destroyed.
void StartTextureStreaming();
void StopTextureStreaming();
// The per-frame update.
void UpdateTextureStreamingManager();

// The streaming client of a 2D texture (made on first use, dropped when the
// texture leaves the manager); null for other textures.
class StreamingTextureClient* GetStreamingTextureClient(Texture& texture);

// The streaming client of a renderer while it is registered (from entering
// the renderer scene until it leaves it); null otherwise.
class StreamingRendererClient* GetStreamingRendererClient(Renderer& renderer);
