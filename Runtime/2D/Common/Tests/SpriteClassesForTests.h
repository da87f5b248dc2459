#pragma once

#include "Runtime/2D/Common/SpritesRegistration.h"
#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"

class Sprite;
class SpriteAtlas;

// What RegisterSpriteClasses registers, each class only when the registry
// does not hold it yet, whichever test set of the program came first.
inline void EnsureSpriteModuleClassesForTests()
{
    VELTO_ENSURE_CLASS_FOR_TESTS(Sprite, "Core");
    VELTO_ENSURE_CLASS_FOR_TESTS(SpriteAtlas, "Core");
}
