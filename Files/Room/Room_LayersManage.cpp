// Making, finding, ordering and removing layers and elements of a room.
#include <cmath>
#include <cstring>

#include "Files/Object/Instance.h"
#include "Files/Object/InstanceDestroy.h"
#include "Files/Code/ScriptError.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/RunConsoles.h"
#include "Files/Runner/GameData.h"
#include "Platform/MemoryManager.h"

namespace {

int32_t g_TargetRoomIndex = -1;

char* CopyName(const char* text)
{
    size_t length = std::strlen(text);
    char* copy = static_cast<char*>(MemoryManager_Allocate(length + 1, __FILE__, __LINE__, false));
    std::memcpy(copy, text, length + 1);
    return copy;
}


CInstance* BoundInstance(const CLayerElement* element)
{
    if (element == nullptr || element->type != LAYER_ELEMENT_INSTANCE) return nullptr;
    return static_cast<const CLayerInstanceElement*>(element)->instance;
}

// The instance's layer id and layer bits follow the layer (its type picks
// the collision space).
void TakeLayer(CInstance* instance, const CLayer* layer)
{
    uint32_t flags = instance->m_Instflags | INSTANCE_FLAG_ON_LAYER;
    if (layer->layerType != LAYER_TYPE_ROOM) flags |= INSTANCE_FLAG_ON_UI_LAYER;
    else flags &= ~INSTANCE_FLAG_ON_UI_LAYER;
    if (layer->layerType == LAYER_TYPE_GUI_UI) flags |= INSTANCE_FLAG_ON_GUI_LAYER;
    else flags &= ~INSTANCE_FLAG_ON_GUI_LAYER;
    instance->m_Instflags = flags;
    instance->layerId = layer->id;
}

void BindInstance(CInstance* instance, const CLayer* layer)
{
    TakeLayer(instance, layer);
    instance->i_depth = float(layer->depth);
}

void UnbindInstance(CInstance* instance)
{
    instance->m_Instflags &= ~INSTANCE_FLAG_LAYER_BITS;
    instance->layerId = -1;
}

void ReturnLayerToPool(CLayer* layer)
{
    Layer_Destroy(layer, false);
    LayerPool_ReturnLayer(layer);
}

}  // namespace

bool Layer_NameEquals(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        unsigned char ca = static_cast<unsigned char>(*a);
        unsigned char cb = static_cast<unsigned char>(*b);
        if (ca >= 'A' && ca <= 'Z') ca = static_cast<unsigned char>(ca + 32);
        if (cb >= 'A' && cb <= 'Z') cb = static_cast<unsigned char>(cb + 32);
        if (ca != cb) return false;
        if (ca == 0) return true;
    }
}

// ---- Element order inside a layer.

void Layer_LinkElementOrdered(CLayer* layer, CLayerElement* element, bool atEnd)
{
    LayerList<CLayerElement>& list = layer->elements;
    if (atEnd) {
        list.Append(element);
    } else if (layer->layerType == LAYER_TYPE_ROOM) {
        if (element->type == LAYER_ELEMENT_INSTANCE) {
            list.PushHead(element);
        } else {
            // After the instances that take part; before other elements and
            // the instances that are deactivated.
            CLayerElement* passed = nullptr;
            for (CLayerElement* e = list.head; e != nullptr; e = e->next) {
                if (e->type != LAYER_ELEMENT_INSTANCE) break;
                CInstance* instance = BoundInstance(e);
                if (instance != nullptr && (instance->m_Instflags & INSTANCE_DEACTIVATED) != 0) break;
                passed = e;
            }
            list.InsertAfter(passed, element);
        }
    } else {
        CLayerElement* passed = nullptr;
        for (CLayerElement* e = list.head; e != nullptr; e = e->next) {
            if (e->orderKey < element->orderKey) break;
            passed = e;
        }
        list.InsertAfter(passed, element);
    }
    element->layer = layer;
}

// ---- Layer order inside a room.

void Layers_InsertOrdered(RoomLayerList& layers, CLayer* layer)
{
    CLayer* stop = nullptr;
    for (CLayer* q = layers.head; q != nullptr; q = q->next) {
        if (layer->layerType == LAYER_TYPE_ROOM && q->layerType != LAYER_TYPE_ROOM) continue;
        if (q->depth > layer->depth || (layer->layerType != LAYER_TYPE_ROOM && q->layerType == LAYER_TYPE_ROOM)) {
            stop = q;
            break;
        }
    }
    List_InsertBefore(layers, stop, layer);
}

// ---- Making and finding.
//
// Walks by depth stop early at the first room layer deeper than the depth
// sought. UI layers (types 2 and 4) stand ahead of every room layer whatever
// their depth, so they never end a walk: a UI layer at a great depth would
// otherwise hide every room layer behind it, and each instance placed by
// depth would get an automatic layer of its own.

CLayer* CRoom_CreateLayer(CRoom* room, int32_t depth, const char* name, int32_t layerType)
{
    CLayer* layer = LayerPool_NewLayer();
    layer->id = Layer_NewId();
    layer->depth = depth;
    layer->automatic = 0;
    layer->layerType = layerType;
    if (name != nullptr) layer->name = CopyName(name);
    if (room == nullptr) return layer;
    CRoom_InsertLayer(room, layer);
    return layer;
}

CLayer* CRoom_CreateAutomaticLayer(CRoom* room, int32_t depth)
{
    CLayer* layer = LayerPool_NewLayer();
    layer->id = Layer_NewId();
    layer->depth = depth;
    layer->automatic = 1;
    if (room == nullptr) return layer;
    CRoom_InsertLayer(room, layer);
    return layer;
}

void CRoom_InsertLayer(CRoom* room, CLayer* layer)
{
    Layers_InsertOrdered(room->layers, layer);
    room->layerIds.Insert(layer->id, layer);
}

CLayer* CRoom_FindLayer(CRoom* room, int32_t id)
{
    if (room == nullptr) return nullptr;
    return room->layerIds.GetAs<CLayer>(id);
}

CLayer* CRoom_FindLayerByName(CRoom* room, const char* name)
{
    if (room == nullptr || name == nullptr) return nullptr;
    for (CLayer* layer = room->layers.head; layer != nullptr; layer = layer->next)
        if (layer->name != nullptr && Layer_NameEquals(layer->name, name)) return layer;
    return nullptr;
}

CLayer* CRoom_FindLayerAtDepth(CRoom* room, int32_t depth, bool automaticOnly)
{
    if (room == nullptr) return nullptr;
    for (CLayer* layer = room->layers.head; layer != nullptr; layer = layer->next) {
        if (layer->depth > depth && layer->layerType == LAYER_TYPE_ROOM) break;
        if (layer->depth == depth && (!automaticOnly || layer->automatic != 0)) return layer;
    }
    return nullptr;
}

CLayerElement* CRoom_FindLayerElement(CRoom* room, int32_t id, CLayer** layerOut)
{
    if (room == nullptr) return nullptr;
    CLayerElement* element = nullptr;
    if (room->lastElement != nullptr && room->lastElement->id == id) {
        element = room->lastElement;
    } else {
        element = room->elementIds.GetAs<CLayerElement>(id);
        if (element != nullptr) room->lastElement = element;
    }
    if (element != nullptr && layerOut != nullptr) *layerOut = element->layer;
    return element;
}

int32_t CRoom_FindLayerIdOfInstance(CRoom* room, int32_t instanceId)
{
    if (room == nullptr) return -1;
    CLayerElement* element = room->instanceElements.GetAs<CLayerElement>(instanceId);
    if (element == nullptr || element->layer == nullptr) return -1;
    return element->layer->id;
}

// ---- Elements.

void CRoom_LinkLayerElement(CRoom* room, CLayer* layer, CLayerElement* element, bool atEnd)
{
    if (room == nullptr || layer == nullptr || element == nullptr) return;
    Layer_LinkElementOrdered(layer, element, atEnd);
    room->elementIds.Insert(element->id, element);
    if (element->type == LAYER_ELEMENT_INSTANCE)
        room->instanceElements.Insert(static_cast<CLayerInstanceElement*>(element)->inst_id, element);
}

int32_t CRoom_AddLayerElement(CRoom* room, CLayer* layer, CLayerElement* element, bool instantiate)
{
    if (room == nullptr || layer == nullptr || element == nullptr) return -1;
    element->id = LayerElement_NewId();
    CRoom_LinkLayerElement(room, layer, element, false);
    if (instantiate) CRoom_InstantiateLayerElement(room, layer, element);
    return element->id;
}

int32_t CRoom_AddLayerElementAtDepth(CRoom* room, int32_t depth, CLayerElement* element, bool instantiate,
                                      bool automatic)
{
    if (room == nullptr || element == nullptr) return -1;
    CLayer* found = nullptr;
    for (CLayer* layer = room->layers.head; layer != nullptr; layer = layer->next) {
        if (layer->depth > depth && layer->layerType == LAYER_TYPE_ROOM) break;
        if (layer->depth == depth && (!automatic || layer->automatic != 0)) {
            found = layer;
            break;
        }
    }
    if (found == nullptr) {
        if (!automatic) return -1;
        found = CRoom_CreateAutomaticLayer(room, depth);
    }
    return CRoom_AddLayerElement(room, found, element, instantiate);
}

// ---- Instances on layers.

void CRoom_AddInstanceToLayer(CRoom* room, CInstance* instance)
{
    if (room == nullptr || instance == nullptr) return;
    if ((instance->m_Instflags & INSTANCE_FLAG_ON_LAYER) != 0) return;
    CLayer* layer = nullptr;
    if (instance->layerId != -1) layer = CRoom_FindLayer(room, instance->layerId);
    if (layer == nullptr) {
        // Truncated toward zero; depths beyond the int32 range saturate.
        float depth = instance->i_depth;
        int32_t d = 0;
        if (depth >= 2147483647.0f) d = INT32_MAX;
        else if (depth <= -2147483648.0f) d = INT32_MIN;
        else if (depth == depth) d = int32_t(depth);
        for (CLayer* q = room->layers.head; q != nullptr; q = q->next) {
            if (q->depth > d && q->layerType == LAYER_TYPE_ROOM) break;
            if (q->depth == d && q->automatic != 0) {
                layer = q;
                break;
            }
        }
        if (layer == nullptr) layer = CRoom_CreateAutomaticLayer(room, d);
    }
    CRoom_AddInstanceToGivenLayer(room, layer, instance, 0);
}

void CRoom_AddInstanceToGivenLayer(CRoom* room, CLayer* layer, CInstance* instance, int32_t orderKey)
{
    if (room == nullptr || layer == nullptr || instance == nullptr) return;
    if ((instance->m_Instflags & INSTANCE_FLAG_ON_LAYER) != 0) return;
    auto* element = static_cast<CLayerInstanceElement*>(room->instanceElements.GetAs<CLayerElement>(instance->id));
    bool reused = element != nullptr;
    if (reused && element->instance != nullptr) {
        RunConsole_Error().Output("Attempting to add instance %d multiple times to a layer\n", instance->id);
        return;
    }
    if (!reused) {
        element = LayerElementPool_NewOf<CLayerInstanceElement>();
        element->id = LayerElement_NewId();
        element->inst_id = instance->id;
        element->orderKey = orderKey;
    }
    element->instance = instance;
    BindInstance(instance, layer);
    element->instantiated = 1;
    if (!reused) {
        CRoom_LinkLayerElement(room, layer, element, (instance->m_Instflags & INSTANCE_IN_DEACTIVATED_LIST) != 0);
    } else if ((instance->m_Instflags & INSTANCE_DEACTIVATED) != 0 && element->layer != nullptr &&
               element->layer->layerType == LAYER_TYPE_ROOM) {
        element->layer->elements.Unlink(element);
        element->layer->elements.Append(element);
    }
}

void CRoom_RemoveInstanceFromLayer(CRoom* room, CInstance* instance)
{
    if (room == nullptr || instance == nullptr) return;
    if ((instance->m_Instflags & INSTANCE_FLAG_ON_LAYER) == 0) return;
    CLayer* layer = CRoom_FindLayer(room, instance->layerId);
    if (layer != nullptr) CRoom_RemoveInstanceFromGivenLayer(room, layer, instance);
    else UnbindInstance(instance);
}

void CRoom_RemoveInstanceFromGivenLayer(CRoom* room, CLayer* layer, CInstance* instance)
{
    if (room == nullptr || layer == nullptr || instance == nullptr) return;
    if ((instance->m_Instflags & INSTANCE_FLAG_ON_LAYER) == 0) return;
    CLayerElement* element = room->instanceElements.GetAs<CLayerElement>(instance->id);
    if (element == nullptr || element->layer == nullptr) return;
    if (element->layer != layer) {
        RunConsole_Error().Output("Layer system integrity compromised, instance %d not on layer %d\n", instance->id,
                                  layer->id);
        return;
    }
    room->elementIds.Remove(element->id);
    room->instanceElements.Remove(instance->id);
    layer->elements.Unlink(element);
    if (room->lastElement == element) room->lastElement = nullptr;
    LayerElementPool_Return(element);
    UnbindInstance(instance);
    if (layer->automatic != 0 && layer->elements.count == 0) CRoom_DestroyLayer(room, layer->id);
}

void CRoom_MoveLayerElement(CRoom* room, CLayerElement* element, CLayer* target)
{
    if (room == nullptr || element == nullptr || target == nullptr || element->layer == target) return;
    if (element->layer != nullptr) element->layer->elements.Unlink(element);
    Layer_LinkElementOrdered(target, element, false);
    if (element->type != LAYER_ELEMENT_INSTANCE) return;
    if (CInstance* instance = static_cast<CLayerInstanceElement*>(element)->instance) TakeLayer(instance, target);
}

void CRoom_PlaceInstanceElement(CRoom* room, CLayer* layer, int32_t instanceId)
{
    if (room == nullptr || layer == nullptr) return;
    if (CLayerElement* held = room->instanceElements.GetAs<CLayerElement>(instanceId)) {
        CLayer* from = held->layer;
        if (from != nullptr && CRoom_FindLayer(room, from->id) != from) {
            RunConsole_Error().Output("Layer system integrity compromised, instance %d not on layer %d\n", instanceId,
                                      from->id);
            return;
        }
        room->elementIds.Remove(held->id);
        room->instanceElements.Remove(instanceId);
        if (room->lastElement == held) room->lastElement = nullptr;
        if (from != nullptr) from->elements.Unlink(held);
        LayerElementPool_Return(held);
        if (from != nullptr && from != layer && from->automatic != 0 && from->elements.count == 0)
            CRoom_DestroyLayer(room, from->id);
    }
    auto* element = LayerElementPool_NewOf<CLayerInstanceElement>();
    element->id = LayerElement_NewId();
    element->inst_id = instanceId;
    CRoom_LinkLayerElement(room, layer, element, false);
}

void CRoom_RepositionInstanceElement(CRoom* room, CInstance* instance)
{
    if (room == nullptr || instance == nullptr) return;
    if ((instance->m_Instflags & INSTANCE_FLAG_ON_LAYER) == 0) return;
    CLayer* layer = CRoom_FindLayer(room, instance->layerId);
    if (layer == nullptr || layer->layerType != LAYER_TYPE_ROOM) return;
    CLayerElement* element = room->instanceElements.GetAs<CLayerElement>(instance->id);
    if (element == nullptr || element->layer == nullptr) return;
    LayerList<CLayerElement>& list = element->layer->elements;
    list.Unlink(element);
    if ((instance->m_Instflags & INSTANCE_DEACTIVATED) != 0) list.Append(element);
    else list.PushHead(element);
}

void CRoom_UpdateInstanceDepth(CRoom* room, CInstance* instance)
{
    if (room == nullptr || instance == nullptr) return;
    if ((instance->m_Instflags & INSTANCE_FLAG_ON_LAYER) == 0) return;
    CLayer* layer = CRoom_FindLayer(room, instance->layerId);
    if (layer == nullptr) return;
    float depth = instance->i_depth;
    int32_t d = 0;
    if (depth >= 2147483647.0f) d = INT32_MAX;
    else if (depth <= -2147483648.0f) d = INT32_MIN;
    else if (depth == depth) d = int32_t(depth);
    if (d == layer->depth) return;
    if (std::fabs(double(depth) - double(layer->depth)) < 20.0 && layer->automatic != 0 &&
        layer->elements.count == 1) {
        if (layer->elements.head == room->instanceElements.GetAs<CLayerElement>(instance->id))
            CRoom_MoveLayerToDepth(room, layer, d, true);
        return;
    }
    CRoom_RemoveInstanceFromGivenLayer(room, layer, instance);
    instance->layerId = -1;
    CRoom_AddInstanceToLayer(room, instance);
}

// ---- Moving and merging layers.

namespace {

bool HeldDeactivated(const CLayerElement* element)
{
    CInstance* instance = BoundInstance(element);
    return instance != nullptr && (instance->m_Instflags & INSTANCE_IN_DEACTIVATED_LIST) != 0;
}

bool HeldActive(const CLayerElement* element)
{
    CInstance* instance = BoundInstance(element);
    return instance != nullptr && (instance->m_Instflags & INSTANCE_IN_DEACTIVATED_LIST) == 0;
}

// Moves the run first..last (linked, in order) into `target` after `member`
// (null: at the head).
void SpliceAfter(LayerList<CLayerElement>& target, CLayerElement* member, CLayerElement* first,
                 CLayerElement* last, int32_t n)
{
    if (first == nullptr) return;
    CLayerElement* after = member != nullptr ? member->next : target.head;
    first->previous = member;
    last->next = after;
    if (member != nullptr) member->next = first;
    else target.head = first;
    if (after != nullptr) after->previous = last;
    else target.tail = last;
    target.count += n;
}

// Moves layer `from`'s elements into the automatic layer `into` of the same
// depth; `from` goes back to the pool.
void MergeLayer(CRoom* room, CLayer* from, CLayer* into)
{
    // Runs of `from`: A up to its last held-active instance before C, C from
    // its first instance held deactivated to the tail, B between.
    CLayerElement* aFirst = nullptr;
    CLayerElement* aLast = nullptr;
    CLayerElement* cFirst = nullptr;
    for (CLayerElement* e = from->elements.head; e != nullptr; e = e->next) {
        e->layer = into;
        CInstance* instance = BoundInstance(e);
        if (instance != nullptr) instance->layerId = into->id;
        if (cFirst != nullptr) continue;
        if (HeldDeactivated(e)) cFirst = e;
        else if (HeldActive(e)) aLast = e;
    }
    if (aLast != nullptr) aFirst = from->elements.head;
    CLayerElement* bFirst = aLast != nullptr ? aLast->next : from->elements.head;
    if (bFirst == cFirst) bFirst = nullptr;
    CLayerElement* bLast = bFirst != nullptr ? (cFirst != nullptr ? cFirst->previous : from->elements.tail) : nullptr;
    CLayerElement* cLast = cFirst != nullptr ? from->elements.tail : nullptr;
    auto countRun = [](CLayerElement* first, CLayerElement* last) {
        int32_t n = 0;
        for (CLayerElement* e = first; e != nullptr; e = e->next) {
            ++n;
            if (e == last) break;
        }
        return first != nullptr ? n : 0;
    };
    int32_t aCount = countRun(aFirst, aLast);
    int32_t bCount = countRun(bFirst, bLast);
    int32_t cCount = countRun(cFirst, cLast);

    // g: last held-active instance element before the first one held
    // deactivated; h: the first one held deactivated.
    CLayerElement* g = nullptr;
    CLayerElement* h = nullptr;
    for (CLayerElement* e = into->elements.head; e != nullptr; e = e->next) {
        if (HeldDeactivated(e)) {
            h = e;
            break;
        }
        if (HeldActive(e)) g = e;
    }

    LayerList<CLayerElement>& target = into->elements;
    if (bCount == 0 && cCount == 0 && aCount != 0) {
        SpliceAfter(target, nullptr, from->elements.head, from->elements.tail, from->elements.count);
    } else {
        CLayerElement* oldHead = target.head;
        // Cut the runs apart before splicing.
        if (aFirst != nullptr) aLast->next = nullptr;
        if (bFirst != nullptr) {
            bFirst->previous = nullptr;
            bLast->next = nullptr;
        }
        if (cFirst != nullptr) cFirst->previous = nullptr;
        SpliceAfter(target, nullptr, aFirst, aLast, aCount);
        if (bFirst != nullptr) {
            if (g != nullptr) SpliceAfter(target, g, bFirst, bLast, bCount);
            else if (oldHead != nullptr) SpliceAfter(target, oldHead->previous, bFirst, bLast, bCount);
            else SpliceAfter(target, target.tail, bFirst, bLast, bCount);
        }
        if (cFirst != nullptr) {
            if (h != nullptr) SpliceAfter(target, h->previous, cFirst, cLast, cCount);
            else SpliceAfter(target, target.tail, cFirst, cLast, cCount);
        }
    }
    // Every element of `from` is now in `into`.
    target.others += from->elements.others;
    from->elements.head = nullptr;
    from->elements.tail = nullptr;
    from->elements.count = 0;
    from->elements.others = 0;
    List_Unlink(room->layers, from);
    room->layerIds.Remove(from->id);
    ReturnLayerToPool(from);
}

}  // namespace

void CRoom_MoveLayerToDepth(CRoom* room, CLayer* layer, int32_t depth, bool merge)
{
    if (room == nullptr || layer == nullptr) return;
    if (depth == layer->depth) return;
    int32_t oldDepth = layer->depth;
    layer->depth = depth;
    bool merging = merge && layer->automatic != 0;
    RoomLayerList& layers = room->layers;
    if (depth < oldDepth) {
        for (CLayer* q = layer->previous; q != nullptr; q = q->previous) {
            if (q->depth < depth) {
                if (q != layer->previous) {
                    List_Unlink(layers, layer);
                    List_InsertAfter(layers, q, layer);
                }
                return;
            }
            if (q->depth == depth && merging && q->automatic != 0) {
                MergeLayer(room, layer, q);
                return;
            }
        }
        if (layers.head != layer) {
            List_Unlink(layers, layer);
            List_PushHead(layers, layer);
        }
    } else {
        for (CLayer* q = layer->next; q != nullptr; q = q->next) {
            if (q->depth > depth) {
                if (q != layer->next) {
                    List_Unlink(layers, layer);
                    List_InsertBefore(layers, q, layer);
                }
                return;
            }
            if (q->depth == depth && merging && q->automatic != 0) {
                MergeLayer(room, layer, q);
                return;
            }
        }
        if (layers.tail != layer) {
            List_Unlink(layers, layer);
            List_Append(layers, layer);
        }
    }
}

void CRoom_DestroyLayer(CRoom* room, int32_t id)
{
    CLayer* layer = CRoom_FindLayer(room, id);
    if (layer == nullptr || layer->destroying != 0) return;
    layer->destroying = 1;
    while (layer->elements.head != nullptr) {
        CLayerElement* head = layer->elements.head;
        CRoom_FreeLayerElement(room, layer, head, true);
        // An element of an unknown kind stays listed: take it out so the walk ends.
        if (layer->elements.head == head) {
            layer->elements.Unlink(head);
            LayerElement_ReleaseOwned(head);
        }
    }
    List_Unlink(room->layers, layer);
    room->layerIds.Remove(layer->id);
    ReturnLayerToPool(layer);
}

// ---- Removal and release.

void CRoom_FreeLayerElement(CRoom* room, CLayer* layer, CLayerElement* element, bool destroyInstance)
{
    if (layer == nullptr || element == nullptr) return;
    if (element->type == LAYER_ELEMENT_UNDEFINED || element->type >= uint32_t(LAYER_ELEMENT_KIND_COUNT)) {
        RuntimeError("Trying to remove layer element of unknown type: %d\n", int32_t(element->type));
        return;
    }
    if (room != nullptr) {
        room->elementIds.Remove(element->id);
        if (room->lastElement == element) room->lastElement = nullptr;
    }
    CRoom_UninstantiateLayerElement(room, element);
    int32_t destroyId = LAYER_INSTANCE_NO_DESTROY;
    if (element->type == LAYER_ELEMENT_INSTANCE) {
        int32_t instanceId = static_cast<CLayerInstanceElement*>(element)->inst_id;
        if (room != nullptr) room->instanceElements.Remove(instanceId);
        if (destroyInstance) destroyId = instanceId;
    }
    LayerElement_ReleaseOwned(element);
    layer->elements.Unlink(element);
    LayerElementPool_Return(element);
    // As instance_destroy does it: Destroy and CleanUp, deferred for managed
    // instances while rollback plays; marked and deactivated ones are skipped.
    if (destroyId != LAYER_INSTANCE_NO_DESTROY && CInstance_FindById(destroyId) != nullptr)
        DestroyInstances(nullptr, nullptr, destroyId, true, false);
}

void CRoom_RemoveLayerElement(CRoom* room, int32_t id, bool destroyEmptiedAutomatic, bool destroyInstance)
{
    CLayer* layer = nullptr;
    CLayerElement* element = CRoom_FindLayerElement(room, id, &layer);
    if (element == nullptr) return;
    CRoom_FreeLayerElement(room, layer, element, destroyInstance);
    if (destroyEmptiedAutomatic && layer != nullptr && layer->automatic != 0 && layer->elements.count == 0)
        CRoom_DestroyLayer(room, layer->id);
}

void CRoom_ReleaseLayers(CRoom* room)
{
    if (room == nullptr) return;
    RoomLayerList& layers = room->layers;
    CLayer* layer = layers.head;
    while (layer != nullptr) {
        CLayer* next = layer->next;
        List_Unlink(layers, layer);
        if (layer->layerType == LAYER_TYPE_ROOM) {
            while (layer->elements.head != nullptr) {
                CLayerElement* head = layer->elements.head;
                CRoom_FreeLayerElement(room, layer, head, false);
                if (layer->elements.head == head) {
                    layer->elements.Unlink(head);
                    LayerElement_ReleaseOwned(head);
                }
            }
            ReturnLayerToPool(layer);
        } else {
            g_ParkedLayers.Append(layer);
        }
        layer = next;
    }
    room->lastElement = nullptr;
    room->layerIds.Release();
    room->instanceElements.Release();
    room->elementIds.Release();
}

// ---- The room the layer built-ins act on.

void Layer_SetTargetRoomIndex(int32_t index) { g_TargetRoomIndex = index; }
int32_t Layer_TargetRoomIndex() { return g_TargetRoomIndex; }

CRoom* Layer_GetTargetRoom()
{
    if (g_TargetRoomIndex == -1) return Room_Current();
    if (g_TargetRoomIndex >= 0 && g_TargetRoomIndex < Room_RunningCount()) {
        CRoom* running = Room_GetRunning(g_TargetRoomIndex);
        if (running != nullptr && running->persistent != 0) return running;
    }
    CRoom* asset = Room_Get(g_TargetRoomIndex);
    return asset != nullptr ? asset : Room_Current();
}
