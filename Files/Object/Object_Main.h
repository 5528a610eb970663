#pragma once
// Objects, timelines and paths as loading, preparation and shutdown use them.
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
