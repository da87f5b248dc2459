#include "App/Posing/Tests/FullBodyTestSupport.h"

#include "App/Posing/Kit/IkLogTesting.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Object.h"

namespace posingtest
{
using Posing::IkNode;
using Posing::IkPointBase;
using ShellTransform = VeltoEngine::Transform;
using VeltoEngine::Vector3;

void NodeTableSolver::Describe(managed::ClassBuilder<NodeTableSolver>& d)
{
    d.Name("PosingTests", "NodeTableSolver", "PosingFullBodyTests.dll");
}
MANAGED_CLASS_DEFINE(NodeTableSolver)

namespace
{
void RegisterFullBodyTestAssembly(managed::Image& image)
{
    image.Register<NodeTableSolver>();
}
} // namespace

NodeTableSolver::NodeTableSolver() = default;

managed::Ref<Posing::PointBaseArray> NodeTableSolver::CollectPoints()
{
    managed::Ref<Posing::PointBaseArray> all = managed::NewArray<managed::Ref<IkPointBase>>(static_cast<int32_t>(points.size()));
    for (size_t i = 0; i < points.size(); ++i)
        (*all)[static_cast<int32_t>(i)] = points[i];
    return all;
}

managed::Ref<IkPointBase> NodeTableSolver::FindPoint(ShellTransform* bone)
{
    for (const managed::Ref<IkPointBase>& point : points)
        if (VeltoEngine::Object::op_Equality(point->transform.Get(), bone))
            return point;
    return nullptr;
}

managed::Ref<IkNode> NodeTableSolver::AddNode(ShellTransform* bone)
{
    managed::Ref<IkNode> node = managed::New<IkNode>(bone);
    node->workPosition = bone->get_position();
    points.push_back(node);
    return node;
}

void NodeTableSolver::AddPlainPoint(ShellTransform* bone)
{
    points.push_back(managed::New<Posing::IkPoint>(bone));
}

managed::Ref<IkNode> NodeTableSolver::NodeOf(ShellTransform* bone)
{
    return managed::As<IkNode>(FindPoint(bone).Get());
}

void FullBodyTest::SetUp()
{
    PosingTest::SetUp();
    static const bool loaded = managed::LoadAssembly({"PosingFullBodyTests.dll", &RegisterFullBodyTestAssembly});
    ASSERT_TRUE(loaded);
    m_Solver = managed::New<NodeTableSolver>();
    m_Warnings.clear();
}

ShellTransform* FullBodyTest::Bone(const char* name, ShellTransform* parent, Vector3 position)
{
    GameObject* parentObject = nullptr;
    for (GameObject* made : m_Bones)
        if (parent != nullptr && TransformShell(*made).Get() == parent)
            parentObject = made;
    GameObject& made = MakeGameObject(name, parentObject, Vector3f(position.x, position.y, position.z));
    m_Bones.push_back(&made);
    return TransformShell(made).Get();
}

managed::Ref<Posing::IkLogCallback> FullBodyTest::Recorder()
{
    std::vector<std::string>* warnings = &m_Warnings;
    return Posing::IkLogCallback::Create([warnings](managed::String* text)
                                         { warnings->push_back(managed::String::ToUTF8(text).c_str()); });
}

managed::Ref<Posing::TransformArray> FullBodyTest::Transforms(std::initializer_list<ShellTransform*> bones)
{
    managed::Ref<Posing::TransformArray> array = managed::NewArray<managed::Ref<ShellTransform>>(static_cast<int32_t>(bones.size()));
    int32_t i = 0;
    for (ShellTransform* bone : bones)
        (*array)[i++] = bone;
    return array;
}
} // namespace posingtest
