#pragma once

#include <cstdint>

#include "Runtime/Camera/RenderNodeFill/IntermediateRenderer.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/Utilities/dynamic_array.h"

// One draw group of a camera or world canvas carried through the render loop
// for one frame: the canvas's shared buffers, the group's batches (draw range
// and property sheet each) and whether the group needs the clip-rect keyword.
// It holds references on everything it draws, so the canvas may rebuild its
// batches while the renderer is queued; a canvas destroyed first tells it to
// drop them (it then draws nothing). Renderers live in the
// "CanvasBatchIntermediateRenderer" block pool, made and freed by the
// start-up and shut-down callbacks.
//
// Threads: made and filled on the main thread; the draw callback reads only
// the node's copy and the references held for it.

class Camera;
class FixedBlockPool;
class ShaderPropertySheet;
struct CanvasGeometryBuffers;

class CanvasBatchIntermediateRenderer : public IntermediateRenderer, public CanvasListener
{
public:
    struct Entry
    {
        DrawBuffersRange range;
        ShaderPropertySheet* sheet;
    };

    // Null when the pool does not exist (outside start-up and shut-down).
    // The layer 32 and above becomes 0; without a camera the renderer scene's
    // list takes it, with the canvas's scene value.
    static CanvasBatchIntermediateRenderer* Create(Canvas* canvas, CanvasGeometryBuffers* buffers, uint32_t channelMask,
                                                   const Matrix4x4f& matrix, int16_t emissionIndex, const AABB& bounds, InstanceID material,
                                                   uint32_t layer, Camera* camera, bool clip);
    // Releases the entries, the buffers and the canvas link.
    ~CanvasBatchIntermediateRenderer() override;
    // Returns the block to the pool.
    static void operator delete(void* block);

    // Appends a batch and takes a reference on its sheet.
    void AddEntry(const DrawBuffersRange& range, ShaderPropertySheet* sheet);
    // No node without entries or material; otherwise the base node with the
    // material's clip keyword brought to the group's for the capture, the
    // emission index as the node's order value and a copy of the entries.
    uint32_t FillRenderNode(RenderNodeQueue& queue, const RenderNodeFillContext& context) override;
    // Drops every reference early (sheets and buffers).
    void ReleaseEntries();
    void CanvasDestroyed() override { ReleaseEntries(); }

    const dynamic_array<Entry>& GetEntries() const { return m_Entries; }
    CanvasGeometryBuffers* GetGeometryBuffers() const { return m_Buffers; }
    int16_t GetEmissionIndex() const { return m_EmissionIndex; }
    bool GetClip() const { return m_Clip != 0; }

    static FixedBlockPool* GetPool();

private:
    CanvasBatchIntermediateRenderer() = default;

    ListNode<CanvasListener> m_CanvasNode{this};
    CanvasGeometryBuffers* m_Buffers = nullptr;
    uint32_t m_ChannelMask = 0;
    int16_t m_EmissionIndex = 0;
    uint8_t m_Clip = 0;
    dynamic_array<Entry> m_Entries{kMemCanvasRenderer};
};

// The canvas vertex layout of the channel mask as a declaration for the
// channels a pass uses (missing ones come from the device's default
// streams), and the layout's stride.
VertexDeclaration* GetCanvasVertexDeclaration(uint32_t canvasChannelMask, uint32_t passChannelMask, uint32_t& stride);

// The keyword that clips UI fragments to "_ClipRect".
extern const char* const kCanvasClipRectKeyword;
// Enables or disables the keyword on the material to match; answers whether
// the material had it. The restore undoes that change.
bool BringCanvasClipKeyword(Material& material, bool wanted);
void RestoreCanvasClipKeyword(Material& material, bool had, bool wanted);
