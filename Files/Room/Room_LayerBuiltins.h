#pragma once
// The layer built-in families, each registered by its own call; the order of
// the calls in Layer_RegisterBuiltins is the order of the names in the table.
#include <cstddef>
#include <cstdint>

#include "Files/Code/Function.h"

struct RValue;
class CLayer;

// One name of a family's table, entered with Function_Register.
struct LayerBuiltinEntry {
    const char* name;
    BuiltinFunction function;
    int32_t count;
};
template <size_t N>
void Layer_RegisterTable(const LayerBuiltinEntry (&table)[N])
{
    for (const LayerBuiltinEntry& entry : table) Function_Register(entry.name, entry.function, entry.count);
}

// The layer an argument names in the layer target room: a string is a name
// (any letter case, first match from the front), anything else a layer id or
// layer reference. Null without a room or layer.
CLayer* Layer_FindFromArgument(const RValue* arguments, int32_t index);
// False, with "<name>() - wrong number of arguments" raised, unless argc is wanted.
bool Layer_CountIs(int32_t argc, int32_t wanted, const char* name);

void Layer_RegisterGeneralBuiltins();
void Layer_RegisterInstanceLayerBuiltins();
void Layer_RegisterTilemapElementBuiltins();
void Layer_RegisterTilemapBuiltins();
void Layer_RegisterTilesetBuiltins();
void Layer_RegisterTileWordBuiltins();
void Layer_RegisterInstanceElementBuiltins();
void Layer_RegisterSequenceElementBuiltins();
void Layer_RegisterSequenceInstanceBuiltins();
