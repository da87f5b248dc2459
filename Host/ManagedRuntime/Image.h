#pragma once

#include "Host/ManagedRuntime/Class.h"
#include "Host/ManagedRuntime/ClassOf.h"

namespace managed
{

inline constexpr const char* kCorlibFileName = "mscorlib.dll";

// A loaded assembly image: the classes an assembly's registration list
// registered, found by namespace and name.
class Image
{
public:
    const char* GetFileName() const { return m_FileName.c_str(); }
    // The file name without ".dll".
    const char* GetAssemblyName() const { return m_AssemblyName.c_str(); }

    // A registered class by exact namespace and name; nested classes are not
    // found this way.
    const Class* FindClass(const char* nameSpace, const char* name) const;
    // The registered classes, in registration order.
    dynamic_array<const Class*> GetClasses() const;

    // Registers a class whose description names this image; a class of
    // another image is refused with an error, a second registration ignored.
    void Register(const Class* klass);
    template <class T> void Register() { Register(ClassOf<T>::Get()); }
    // How many registrations this image refused.
    size_t GetRefusedClassCount() const { return m_RefusedClassCount; }

    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

private:
    friend Image* GetOrCreateImage(const char* fileName);
    explicit Image(const char* fileName);

    core::string m_FileName;
    core::string m_AssemblyName;
    dynamic_array<const Class*> m_Classes;
    size_t m_RefusedClassCount = 0;
};

// Images live for the life of the process.
Image* GetOrCreateImage(const char* fileName);
// Null when no class has named that image yet.
Image* FindImage(const char* fileName);
Image* GetCorlibImage();
dynamic_array<Image*> GetImages();

// Every class built so far (registered or not: array classes, generic
// instances), in build order.
dynamic_array<const Class*> GetDescribedClasses();

} // namespace managed
