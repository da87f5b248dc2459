/*
 * Owns one Bullet world and steps it through a task. Simulate checks its input, applies kinematic
 * targets and starts the step task; the task calls RunStep, and FetchResults waits for it, ends
 * the step and delivers the reports. m_StepRunning spans Simulate to FetchResults and blocks
 * adding or removing actors meanwhile, while m_StepDone, signalled under m_StepMutex, tells a
 * waiting thread that the task has finished. A successful Simulate therefore needs a successful
 * FetchResults before the next one.
 */
#include <algorithm>
#include <cmath>

#include "Host/PhysicsKit/SceneInternal.h"

namespace physkit
{
void InstallBulletHooks();
void KitNearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info);

namespace
{
// The world's user info is the SceneImpl that the constructor registered together with this
// callback.
void KitPreTick(btDynamicsWorld* world, btScalar timeStep)
{
    static_cast<SceneImpl*>(world->getWorldUserInfo())->BeforeTick(timeStep);
}

bool IsValidFrictionType(FrictionType type)
{
    return type >= kFrictionPatch && type <= kFrictionTwoDirectional;
}
} // namespace

// The concrete type selects the cast so that KitDelete gets the real class; whatever is not a
// rigid dynamic is taken for a StaticActor.
void DestroyActor(Actor* actor)
{
    if (actor->GetConcreteType() == kConcreteRigidDynamic)
        KitDelete(static_cast<DynamicActor*>(actor));
    else
        KitDelete(static_cast<StaticActor*>(actor));
}

SceneImpl::SceneImpl(PhysicsImpl& physics, const SceneDesc& desc)
    : m_Physics(physics), m_Flags(desc.flags), m_Gravity(desc.gravity), m_BounceThreshold(desc.bounceThresholdVelocity),
      m_FrictionType(desc.frictionType), m_FilterShader(desc.filterShader), m_EventCallback(desc.simulationEventCallback),
      m_TaskManager(desc.cpuDispatcher), m_OverlapFilter(*this)
{
    InstallBulletHooks();
    m_CollisionConfiguration = new btDefaultCollisionConfiguration();
    m_Dispatcher = new btCollisionDispatcher(m_CollisionConfiguration);
    m_Dispatcher->setNearCallback(KitNearCallback);
    m_Broadphase = new btDbvtBroadphase();
    // Set while the broad phase is still empty: Bullet consults the filter when a pair forms, so
    // pairs made earlier would have escaped it.
    m_Broadphase->getOverlappingPairCache()->setOverlapFilterCallback(&m_OverlapFilter);
    m_Solver = new btSequentialImpulseConstraintSolver();
    m_World = new KitWorld(*this, m_Dispatcher, m_Broadphase, m_Solver, m_CollisionConfiguration);
    m_World->setGravity(ToBt(m_Gravity));
    // Static objects move only through the kit, which updates their bounds.
    m_World->setForceUpdateAllAabbs(false);
    // The last argument asks for the call before the tick, so BeforeTick damps velocities ahead of
    // the solver.
    m_World->setInternalTickCallback(KitPreTick, this, true);
    m_World->getSolverInfo().m_restitutionVelocityThreshold = m_BounceThreshold;
    // Needs m_World, because the friction type ends up in its solver mode bits.
    SetFrictionType(m_FrictionType);
}

SceneImpl::~SceneImpl()
{
    // Runs against the order of construction: the world still uses the broad phase and dispatcher
    // while it is destroyed, and the dispatcher was built on the configuration.
    delete m_JointWorldBody;
    delete m_World;
    delete m_Solver;
    delete m_Broadphase;
    delete m_Dispatcher;
    delete m_CollisionConfiguration;
}

void SceneImpl::Release()
{
    // A step in flight still uses the world, so it is waited for, and its reports delivered,
    // before anything is freed.
    if (m_StepRunning)
        FetchResults(true, nullptr);
    // Relies on each release taking the actor off m_Actors; the loop has no other way to end.
    while (!m_Actors.empty())
        m_Actors.back()->m_Self.Release();
    for (ShapeImpl* shape : m_DeadShapes)
        KitDelete(shape);
    for (Actor* actor : m_DeadActors)
        DestroyActor(actor);
    m_Physics.ForgetScene(this);
    KitDelete(this);
}

void SceneImpl::SetGravity(const Vector3f& gravity)
{
    if (!IsFinite(gravity))
        return KIT_REPORT(kErrorInvalidParameter, "Scene::SetGravity: the gravity is not finite");
    m_Gravity = gravity;
    m_World->setGravity(ToBt(gravity));
    // Bullet's setGravity has just written the new value into active bodies, so each actor's own
    // gravity setting has to be applied again on top.
    for (ActorCore* actor : m_Actors)
        actor->ApplyGravityFlag();
}

void SceneImpl::SetBounceThresholdVelocity(float velocity)
{
    if (!std::isfinite(velocity) || velocity < 0.0f)
        return KIT_REPORT(kErrorInvalidParameter, "Scene::SetBounceThresholdVelocity: the velocity must be finite and not negative");
    m_BounceThreshold = velocity;
    m_World->getSolverInfo().m_restitutionVelocityThreshold = velocity;
}

void SceneImpl::SetFrictionType(FrictionType type)
{
    if (!IsValidFrictionType(type))
        return KIT_REPORT(kErrorInvalidParameter, "Scene::SetFrictionType: unknown friction type %d", int(type));
    m_FrictionType = type;
    int& mode = m_World->getSolverInfo().m_solverMode;
    // Bullet gets a single bit from the type: two-directional sets it, and the other valid types
    // clear it and so solve alike.
    mode = type == kFrictionTwoDirectional ? (mode | SOLVER_USE_2_FRICTION_DIRECTIONS) : (mode & ~SOLVER_USE_2_FRICTION_DIRECTIONS);
}

uint32_t SceneImpl::AddBroadPhaseRegion(const BroadPhaseRegion& region, bool populateRegion)
{
    (void)populateRegion;
    const Bounds& b = region.bounds;
    // Equal minimum and maximum pass, so a flat region is accepted. The handle returned is the
    // index in m_Regions, 0 for the first, and 0xFFFFFFFF marks failure.
    if (!IsFinite(b.minimum) || !IsFinite(b.maximum) || b.minimum.x > b.maximum.x || b.minimum.y > b.maximum.y || b.minimum.z > b.maximum.z)
    {
        KIT_REPORT(kErrorInvalidParameter, "Scene::AddBroadPhaseRegion: the bounds are not finite or inside out");
        return 0xFFFFFFFFu;
    }
    m_Regions.push_back(region);
    return uint32_t(m_Regions.size() - 1);
}

void SceneImpl::AddActor(Actor& actor)
{
    ActorCore& core = CoreOf(actor);
    if (core.m_Scene != nullptr)
        return KIT_REPORT(kErrorInvalidOperation, "Scene::AddActor: the actor is already in a scene");
    if (m_StepRunning)
        return KIT_REPORT(kErrorInvalidOperation, "Scene::AddActor: the scene is stepping");
    core.m_Scene = this;
    m_Actors.push_back(&core);
    // An actor that was removed earlier and now returns must leave the list RemoveActor put it on.
    m_RemovedActors.erase(std::remove(m_RemovedActors.begin(), m_RemovedActors.end(), &core), m_RemovedActors.end());
    core.AddToWorld();
    core.WakeUp();
}

void SceneImpl::RemoveActor(Actor& actor, bool wakeOnLostTouch)
{
    ActorCore& core = CoreOf(actor);
    if (core.m_Scene != this)
        return KIT_REPORT(kErrorInvalidParameter, "Scene::RemoveActor: the actor is not in this scene");
    if (m_StepRunning)
        return KIT_REPORT(kErrorInvalidOperation, "Scene::RemoveActor: the scene is stepping");
    // Must come before RemoveFromWorld: neighbours are found through the dispatcher's manifolds,
    // and Bullet drops those when the object leaves the world.
    for (ShapeImpl* shape : core.m_Shapes)
        ShapeRemoved(*shape, wakeOnLostTouch, true);
    core.RemoveFromWorld();
    core.m_Scene = nullptr;
    // A target left unused would otherwise be applied by the next Simulate of whichever scene the
    // actor joins.
    core.m_HasTarget = false;
    core.ApplyGravityFlag();
    m_Actors.erase(std::remove(m_Actors.begin(), m_Actors.end(), &core), m_Actors.end());
    m_RemovedActors.push_back(&core);
}

uint32_t SceneImpl::GetNbActors(uint32_t actorTypes) const
{
    uint32_t count = 0;
    for (const ActorCore* actor : m_Actors)
    {
        const uint32_t type = actor->m_Dynamic ? kActorTypeRigidDynamic : kActorTypeRigidStatic;
        if ((actorTypes & type) != 0)
            ++count;
    }
    return count;
}

void SceneImpl::GetSimulationStatistics(SimulationStatistics& statistics) const
{
    statistics = SimulationStatistics();
    for (const ActorCore* actor : m_Actors)
    {
        if (!actor->m_Dynamic)
            ++statistics.nbStaticBodies;
        else
        {
            ++statistics.nbDynamicBodies;
            // Kinematic bodies count twice: two statics and three dynamics, one of them kinematic,
            // give 2, 3 and 1.
            if (actor->IsKinematic())
                ++statistics.nbKinematicBodies;
        }
    }
}

void SceneImpl::ShapeRemoved(ShapeImpl& shape, bool wakeTouching, bool actorRemoved)
{
    // A shape without a collision object of its own is part of the actor's body, so the whole
    // body's neighbours are woken, including those that touch its other shapes.
    if (wakeTouching)
        WakeObjectsTouching(shape.m_Object != nullptr ? shape.m_Object : shape.m_Actor->m_Body);
    ReportRemovedPairs(shape, actorRemoved);
    ForgetShapePairs(shape);
}

void SceneImpl::WakeObjectsTouching(const btCollisionObject* object)
{
    if (object == nullptr)
        return;
    for (int i = 0; i < m_Dispatcher->getNumManifolds(); ++i)
    {
        const btPersistentManifold* manifold = m_Dispatcher->getManifoldByIndexInternal(i);
        const btCollisionObject* other = nullptr;
        if (manifold->getBody0() == object)
            other = manifold->getBody1();
        else if (manifold->getBody1() == object)
            other = manifold->getBody0();
        // Bullet keeps a manifold while the bounds overlap, so one without points means near but
        // not touching.
        if (other == nullptr || manifold->getNumContacts() == 0)
            continue;
        ActorCore* actor = BodyOfObject(other);
        if (actor == nullptr)
        {
            ShapeImpl* shape = ShapeOfObject(other);
            actor = shape != nullptr ? shape->m_Actor : nullptr;
        }
        if (actor != nullptr)
            actor->WakeUp();
    }
}

bool SceneImpl::Simulate(float elapsedTime, BaseTask* completion, void* scratchMemory, uint32_t scratchMemorySize, bool controlSimulation)
{
    (void)scratchMemory;
    (void)scratchMemorySize;
    (void)controlSimulation;
    if (!std::isfinite(elapsedTime) || elapsedTime <= 0.0f)
    {
        KIT_REPORT(kErrorInvalidParameter, "Scene::Simulate: the elapsed time must be positive and finite");
        return false;
    }
    if (m_StepRunning)
    {
        KIT_REPORT(kErrorInvalidOperation, "Scene::Simulate: the previous step has not been fetched");
        return false;
    }
    // The largest position count among awake bodies drives the whole step.
    uint32_t iterations = 0;
    for (ActorCore* actor : m_Actors)
    {
        if (!actor->m_Dynamic)
            continue;
        // Bullet places a body by its centre of mass, so the actor's target pose is combined with
        // the centre-of-mass pose first.
        if (actor->m_HasTarget)
            actor->m_Body->setWorldTransform(ToBt(actor->m_Target * actor->m_CMassPose));
        if (!actor->IsKinematic() && !actor->IsSleeping())
            iterations = std::max(iterations, actor->m_PositionIterations);
    }
    // Awake bodies asking for 4 and 8 give 8 for all; a sleeping body asking for 16 is ignored.
    // With no awake body the count falls back to 4.
    m_World->getSolverInfo().m_numIterations = int(iterations > 0 ? iterations : 4);
    {
        // Both flags are set before the task is started, since it may finish on another thread
        // before Simulate returns; setting them later could wipe out its done signal.
        std::lock_guard<std::mutex> lock(m_StepMutex);
        m_StepRunning = true;
        m_StepDone = false;
    }
    m_StepTask.m_Scene = this;
    m_StepTask.m_ElapsedTime = elapsedTime;
    m_StepTask.SetContinuation(m_TaskManager, completion);
    m_StepTask.RemoveReference();
    return true;
}

void StepTask::Run()
{
    m_Scene->RunStep(m_ElapsedTime);
}

void StepTask::Release()
{
    // Read first, so that the task itself is not touched after the base Release. Signalling done
    // here rather than in Run keeps a fetching thread waiting until that call is over.
    SceneImpl* scene = m_Scene;
    LightCpuTask::Release();
    // Signalled under the lock: once the fetching thread has it, this thread
    // no longer touches the scene, which may then be released.
    std::lock_guard<std::mutex> lock(scene->m_StepMutex);
    scene->m_StepDone = true;
    scene->m_StepDoneSignal.notify_all();
}

void SceneImpl::RunStep(float elapsedTime)
{
    // The mutex comes from a free function, not from the scene, so steps of different scenes take
    // turns.
    std::lock_guard<std::mutex> lock(BulletLock());
    AddJointConstraints(*this);
    // With zero substeps allowed, Bullet advances by the whole elapsed time in one tick instead of
    // splitting it into fixed steps. Joint constraints are added just before and removed just
    // after.
    m_World->stepSimulation(elapsedTime, 0);
    RemoveJointConstraints(*this);
    AfterStep();
    GatherReports();
}

void SceneImpl::BeforeTick(float timeStep)
{
    for (ActorCore* actor : m_Actors)
    {
        if (!actor->m_Dynamic || actor->IsKinematic() || actor->IsSleeping())
            continue;
        btRigidBody* body = actor->m_Body;
        // Dividing never reverses the motion, however large the damping: speed 10 with damping 0.5
        // and a 0.02 step becomes 10 / 1.01, about 9.9, and a product of 2 still leaves a third.
        if (actor->m_LinearDamping > 0.0f)
            body->setLinearVelocity(body->getLinearVelocity() / (1.0f + timeStep * actor->m_LinearDamping));
        if (actor->m_AngularDamping > 0.0f)
            body->setAngularVelocity(body->getAngularVelocity() / (1.0f + timeStep * actor->m_AngularDamping));
    }
}

void SceneImpl::AfterStep()
{
    for (ActorCore* actor : m_Actors)
    {
        if (!actor->m_Dynamic)
            continue;
        // A target lasts for one step; a kinematic actor stays put until it gets another.
        actor->m_HasTarget = false;
        btRigidBody* body = actor->m_Body;
        const btScalar speed = body->getAngularVelocity().length();
        // Scaling keeps the axis of rotation: a speed of 20 with a limit of 10 is multiplied by
        // 0.5.
        if (speed > actor->m_MaxAngularVelocity)
            body->setAngularVelocity(body->getAngularVelocity() * (actor->m_MaxAngularVelocity / speed));
        actor->UpdateShapeObjects();
    }
}

// Only asks or waits: the step stays open even when this returns true, and FetchResults must still
// end it. Without a step it returns false at once, even when blocking.
bool SceneImpl::CheckResults(bool block)
{
    std::unique_lock<std::mutex> lock(m_StepMutex);
    if (!m_StepRunning)
        return false;
    if (block)
        m_StepDoneSignal.wait(lock, [this] { return m_StepDone; });
    return m_StepDone;
}

bool SceneImpl::FetchResults(bool block, uint32_t* errorState)
{
    if (errorState != nullptr)
        *errorState = 0;
    {
        std::unique_lock<std::mutex> lock(m_StepMutex);
        if (!m_StepRunning)
            return false;
        if (!block && !m_StepDone)
            return false;
        m_StepDoneSignal.wait(lock, [this] { return m_StepDone; });
        // Cleared, and the lock released, before the reports go out, so a callback may add or
        // remove actors and query the scene without blocking on m_StepMutex.
        m_StepRunning = false;
    }
    DeliverReports();
    return true;
}
} // namespace physkit
