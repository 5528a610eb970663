#pragma once
// The general layer built-ins, registered by Layer_RegisterBuiltins before and
// after layer_set_target_room.
void Layer_RegisterGeneralBuiltins();
void Layer_RegisterGeneralBuiltinsTail();
