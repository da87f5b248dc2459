#pragma once

// The engine's own version string: written into the metadata of the
// serialized files the engine's writers make, and required of files without
// type trees (whose layouts can only be trusted when the same engine wrote
// them).
constexpr const char* kEngineVersionString = "5.0.0f1";

inline const char* GetEngineVersionString()
{
    return kEngineVersionString;
}
