#pragma once

class ModuleRegistration;

// The module's start-up parts (its descriptor's STARTUP): the object model's thirteen classes, under the
// engine module "Core".
void RegisterBaseClassesModule(ModuleRegistration& registration);
