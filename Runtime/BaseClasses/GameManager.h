#pragma once

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ObjectTransfer.h"

// The base of the engine's managers, the objects kept in the manager table. A
// manager that goes leaves the table: the slots holding it become empty. A
// manager class without stored fields of its own is stored as an empty record
// of its class (its "Base" node alone), which files can hold and read back.
class GameManager : public Object
{
    VELTO_DECLARE_OBJECT_CLASS(GameManager, Object)
    VELTO_DECLARE_OBJECT_TRANSFER()

public:
    GameManager(MemLabelId label, ObjectCreationMode mode) : Object(label, mode) {}

    void PrepareForDestruction() override;
};

template <class TransferFunction> void GameManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

// A project-wide manager, loaded from the global managers file into one of the
// slots 0 to 19. A derived class names its slot; construction stores the
// manager there.
class GlobalGameManager : public GameManager
{
    VELTO_DECLARE_OBJECT_CLASS(GlobalGameManager, GameManager)

public:
    GlobalGameManager(MemLabelId label, ObjectCreationMode mode, int managerSlot = -1);
    ~GlobalGameManager() override;
};

// A manager of the active scene, installed by the scene manager in one of the
// slots 20 to 23.
class LevelGameManager : public GameManager
{
    VELTO_DECLARE_OBJECT_CLASS(LevelGameManager, GameManager)

public:
    LevelGameManager(MemLabelId label, ObjectCreationMode mode) : GameManager(label, mode) {}
    ~LevelGameManager() override;
};

// The manager in a slot when it is a T (or derived from it), else null: the
// form the manager accessors (GetTagManager, GetTimeManager, ...) take.
template <class T> T* GetManagerFromSlotAs(int slot)
{
    Object* manager = GetManagerFromSlot(slot);
    if (manager == nullptr || !manager->IsDerivedFrom(TypeOf<T>()))
        return nullptr;
    return static_cast<T*>(manager);
}
