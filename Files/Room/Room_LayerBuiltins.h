#pragma once
#include <cstdint>

// The general layer built-ins, registered by Layer_RegisterBuiltins before and
// after layer_set_target_room.
void Layer_RegisterGeneralBuiltins();
void Layer_RegisterGeneralBuiltinsTail();

class CLayer;
struct RValue;
// The layer argument `index` names in the layer target room: a name (first
// match, any case) or a layer id / layer reference; null when none.
CLayer* Layer_FindFromArgument(const RValue* args, int32_t index);
