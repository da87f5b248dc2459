#pragma once

namespace managed
{
class Image;
}

namespace Media
{
// The scene utilities' classes (mesh combiner, mouse look, activation
// trigger), into the app's assembly.
void RegisterSceneUtilityClasses(managed::Image& image);
} // namespace Media
