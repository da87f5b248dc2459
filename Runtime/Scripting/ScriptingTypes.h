#pragma once

#include "Host/ManagedRuntime/Ref.h"
#include "Runtime/BaseClasses/ScriptingObjectHandle.h"

// The handles engine code uses for what lives in the managed runtime. They
// point at the runtime's own metadata, which lives for the life of the
// process. Object parameters borrow; object results are counted references,
// so that an object the engine just received cannot be collected before the
// engine has stored it (in a GC handle) or passed it on.

namespace managed
{
class Class;
class Method;
class Field;
struct TypeRef;
class Image;
class Object;
class String;
class ArrayBase;
class Exception;
class Type;
} // namespace managed

using ScriptingClass = const managed::Class*;
using ScriptingMethod = const managed::Method*;
using ScriptingField = const managed::Field*;
using ScriptingType = const managed::TypeRef*;
using ScriptingImage = const managed::Image*;

// The one managed domain: the runtime has a single one, so the handle only
// stands for it.
struct ScriptingDomainRecord;
using ScriptingDomain = ScriptingDomainRecord*;

using ScriptingStringPtr = managed::String*;
using ScriptingArrayPtr = managed::ArrayBase*;
using ScriptingExceptionPtr = managed::Exception*;

using ScriptingObjectRef = managed::Ref<managed::Object>;
using ScriptingStringRef = managed::Ref<managed::String>;
using ScriptingArrayRef = managed::Ref<managed::ArrayBase>;
using ScriptingExceptionRef = managed::Ref<managed::Exception>;
