// The general layer built-ins that find, read and change whole layers of the
// layer target room, the layer of an element, the forced draw depth and the
// target-room pair.
//
// A layer argument is a name (matched without regard to case, first match
// from the front) or a layer id / layer reference.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Files/Code/ArgGetters.h"
#include "Files/Code/Array.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/Function.h"
#include "Files/Code/InstanceList.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/String.h"
#include "Files/Code/Value.h"
#include "Files/Variable/BuiltinVariableHelpers.h"
#include "Platform/MemoryManager.h"
#include "Files/Debug/DebugConsole.h"
#include "Files/Object/Instance.h"
#include "Files/Object/InstanceIterator.h"
#include "Files/Run/RunConsoles.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Frame.h"
#include "Files/Room/Room_LayerBuiltins.h"

namespace {

constexpr uint32_t kLayerTag = 0x8000006;
constexpr uint32_t kShaderTag = 0x1000008;
constexpr uint32_t kScriptTag = 0x1000005;
constexpr uint32_t kInstanceTag = 0x4000001;
constexpr int32_t kNoone = -4;
constexpr int32_t kFirstInstanceId = 100000;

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
        RValue_SetRef(ArrayRef_ItemAt(result.arr, 0), kLayerTag, -1);
        return;
    }
    int32_t i = 0;
    for (CLayer* l = room != nullptr ? room->layers.head : nullptr; l != nullptr; l = l->next)
        if (pick(l)) RValue_SetRef(ArrayRef_ItemAt(result.arr, i++), kLayerTag, l->id);
}

LAYER_BUILTIN(LayerGetId)
{
    RValue_SetRef(&result, kLayerTag, -1);
    CRoom* room = Layer_GetTargetRoom();
    if (room == nullptr) return;
    if (!CountIs(argc, 1, "layer_get_id() - takes a single argument")) return;
    if (CLayer* layer = CRoom_FindLayerByName(room, ArgAsString(a, 0))) RValue_SetRef(&result, kLayerTag, layer->id);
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
    RValue_SetRef(&result, kScriptTag, -1);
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
    RValue_SetRef(&result, kShaderTag, -1);
    if (!CountIs(argc, 1, "layer_get_shader() - wrong number of arguments")) return;
    if (CLayer* layer = TargetLayer(a, 0)) RValue_SetRef(&result, kShaderTag, layer->shaderID);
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

// ---- Making, removing and re-depthing layers.

LAYER_BUILTIN(LayerCreate)
{
    RValue_SetRef(&result, kLayerTag, -1);
    if (argc < 1) {
        RuntimeError("layer_create() - must have at least 1 argument");
        return;
    }
    CRoom* room = Layer_GetTargetRoom();
    if (room == nullptr) return;
    const int32_t depth = ArgAsInt32(a, 0);
    const char* given = argc >= 2 ? ArgAsString(a, 1) : nullptr;
    CLayer* layer = CRoom_CreateLayer(room, depth, given, LAYER_TYPE_ROOM);
    if (given == nullptr) {
        // "_layer_" and up to eight hexadecimal digits fit in 16 bytes.
        char name[16];
        const int length = std::snprintf(name, sizeof name, "%s_%x", "_layer", uint32_t(layer->id));
        char* owned = static_cast<char*>(MemoryManager_Allocate(size_t(length) + 1, __FILE__, __LINE__, false));
        std::memcpy(owned, name, size_t(length) + 1);
        layer->name = owned;
    }
    // The type follows the name once the layer stands among the room layers.
    if (std::strstr(layer->name, "gui_gui_layer") != nullptr)
        layer->layerType = LAYER_TYPE_GUI_UI;
    else if (std::strstr(layer->name, "gui_layer") != nullptr)
        layer->layerType = LAYER_TYPE_VIEW_UI;
    RValue_SetRef(&result, kLayerTag, layer->id);
}

LAYER_BUILTIN(LayerDestroy)
{
    RValue_SetReal(&result, -1.0);
    if (!CountIs(argc, 1, "layer_destroy() - wrong number of arguments")) return;
    if (CLayer* layer = TargetLayer(a, 0))
        CRoom_DestroyLayer(Layer_GetTargetRoom(), layer->id);
    else
        Console("layer_destroy() - layer not found in current room\n");
}

// Element ids of the layer's instance elements, taken before any instance
// event can change the list.
std::vector<int32_t> InstanceElementIds(const CLayer* layer)
{
    std::vector<int32_t> ids;
    for (const CLayerElement* e = layer->elements.head; e != nullptr; e = e->next)
        if (e->type == LAYER_ELEMENT_INSTANCE) ids.push_back(e->id);
    return ids;
}

LAYER_BUILTIN(LayerDestroyInstances)
{
    RValue_SetReal(&result, -1.0);
    if (!CountIs(argc, 1, "layer_destroy_instances() - takes one argument")) return;
    CLayer* layer = TargetLayer(a, 0);
    if (layer == nullptr) {
        Console("layer_destroy_instances() - can't find specified layer\n");
        return;
    }
    CRoom* room = Layer_GetTargetRoom();
    const int32_t layerId = layer->id;
    for (int32_t id : InstanceElementIds(layer)) {
        // Destroy events may have removed the layer or moved the element.
        CLayer* holder = nullptr;
        CLayerElement* e = CRoom_FindLayerElement(room, id, &holder);
        if (e == nullptr || holder == nullptr || holder->id != layerId || CRoom_FindLayer(room, layerId) != holder)
            continue;
        CRoom_FreeLayerElement(room, holder, e, true);
    }
}

LAYER_BUILTIN(LayerDepth)
{
    RValue_SetReal(&result, -1.0);
    if (!CountIs(argc, 2, "layer_depth() - wrong number of parameters")) return;
    CLayer* layer = TargetLayer(a, 0);
    if (layer == nullptr) {
        Console("layer_depth() - can't find specified layer\n");
        return;
    }
    const int32_t depth = ArgAsInt32(a, 1);
    if (depth == layer->depth) return;
    CRoom_MoveLayerToDepth(Layer_GetTargetRoom(), layer, depth, false);
    for (CLayerElement* e = layer->elements.head; e != nullptr; e = e->next) {
        if (e->type != LAYER_ELEMENT_INSTANCE) continue;
        CInstance* instance = static_cast<CLayerInstanceElement*>(e)->instance;
        if (instance == nullptr) continue;
        instance->i_depth = float(depth);
        InstanceList_AddUnique(&g_DepthChangeList, instance);
    }
}

// ---- Instances on layers.

LAYER_BUILTIN(LayerAddInstance)
{
    RValue_SetReal(&result, -1.0);
    if (!CountIs(argc, 2, "layer_add_instance() - wrong number of arguments")) return;
    CRoom* room = Layer_GetTargetRoom();
    CLayer* layer = TargetLayer(a, 0);
    if (layer == nullptr) {
        RuntimeError("layer_add_instance() - could not find specified layer in current room");
        return;
    }
    const int32_t id = ArgAsInt32(a, 1);
    if (room == Room_Current()) {
        CInstance* instance = CInstance_FindById(id);
        if (instance == nullptr) {
            RuntimeError("layer_add_instance() - could not find specified instance");
            return;
        }
        CRoom_RemoveInstanceFromLayer(room, instance);
        CRoom_AddInstanceToGivenLayer(room, layer, instance, 0);
        return;
    }
    if (id < 0) {
        RuntimeError("layer_add_instance() - could not find specified instance");
        return;
    }
    CRoom_PlaceInstanceElement(room, layer, id);
}

LAYER_BUILTIN(LayerHasInstance)
{
    RValue_SetBool(&result, false);
    if (!CountIs(argc, 2, "layer_has_instance() - wrong number of arguments")) return;
    CLayer* layer = TargetLayer(a, 0);
    if (layer == nullptr) {
        Console("layer_has_instance() - could not find specified layer in current room\n");
        return;
    }
    const int32_t id = ArgAsInt32(a, 1);
    if (id >= kFirstInstanceId) {
        CInstance* instance = CInstance_FindById(id);
        if (instance == nullptr) {
            Console("layer_has_instance() - could not find specified instance\n");
            return;
        }
        RValue_SetBool(&result, (instance->m_Instflags & INSTANCE_ON_LAYER) != 0 && instance->layerId == layer->id);
        return;
    }
    for (CLayerElement* e = layer->elements.head; e != nullptr; e = e->next) {
        if (e->type != LAYER_ELEMENT_INSTANCE) continue;
        CInstance* instance = static_cast<CLayerInstanceElement*>(e)->instance;
        if (instance != nullptr && Instance_BelongsTo(instance, id)) {
            RValue_SetBool(&result, true);
            return;
        }
    }
}

LAYER_BUILTIN(LayerSetVisible)
{
    RValue_SetReal(&result, -1.0);
    if (!CountIs(argc, 2, "layer_set_visible() - wrong number of arguments")) return;
    CLayer* layer = TargetLayer(a, 0);
    if (layer == nullptr) {
        Console("layer_set_visible() - could not find specified layer in current room\n");
        return;
    }
    const bool visible = ArgAsBool(a, 1);
    layer->visible = visible ? 1 : 0;
    if (layer->layerType != LAYER_TYPE_VIEW_UI && layer->layerType != LAYER_TYPE_GUI_UI) return;
    // No UI layer is built on a layer here, so there is no layout to redo;
    // the layer's instances still follow its visibility.
    for (CLayerElement* e = layer->elements.head; e != nullptr; e = e->next) {
        if (e->type != LAYER_ELEMENT_INSTANCE) continue;
        CInstance* instance = static_cast<CLayerInstanceElement*>(e)->instance;
        if (instance == nullptr) continue;
        if (visible) instance->Activate();
        else instance->Deactivate();
    }
}

LAYER_BUILTIN(LayerGetFlexpanelNode)
{
    // Only UI layers carry a flex-panel tree, and none is built here.
    RValue_ReleaseIfRef(&result);
    RValue_InitUndefined(&result);
    if (!CountIs(argc, 1, "layer_get_flexpanel_node() - wrong number of arguments")) return;
}

CInstance* ElementInstance(CLayerElement* e)
{
    return e != nullptr && e->type == LAYER_ELEMENT_INSTANCE ? static_cast<CLayerInstanceElement*>(e)->instance
                                                               : nullptr;
}

// Deactivated instances stand at the tail of a layer: activation walks in from
// there, deactivation from the head, each stopping at the boundary.
LAYER_BUILTIN(InstanceActivateLayer)
{
    RValue_SetReal(&result, 0.0);
    if (!CountIs(argc, 1, "instance_activate_layer() - wrong number of arguments")) return;
    CLayer* layer = TargetLayer(a, 0);
    if (layer == nullptr) return;
    for (CLayerElement* e = layer->elements.tail; e != nullptr; e = e->previous) {
        CInstance* instance = ElementInstance(e);
        if (instance == nullptr) continue;
        if ((instance->m_Instflags & INSTANCE_DEACTIVATED) == 0) break;
        instance->Activate();
    }
}

LAYER_BUILTIN(InstanceDeactivateLayer)
{
    RValue_SetReal(&result, 0.0);
    if (!CountIs(argc, 1, "instance_deactivate_layer() - wrong number of arguments")) return;
    CLayer* layer = TargetLayer(a, 0);
    if (layer == nullptr) return;
    for (CLayerElement* e = layer->elements.head; e != nullptr; e = e->next) {
        CInstance* instance = ElementInstance(e);
        if (instance == nullptr) continue;
        if ((instance->m_Instflags & INSTANCE_DEACTIVATED) != 0) break;
        instance->Deactivate();
    }
}

LAYER_BUILTIN(LayerInstanceGetInstance)
{
    RValue_SetRef(&result, kInstanceTag, kNoone);
    if (!CountIs(argc, 1, "layer_instance_get_instance() - wrong number of arguments")) return;
    CLayerElement* e = CRoom_FindLayerElement(Layer_GetTargetRoom(), ArgAsInt32(a, 0));
    if (e != nullptr && e->type == LAYER_ELEMENT_INSTANCE)
        RValue_SetRef(&result, kInstanceTag, static_cast<CLayerInstanceElement*>(e)->inst_id);
}

// ---- Elements.

LAYER_BUILTIN(LayerGetAllElements)
{
    RValue_SetReal(&result, -1.0);
    if (!CountIs(argc, 1, "layer_get_all_elements() - takes one argument")) return;
    CLayer* layer = TargetLayer(a, 0);
    if (layer == nullptr) {
        Console("layer_get_all_elements() - can't find specified layer\n");
        return;
    }
    std::vector<int32_t> ids;
    ids.reserve(size_t(layer->elements.count));
    for (CLayerElement* e = layer->elements.head; e != nullptr; e = e->next) {
        if (CInstance* instance = ElementInstance(e))
            if ((instance->m_Instflags & (INSTANCE_DELETED | INSTANCE_DESTROY_DEFERRED)) != 0) continue;
        // A script may index the cells through the element: they become its own.
        if (e->type == LAYER_ELEMENT_TILEMAP) CLayerTilemapElement_OwnCells(static_cast<CLayerTilemapElement*>(e));
        ids.push_back(e->id);
    }
    RValue_ReleaseIfRef(&result);
    RValue_InitNewArray(&result, int32_t(ids.size()));
    for (size_t i = 0; i < ids.size(); ++i) RValue_InitReal(ArrayRef_ItemAt(result.arr, int32_t(i)), ids[i]);
}

LAYER_BUILTIN(LayerElementMove)
{
    RValue_SetReal(&result, -1.0);
    if (!CountIs(argc, 2, "layer_element_move() - takes two parameters")) return;
    CRoom* room = Layer_GetTargetRoom();
    CLayer* from = nullptr;
    CLayerElement* element = ElementArg(a, "layer_element_move", &from);
    if (element == nullptr) return;
    CLayer* target = LayerArg(room, a, 1);
    if (target == nullptr) {
        Console("layer_element_move() - can't find target layer\n");
        return;
    }
    CRoom_MoveLayerElement(room, element, target);
}

LAYER_BUILTIN(SequenceInstanceExists)
{
    RValue_SetBool(&result, false);
    if (!CountIs(argc, 1, "sequence_instance_exists() - wrong number of arguments")) return;
    CRoom* room = Layer_GetTargetRoom();
    if (room == nullptr) return;
    const int32_t sequence = ArgAsInt32(a, 0);
    for (int32_t i = 0; i < room->sequenceElementIds.count; ++i) {
        CLayerElement* e = CRoom_FindLayerElement(room, room->sequenceElementIds.items[i]);
        if (e != nullptr && e->type == LAYER_ELEMENT_SEQUENCE && static_cast<CLayerSequenceElement*>(e)->seq_id == sequence) {
            RValue_SetBool(&result, true);
            return;
        }
    }
}

LAYER_BUILTIN(LayerSetTargetRoom)
{
    (void)argc;
    (void)result;
    Layer_SetTargetRoomIndex(ArgAsInt32(a, 0));
}

}  // namespace

CLayer* Layer_FindFromArgument(const RValue* arguments, int32_t index)
{
    return LayerArg(Layer_GetTargetRoom(), arguments, index);
}

bool Layer_CountIs(int32_t argc, int32_t wanted, const char* name)
{
    if (argc == wanted) return true;
    RuntimeError("%s() - wrong number of arguments", name);
    return false;
}

void Layer_RegisterGeneralBuiltins()
{
    static const LayerBuiltinEntry kTable[] = {
        {"layer_get_id", LayerGetId, 1},
        {"layer_get_id_at_depth", LayerGetIdAtDepth, 1},
        {"layer_get_depth", LayerGetDepth, 1},
        {"layer_create", LayerCreate, 2},
        {"layer_destroy", LayerDestroy, 1},
        {"layer_destroy_instances", LayerDestroyInstances, 1},
        {"layer_add_instance", LayerAddInstance, 2},
        {"layer_has_instance", LayerHasInstance, 2},
        {"layer_set_visible", LayerSetVisible, 2},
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
        {"layer_get_flexpanel_node", LayerGetFlexpanelNode, 1},
        {"layer_script_begin", LayerScriptBegin, 2},
        {"layer_script_end", LayerScriptEnd, 2},
        {"layer_shader", LayerShader, 2},
        {"layer_get_script_begin", LayerGetScriptBegin, 1},
        {"layer_get_script_end", LayerGetScriptEnd, 1},
        {"layer_get_shader", LayerGetShader, 1},
        {"layer_set_target_room", LayerSetTargetRoom, 1},
        {"layer_get_target_room", LayerGetTargetRoom, 0},
        {"layer_reset_target_room", LayerResetTargetRoom, 0},
        {"layer_get_all", LayerGetAll, 0},
        {"layer_get_all_elements", LayerGetAllElements, 1},
        {"layer_get_name", LayerGetName, 1},
        {"layer_depth", LayerDepth, 2},
        {"layer_get_element_layer", LayerGetElementLayer, 1},
        {"layer_get_element_type", LayerGetElementType, 1},
        {"layer_element_move", LayerElementMove, 2},
        {"layer_force_draw_depth", LayerForceDrawDepth, 2},
        {"layer_is_draw_depth_forced", LayerIsDrawDepthForced, 0},
        {"layer_get_forced_depth", LayerGetForcedDepth, 0},
        {"layer_get_type", LayerGetType, 1},
    };
    Layer_RegisterTable(kTable);
}

void Layer_RegisterInstanceLayerBuiltins()
{
    static const LayerBuiltinEntry kTable[] = {
        {"instance_activate_layer", InstanceActivateLayer, 1},
        {"instance_deactivate_layer", InstanceDeactivateLayer, 1},
    };
    Layer_RegisterTable(kTable);
}

void Layer_RegisterInstanceElementBuiltins()
{
    Function_Register("layer_instance_get_instance", LayerInstanceGetInstance, 1);
}

void Layer_RegisterSequenceInstanceBuiltins()
{
    Function_Register("sequence_instance_exists", SequenceInstanceExists, 1);
}
