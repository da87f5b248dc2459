/*
 * Holds the process-wide tables of assembly images and of described classes, and lets an image
 * find its classes by name. The functions that read or change the tables take the MetadataLock,
 * and the list getters hand out copies so that callers iterate without it. The lock must allow
 * re-entry on one thread, since GetOrCreateImage calls FindImage while holding it.
 */
#include "Host/ManagedRuntime/Image.h"

#include <cstring>
#include <new>

#include "Host/ManagedRuntime/RuntimeInternal.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

namespace managed
{

// Process-lifetime tables, never destroyed: classes and images outlive every
// static destructor that might still ask for them.
template <class T> static T& Immortal()
{
    // There is one instance per type T, so a second table with an element type already in use here
    // would be the same table.
    alignas(T) static unsigned char storage[sizeof(T)];
    static T* instance = ::new (storage) T(kMemMono);
    return *instance;
}

static dynamic_array<Image*>& ImageTable()
{
    return Immortal<dynamic_array<Image*>>();
}

static dynamic_array<const Class*>& DescribedClassTable()
{
    return Immortal<dynamic_array<const Class*>>();
}

Image::Image(const char* fileName) : m_FileName(fileName, kMemMono), m_AssemblyName(fileName, kMemMono), m_Classes(kMemMono)
{
    size_t length = m_AssemblyName.size();
    // "mscorlib.dll" has 12 characters and is cut to the 8 of "mscorlib". The match is
    // case-sensitive, and a name that is just ".dll" stays whole.
    if (length > 4 && std::strcmp(m_AssemblyName.c_str() + length - 4, ".dll") == 0)
        m_AssemblyName.resize(length - 4);
}

const Class* Image::FindClass(const char* nameSpace, const char* name) const
{
    MetadataLock lock;
    for (const Class* klass : m_Classes)
    {
        // Register compares pointers, not names, so two classes could share a full name; the one
        // registered first is then found.
        if (klass->GetDeclaringType() == nullptr && std::strcmp(klass->GetName(), name) == 0 &&
            std::strcmp(klass->GetNamespace(), nameSpace) == 0)
            return klass;
    }
    return nullptr;
}

dynamic_array<const Class*> Image::GetClasses() const
{
    MetadataLock lock;
    dynamic_array<const Class*> copy(kMemMono);
    copy.assign(m_Classes.begin(), m_Classes.end());
    return copy;
}

void Image::Register(const Class* klass)
{
    MetadataLock lock;
    // The class must point to this very Image object. A refused class is logged and counted, and
    // the caller gets no other signal.
    if (klass->GetImage() != this)
    {
        ErrorString(Format("Class %s names the assembly '%s' but is registered with '%s'.", klass->GetFullName().c_str(),
                           klass->GetImage() ? klass->GetImage()->GetFileName() : "", GetFileName())
                        .c_str());
        ++m_RefusedClassCount;
        return;
    }
    for (const Class* existing : m_Classes)
    {
        if (existing == klass)
            return;
    }
    m_Classes.push_back(klass);
}

Image* GetOrCreateImage(const char* fileName)
{
    MetadataLock lock;
    // Search and insertion share one lock, otherwise two threads could each add an image for the
    // same file name.
    if (Image* image = FindImage(fileName))
        return image;
    Image* image = new Image(fileName);
    ImageTable().push_back(image);
    return image;
}

Image* FindImage(const char* fileName)
{
    MetadataLock lock;
    for (Image* image : ImageTable())
    {
        if (std::strcmp(image->GetFileName(), fileName) == 0)
            return image;
    }
    return nullptr;
}

Image* GetCorlibImage()
{
    return GetOrCreateImage(kCorlibFileName);
}

dynamic_array<Image*> GetImages()
{
    MetadataLock lock;
    dynamic_array<Image*> copy(kMemMono);
    copy.assign(ImageTable().begin(), ImageTable().end());
    return copy;
}

void AddDescribedClass(const Class* klass)
{
    MetadataLock lock;
    // Repeats are not filtered, so a class must be added once only.
    DescribedClassTable().push_back(klass);
}

dynamic_array<const Class*> GetDescribedClasses()
{
    MetadataLock lock;
    dynamic_array<const Class*> copy(kMemMono);
    copy.assign(DescribedClassTable().begin(), DescribedClassTable().end());
    return copy;
}

RuntimeMutex& GetMetadataMutex()
{
    // Immortal passes a memory label to the constructor, which this mutex is built without, so the
    // same never-destroyed storage is spelled out here.
    alignas(RuntimeMutex) static unsigned char storage[sizeof(RuntimeMutex)];
    static RuntimeMutex* mutex = ::new (storage) RuntimeMutex();
    return *mutex;
}

} // namespace managed
