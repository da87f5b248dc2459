#pragma once

namespace managed
{
class Image;

// The class library's classes ("mscorlib.dll"), registered after the
// runtime's own core classes, in a fixed order.
void RegisterClassLibraryClasses(Image& corlib);
} // namespace managed
