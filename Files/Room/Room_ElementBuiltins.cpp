// The procedure every element built-in follows: count check, target room,
// lookup by id and kind, layer argument, adding a new element.
#include "Files/Room/Room_ElementBuiltins.h"

#include "Files/Code/ArgGetters.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/ScriptError.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"

namespace element_builtins {

bool CountIs(int32_t argc, int32_t wanted, const char* name)
{
    if (argc == wanted) return true;
    RuntimeError("%s() - wrong number of arguments", name);
    return false;
}

CLayer* LayerArg(const RValue* args, int32_t index)
{
    CRoom* room = Layer_GetTargetRoom();
    if (RValue_Kind(&args[index]) == VALUE_STRING)
        return room != nullptr ? CRoom_FindLayerByName(room, ArgAsString(args, index)) : nullptr;
    const int32_t id = ArgAsRefIndexBounded(args, index, REFTYPE_TAG_LAYER, -1, nullptr, true, true);
    return room != nullptr ? CRoom_FindLayer(room, id) : nullptr;
}

CLayerElement* FindOfKind(const RValue* args, uint32_t kind)
{
    CRoom* room = Layer_GetTargetRoom();
    const int32_t id = ArgAsInt32(args, 0);
    if (room == nullptr) return nullptr;
    CLayerElement* e = CRoom_FindLayerElement(room, id);
    if (e == nullptr || e->type != kind) return nullptr;
    if (kind == LAYER_ELEMENT_BACKGROUND && static_cast<CLayerBackgroundElement*>(e)->settings == nullptr)
        return nullptr;
    return e;
}

int32_t AddToLayer(CLayer* layer, CLayerElement* element)
{
    CRoom* room = Layer_GetTargetRoom();
    return CRoom_AddLayerElement(room, layer, element, room != nullptr && room == Room_Current());
}

void DestroyArg(const RValue* args)
{
    CRoom* room = Layer_GetTargetRoom();
    const int32_t id = ArgAsInt32(args, 0);
    if (room != nullptr) CRoom_RemoveLayerElement(room, id, true, false);
}

double ExistsOnLayer(const CLayer* layer, int32_t id, uint32_t kind)
{
    for (const CLayerElement* e = layer->elements.head; e != nullptr; e = e->next)
        if (e->id == id) return e->type == kind ? 1.0 : 0.0;
    return 0.0;
}

double NamedIdOnLayer(const CLayer* layer, const char* name, uint32_t kind)
{
    if (name == nullptr) return -1.0;
    for (const CLayerElement* e = layer->elements.head; e != nullptr; e = e->next)
        if (e->name != nullptr && Layer_NameEquals(e->name, name)) return e->type == kind ? double(e->id) : -1.0;
    return -1.0;
}

}  // namespace element_builtins
