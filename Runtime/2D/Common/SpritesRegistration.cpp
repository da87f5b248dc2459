/*
 * Registers the sprite and sprite atlas classes, either alone through RegisterSpriteClasses or
 * together with the module's per-frame updates and start-up callbacks through
 * RegisterSpritesModule.
 */
#include "Runtime/2D/Common/SpritesRegistration.h"

#include "Runtime/2D/Common/SortingGroupTracker.h"
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/Common/SpriteRendererNodes.h"
#include "Runtime/2D/SpriteAtlas/SpriteAtlas.h"
#include "Runtime/2D/SpriteAtlas/SpriteAtlasManager.h"
#include "Runtime/Graphics/Texture/TextureUpload.h"
#include "Runtime/Misc/ModuleRegistration.h"

VELTO_IMPLEMENT_OBJECT_CLASS(Sprite, 213, "")
VELTO_IMPLEMENT_OBJECT_CLASS(SpriteAtlas, 687078895, "")

void RegisterSpriteClasses()
{
    RegisterClass_Sprite("Core");
    RegisterClass_SpriteAtlas("Core");
}

namespace
{
// A reload of every texture marks every sprite's render data for a rebuild.
void InstallSpriteRenderDataRefresh()
{
    // Stores the function's address for the texture code to call later, so nothing is invalidated
    // at this point.
    GetTextureServices().refreshSpriteRenderData = &InvalidateAllSpriteRenderData;
}
} // namespace

void RegisterSpritesModule(ModuleRegistration& registration)
{
    registration.SetEngineModule("Core", nullptr, nullptr);
    // Passes the installer itself instead of calling it, because the texture services are to be
    // touched only when the engine initialises, not while modules register.
    registration.FillSeam(&InstallSpriteRenderDataRefresh);
    registration.AddClass(VELTO_MODULE_CLASS(Sprite));
    registration.AddClass(VELTO_MODULE_CLASS(SpriteAtlas));
    registration.JoinPlayerLoopSystem("EarlyUpdate/SpriteAtlasManagerUpdate", &UpdateSpriteAtlasManager);
    registration.JoinPlayerLoopSystem("PostLateUpdate/SortingGroupsUpdate", &UpdateSortingGroupTracker);
    registration.AfterEngineModuleList(&RegisterSortingGroupTrackerCallbacks);
    registration.AfterEngineModuleList(&RegisterSpriteRendererDrawingCallbacks);
}
