#pragma once

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

// The internal calls of the managed math value types (VeltoEngine.Bounds,
// Matrix4x4, Vector3 and Quaternion). Values arrive and leave by address, read
// and written as the native records of the same layout; results go through the
// last pointer. The Euler and axis-angle calls work in radians, AngleAxis
// takes degrees.

bool Bounds_Contains_Injected(const AABB* bounds, const Vector3f* point);

void Matrix4x4_Inverse_Injected(const Matrix4x4f* matrix, Matrix4x4f* result);
void Matrix4x4_Transpose_Injected(const Matrix4x4f* matrix, Matrix4x4f* result);

// t is clamped to [0, 1].
void Vector3_Slerp_Injected(const Vector3f* a, const Vector3f* b, float t, Vector3f* result);
void Vector3_OrthoNormalize2(Vector3f* normal, Vector3f* tangent);
void Vector3_RotateTowards_Injected(const Vector3f* current, const Vector3f* target, float maxRadiansDelta, float maxMagnitudeDelta,
                                    Vector3f* result);

void Quaternion_FromToRotation_Injected(const Vector3f* from, const Vector3f* to, Quaternionf* result);
// The conjugate, not divided by the squared length.
void Quaternion_Inverse_Injected(const Quaternionf* rotation, Quaternionf* result);
void Quaternion_Slerp_Injected(const Quaternionf* a, const Quaternionf* b, float t, Quaternionf* result);
void Quaternion_SlerpUnclamped_Injected(const Quaternionf* a, const Quaternionf* b, float t, Quaternionf* result);
// Normalised blend on the shorter arc, t clamped to [0, 1].
void Quaternion_Lerp_Injected(const Quaternionf* a, const Quaternionf* b, float t, Quaternionf* result);
void Quaternion_Internal_FromEulerRad_Injected(const Vector3f* euler, Quaternionf* result);
// A rotation shorter than 1e-5 counts as the identity.
void Quaternion_Internal_ToEulerRad_Injected(const Quaternionf* rotation, Vector3f* result);
void Quaternion_Internal_ToAxisAngleRad_Injected(const Quaternionf* rotation, Vector3f* axis, float* angle);
void Quaternion_AngleAxis_Injected(float angleDegrees, const Vector3f* axis, Quaternionf* result);
// Logs "Look rotation viewing vector is zero" (a plain log message) and gives
// the identity for a zero forward vector.
void Quaternion_LookRotation_Injected(const Vector3f* forward, const Vector3f* upwards, Quaternionf* result);
