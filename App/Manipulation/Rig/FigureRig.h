#pragma once

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Generics.h"
#include "ScriptingApi/Core/Transform.h"

namespace Screens
{
class ControlPointCurve;
}

namespace Manipulation
{
// Keeps the figure's spine-like segments on a curve through its joints: the
// joints' world positions become the control points of the curve on the
// rig's object, each driven object is placed at its own parameter on the
// curve, and in the first editor-A scene the chain is aimed along the
// curve's bend. The second editor-A scene has a six-point curve (an extra
// joint) and six driven objects, every other scene five.
class FigureRig final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(FigureRig, VeltoEngine::MonoBehaviour)

public:
    // The refresh the drag controllers and the frame editors call after they
    // moved joints. A call while one runs returns at once. A failure part-way
    // (a missing joint, curve or driven object, arrays too short) leaves the
    // rig busy, so it stops refreshing until it is set up again.
    void CaptureJointPoints();

    managed::Ref<VeltoEngine::ArrayOf<VeltoEngine::Transform>> drivenObjects;
    managed::Ref<managed::Array<float>> curveParameters;
    managed::Ref<VeltoEngine::Transform> jointB;
    managed::Ref<VeltoEngine::Transform> jointC;
    managed::Ref<VeltoEngine::Transform> jointD;
    managed::Ref<VeltoEngine::Transform> jointE;
    managed::Ref<VeltoEngine::Transform> jointA;
    managed::Ref<VeltoEngine::Transform> jointLast;
    managed::Ref<Screens::ControlPointCurve> curve;
    bool busy = false;
    managed::Ref<VeltoEngine::GameObject> editorObject;

private:
    void Start();
    void Update();
    // The first editor-A scene's pass that aims driven objects 1 to 4 along
    // the chain.
    void OrientAlongCurve();
};
} // namespace Manipulation
