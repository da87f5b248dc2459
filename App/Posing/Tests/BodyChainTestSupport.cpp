/*
 * Gives the tests managed solvers that hold body chains, so the chain steps can be run by hand.
 * Initialization passes the solver and the chain array to the chains in array order, and point
 * collection and the bone searches walk the same nested order of chains and nodes. One solver also
 * tells which chain a bone belongs to, which distance constraints ask while they are set up. Both
 * classes are registered under one assembly name.
 */
#include "App/Posing/Tests/BodyChainTestSupport.h"

#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "ScriptingApi/Core/Object.h"

namespace posingtest
{
void ChainHolderSolver::Describe(managed::ClassBuilder<ChainHolderSolver>& d)
{
    d.Name("PosingTests", "ChainHolderSolver", "PosingFullBodyTests.dll");
    d.Field("chains", &ChainHolderSolver::chains, managed::kFieldPublic);
}
MANAGED_CLASS_DEFINE(ChainHolderSolver)

void ChainLookupSolver::Describe(managed::ClassBuilder<ChainLookupSolver>& d)
{
    d.Name("PosingTests", "ChainLookupSolver", "PosingFullBodyTests.dll").Implements<Posing::IBodyChainLookup>();
}
MANAGED_CLASS_DEFINE(ChainLookupSolver)

bool ChainHolderSolver::CheckValid(bool)
{
    return true;
}

managed::Ref<Posing::PointBaseArray> ChainHolderSolver::CollectPoints()
{
    // A managed array cannot grow, so the nodes are counted before it is made.
    int32_t count = 0;
    for (const managed::Ref<Posing::BodyChain>& chain : *chains)
        count += chain->nodes->GetLength();
    managed::Ref<Posing::PointBaseArray> points = managed::NewArray<managed::Ref<Posing::IkPointBase>>(count);
    int32_t i = 0;
    for (const managed::Ref<Posing::BodyChain>& chain : *chains)
        for (const managed::Ref<Posing::IkNode>& node : *chain->nodes)
            (*points)[i++] = node;
    return points;
}

managed::Ref<Posing::IkPointBase> ChainHolderSolver::FindPoint(VeltoEngine::Transform* bone)
{
    for (const managed::Ref<Posing::BodyChain>& chain : *chains)
        for (const managed::Ref<Posing::IkNode>& node : *chain->nodes)
            if (VeltoEngine::Object::op_Equality(node->transform.Get(), bone))
                return node;
    // A bone in no chain gives null; a bone in two chains gives the node of the earlier one.
    return nullptr;
}

void ChainHolderSolver::OnInitialize()
{
    for (const managed::Ref<Posing::BodyChain>& chain : *chains)
        chain->Initiate(this, chains.Get());
}

managed::Ref<Posing::BodyChain> ChainLookupSolver::GetChain(VeltoEngine::Transform* bone)
{
    for (const managed::Ref<Posing::BodyChain>& chain : *chains)
        for (const managed::Ref<Posing::IkNode>& node : *chain->nodes)
            if (VeltoEngine::Object::op_Equality(node->transform.Get(), bone))
                return chain;
    return nullptr;
}

namespace
{
void RegisterChainSolverAssembly(managed::Image& image)
{
    image.Register<ChainHolderSolver>();
    image.Register<ChainLookupSolver>();
}
} // namespace

void EnsureChainSolverAssembly()
{
    // The static local loads the assembly on the first call and keeps the result for the later
    // ones.
    static const bool loaded = managed::LoadAssembly({"PosingFullBodyTests.dll", &RegisterChainSolverAssembly});
    ASSERT_TRUE(loaded);
}
} // namespace posingtest
