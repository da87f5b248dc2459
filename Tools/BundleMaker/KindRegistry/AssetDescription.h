#pragma once

#include <string>
#include <vector>

// An asset of a registered kind (AssetKinds.h): the kind's name, the asset's
// name, the scene whose shared assets hold it (for kinds that go there), the
// entry's members as a JSON object text for the kind to read, and optionally
// its path for scripts ("resource" in JSON).
// With a resource path, the asset goes to "resources.assets" and scripts load
// it by that path (Resources.Load); the other objects its kind made are
// listed as its dependencies.
// An asset of a scene's shared assets that other scenes use too stays in the
// shared assets of its scene and is listed in `alsoScenes` ("alsoScenes" in
// JSON, scene indices other than its own): each of those scenes preloads it
// from there, their files referring to that shared-assets file.
struct AssetDescription
{
    std::string kind;
    std::string name;
    int scene = 0;
    std::string parameters = "{}";
    std::string resourcePath = {};
    std::vector<int> alsoScenes = {};
};
