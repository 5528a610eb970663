#pragma once
// The table handed to an extension library's initialise entry.
#include "compat/extension/runner_interface.h"

// Fills every slot with the runner's operation.
void RunnerInterface_Fill(VQRunnerInterface* table);
// The value slot 54 points at (reserved for libraries; the runner never uses it).
int32_t RunnerInterface_ExtensionValue();
