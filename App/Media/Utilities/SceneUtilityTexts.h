#pragma once

// The media library's scene utilities' fixed texts, in one place.
namespace Media::Texts
{
inline constexpr const char* kNamespace = "Media";
inline constexpr const char* kAssembly = "VeltoApp.dll";

inline constexpr const char* kCombinerMenuPath = "Mesh/Combine Children";
inline constexpr const char* kMouseLookMenuPath = "Camera-Control/Mouse Look";
// The merged mesh, and the children that draw it when there are several materials.
inline constexpr const char* kCombinedMeshName = "Combined Mesh";
inline constexpr const char* kCombinedPartName = "Combined Mesh Part";
// The own renderer looked up by its type's name in the one-material case.
inline constexpr const char* kMeshRendererTypeName = "MeshRenderer";
// %s: the object whose renderer has the empty slot.
inline constexpr const char* kEmptyMaterialSlot =
    "ChildMeshCombiner: the renderer of \"%s\" has an empty material slot; nothing was combined.";

// The message the trigger's broadcast action sends.
inline constexpr const char* kTriggerMessage = "OnActivationTriggered";
} // namespace Media::Texts
