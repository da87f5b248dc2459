/*
 * Connects streamed mesh uploads to the mesh and upload manager code through two seams, and ties
 * the request pool's life to the module's start-up and shut-down. The start service returns its
 * request as an untyped pointer, which the finish service and the handle lookup cast back.
 */
#include "Runtime/Graphics/Mesh/Streaming/MeshStreamingModule.h"

#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshHooks.h"
#include "Runtime/Graphics/Mesh/Streaming/MeshAsyncUploadRequest.h"
#include "Runtime/Misc/ModuleRegistration.h"
#include "Runtime/Utilities/Seam.h"

namespace
{
void* StartStreamedUpload(Mesh& mesh)
{
    MeshAsyncUploadRequest* request = MeshAsyncUploadRequest::Take();
    FillMeshAsyncUploadRequest(mesh, *request);
    MeshAsyncUploadRequest::Start(*request);
    return request;
}

void FinishStreamedUpload(Mesh& mesh, void* request)
{
    FinishMeshAsyncUpload(mesh, *static_cast<MeshAsyncUploadRequest*>(request));
}

AsyncUploadHandle MeshUploadHandle(const Object& object)
{
    // The type check must come before the cast to Mesh. Other objects, and meshes with no request,
    // give an empty handle.
    if (!object.IsDerivedFrom(TypeOf<Mesh>()))
        return AsyncUploadHandle();
    const void* request = static_cast<const Mesh&>(object).GetAsyncUploadRequest();
    return request != nullptr ? static_cast<const MeshAsyncUploadRequest*>(request)->handle : AsyncUploadHandle();
}

const MeshStreamedUploadServices kStreamedUpload = {&StartStreamedUpload, &FinishStreamedUpload};
const AsyncUploadObjectServices kUploadObjects = {&MeshUploadHandle};

void InstallMeshStreaming()
{
    // The pool exists before the seams can lead anyone to Take.
    MeshAsyncUploadRequest::CreatePool();
    Seam<MeshStreamedUploadServices>::Install(&kStreamedUpload);
    Seam<AsyncUploadObjectServices>::Install(&kUploadObjects);
}

void RemoveMeshStreaming()
{
    // Emptied before the pool goes, so no new upload starts through them meanwhile.
    Seam<MeshStreamedUploadServices>::Install(static_cast<const MeshStreamedUploadServices*>(nullptr));
    Seam<AsyncUploadObjectServices>::Install(static_cast<const AsyncUploadObjectServices*>(nullptr));
    MeshAsyncUploadRequest::DestroyPool();
}
} // namespace

void RegisterMeshStreamingModule(ModuleRegistration& registration)
{
    registration.FillSeam(&InstallMeshStreaming);
    registration.AtShutdown(&RemoveMeshStreaming);
}
