#include "ScriptingApi/Core/ValueTypes.h"

#include "Host/ManagedRuntime/Describe.h"

namespace VeltoEngine
{
void Vector3::Describe(managed::ClassBuilder<Vector3>& d)
{
    d.Name("VeltoEngine", "Vector3", "VeltoEngine.CoreModule.dll").Serializable();
    d.Field("x", &Vector3::x, managed::kFieldPublic);
    d.Field("y", &Vector3::y, managed::kFieldPublic);
    d.Field("z", &Vector3::z, managed::kFieldPublic);
}
MANAGED_CLASS_DEFINE(Vector3)

void Quaternion::Describe(managed::ClassBuilder<Quaternion>& d)
{
    d.Name("VeltoEngine", "Quaternion", "VeltoEngine.CoreModule.dll").Serializable();
    d.Field("x", &Quaternion::x, managed::kFieldPublic);
    d.Field("y", &Quaternion::y, managed::kFieldPublic);
    d.Field("z", &Quaternion::z, managed::kFieldPublic);
    d.Field("w", &Quaternion::w, managed::kFieldPublic);
}
MANAGED_CLASS_DEFINE(Quaternion)
} // namespace VeltoEngine
