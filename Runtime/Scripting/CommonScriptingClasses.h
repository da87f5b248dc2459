#pragma once

#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/Seam.h"

// The class-library classes and methods the engine uses everywhere, kept by
// the scripting manager: empty until the assemblies load, zeroed before they
// unload, read-only in between.
struct CommonScriptingClasses
{
    ScriptingImage engineImage; // the image of VeltoEngine.Object
    ScriptingClass enumClass;
    ScriptingClass iEnumerator;
    ScriptingClass systemObject;
    ScriptingClass systemType;
    ScriptingClass valueType;
    ScriptingClass attribute;
    ScriptingClass fixedBufferAttribute;
    ScriptingClass intPtr;
    ScriptingClass uInt16;
    ScriptingClass uInt32;
    ScriptingClass uInt64;
    ScriptingClass int16;
    ScriptingClass int32;
    ScriptingClass int64;
    ScriptingClass boolean;
    ScriptingClass multicastDelegate;
    ScriptingClass attributeUsageAttribute;
    ScriptingClass hashtable;
    ScriptingClass arrayList;
    ScriptingClass dateTime;
    ScriptingClass iDictionary;
    ScriptingClass iList;
    ScriptingClass sByte;
    ScriptingClass byteClass;
    ScriptingClass charClass;
    ScriptingClass string;
    ScriptingClass floatSingle;
    ScriptingClass floatSingleArray; // rank 1
    ScriptingClass floatDouble;
    ScriptingMethod iEnumeratorMoveNext;
    ScriptingMethod iEnumeratorCurrent;
    ScriptingMethod iDisposableDispose;
};
static_assert(sizeof(CommonScriptingClasses) == 33 * sizeof(void*), "33 slots");

// The scripting manager's table (an empty one while there is no manager).
CommonScriptingClasses& GetCommonScriptingClasses();

// Runs the domain fill callbacks, then fills every slot (a missing entry is
// logged and stays null), then loads the class proxies.
void FillCommonScriptingClasses(CommonScriptingClasses& table);
// Unloads the class proxies, runs the domain clear callbacks, zeroes the table.
void ClearCommonScriptingClasses(CommonScriptingClasses& table);

// Caches of managed classes that fill themselves on first use register here
// once: the fill function runs after every later domain load, the clear
// function before every unload. Each function is kept once.
using ScriptingDomainCallback = void (*)();
void RegisterDomainReloadCallbacks(ScriptingDomainCallback fill, ScriptingDomainCallback clear);
uint32_t GetDomainReloadFillCallbackCount();
uint32_t GetDomainReloadClearCallbackCount();

// Loading and unloading every registered class proxy: the proxy registry
// installs these (until then there are no proxies).
struct ScriptingClassProxyServices
{
    ScriptingDomainCallback loadAll = nullptr;
    ScriptingDomainCallback unloadAll = nullptr;
};
VELTO_SEAM(ScriptingClassProxyServices, GetScriptingClassProxyServices, "")
