#pragma once
// An object record of the OBJT chunk as the data-file writers describe it:
// its fields in record order and its events, each with one action naming a
// code id.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct ObjectImageEvent {
    int32_t type;
    int32_t number;
    int32_t codeId = 0;      // -1: an action without code
    bool hasAction = true;   // false: the event has no action at all
};

struct ObjectImageEntry {
    std::string name;
    int32_t sprite = -1;
    bool visible = true;
    bool managed = false;
    bool solid = false;
    int32_t depth = 0;
    bool persistent = false;
    int32_t parent = -1;
    int32_t mask = -1;
    bool physics = false;
    bool sensor = false;
    int32_t shape = 0;
    float density = 0.5f;
    float restitution = 0.1f;
    int32_t group = 0;
    float linearDamping = 0.1f;
    float angularDamping = 0.1f;
    float friction = 0.2f;
    bool awake = true;
    bool kinematic = false;
    std::vector<std::pair<float, float>> points;
    std::vector<ObjectImageEvent> events;
};
