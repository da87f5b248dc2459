#pragma once

class ModuleRegistration;

// The module's start-up parts (its descriptor's STARTUP): the request pool,
// the mesh's streamed upload and the upload manager's mesh handles.
void RegisterMeshStreamingModule(ModuleRegistration& registration);
