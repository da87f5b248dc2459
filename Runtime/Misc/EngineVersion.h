#pragma once

// The engine's own version string: written into the metadata of the
// serialized files the engine's writers make, and required of files without
// type trees (whose layouts can only be trusted when the same engine wrote
// them).
constexpr const char* kEngineVersionString = "5.0.0f1";

// The branch the build comes from, for the start-up build line.
constexpr const char* kEngineBranchName = "main";

inline const char* GetEngineVersionString()
{
    return kEngineVersionString;
}
