// Instantiating and uninstantiating layer elements, and the passes over a
// room's layers at room start and room end.
#include "Files/Room/Room_LayersStart.h"

#include <vector>

#include "Files/Object/Instance.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Run/RunConsoles.h"
#include "Files/Sequence/Sequence_Main.h"

namespace {

constexpr int32_t SEQUENCE_EVENT_CREATE = 0;
constexpr int32_t SEQUENCE_EVENT_CLEANUP = 12;

void EnterElementInMaps(CRoom* room, CLayerElement* element)
{
    room->elementIds.Insert(element->id, element);
    if (element->type == LAYER_ELEMENT_INSTANCE)
        room->instanceElements.Insert(static_cast<CLayerInstanceElement*>(element)->inst_id, element);
    else if (element->type == LAYER_ELEMENT_SEQUENCE)
        room->AddSequenceElementId(element->id);
}

void InstantiateSequence(CRoom* room, CLayerSequenceElement* element)
{
    const int32_t instance =
        SequenceManager_NewInstance(element->seq_id, element->head_position, element->image_speed);
    if (instance < 0) {
        RunConsole_Error().Output("Couldn't create new sequence instance for layer element\n");
        return;
    }
    if (room != nullptr) room->AddSequenceElementId(element->id);
    element->sequenceInstance = instance;
    SequenceManager_DispatchSequenceEvent(instance, SEQUENCE_EVENT_CREATE);
    element->instantiated = 1;
}

void PlaceUnlayeredInstance(CInstance* instance, void* context)
{
    static_cast<std::vector<CInstance*>*>(context)->push_back(instance);
}

}  // namespace

void CRoom_AttachParkedLayers(CRoom* room)
{
    if (room == nullptr) return;
    while (g_ParkedLayers.tail != nullptr) {
        CLayer* layer = g_ParkedLayers.tail;
        g_ParkedLayers.Unlink(layer);
        CRoom_InsertLayer(room, layer);
        for (CLayerElement* element = layer->elements.head; element != nullptr; element = element->next)
            EnterElementInMaps(room, element);
    }
}

void CRoom_InstantiateLayerElement(CRoom* room, CLayer* layer, CLayerElement* element)
{
    if (room == nullptr || layer == nullptr || element == nullptr || element->instantiated != 0) return;
    switch (element->type) {
    case LAYER_ELEMENT_INSTANCE:
        CRoom_BindInstanceElement(room, layer, static_cast<CLayerInstanceElement*>(element));
        break;
    case LAYER_ELEMENT_TILE_BLOCK:
        CLayerTileBlockElement_PrepareTiles(static_cast<CLayerTileBlockElement*>(element));
        break;
    case LAYER_ELEMENT_PARTICLE_SYSTEM: {
        auto* system = static_cast<CLayerParticleSystemElement*>(element);
        if (system->particleSystem != -1 && system->systemInstance == -1 && system->particleSystem >= 0 &&
            system->particleSystem < ParticleSystemAsset_Count() && ParticleSystemAsset_Exists(system->particleSystem))
            system->systemInstance = ParticleSystemAsset_CreateInstance(system->particleSystem, system);
        element->instantiated = 1;
        break;
    }
    case LAYER_ELEMENT_SEQUENCE:
        InstantiateSequence(room, static_cast<CLayerSequenceElement*>(element));
        break;
    case LAYER_ELEMENT_BACKGROUND:
    case LAYER_ELEMENT_SPRITE:
    case LAYER_ELEMENT_TILEMAP:
    case LAYER_ELEMENT_TILE:
    case LAYER_ELEMENT_TEXT:
        element->instantiated = 1;
        break;
    default:
        break;
    }
}

void CRoom_BindInstanceElement(CRoom* room, CLayer* layer, CLayerInstanceElement* element)
{
    if (room == nullptr || layer == nullptr || element == nullptr || element->inst_id < 0) return;
    CInstance* instance = CInstance_FindById(element->inst_id);
    if (instance == nullptr) return;
    if ((instance->m_Instflags & INSTANCE_FLAG_ON_LAYER) != 0 && instance->layerId != -1) {
        // An instance has one element: an older one on its recorded layer goes.
        for (CLayer* held = room->layers.head; held != nullptr; held = held->next) {
            if (held->id != instance->layerId) continue;
            for (CLayerElement* other = held->elements.head; other != nullptr; other = other->next) {
                if (other == element || other->type != LAYER_ELEMENT_INSTANCE ||
                    static_cast<CLayerInstanceElement*>(other)->instance != instance)
                    continue;
                held->elements.Unlink(other);
                room->elementIds.Remove(other->id);
                if (room->lastElement == other) room->lastElement = nullptr;
                // The map entry of the instance id may name the older element.
                if (room->instanceElements.GetAs<CLayerElement>(instance->id) == other)
                    room->instanceElements.Remove(instance->id);
                LayerElementPool_Return(other);
                break;
            }
            break;
        }
    }
    element->instance = instance;
    uint32_t flags = instance->m_Instflags | INSTANCE_FLAG_ON_LAYER;
    if (layer->layerType != LAYER_TYPE_ROOM) flags |= INSTANCE_FLAG_ON_UI_LAYER;
    else flags &= ~INSTANCE_FLAG_ON_UI_LAYER;
    if (layer->layerType == LAYER_TYPE_GUI_UI) flags |= INSTANCE_FLAG_ON_GUI_LAYER;
    else flags &= ~INSTANCE_FLAG_ON_GUI_LAYER;
    instance->m_Instflags = flags;
    instance->layerId = layer->id;
    room->instanceElements.Insert(instance->id, element);
    element->instantiated = 1;
}

void CLayerTileBlockElement_PrepareTiles(CLayerTileBlockElement* element)
{
    if (element == nullptr) return;
    const int32_t n = element->tileTable != nullptr ? element->tileTable->count : 0;
    element->tileCount = n;
    for (int32_t first = 0; first < n; first += LAYER_TILE_CHUNK_SIZE) {
        LayerTileChunk* chunk = LayerTileChunkPool_New();
        chunk->used = 0;
        element->tileChunks.Append(chunk);
    }
    LayerTileChunk* chunk = element->tileChunks.head;
    for (int32_t i = 0; i < n && chunk != nullptr; ++i) {
        const LayerTileRecord* record = element->tileTable->tiles[i];
        if (record == nullptr) {
            // A table slot without a record leaves its tile empty.
            if (i % LAYER_TILE_CHUNK_SIZE == LAYER_TILE_CHUNK_SIZE - 1) chunk = chunk->next;
            continue;
        }
        LayerPreparedTile& tile = chunk->tiles[i % LAYER_TILE_CHUNK_SIZE];
        tile.x = float(record->x);
        tile.y = float(record->y);
        tile.depth = float(record->depth);
        tile.sprite_index = record->sprite_index;
        tile.left = record->left;
        tile.top = record->top;
        tile.width = record->width;
        tile.height = record->height;
        tile.tileId = record->tileId;
        tile.xscale = record->xscale;
        tile.yscale = record->yscale;
        tile.blend = record->colour & 0xFFFFFFu;
        tile.alpha = float(record->colour >> 24) / 255.0f;
        tile.visible = 1;
        ++chunk->used;
        if (i % LAYER_TILE_CHUNK_SIZE == LAYER_TILE_CHUNK_SIZE - 1) chunk = chunk->next;
    }
    element->instantiated = 1;
}

void CRoom_InstantiateLayers(CRoom* room)
{
    if (room == nullptr) return;
    for (CLayer* layer = room->layers.head; layer != nullptr; layer = layer->next)
        for (CLayerElement* element = layer->elements.head; element != nullptr; element = element->next)
            CRoom_InstantiateLayerElement(room, layer, element);

    // Every instance without a layer gets one: its recorded layer when the
    // room has it, else the automatic layer at its depth.
    std::vector<CInstance*> instances;
    CInstance_ForEachInIdMap(PlaceUnlayeredInstance, &instances);
    for (CInstance* instance : instances) CRoom_AddInstanceToLayer(room, instance);

    // Instance elements whose instance does not exist leave the running room;
    // the deactivated instances of a room layer gather at its tail.
    for (CLayer* layer = room->layers.head; layer != nullptr;) {
        CLayer* nextLayer = layer->next;
        const int32_t layerId = layer->id;
        for (CLayerElement* element = layer->elements.head; element != nullptr;) {
            CLayerElement* next = element->next;
            if (element->type == LAYER_ELEMENT_INSTANCE &&
                static_cast<CLayerInstanceElement*>(element)->instance == nullptr) {
                const bool last = layer->elements.count == 1;
                CRoom_RemoveLayerElement(room, element->id, true, false);
                // An emptied automatic layer is gone with its last element.
                if (last && CRoom_FindLayer(room, layerId) == nullptr) break;
            }
            element = next;
        }
        if (CRoom_FindLayer(room, layerId) != nullptr && layer->layerType == LAYER_TYPE_ROOM) {
            // Walking toward the head, each one moved lands behind those
            // already moved: they end in the reverse of their former order.
            for (CLayerElement* element = layer->elements.tail; element != nullptr;) {
                CLayerElement* previous = element->previous;
                if (element->type == LAYER_ELEMENT_INSTANCE) {
                    CInstance* instance = static_cast<CLayerInstanceElement*>(element)->instance;
                    if (instance != nullptr && (instance->m_Instflags & INSTANCE_DEACTIVATED) != 0) {
                        layer->elements.Unlink(element);
                        layer->elements.Append(element);
                    }
                }
                element = previous;
            }
        }
        layer = nextLayer;
    }
}

void CRoom_UninstantiateLayerElement(CRoom* room, CLayerElement* element)
{
    if (element == nullptr || element->instantiated == 0) return;
    switch (element->type) {
    case LAYER_ELEMENT_INSTANCE: {
        auto* instanceElement = static_cast<CLayerInstanceElement*>(element);
        if (CInstance* instance = CInstance_FindById(instanceElement->inst_id)) {
            instance->m_Instflags &= ~INSTANCE_FLAG_LAYER_BITS;
            instance->layerId = -1;
        }
        instanceElement->instance = nullptr;
        break;
    }
    case LAYER_ELEMENT_TILE_BLOCK: {
        auto* block = static_cast<CLayerTileBlockElement*>(element);
        while (block->tileChunks.head != nullptr) {
            LayerTileChunk* chunk = block->tileChunks.head;
            block->tileChunks.Unlink(chunk);
            chunk->used = 0;
            LayerTileChunkPool_Return(chunk);
        }
        break;
    }
    case LAYER_ELEMENT_SEQUENCE: {
        auto* sequence = static_cast<CLayerSequenceElement*>(element);
        if (room != nullptr) room->RemoveSequenceElementId(element->id);
        SequenceManager_DispatchSequenceEvent(sequence->sequenceInstance, SEQUENCE_EVENT_CLEANUP);
        SequenceManager_FreeInstance(sequence->sequenceInstance);
        sequence->sequenceInstance = -1;
        break;
    }
    default:
        break;
    }
    element->instantiated = 0;
}

void CRoom_UnbindLayersAtEnd(CRoom* room)
{
    if (room != nullptr) {
        for (CLayer* layer = room->layers.head; layer != nullptr; layer = layer->next) {
            if (layer->layerType != LAYER_TYPE_ROOM) continue;
            for (CLayerElement* element = layer->elements.head; element != nullptr; element = element->next)
                CRoom_UninstantiateLayerElement(room, element);
        }
    }
    Layer_DropScriptInstance();
}
