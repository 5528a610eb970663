#pragma once
// Layers at room start and room end: the parked UI layers taken into the room
// entered, every element instantiated (instances bound to their elements,
// particle systems and sequence instances made, tile blocks prepared), every
// instance without a layer put on one, and the room layers' elements unbound
// when the room is left.
#include <cstdint>

class CRoom;
class CLayer;
struct CLayerInstanceElement;
struct CLayerTileBlockElement;

// Takes every parked layer, most recently parked first, into the room with
// its elements entered in the room's maps.
void CRoom_AttachParkedLayers(CRoom* room);
// The room start pass over the layers.
void CRoom_InstantiateLayers(CRoom* room);
// Binds an instance element to the instance its id names (nothing when none
// exists); an older element of that instance leaves its layer.
void CRoom_BindInstanceElement(CRoom* room, CLayer* layer, CLayerInstanceElement* element);
// Fills the tile chunks of a tile block from its tile table.
void CLayerTileBlockElement_PrepareTiles(CLayerTileBlockElement* element);
// The room end pass: the room layers' elements uninstantiated, the shared
// layer-script instance dropped.
void CRoom_UnbindLayersAtEnd(CRoom* room);
