/*
 * Stands in for a renderer component in the scene tests: it keeps its own scene handle, enters and
 * leaves the scene through Enable and Disable, and writes the messages it gets to a journal that
 * several renderers can share. An addition the scene had to defer comes back as a call to
 * UpdateSceneMembership, which adds the renderer and stores the handle. Scene and journal are held
 * by pointer and must live as long as the renderer uses them.
 */
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Runtime/Camera/RendererScene/BaseRenderer.h"
#include "Runtime/Camera/RendererScene/RendererScene.h"

// A renderer that keeps its own scene handle and journals what the scene asks
// of it, as the Renderer component would.
class RecordingRenderer : public BaseRenderer
{
public:
    RecordingRenderer(std::string rendererName, RendererScene& rendererScene, std::vector<std::string>& rendererJournal,
                      uint32_t type = kRendererMesh)
        : BaseRenderer(type), name(std::move(rendererName)), scene(&rendererScene), journal(&rendererJournal)
    {
    }

    int32_t GetLayer() const override { return layer; }
    uint32_t FillRenderNode(RenderNodeQueue&, const RenderNodeFillContext&) override { return 0xFFFFFFFFu; }
    int32_t GetMaterialCount() const override { return 0; }
    InstanceID GetMaterialInstanceID(int32_t) const override { return kInstanceIDNone; }
    GameObject* GetRendererGameObject() const override { return gameObject; }
    Transform* GetRendererTransform() const override { return transform; }
    RendererSceneHandle GetRendererSceneHandle() const override { return handle; }
    void SetRendererSceneHandle(RendererSceneHandle newHandle) override { handle = newHandle; }
    void UpdateSceneMembership() override
    {
        journal->push_back(name + ".membership");
        // The handle check keeps a repeated call from creating a second node.
        if (enabled && handle == kInvalidRendererSceneHandle)
            handle = scene->AddRenderer(this);
    }
    void BecameVisible() override
    {
        journal->push_back(name + ".visible");
        if (onVisible)
            onVisible(*this);
    }
    void BecameInvisible() override
    {
        journal->push_back(name + ".invisible");
        if (onInvisible)
            onInvisible(*this);
    }

    // What the renderer does when it is enabled or disabled.
    void Enable()
    {
        enabled = true;
        // While the scene is locked this returns the invalid handle and the addition waits for
        // UpdateSceneMembership.
        handle = scene->AddRenderer(this);
    }
    void Disable()
    {
        enabled = false;
        // Without a handle there may still be a deferred addition to withdraw.
        if (handle == kInvalidRendererSceneHandle)
        {
            scene->RemoveRendererFromPendingNodes(this);
            return;
        }
        scene->RemoveRenderer(handle);
        // Forgotten even if a locked scene keeps the node for now, so a second Disable takes the
        // pending branch above.
        handle = kInvalidRendererSceneHandle;
    }

    std::string name;
    RendererScene* scene;
    std::vector<std::string>* journal;
    int32_t layer = 0;
    GameObject* gameObject = nullptr;
    Transform* transform = nullptr;
    RendererSceneHandle handle = kInvalidRendererSceneHandle;
    bool enabled = false;
    std::function<void(RecordingRenderer&)> onVisible;
    std::function<void(RecordingRenderer&)> onInvisible;
};
