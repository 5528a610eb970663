#pragma once
// The layer built-in families, each registered by its own call; the order of
// the calls in Layer_RegisterBuiltins is the order of the names in the table.
void Layer_RegisterGeneralBuiltins();
void Layer_RegisterInstanceLayerBuiltins();
void Layer_RegisterTilemapElementBuiltins();
void Layer_RegisterTilemapBuiltins();
void Layer_RegisterTilesetBuiltins();
void Layer_RegisterTileWordBuiltins();
void Layer_RegisterInstanceElementBuiltins();
void Layer_RegisterSequenceElementBuiltins();
void Layer_RegisterSequenceInstanceBuiltins();
