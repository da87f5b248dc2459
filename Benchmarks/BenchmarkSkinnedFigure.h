#pragma once

#include "Runtime/Graphics/Mesh/SkinnedMesh/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/RendererUpdates/RendererTypeUpdates.h"

// A skinned figure of one benchmark shown while the benchmark runs: the
// skinning step deforms every visible skinned renderer of the program
// through the engine's device, and each skinned scene's buffers belong to a
// device of its own (a host-memory one, the GL one), so another scene's
// figure must not be visible then. Visible with its bones prepared while the
// scope lasts, hidden after.
class BenchmarkSkinnedFigureShown
{
public:
    explicit BenchmarkSkinnedFigureShown(SkinnedMeshRenderer& renderer) : m_Renderer(renderer)
    {
        m_Renderer.BecameVisible();
        GetRendererTypeUpdates().RunPreUpdateCallbacks(nullptr);
        GetRendererTypeUpdates().UpdateType(nullptr, kRendererSkinnedMesh);
    }
    ~BenchmarkSkinnedFigureShown() { m_Renderer.BecameInvisible(); }
    BenchmarkSkinnedFigureShown(const BenchmarkSkinnedFigureShown&) = delete;
    BenchmarkSkinnedFigureShown& operator=(const BenchmarkSkinnedFigureShown&) = delete;

private:
    SkinnedMeshRenderer& m_Renderer;
};
