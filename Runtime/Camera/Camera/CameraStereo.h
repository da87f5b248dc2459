#pragma once

#include <cstdint>

class Camera;
class ShaderPassContext;

// A camera's stereo set-up around one of its passes: the single-pass
// stereo keyword and the device's stereo mode for the render flags (0x2
// keyword 27 and the caps' single-pass value, 0x100 keyword 29 and mode 2,
// 0x200 keyword 30 and the caps' value; nothing without one of them), then
// for each eye of "m_TargetEye" (bit 0 eye 0, bit 1 eye 1) the eye's stereo
// projection and view on the device and its viewport: the VR device's eye
// rectangle scaled to the active target (divided by the device's render
// scale when scaled is set, rounded up and limited to the target), or the
// device's current viewport when the VR device gives none.
void SetupCameraStereo(Camera& camera, ShaderPassContext& passContext, uint32_t renderFlags, bool scaled);
// When the device renders in a stereo mode: mode 0 and the keyword the
// flags chose (29 for 0x100, 30 for 0x200, else 27) off.
void EndCameraStereo(Camera& camera, ShaderPassContext& passContext, uint32_t renderFlags);
// Fills the set-up and end entries of CameraDepthStereoServices.
void InstallCameraStereoServices();
