#pragma once

#include <vector>

#include "Benchmarks/BenchmarkObjectModel.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Transform/Transform.h"

// The physics classes up with a manager of the default settings in its slot,
// and the game objects a physics benchmark adds; all of it goes with the
// scene. The manager slots are read again for the physics classes, which
// empties them: the managers other benchmarks keep there (the shadowed
// frame's quality and graphics settings) are put back at once, and the
// physics slot's own when the scene goes.
struct PhysicsBenchmarkScene
{
    PhysicsBenchmarkScene()
    {
        EnsureObjectModelForBenchmarks();
        for (int slot = 0; slot < kManagerCount; ++slot)
            previousManagers[slot] = GetManagerFromSlot(slot);
        InitializeManagerContext();
        for (int slot = 0; slot < kManagerCount; ++slot)
            if (slot != kPhysicsManagerSlot)
                SetManagerInSlot(slot, previousManagers[slot]);
        PhysicsManager::InitializeClass();
        manager = CreateObjectFromCode<PhysicsManager>();
    }
    ~PhysicsBenchmarkScene()
    {
        for (GameObject* gameObject : gameObjects)
            DestroyObjectImmediate(gameObject);
        Object::DeleteInstance(manager);
        PhysicsManager::CleanupClass();
        SetManagerInSlot(kPhysicsManagerSlot, previousManagers[kPhysicsManagerSlot]);
    }
    PhysicsBenchmarkScene(const PhysicsBenchmarkScene&) = delete;
    PhysicsBenchmarkScene& operator=(const PhysicsBenchmarkScene&) = delete;

    // An active game object with a transform at the position.
    GameObject& AddGameObject(const Vector3f& position)
    {
        GameObject* gameObject = CreateObjectFromCode<GameObject>();
        gameObject->AddComponentInternal(CreateObjectFromCode<Transform>());
        gameObject->Activate();
        gameObject->GetTransform().SetPosition(position);
        gameObjects.push_back(gameObject);
        return *gameObject;
    }

    Object* previousManagers[kManagerCount] = {};
    PhysicsManager* manager = nullptr;
    std::vector<GameObject*> gameObjects;
};
