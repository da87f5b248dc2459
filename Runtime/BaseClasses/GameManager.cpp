#include "Runtime/BaseClasses/GameManager.h"

VELTO_IMPLEMENT_OBJECT_TRANSFER(GameManager)

void GameManager::PrepareForDestruction()
{
    RemoveManagerFromSlots(this);
    Object::PrepareForDestruction();
}

GlobalGameManager::GlobalGameManager(MemLabelId label, ObjectCreationMode mode, int managerSlot) : GameManager(label, mode)
{
    if (managerSlot >= 0)
        SetManagerInSlot(managerSlot, this);
}

// A manager destroyed without the destroy path (a failed creation) must not
// stay in the table either.
GlobalGameManager::~GlobalGameManager()
{
    RemoveManagerFromSlots(this);
}

LevelGameManager::~LevelGameManager()
{
    RemoveManagerFromSlots(this);
}
