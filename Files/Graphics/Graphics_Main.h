#pragma once
// Drawing and surfaces as rooms and cameras use them.
#include "Files/Graphics/Graphics_Surface.h"
