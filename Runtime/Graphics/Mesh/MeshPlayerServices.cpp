/*
 * Forwards the player's calls to resolve and clear static vertex formats to the mesh code, through
 * a single object installed in a seam by the registered start-up step.
 */
#include "Runtime/Graphics/Mesh/MeshPlayerServices.h"

#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Misc/PlayerRenderingServices.h"
#include "Runtime/Graphics/Mesh/Mesh.h"

namespace
{
class MeshPlayerServices final : public IPlayerMeshServices
{
public:
    void ResolveVertexFormats() override { ResolveStaticVertexFormats(); }
    void ClearVertexFormats() override { ClearStaticVertexFormats(); }
};

// The seam receives this object's address, so it needs static storage.
MeshPlayerServices s_MeshPlayerServices;
} // namespace

void InstallPlayerMeshServices()
{
    Seam<IPlayerMeshServices>::Install(&s_MeshPlayerServices);
}

void RegisterMeshModule(ModuleRegistration& registration)
{
    registration.FillSeamAtPlayerStart(&InstallPlayerMeshServices);
    registration.SetEngineModule("Core", nullptr, nullptr);
    registration.AddClass(VELTO_MODULE_CLASS(Mesh));
}
