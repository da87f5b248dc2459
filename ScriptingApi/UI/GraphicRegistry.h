#pragma once

#include "Host/ManagedRuntime/ClassLibrary/Dictionary.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/UI/Events/Collections.h"
#include "ScriptingApi/UIModule/Canvas.h"

// Which graphics draw into which canvas, kept up to date by the graphics'
// own life-cycle hooks so that raycasting never walks the hierarchy.
// Main thread only.
namespace VeltoEngine::UI
{
class Graphic;

class GraphicRegistry final : public managed::Object
{
    MANAGED_CLASS(GraphicRegistry, managed::Object)

public:
    using GraphicSet = IndexedSet<managed::Ref<Graphic>>;
    using GraphicMap = managed::Collections::Generic::Dictionary<managed::Ref<Canvas>, managed::Ref<GraphicSet>>;

    GraphicRegistry();

    // Made on first use; lives for the program's run.
    static managed::Ref<GraphicRegistry> get_instance();
    // A destroyed or null canvas is ignored; a graphic is kept once.
    static void RegisterGraphicForCanvas(Canvas* c, Graphic* graphic);
    // An emptied set leaves the map.
    static void UnregisterGraphicForCanvas(Canvas* c, Graphic* graphic);
    // The canvas's set, or the shared empty set (also for null); callers
    // only read it.
    static managed::Ref<GraphicSet> GetGraphicsForCanvas(Canvas* canvas);

    managed::Ref<GraphicMap> m_Graphics;
};

class GraphicRegistryStatics final : public managed::Object
{
    MANAGED_CLASS(GraphicRegistryStatics, managed::Object)

public:
    void Initialize();

    managed::Ref<GraphicRegistry> s_Instance;
    managed::Ref<GraphicRegistry::GraphicSet> s_EmptyGraphicList;
};
} // namespace VeltoEngine::UI
