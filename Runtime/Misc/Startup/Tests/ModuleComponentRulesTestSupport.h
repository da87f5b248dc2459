#pragma once

#include <cstddef>
#include <vector>

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/Misc/Startup/RegisterModules.h"

// The component rule tables as engine start-up builds them once every module
// is registered: the engine's own rules with the required-component pairs of
// every module of the engine's list.
inline void BuildModuleComponentRuleTablesForTests()
{
    size_t count = 0;
    const EngineModuleRecord* modules = GetEngineModuleList(count);
    std::vector<const EngineModuleTypeTable*> tables;
    for (size_t i = 0; i < count; ++i)
        tables.push_back(&modules[i].requiredComponents);
    BuildComponentRuleTables(tables.data(), tables.size());
}
