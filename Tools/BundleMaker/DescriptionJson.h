#pragma once

#include <string>

#include "Tools/BundleMaker/DataFolderDescription.h"

// The JSON form of a description, read into the C++ model:
//
//   {
//     "scenes": [{"path": "Assets/Scenes/Main.velto", "objects": [GAME OBJECT, ...]}],
//     "managers": {"TagManager": {FIELD: VALUE, ...}, ...},
//     "boot": {"preload-manager-thread-stack-size": "0", ...},
//     "assets": [{"kind": "...", "name": "...", "scene": 0, ...the kind's members}]
//   }
//   GAME OBJECT: {"name": "...", "tag": "...", "layer": 0 or "UI", "active": true,
//                 "position": [x, y, z], "rotation": [x, y, z, w], "scale": [x, y, z],
//                 "components": [{"class": "...", "fields": {FIELD: VALUE, ...}},
//                                {"script": "Namespace.Class", "fields": {FIELD: VALUE, ...}}],
//                 "children": [GAME OBJECT, ...]}
//
// Every member is optional but "scenes", a scene's "path" and "objects", a
// component's "class" (a script component's "script", its class being
// "MonoBehaviour") and an asset's "kind" and "name". A member the form
// does not have is refused with the names it has; field names are checked
// against the object's type tree when the folder is made.

// False with one line in error: "<source>: <JSON path>: <reason>" (a syntax
// error gives its line and column as the path).
bool ParseDataFolderDescriptionJson(const std::string& text, const std::string& source, DataFolderDescription& description,
                                    std::string& error);
// The file read whole, then parsed with its path as the source.
bool ReadDataFolderDescriptionJson(const std::string& path, DataFolderDescription& description, std::string& error);
