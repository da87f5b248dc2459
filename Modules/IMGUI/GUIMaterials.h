#pragma once

class Material;
class Texture2D;

// The four hidden materials everything the GUI draws goes through, and the
// clip texture every GUI shader cuts its output with. Each is made on first
// use on the main thread and kept for the process until the clean-up pass
// forgets it (the objects themselves are left to the object model).

// "VeltoGUIClip": 16 x 16 Alpha8, 255 inside and 0 on the outermost ring of
// texels, point filtered, wrap mode 1; also set as the global shader texture
// "_GUIClipTexture".
Texture2D* GetGUIClipTexture();

// "Hidden/Internal-GUITextureClip": style backgrounds and images, cursors,
// selections.
Material* GetGUIBlendMaterial();
// "Hidden/Internal-GUITextureBlit": the managed texture drawing.
Material* GetGUIBlitMaterial();
// "Hidden/Internal-GUIRoundedRect": the managed texture drawing with rounded
// corners and borders.
Material* GetGUIRoundedRectMaterial();
// "Hidden/Internal-GUITextureClipText": style text.
Material* GetGUITextMaterial();

// Forgets every cached object (the clean-up callback; tests call it too).
void ResetGUIMaterialCaches();
