#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/InstanceID.h"
#include "Runtime/GI/GIRuntimeTextures.h"
#include "Runtime/Utilities/Hash128.h"

class EnlightenRuntimeManager;
class EnlightenSceneMapping;
class Object;
class Texture2D;

// One GI system's data texture (a kind of BuildSystemTexture) drawn over
// one of the system's renderers while a camera renders, optionally stepping
// from system to system every period. With its defaults it draws nothing.
// Threads: main thread only.
class GISystemVisualisation
{
public:
    // The engine's one state, made on first use; Find answers null before.
    static GISystemVisualisation& Get();
    static GISystemVisualisation* Find();
    static void Destroy();

    // Once per camera render, `now` the time since start-up in seconds.
    void Render(EnlightenRuntimeManager* manager, double now);
    // Moves n candidates on (wrapping) in the mapping's renderer order.
    void Step(int32_t n, const EnlightenSceneMapping& mapping);
    // Makes the texture again when its key changed.
    void RefreshTexture(EnlightenRuntimeManager& manager);

    InstanceID renderer = kInstanceIDNone;
    int32_t kind = 3;
    Hash128 systemId;
    Hash128 textureKey;
    GITextureReference texture;
    int32_t filterMode = 0;
    // On when the low byte is non-zero and the high byte zero.
    uint16_t stepping = 0;
    int32_t index = 0;
    float stepPeriod = 2.0f;
    double nextStepTime = 0.0;
};

// Changes with the system, the kind and (for the kinds made from them) the
// albedo submissions or the output uploads.
Hash128 GetGIDebugTextureKey(const EnlightenRuntimeManager& manager, const Hash128& kitId, int32_t kind);
// The system's texture of the kind, or none.
GITextureReference CreateGIDebugTexture(EnlightenRuntimeManager& manager, const Hash128& kitId, int32_t kind);
