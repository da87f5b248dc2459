#pragma once

#include "Host/ManagedRuntime/Object.h"
#include "ScriptingApi/Core/Object.h"

// Destroys engine objects the way the running mode wants: while playing, at
// the end of the frame, a game object first leaving its parent so that its
// siblings and the layout stop seeing it at once.
// The pointer positions across displays are DisplayPointerUtility.h's, over the
// core module's ScreenQueries.
namespace VeltoEngine::UI
{
class UIDestroyUtility final : public managed::Object
{
    MANAGED_CLASS(UIDestroyUtility, managed::Object)

public:
    // Null (or destroyed): nothing. Not playing: destroyed at once.
    static void Destroy(VeltoEngine::Object* obj);
    // Null (or destroyed): nothing; otherwise at the end of the frame (the
    // immediate branch belongs to editing tools, which this program has not).
    static void DestroyImmediate(VeltoEngine::Object* obj);
};
} // namespace VeltoEngine::UI
