// The managed runtime the project text fuzz targets read in: the core module
// and the app's assembly with the posing and frame classes, and the engine's
// Euler conversions under the managed calls' own types; and the errors the
// first editor's reader may end a read with.
#pragma once

#include "App/Frames/FramesKit.h"
#include "App/Posing/PosingKit.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/ClassLibrary/ClassLibraryExceptions.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Runtime/Math/Scripting/Math.bindings.h"
#include "ScriptingApi/Core/CoreModule.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/Vector.h"

namespace project_text_fuzz
{
inline void RegisterClasses(managed::Image& image)
{
    Posing::RegisterPosingKitClasses(image);
    Frames::RegisterFramesClasses(image);
}

inline void FromEulerRad(VeltoEngine::Vector3* euler, VeltoEngine::Quaternion* result)
{
    Quaternion_Internal_FromEulerRad_Injected(reinterpret_cast<const Vector3f*>(euler), reinterpret_cast<Quaternionf*>(result));
}

inline void ToEulerRad(VeltoEngine::Quaternion* rotation, VeltoEngine::Vector3* result)
{
    Quaternion_Internal_ToEulerRad_Injected(reinterpret_cast<const Quaternionf*>(rotation), reinterpret_cast<Vector3f*>(result));
}

inline void StartRuntime()
{
    managed::InitializeRuntime();
    managed::LoadAssembly(VeltoEngine::kCoreModuleRegistration);
    managed::LoadAssembly({Frames::kAppAssembly, &RegisterClasses});
    managed::AddInternalCall("VeltoEngine.Quaternion::Internal_FromEulerRad_Injected(VeltoEngine.Vector3&,VeltoEngine.Quaternion&)",
                             &FromEulerRad);
    managed::AddInternalCall("VeltoEngine.Quaternion::Internal_ToEulerRad_Injected(VeltoEngine.Quaternion&,VeltoEngine.Vector3&)",
                             &ToEulerRad);
}

// The first editor's reader refuses a text with these alone.
inline bool IsReaderError(managed::Object* error)
{
    return managed::As<managed::FormatException>(error) || managed::As<managed::OverflowException>(error) ||
           managed::As<managed::IndexOutOfRangeException>(error);
}
} // namespace project_text_fuzz
