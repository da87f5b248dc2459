#include "Host/ManagedRuntime/ClassLibrary/Interlocked.h"

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Image.h"

namespace managed
{
void Interlocked::Describe(ClassBuilder<Interlocked>& d)
{
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    d.Name("System.Threading", "Interlocked", kCorlibFileName).Flags(kTypeAbstract | kTypeSealed);
    d.Method<int32_t(int32_t&), &Interlocked::Increment>("Increment", kStatic).Params({"location"});
    d.Method<int64_t(int64_t&), &Interlocked::Increment>("Increment", kStatic).Params({"location"});
    d.Method<int32_t(int32_t&), &Interlocked::Decrement>("Decrement", kStatic).Params({"location"});
    d.Method<int64_t(int64_t&), &Interlocked::Decrement>("Decrement", kStatic).Params({"location"});
    d.Method<int32_t(int32_t&, int32_t), &Interlocked::Add>("Add", kStatic).Params({"location1", "value"});
    d.Method<int64_t(int64_t&, int64_t), &Interlocked::Add>("Add", kStatic).Params({"location1", "value"});
    d.Method<&Interlocked::Exchange<int32_t>>("Exchange", kStatic).Params({"location1", "value"});
    d.Method<&Interlocked::Exchange<int64_t>>("Exchange", kStatic).Params({"location1", "value"});
    d.Method<&Interlocked::Exchange<float>>("Exchange", kStatic).Params({"location1", "value"});
    d.Method<&Interlocked::Exchange<double>>("Exchange", kStatic).Params({"location1", "value"});
    d.Method<int32_t(int32_t&, int32_t, int32_t), &Interlocked::CompareExchange<int32_t>>("CompareExchange", kStatic).Params({"location1", "value", "comparand"});
    d.Method<int64_t(int64_t&, int64_t, int64_t), &Interlocked::CompareExchange<int64_t>>("CompareExchange", kStatic).Params({"location1", "value", "comparand"});
    d.Method<float(float&, float, float), &Interlocked::CompareExchange<float>>("CompareExchange", kStatic).Params({"location1", "value", "comparand"});
    d.Method<double(double&, double, double), &Interlocked::CompareExchange<double>>("CompareExchange", kStatic).Params({"location1", "value", "comparand"});
    d.Method<&Interlocked::Read>("Read", kStatic).Params({"location"});
}
MANAGED_CLASS_DEFINE(Interlocked)
} // namespace managed
