#pragma once
// A fixture for layer tests: fresh pools and layer ids, rooms and instances
// that the fixture releases at the end, and readers of a room's layer order.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Files/Object/Instance.h"
#include "Files/Object/RoomLink.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "tests/Files/Code/ObjectTestSupport.h"

// Instance ids of a layer's instance elements in list order (-1 for others).
inline std::vector<int32_t> InstanceIds(const CLayer* layer)
{
    std::vector<int32_t> ids;
    for (CLayerElement* e = layer->elements.head; e != nullptr; e = e->next)
        ids.push_back(e->type == LAYER_ELEMENT_INSTANCE ? static_cast<CLayerInstanceElement*>(e)->inst_id : -1);
    return ids;
}

class LayerTest : public ObjectRuntimeTest {
protected:
    void SetUp() override
    {
        ObjectRuntimeTest::SetUp();
        LayerPools_Shutdown();
        LayerPools_Init();
        LayerIds_ResetForTests();
    }
    void TearDown() override
    {
        for (CRoom* room : m_rooms) {
            CRoom_ReleaseLayers(room);
            delete room;
        }
        m_rooms.clear();
        m_instances.clear();
        g_RoomLink.markedCount = 0;  // instances a test destroyed are never swept
        Layer_DropScriptInstance();
        LayerPools_Shutdown();
        ObjectRuntimeTest::TearDown();
    }

    CRoom* NewRoom()
    {
        auto* room = new CRoom();
        m_rooms.push_back(room);
        return room;
    }
    // An instance in the id map at the given depth (freed with every object
    // at the end of the test).
    CInstance* NewInstance(int32_t id, float depth)
    {
        auto* instance = new CInstance(0.0f, 0.0f, id, -1, false);
        instance->i_depth = depth;
        CInstance_AddToIdMap(instance);
        m_instances.push_back(instance);
        return instance;
    }

    // "depth" of each layer in list order, with "*" for an automatic layer
    // and "t<type>" for a type other than 1.
    static std::string Order(CRoom* room)
    {
        std::string out;
        for (CLayer* layer = room->layers.head; layer != nullptr; layer = layer->next) {
            if (!out.empty()) out += ' ';
            out += std::to_string(layer->depth);
            if (layer->automatic) out += '*';
            if (layer->layerType != 1) out += "t" + std::to_string(layer->layerType);
        }
        return out;
    }
    // Element ids of a layer in list order.
    static std::vector<int32_t> ElementIds(const CLayer* layer)
    {
        std::vector<int32_t> ids;
        for (CLayerElement* e = layer->elements.head; e != nullptr; e = e->next) ids.push_back(e->id);
        return ids;
    }
    static int32_t LayerCount(CRoom* room) { return room->layers.count; }

    std::vector<CRoom*> m_rooms;
    std::vector<CInstance*> m_instances;
};
