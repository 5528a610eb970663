#pragma once
// The element built-ins (backgrounds, sprites, texts, single tiles) and the
// script tile drawing, with the procedure they share: the argument count
// check, the target room, the lookup of an element by id and kind, the layer
// argument and the making of a new element.
//
// A layer argument is a layer name (first layer of the target room whose name
// matches without regard to ASCII case), a layer id or a layer reference.
#include <cstdint>

#include "Files/Code/Value.h"
#include "Files/Room/Room_Layers.h"

namespace element_builtins {

// False, after "<name>() - wrong number of arguments", when argc differs.
bool CountIs(int32_t argc, int32_t wanted, const char* name);

// The layer named by argument `index` in the target room, or null.
CLayer* LayerArg(const RValue* args, int32_t index);

// The element of the target room whose id is argument 0 when it is of `kind`
// (a background also needs its settings record), else null.
CLayerElement* FindOfKind(const RValue* args, uint32_t kind);
template <typename E>
E* Find(const RValue* args)
{
    return static_cast<E*>(FindOfKind(args, E::Kind));
}

// Adds a new element to the layer of the target room (set up at once when
// that room is the current room); the element's new id.
int32_t AddToLayer(CLayer* layer, CLayerElement* element);

// Removes the element whose id is argument 0 from the target room, whatever
// its kind, dropping an automatic layer that it leaves empty.
void DestroyArg(const RValue* args);

// 1 when the first element of the layer with that id is of `kind`, else 0.
double ExistsOnLayer(const CLayer* layer, int32_t id, uint32_t kind);

// The id of the layer's first element named `name` (ASCII case-insensitive;
// unnamed elements passed over) when it is of `kind`, else -1.
double NamedIdOnLayer(const CLayer* layer, const char* name, uint32_t kind);

// Getter and setter frames: the result starts at `badCount`; after the
// count check it becomes `missing` (getters) and the element is looked up.
template <typename E, typename Read>
void Getter(RValue& result, int32_t argc, const RValue* args, const char* name, double badCount, double missing,
            Read read)
{
    RValue_SetReal(&result, badCount);
    if (!CountIs(argc, 1, name)) return;
    RValue_SetReal(&result, missing);
    if (E* e = Find<E>(args)) read(result, e);
}
template <typename E, typename Write>
void Setter(RValue& result, int32_t argc, const RValue* args, const char* name, double initial, Write write)
{
    RValue_SetReal(&result, initial);
    if (!CountIs(argc, 2, name)) return;
    if (E* e = Find<E>(args)) write(e);
}

}  // namespace element_builtins

// Each family enters its names in the built-in table in registration order.
void Layer_RegisterBackgroundBuiltins();
void Layer_RegisterSpriteBuiltins();
void Layer_RegisterTileDrawBuiltins();
void Layer_RegisterTileElementBuiltins();
void Layer_RegisterTextBuiltins();

// Draws a text element about its origin, scaled, turned and placed.
void Layer_DrawText(const float cullRect[4], CLayer* layer, CLayerTextElement* element);
struct FontEffects;
// Draws a text block with the given font (the default font when the index
// names none), colour and alpha; wrapped text that overflows its frame by
// more than 2 pixels is clipped to the frame through the stencil buffer.
void DrawTextItem(const char* text, int32_t font, uint32_t colour, float alpha, int32_t frameWidth,
                  float frameHeight, int32_t alignment, bool wrap, float charSpacing, float lineSpacing,
                  float paragraphSpacing, const FontEffects* effects, bool useEffects);
// Depth of text frame clips in progress (0 when none).
int32_t TextClip_Depth();
