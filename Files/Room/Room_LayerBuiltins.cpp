// The general layer built-ins that find, read and change whole layers of the
// layer target room, the layer of an element, the forced draw depth and the
// target-room pair.
//
// A layer argument is a name (matched without regard to case, first match
// from the front) or a layer id / layer reference.
#include <cmath>
#include <cstdint>

#include "Files/Code/ArgGetters.h"
#include "Files/Code/Array.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/Function.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/String.h"
#include "Files/Code/Value.h"
#include "Files/Variable/BuiltinVariableHelpers.h"
#include "Files/Debug/DebugConsole.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Frame.h"
#include "Files/Room/Room_LayerBuiltins.h"

namespace {

using builtin_variables::SetRef;

constexpr uint32_t kLayerTag = 0x8000006;
constexpr uint32_t kShaderTag = 0x1000008;
constexpr uint32_t kScriptTag = 0x1000005;

#define LAYER_BUILTIN(fn) void fn(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* a)

bool CountIs(int32_t argc, int32_t wanted, const char* text)
{
    if (argc == wanted) return true;
    RuntimeError("%s", text);
    return false;
}

void Console(const char* text) { DebugConsole().Output("%s", text); }

CLayer* LayerArg(CRoom* room, const RValue* a, int32_t index)
{
    if (room == nullptr) return nullptr;
    if (RValue_Kind(&a[index]) == VALUE_STRING) return CRoom_FindLayerByName(room, ArgAsString(a, index));
    return CRoom_FindLayer(room, ArgAsRefIndexBounded(a, index, kLayerTag, -1, nullptr, true, true));
}

CLayer* TargetLayer(const RValue* a, int32_t index) { return LayerArg(Layer_GetTargetRoom(), a, index); }

// A new array of layer references into result; an empty list gives [-1] when
// `minusOneWhenEmpty`.
template <typename Pick>
void ReturnLayerArray(RValue& result, CRoom* room, Pick pick, bool minusOneWhenEmpty)
{
    int32_t count = 0;
    for (CLayer* l = room != nullptr ? room->layers.head : nullptr; l != nullptr; l = l->next)
        if (pick(l)) ++count;
    const bool placeholder = count == 0 && minusOneWhenEmpty;
    RValue_ReleaseIfRef(&result);
    RValue_InitNewArray(&result, placeholder ? 1 : count);
    if (placeholder) {
        SetRef(ArrayRef_ItemAt(result.arr, 0), kLayerTag, -1);
        return;
    }
    int32_t i = 0;
    for (CLayer* l = room != nullptr ? room->layers.head : nullptr; l != nullptr; l = l->next)
        if (pick(l)) SetRef(ArrayRef_ItemAt(result.arr, i++), kLayerTag, l->id);
}

LAYER_BUILTIN(LayerGetId)
{
    SetRef(&result, kLayerTag, -1);
    CRoom* room = Layer_GetTargetRoom();
    if (room == nullptr) return;
    if (!CountIs(argc, 1, "layer_get_id() - takes a single argument")) return;
    if (CLayer* layer = CRoom_FindLayerByName(room, ArgAsString(a, 0))) SetRef(&result, kLayerTag, layer->id);
}

LAYER_BUILTIN(LayerGetIdAtDepth)
{
    if (!CountIs(argc, 1, "layer_get_id_at_depth() - takes a single argument")) return;
    const int32_t depth = ArgAsInt32(a, 0);
    ReturnLayerArray(result, Layer_GetTargetRoom(), [depth](const CLayer* l) { return !l->automatic && l->depth == depth; },
                     true);
}

LAYER_BUILTIN(LayerGetAll)
{
    (void)a;
    RValue_SetReal(&result, -1.0);
    if (!CountIs(argc, 0, "layer_get_all() - doesn't take any arguments")) return;
    CRoom* room = Layer_GetTargetRoom();
    if (room == nullptr) return;
    ReturnLayerArray(result, room, [](const CLayer* l) { return !l->automatic; }, false);
}

LAYER_BUILTIN(LayerGetDepth)
{
    RValue_SetReal(&result, -1.0);
    if (!CountIs(argc, 1, "layer_get_depth() - wrong number of arguments")) return;
    if (CLayer* layer = TargetLayer(a, 0))
        RValue_SetRealFromInt(&result, layer->depth);
    else
        Console("layer_get_depth() - layer not found in current room\n");
}

LAYER_BUILTIN(LayerExists)
{
    RValue_SetReal(&result, 0.0);
    if (!CountIs(argc, 1, "layer_exists() - wrong number of arguments")) return;
    RValue_SetReal(&result, TargetLayer(a, 0) != nullptr ? 1.0 : 0.0);
}

LAYER_BUILTIN(LayerGetVisible)
{
    RValue_SetReal(&result, -1.0);
    if (!CountIs(argc, 1, "layer_get_visible() - wrong number of arguments")) return;
    if (CLayer* layer = TargetLayer(a, 0))
        RValue_SetReal(&result, layer->visible ? 1.0 : 0.0);
    else
        Console("layer_get_visible() - could not find specified layer in current room\n");
}

LAYER_BUILTIN(LayerHSpeed)
{
    RValue_SetReal(&result, -1.0);
    if (!CountIs(argc, 2, "layer_hspeed() - wrong number of arguments")) return;
    if (CLayer* layer = TargetLayer(a, 0)) layer->hspeed = ArgAsFloat(a, 1);
}

LAYER_BUILTIN(LayerVSpeed)
{
    RValue_SetReal(&result, -1.0);
    if (!CountIs(argc, 2, "layer_vspeed() - wrong number of arguments")) return;
    if (CLayer* layer = TargetLayer(a, 0)) layer->vspeed = ArgAsFloat(a, 1);
}

LAYER_BUILTIN(LayerGetHSpeed)
{
    RValue_SetReal(&result, 0.0);
    if (!CountIs(argc, 1, "layer_get_hspeed() - wrong number of arguments")) return;
    if (CLayer* layer = TargetLayer(a, 0)) RValue_SetRealFromFloat(&result, layer->hspeed);
}

LAYER_BUILTIN(LayerGetVSpeed)
{
    RValue_SetReal(&result, 0.0);
    if (!CountIs(argc, 1, "layer_get_vspeed() - wrong number of arguments")) return;
    if (CLayer* layer = TargetLayer(a, 0)) RValue_SetRealFromFloat(&result, layer->vspeed);
}

// Offsets. Only room layers have their own; a UI layer's position belongs to
// the UI layer built on it, and no UI layers are built here, so those read 0
// and ignore writes.
void SetOffset(RValue& result, int32_t argc, const RValue* a, const char* name, bool vertical)
{
    RValue_SetReal(&result, -1.0);
    if (argc != 2) {
        RuntimeError("%s() - wrong number of arguments", name);
        return;
    }
    CLayer* layer = TargetLayer(a, 0);
    if (layer == nullptr || layer->layerType != LAYER_TYPE_ROOM) return;
    (vertical ? layer->yoffset : layer->xoffset) = ArgAsFloat(a, 1);
}

void GetOffset(RValue& result, int32_t argc, const RValue* a, const char* name, bool vertical)
{
    RValue_SetReal(&result, 0.0);
    if (argc != 1) {
        RuntimeError("%s() - wrong number of arguments", name);
        return;
    }
    CLayer* layer = TargetLayer(a, 0);
    if (layer == nullptr || layer->layerType != LAYER_TYPE_ROOM) return;
    RValue_SetRealFromFloat(&result, vertical ? layer->yoffset : layer->xoffset);
}

LAYER_BUILTIN(LayerX) { SetOffset(result, argc, a, "layer_x", false); }
LAYER_BUILTIN(LayerY) { SetOffset(result, argc, a, "layer_y", true); }
LAYER_BUILTIN(LayerGetX) { GetOffset(result, argc, a, "layer_get_x", false); }
LAYER_BUILTIN(LayerGetY) { GetOffset(result, argc, a, "layer_get_y", true); }

// Scripts run around the layer's drawing; a layer with one needs the shared
// layer-script instance.
void SetScript(RValue& result, int32_t argc, const RValue* a, const char* name, bool end)
{
    RValue_SetReal(&result, -1.0);
    if (argc != 2) {
        RuntimeError("%s() - wrong number of arguments", name);
        return;
    }
    CLayer* layer = TargetLayer(a, 0);
    if (layer == nullptr) return;
    if (end)
        CLayer::SetScriptEnd(layer, &a[1]);
    else
        CLayer::SetScriptBegin(layer, &a[1]);
    if (end ? CLayer::HasScriptEnd(layer) : CLayer::HasScriptBegin(layer)) Layer_EnsureScriptInstance(layer);
}

void GetScript(RValue& result, int32_t argc, const RValue* a, const char* name, bool end)
{
    SetRef(&result, kScriptTag, -1);
    if (argc != 1) {
        RuntimeError("%s() - wrong number of arguments", name);
        return;
    }
    if (CLayer* layer = TargetLayer(a, 0)) RValue_Assign(&result, end ? &layer->endScript : &layer->beginScript);
}

LAYER_BUILTIN(LayerScriptBegin) { SetScript(result, argc, a, "layer_script_begin", false); }
LAYER_BUILTIN(LayerScriptEnd) { SetScript(result, argc, a, "layer_script_end", true); }
LAYER_BUILTIN(LayerGetScriptBegin) { GetScript(result, argc, a, "layer_get_script_begin", false); }
LAYER_BUILTIN(LayerGetScriptEnd) { GetScript(result, argc, a, "layer_get_script_end", true); }

LAYER_BUILTIN(LayerShader)
{
    RValue_SetReal(&result, -1.0);
    if (!CountIs(argc, 2, "layer_shader() - wrong number of arguments")) return;
    if (CLayer* layer = TargetLayer(a, 0)) layer->shaderID = ArgAsRefIndexBounded(a, 1, kShaderTag, -1, nullptr, true, true);
}

LAYER_BUILTIN(LayerGetShader)
{
    SetRef(&result, kShaderTag, -1);
    if (!CountIs(argc, 1, "layer_get_shader() - wrong number of arguments")) return;
    if (CLayer* layer = TargetLayer(a, 0)) SetRef(&result, kShaderTag, layer->shaderID);
}

LAYER_BUILTIN(LayerGetTargetRoom)
{
    (void)argc, (void)a;
    RValue_SetRealFromInt(&result, Layer_TargetRoomIndex());
}

LAYER_BUILTIN(LayerResetTargetRoom)
{
    (void)argc, (void)a, (void)result;
    Layer_SetTargetRoomIndex(-1);
}

LAYER_BUILTIN(LayerGetName)
{
    RValue_SetReal(&result, -1.0);
    if (!CountIs(argc, 1, "layer_get_name() - takes a layer name or ID")) return;
    if (CLayer* layer = TargetLayer(a, 0)) RValue_AssignString(&result, layer->name != nullptr ? layer->name : "");
}

LAYER_BUILTIN(LayerGetType)
{
    RValue_SetReal(&result, -1.0);
    if (argc < 1) return;
    if (CLayer* layer = TargetLayer(a, 0)) RValue_SetRealFromInt(&result, layer->layerType);
}

// The element argument 0 names, with its layer; console lines for a missing
// room or element.
CLayerElement* ElementArg(const RValue* a, const char* name, CLayer** layer)
{
    CRoom* room = Layer_GetTargetRoom();
    if (room == nullptr) {
        DebugConsole().Output("%s() - room is invalid\n", name);
        return nullptr;
    }
    CLayerElement* element = CRoom_FindLayerElement(room, ArgAsInt32(a, 0), layer);
    if (element == nullptr) DebugConsole().Output("%s() - can't find specified element\n", name);
    return element;
}

LAYER_BUILTIN(LayerGetElementLayer)
{
    RValue_SetReal(&result, -1.0);
    if (!CountIs(argc, 1, "layer_get_element_layer() - takes a single parameter")) return;
    CLayer* layer = nullptr;
    CLayerElement* element = ElementArg(a, "layer_get_element_layer", &layer);
    if (element == nullptr) return;
    if (layer == nullptr) layer = element->layer;
    if (layer == nullptr) {
        Console("layer_get_element_layer() - element is not on a valid layer\n");
        return;
    }
    RValue_SetRealFromInt(&result, layer->id);
}

LAYER_BUILTIN(LayerGetElementType)
{
    RValue_SetReal(&result, -1.0);
    if (!CountIs(argc, 1, "layer_get_element_type() - takes a single parameter")) return;
    CLayer* layer = nullptr;
    if (CLayerElement* element = ElementArg(a, "layer_get_element_type", &layer))
        RValue_SetRealFromInt(&result, int32_t(element->type));
}

LAYER_BUILTIN(LayerForceDrawDepth)
{
    (void)result;
    if (!CountIs(argc, 2, "layer_force_draw_depth() - takes two parameters")) return;
    const float depth = ArgAsFloat(a, 1);
    Layer_SetForcedDepth(ArgAsBool(a, 0), std::isnan(depth) ? 0 : int32_t(ClampDepth(depth)));
}

LAYER_BUILTIN(LayerIsDrawDepthForced)
{
    (void)argc, (void)a;
    RValue_SetReal(&result, Layer_IsDepthForced() ? 1.0 : 0.0);
}

LAYER_BUILTIN(LayerGetForcedDepth)
{
    (void)argc, (void)a;
    RValue_SetRealFromInt(&result, Layer_ForcedDepth());
}

}  // namespace

CLayer* Layer_FindFromArgument(const RValue* args, int32_t index) { return TargetLayer(args, index); }

void Layer_RegisterGeneralBuiltins()
{
    // The general family in its registration order; the names still to come
    // (creating, destroying, re-depthing, setting visibility, instances,
    // all elements of a layer and element moves) join in their places.
    static const struct {
        const char* name;
        BuiltinFunction function;
        int32_t count;
    } kTable[] = {
        {"layer_get_id", LayerGetId, 1},
        {"layer_get_id_at_depth", LayerGetIdAtDepth, 1},
        {"layer_get_depth", LayerGetDepth, 1},
        {"layer_get_visible", LayerGetVisible, 1},
        {"layer_exists", LayerExists, 1},
        {"layer_x", LayerX, 2},
        {"layer_y", LayerY, 2},
        {"layer_get_x", LayerGetX, 1},
        {"layer_get_y", LayerGetY, 1},
        {"layer_hspeed", LayerHSpeed, 2},
        {"layer_vspeed", LayerVSpeed, 2},
        {"layer_get_hspeed", LayerGetHSpeed, 1},
        {"layer_get_vspeed", LayerGetVSpeed, 1},
        {"layer_script_begin", LayerScriptBegin, 2},
        {"layer_script_end", LayerScriptEnd, 2},
        {"layer_shader", LayerShader, 2},
        {"layer_get_script_begin", LayerGetScriptBegin, 1},
        {"layer_get_script_end", LayerGetScriptEnd, 1},
        {"layer_get_shader", LayerGetShader, 1},
    };
    for (const auto& entry : kTable) Function_Register(entry.name, entry.function, entry.count);
}

void Layer_RegisterGeneralBuiltinsTail()
{
    static const struct {
        const char* name;
        BuiltinFunction function;
        int32_t count;
    } kTable[] = {
        {"layer_get_target_room", LayerGetTargetRoom, 0},
        {"layer_reset_target_room", LayerResetTargetRoom, 0},
        {"layer_get_all", LayerGetAll, 0},
        {"layer_get_name", LayerGetName, 1},
        {"layer_get_element_layer", LayerGetElementLayer, 1},
        {"layer_get_element_type", LayerGetElementType, 1},
        {"layer_force_draw_depth", LayerForceDrawDepth, 2},
        {"layer_is_draw_depth_forced", LayerIsDrawDepthForced, 0},
        {"layer_get_forced_depth", LayerGetForcedDepth, 0},
        {"layer_get_type", LayerGetType, 1},
    };
    for (const auto& entry : kTable) Function_Register(entry.name, entry.function, entry.count);
}
