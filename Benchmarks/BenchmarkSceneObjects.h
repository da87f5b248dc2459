#pragma once

#include <vector>

#include "Runtime/BaseClasses/GameObject.h"

// The root game objects of one program-long benchmark scene (renderers,
// lights, cameras), in the engine's renderer scene, light manager and render
// manager only while one of the scene's own benchmarks runs. Left active,
// every scene's objects would stay there for the whole program: each camera
// frame would cull and light the others' renderers (whose meshes may have
// been uploaded on devices since deleted) and each preparation would walk
// them, so that what a benchmark measures, and whether it runs at all,
// would depend on which benchmarks ran before it.
class BenchmarkSceneObjects
{
public:
    // A root of the scene, made active to set the scene up; `Park` takes
    // it out of the engine's lists again.
    void Add(GameObject* root) { m_Roots.push_back(root); }

    // Every root inactive: called once the scene is set up.
    void Park()
    {
        for (GameObject* root : m_Roots)
            if (root->IsSelfActive())
                root->Deactivate();
    }

    const std::vector<GameObject*>& Roots() const { return m_Roots; }

    // The scene's roots active while the scope lasts, inactive after.
    class Active
    {
    public:
        explicit Active(BenchmarkSceneObjects& objects) : m_Objects(objects)
        {
            for (GameObject* root : m_Objects.m_Roots)
                if (!root->IsSelfActive())
                    root->Activate();
        }
        ~Active() { m_Objects.Park(); }
        Active(const Active&) = delete;
        Active& operator=(const Active&) = delete;

    private:
        BenchmarkSceneObjects& m_Objects;
    };

private:
    std::vector<GameObject*> m_Roots;
};
