#pragma once
// The gamepad built-ins; then loads the mapping database.
void Gamepad_RegisterBuiltins();
