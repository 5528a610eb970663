#pragma once
// Objects, timelines and paths as loading, preparation and shutdown use them.
//
// Least form until they are built: the tables are empty ("OBJT", "TMLN" and
// "PATH" are accepted and skipped by the loader) and preparing them succeeds.
#include "Files/Path/Path.h"
#include "Files/Time/TimeLine.h"

inline void Object_Init() {}
inline bool Object_Prepare() { return true; }
inline void Object_Free() {}
