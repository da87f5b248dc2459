#pragma once

// The slots through which core code reaches optional engine modules. A module
// installs its interface object at start-up and removes it (null) at
// shut-down; core code asks the getter and skips the feature when it answers
// null. The interfaces themselves are declared by their modules.
//
// Threads: set on the main thread during start-up and shut-down; the getters
// may be called from any thread.

class IPhysics;
class IRaycast;
class IPhysics2D;
class IAnimation;
class IAudio;
class IIMGUIModule;
class IAssetBundle;
class IRealtimeGI;
class ITerrain;
class IVRDevice;
class IOcclusion;
class ITextRendering;
class WindManager;
class IGIOutputConsumer;

// X(interface type, getter, setter)
#define VELTO_MODULE_INTERFACE_SLOTS(X)                                                                                                    \
    X(IPhysics, GetPhysicsInterface, SetPhysicsInterface)                                                                                  \
    X(IRaycast, GetRaycastInterface, SetRaycastInterface)                                                                                  \
    X(IPhysics2D, GetPhysics2DInterface, SetPhysics2DInterface)                                                                            \
    X(IAnimation, GetAnimationInterface, SetAnimationInterface)                                                                            \
    X(IAudio, GetAudioInterface, SetAudioInterface)                                                                                        \
    X(IIMGUIModule, GetIMGUIInterface, SetIMGUIInterface)                                                                                  \
    X(IAssetBundle, GetAssetBundleInterface, SetAssetBundleInterface)                                                                      \
    X(IRealtimeGI, GetRealtimeGIInterface, SetRealtimeGIInterface)                                                                         \
    X(ITerrain, GetTerrainInterface, SetTerrainInterface)                                                                                  \
    X(IVRDevice, GetVRDeviceInterface, SetVRDeviceInterface)                                                                               \
    X(IOcclusion, GetOcclusionInterface, SetOcclusionInterface)                                                                            \
    X(ITextRendering, GetTextRenderingModule, SetTextRenderingModule)                                                                      \
    X(WindManager, GetWindManager, SetWindManager)                                                                                         \
    X(IGIOutputConsumer, GetGIOutputConsumer, SetGIOutputConsumer)

#define VELTO_MODULE_INTERFACE_DECLARE(Interface, getter, setter)                                                                          \
    Interface* getter();                                                                                                                   \
    void setter(Interface* moduleInterface);
VELTO_MODULE_INTERFACE_SLOTS(VELTO_MODULE_INTERFACE_DECLARE)
#undef VELTO_MODULE_INTERFACE_DECLARE

// The occlusion slot under the name the render loops use.
inline IOcclusion* GetOcclusionCullingInterface()
{
    return GetOcclusionInterface();
}
