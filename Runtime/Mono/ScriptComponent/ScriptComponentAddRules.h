#pragma once

// The script bridge's part of the component rules (ComponentRules.h): the
// status of a script's asset, a script's single-instance class and required
// classes, finding a script by class name, setting a new script host's
// script, and the script facts the removal checks read.
// Installed by engine initialisation.
//
// Threads: main thread only.
void InstallScriptComponentAddRules();
