#include "Runtime/2D/Common/SpritesRegistration.h"

#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/SpriteAtlas/SpriteAtlas.h"

VELTO_IMPLEMENT_OBJECT_CLASS(Sprite, 213, "")
VELTO_IMPLEMENT_OBJECT_CLASS(SpriteAtlas, 687078895, "")

void RegisterSpriteClasses()
{
    RegisterClass_Sprite("Core");
    RegisterClass_SpriteAtlas("Core");
}
