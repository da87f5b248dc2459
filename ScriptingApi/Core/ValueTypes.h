#pragma once

// The math value types of the managed API, for code that uses several.
#include "ScriptingApi/Core/Geometry.h"
#include "ScriptingApi/Core/Mathf.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/Random.h"
#include "ScriptingApi/Core/Vector.h"
