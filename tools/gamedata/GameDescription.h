#pragma once
// The game's asset description (the JSON files of game/assets) and what is
// made of it: the checks, the game data file and the header of asset
// constants the game code includes.
//
// Every *.json file of the folder is read, in file-name order; each may hold
// any of the lists "objects" and "rooms" and the "game" record, so that each
// area of the game keeps its assets in a file of its own.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/datafile/DataFileWriter.h"

namespace gamedata {

struct ObjectDesc {
    std::string name;
    int32_t index = -1;
    std::vector<std::string> aliases;  // further names of the same object
    std::string parent;                // empty: none
    int32_t sprite = -1;
    int32_t mask = -1;
    int32_t depth = 0;
    bool visible = true;
    bool solid = false;
    bool persistent = false;
    std::vector<std::string> events;   // "Create_0", "Alarm_1", "Collision_oSolid", ...
};

struct InstanceDesc {
    std::string object;
    int32_t x = 0, y = 0;
    std::string layer;
};

struct LayerDesc {
    std::string name;
    int32_t depth = 0;
};

struct RoomDesc {
    std::string name;
    int32_t index = -1;
    int32_t width = 0, height = 0;
    bool persistent = false;
    std::vector<LayerDesc> layers;
    std::vector<InstanceDesc> instances;  // in creation order
};

struct GameDesc {
    std::string name;
    std::string project;
    double speed = 60.0;
    int32_t windowWidth = 0, windowHeight = 0;
    std::vector<int32_t> optionBits;
    std::vector<int32_t> roomOrder;
    // Objects whose compiled events share the program but not this game
    // (the demonstration game's).
    std::vector<std::string> foreignCodeObjects;
};

struct Description {
    std::vector<ObjectDesc> objects;
    std::vector<RoomDesc> rooms;
    std::optional<GameDesc> game;
};

// Reads every *.json file of `folder`. False with a message naming the file
// (and the asset) when one cannot be read or does not follow the format.
bool ReadDescription(const std::string& folder, Description& out, std::string& error);
// Reads one JSON text as if it were a file called `fileName`.
bool ReadDescriptionText(const std::string& text, const std::string& fileName, Description& out, std::string& error);

// The code table the description is checked against: every compiled function name.
using CodeNames = std::vector<std::string>;
// The program's own code table.
CodeNames ProgramCodeNames();

// Checks the description against itself and the code table. Gives every
// fault, one line each naming the asset; empty when there is none. Without
// `withCode` the events are not matched with the code.
std::vector<std::string> Check(const Description& description, const CodeNames& code, bool withCode = true);

// The event type and number of an event name ("Alarm_1" -> 2, 1); the
// number of a collision event is the other object's index. False for a name
// that is no event.
bool EventOf(const Description& description, const std::string& event, int32_t& type, int32_t& number);

// The data file of a checked description; code ids are places in `code`.
DataFileWriter MakeDataFile(const Description& description, const CodeNames& code);

// The header of asset constants (namespace game::assets).
std::string MakeConstantsHeader(const Description& description);

}  // namespace gamedata
