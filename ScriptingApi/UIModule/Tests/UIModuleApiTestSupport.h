#pragma once

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <utility>

#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/ManagedException.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Host/ManagedRuntime/Tests/ManagedTestSupport.h"
#include "Runtime/UI/Tests/CanvasTestSupport.h"
#include "ScriptingApi/UIModule/Canvas.h"

// The engine under the managed UI module: the runtime with the shared, core,
// text rendering and UI modules, the canvas classes, the script manager's
// type tables and every internal call registered. The first call sets it up,
// with the assemblies given (the toolkit's tests add theirs); later calls
// find it ready.
namespace uiapitest
{
void EnsureUIModuleApiEnvironment(std::span<const managed::AssemblyRegistration> more = {});

// The managed exception a call raised, as "Namespace.Class: message"; empty
// when it raised none.
template <class F> std::string CallAndCatch(F&& call)
{
    return managedtest::CatchManaged(std::forward<F>(call));
}

// Canvases of CanvasTest with their managed shells.
class UIModuleApiTest : public CanvasTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    managed::Ref<managed::Object> ShellOf(Object* native);
    template <class T> managed::Ref<T> Shell(Object* native) { return managed::As<T>(ShellOf(native).Get()); }
};
} // namespace uiapitest
