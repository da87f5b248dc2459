#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Utilities/CoreString.h"

// The owner of XR plug-in library records, subsystem descriptors and
// subsystem instances, from start-up to shut-down. Nothing in this build
// loads a plug-in or creates a descriptor or an instance; what the manager
// owns and the order of its teardown are what a provider would meet.

// A library handle and one further word; destroying it unloads nothing.
struct XRLibrary
{
    void* handle = nullptr;
    void* context = nullptr;
    ~XRLibrary();
};

struct XRPluginLibraryRecord
{
    core::string names[4];
    XRLibrary library;
};

class XRSubsystemInstance;

class XRSubsystemDescriptor
{
public:
    virtual ~XRSubsystemDescriptor() = default;
    XRSubsystemInstance* instance = nullptr;
};

class XRSubsystemInstance
{
public:
    virtual ~XRSubsystemInstance() = default;
    virtual void Stop() = 0;
    XRSubsystemDescriptor* descriptor = nullptr;
};

class XROwnedObject
{
public:
    virtual ~XROwnedObject() = default;
};

class XRSubsystemManager
{
public:
    static XRSubsystemManager& Get();

    XRSubsystemManager() = default;
    // Clears the managed instances (when the script manager and the managed
    // XR module's method exist), stops every instance, destroys instances,
    // libraries and descriptors in that order, clears the managed
    // descriptors, then the other owned objects.
    virtual ~XRSubsystemManager();
    XRSubsystemManager(const XRSubsystemManager&) = delete;
    XRSubsystemManager& operator=(const XRSubsystemManager&) = delete;

    // Ownership passes to the manager.
    void AddLibrary(XRPluginLibraryRecord* library) { m_Libraries.push_back(library); }
    void AddOwnedObject(XROwnedObject* object) { m_OwnedObjects.push_back(object); }
    void AddDescriptor(XRSubsystemDescriptor* descriptor) { m_Descriptors.push_back(descriptor); }
    void AddInstance(XRSubsystemInstance* instance) { m_Instances.push_back(instance); }

private:
    std::vector<XRPluginLibraryRecord*> m_Libraries;
    std::vector<XROwnedObject*> m_OwnedObjects;
    std::vector<XRSubsystemDescriptor*> m_Descriptors;
    std::vector<uintptr_t> m_Values;
    std::vector<uintptr_t> m_Values2;
    std::vector<XRSubsystemInstance*> m_Instances;
    std::vector<uintptr_t> m_Values3;
};

// Five words, zero from start-up to shut-down; nothing uses them.
struct IVRDeviceShim
{
    virtual ~IVRDeviceShim() = default;
    void* words[5] = {};
};
