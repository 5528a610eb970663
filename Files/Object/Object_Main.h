#pragma once
// Objects, timelines and paths as loading, preparation and shutdown use them.
// Paths are a least form until they are built (their chunk is accepted and
// skipped by the loader).
#include "Files/Object/Object.h"
#include "Files/Path/Path.h"
#include "Files/Time/TimeLine.h"

// The object table starts empty for every game loaded (a game run after
// another in the same process finds none of the first one's objects).
inline void Object_Init() { Object_FreeAll(); }
inline void Object_Free()
{
    EventObjectLists_Free();
    Object_FreeAll();
}
