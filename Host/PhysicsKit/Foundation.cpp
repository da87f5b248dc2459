/*
 * Owns the single process-wide foundation, through which kit allocations, Bullet's allocations and
 * error reports reach the caller's callbacks. CreateFoundation has to run before anything
 * allocates, and Release takes the Bullet hooks down again. The rest is support code: pose
 * arithmetic and checks, reference-counted tasks that submit themselves when their count runs out,
 * and minimal transport, controller manager and extension entry points.
 */
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "Host/PhysicsKit/KitInternal.h"
#include "Host/PhysicsKit/SceneInternal.h"
#include "Runtime/Logging/LogAssert.h"

namespace physkit
{
namespace
{
// Keeps references to both callbacks, so they must outlive the foundation.
class FoundationImpl final : public Foundation
{
public:
    FoundationImpl(AllocatorCallback& allocator, ErrorCallback& errors) : m_Allocator(allocator), m_Errors(errors) {}
    void SetErrorLevel(uint32_t mask) override { m_ErrorLevel = mask; }
    uint32_t GetErrorLevel() const override { return m_ErrorLevel; }
    void Release() override;

    AllocatorCallback& m_Allocator;
    ErrorCallback& m_Errors;
    uint32_t m_ErrorLevel = kErrorMaskAll;
};

FoundationImpl* g_KitFoundation = nullptr;
std::mutex g_KitBulletLock;

// Bullet asks for alignments up to 16 almost always; larger ones get a
// padded block with the raw pointer stored just below the aligned one.
void* KitBulletAlignedAlloc(size_t size, int alignment)
{
    // The rounding mask further down works only for powers of two; smaller requests are raised to
    // 16.
    const size_t align = alignment > 16 ? size_t(alignment) : 16;
    char* raw = static_cast<char*>(g_KitFoundation->m_Allocator.Allocate(size + align, "Bullet", __FILE__, __LINE__));
    if (raw == nullptr)
        return nullptr;
    // Leaves room for one pointer, then rounds up. With 8-byte pointers, raw 0x1010 and alignment
    // 16 give 0x1020, and the raw pointer is stored at 0x1018.
    char* aligned = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(raw) + sizeof(void*) + align - 1) & ~(uintptr_t(align) - 1));
    reinterpret_cast<void**>(aligned)[-1] = raw;
    return aligned;
}

void KitBulletAlignedFree(void* ptr)
{
    // Reads the slot just below the block, so it accepts only pointers from KitBulletAlignedAlloc.
    if (ptr != nullptr)
        g_KitFoundation->m_Allocator.Deallocate(static_cast<void**>(ptr)[-1]);
}

void* KitBulletAlloc(size_t size)
{
    // Plain allocations carry the same hidden pointer, which is why KitBulletFree can share the
    // aligned path.
    return KitBulletAlignedAlloc(size, 16);
}

void KitBulletFree(void* ptr)
{
    KitBulletAlignedFree(ptr);
}

void FoundationImpl::Release()
{
    if (Physics* physics = GetPhysics())
    {
        KIT_REPORT(kErrorInvalidOperation, "Foundation::Release: the physics object still exists and is released first");
        physics->Release();
    }
    // Null restores Bullet's default allocators. This must follow the physics release, so that
    // Bullet blocks freed there still go back through the kit's functions.
    btAlignedAllocSetCustom(nullptr, nullptr);
    btAlignedAllocSetCustomAligned(nullptr, nullptr);
    g_KitFoundation = nullptr;
    // The member is gone once the destructor has run, so the reference is copied out first to free
    // the object's own memory.
    AllocatorCallback& allocator = m_Allocator;
    this->~FoundationImpl();
    allocator.Deallocate(this);
}

// Never connects. Both transport factories return one, so callers get a usable object whose
// Connect simply reports false.
class NullTransport final : public VisualDebuggerTransport
{
public:
    bool Connect() override { return false; }
    bool IsConnected() const override { return false; }
    void Disconnect() override {}
    void Release() override { KitDelete(this); }
};

class ControllerManagerImpl final : public ControllerManager
{
public:
    explicit ControllerManagerImpl(Scene& scene) : m_Scene(scene) {}
    Scene& GetScene() const override { return m_Scene; }
    void Release() override { KitDelete(this); }

    // Borrowed, not owned; releasing the manager leaves the scene alone.
    Scene& m_Scene;
};
} // namespace

Foundation* CreateFoundation(AllocatorCallback& allocator, ErrorCallback& errors)
{
    if (g_KitFoundation != nullptr)
    {
        errors.ReportError(kErrorInvalidOperation, "CreateFoundation: a foundation already exists in this process", __FILE__, __LINE__);
        return nullptr;
    }
    // Calls the allocator directly because KitAllocate goes through g_KitFoundation, which is not
    // set yet.
    void* memory = allocator.Allocate(sizeof(FoundationImpl), "Foundation", __FILE__, __LINE__);
    if (memory == nullptr)
    {
        errors.ReportError(kErrorOutOfMemory, "CreateFoundation: out of memory", __FILE__, __LINE__);
        return nullptr;
    }
    g_KitFoundation = new (memory) FoundationImpl(allocator, errors);
    // Installed after the pointer is set, since the hooks dereference it.
    btAlignedAllocSetCustom(KitBulletAlloc, KitBulletFree);
    btAlignedAllocSetCustomAligned(KitBulletAlignedAlloc, KitBulletAlignedFree);
    return g_KitFoundation;
}

Foundation* GetFoundation()
{
    return g_KitFoundation;
}

void* KitAllocate(size_t size, const char* typeName)
{
    DebugAssert(g_KitFoundation != nullptr);
    return g_KitFoundation->m_Allocator.Allocate(size, typeName, __FILE__, __LINE__);
}

void KitDeallocate(void* ptr)
{
    if (ptr != nullptr)
        g_KitFoundation->m_Allocator.Deallocate(ptr);
}

void KitReport(uint32_t code, const char* file, int line, const char* format, ...)
{
    // The code is a bit tested against the mask, so a mask of 0 silences everything.
    if (g_KitFoundation == nullptr || (g_KitFoundation->m_ErrorLevel & code) == 0)
        return;
    char message[1024];
    va_list args;
    va_start(args, format);
    // Longer messages are cut to 1023 characters and stay terminated.
    vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    g_KitFoundation->m_Errors.ReportError(code, message, file, line);
}

std::mutex& BulletLock()
{
    return g_KitBulletLock;
}

// ---- poses and checks

Pose operator*(const Pose& a, const Pose& b)
{
    // The product applies b first and then a. If a turns 90 degrees about z and moves by (1, 0,
    // 0), a b offset of (1, 0, 0) ends up at (1, 1, 0).
    return Pose(a.q * b.q, a.p + RotateVectorByQuat(a.q, b.p));
}

Pose InversePose(const Pose& pose)
{
    // The conjugate equals the inverse only for a unit quaternion, so the pose must be normalized.
    const Quaternionf inverse = Conjugate(pose.q);
    return Pose(inverse, RotateVectorByQuat(inverse, -pose.p));
}

Vector3f TransformPoint(const Pose& pose, const Vector3f& point)
{
    return pose.p + RotateVectorByQuat(pose.q, point);
}

bool IsFinite(float value)
{
    return std::isfinite(value);
}

bool IsValidPose(const Pose& pose)
{
    const Quaternionf& q = pose.q;
    if (!IsFinite(pose.p) || !std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w))
        return false;
    // Tolerates small drift: a length of 1.0005 passes and 1.002 does not.
    return std::fabs(Magnitude(q) - 1.0f) <= 1e-3f;
}

Pose NormalizedPose(const Pose& pose)
{
    return Pose(Normalize(pose.q), pose.p);
}

// ---- tasks

void LightCpuTask::SetContinuation(TaskManager& manager, BaseTask* continuation)
{
    m_TaskManager = &manager;
    // The starting reference belongs to the caller, so the task cannot be submitted until that one
    // is removed as well.
    m_RefCount.store(1);
    m_Continuation = continuation;
    if (continuation != nullptr)
        continuation->AddReference();
}

void LightCpuTask::AddReference()
{
    m_RefCount.fetch_add(1);
}

void LightCpuTask::RemoveReference()
{
    // fetch_sub returns the previous value, so exactly one caller sees 1 and submits the task,
    // even when several threads let go together.
    if (m_RefCount.fetch_sub(1) == 1)
        m_TaskManager->SubmitTask(*this);
}

int32_t LightCpuTask::GetReference() const
{
    return m_RefCount.load();
}

void LightCpuTask::Release()
{
    BaseTask* continuation = m_Continuation;
    // Cleared before the reference is dropped, so a repeated Release does not drop it twice.
    m_Continuation = nullptr;
    if (continuation != nullptr)
        continuation->RemoveReference();
}

// ---- transports, controller managers, extensions

VisualDebuggerTransport* CreateSocketTransport(const char* host, int port, uint32_t timeoutMilliseconds)
{
    (void)host;
    (void)port;
    (void)timeoutMilliseconds;
    return KitNew<NullTransport>();
}

VisualDebuggerTransport* CreateFileTransport(const char* path)
{
    (void)path;
    return KitNew<NullTransport>();
}

ControllerManager* CreateControllerManager(Scene& scene, bool lockingEnabled)
{
    (void)lockingEnabled;
    return KitNew<ControllerManagerImpl>(scene);
}

bool InitExtensions(Physics& physics, VisualDebugger* visualDebugger)
{
    (void)physics;
    (void)visualDebugger;
    // Nothing is set up here, so CloseExtensions has nothing to undo; the result only tells
    // whether a foundation exists.
    return g_KitFoundation != nullptr;
}

void CloseExtensions()
{
}
} // namespace physkit
