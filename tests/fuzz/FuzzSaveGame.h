#pragma once
// A small game for saved-game blocks: the objects and variables of
// FuzzInstanceGame, the layer pools, the virtual-key table and an empty
// running-room table, all taken down after each input. BuildRoom makes the
// room the seed writer saves: a layer with each saved element kind, two
// instances (one deactivated) and a camera.
#include <cstdint>
#include <cstring>

#include "FuzzInstance.h"
#include "Files/Graphics/Graphics_Support/CameraManager.h"
#include "Files/IO/IO_Input.h"
#include "Files/Object/Instance.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Instances.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Main.h"
#include "Files/Variable/GlobalObject.h"
#include "Files/Variable/VariableAccess.h"
#include "Files/Variable/VariableNames.h"
#include "Platform/MemoryManager.h"

class FuzzSaveGame {
public:
    FuzzSaveGame()
    {
        // The globals of the saved-globals seed: three.
        Variable_CreateGlobalObject(4);
        Variable_InitGlobalFlags();
        g_GlobalVariableCount = 3;
        LayerPools_Init();
        VirtualKey_CreateTable();
        Room_SetCurrentIndex(0);
    }
    ~FuzzSaveGame()
    {
        RoomTable_SetCurrent(nullptr);
        Room_FreeRunningRooms();
        Room_SetCurrentIndex(-1);
        CameraManager_Free();
        Layer_DropScriptInstance();
        LayerPools_Shutdown();
        VirtualKey_FreeTable();
        g_GlobalVariableCount = 0;
    }
    FuzzSaveGame(const FuzzSaveGame&) = delete;
    FuzzSaveGame& operator=(const FuzzSaveGame&) = delete;

    bool Loaded() const { return m_game.Loaded(); }

    void BuildRoom()
    {
        auto* room = new CRoom();
        Room_SetRunning(0, room);
        RoomTable_SetCurrent(room);
        room->views[0]->visible = 1;
        room->views[0]->cameraID = g_CameraManager.Create()->id;
        CLayer* layer = CRoom_CreateLayer(room, 10, "Main", LAYER_TYPE_ROOM);
        auto* background = LayerElementPool_NewOf<CLayerBackgroundElement>();
        background->settings = new LayerBackgroundSettings{};
        CRoom_AddLayerElement(room, layer, background, false);
        auto* tilemap = LayerElementPool_NewOf<CLayerTilemapElement>();
        tilemap->name = "Map";
        tilemap->width = 2;
        tilemap->height = 2;
        tilemap->tiles = static_cast<uint32_t*>(MemoryManager_Allocate(16, __FILE__, __LINE__, true));
        for (uint32_t i = 0; i < 4; ++i) tilemap->tiles[i] = i + 1;
        CRoom_AddLayerElement(room, layer, tilemap, false);
        CRoom_AddLayerElement(room, layer, LayerElementPool_NewOf<CLayerSpriteElement>(), false);
        CRoom_AddLayerElement(room, layer, LayerElementPool_NewOf<CLayerTileElement>(), false);
        CRoom_CreateInstance(room, 1, 2, layer, 0);
        CRoom_CreateInstance(room, 3, 4, layer, 0)->Deactivate();
        CRoom_ApplyActivationChanges(room);
        Instance_ClearPendingLists();
    }

private:
    FuzzInstanceGame m_game;
};
