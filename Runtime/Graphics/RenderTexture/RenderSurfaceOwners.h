#pragma once

#include <cstddef>

struct RenderSurfaceBase;
class RenderTexture;

// Maps a device render surface (colour or depth) back to the render texture
// that owns it, so that the device's active target can be answered as a render
// texture. Made when the graphics device is made and destroyed after it (the
// registry is also made on first registration).
//
// Threads: main thread only; no lock.
namespace RenderSurfaceOwners
{
void Create();
void Destroy();
// A null surface is ignored; a known surface gets the new owner.
void Register(RenderSurfaceBase* surface, RenderTexture* owner);
void Unregister(RenderSurfaceBase* surface);
// The owner, or null for the back buffer and for surfaces no render texture
// registered.
RenderTexture* Find(const RenderSurfaceBase* surface);
// Live entries (for tests and memory reports).
size_t GetCount();
// Makes graphics start-up create the registry with the device and shut-down
// destroy it after the device.
void InstallDeviceHooks();
} // namespace RenderSurfaceOwners
