#include "Files/Function/RegisterBuiltins.h"

#include "Files/Function/Function_Array.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Function/Function_Math.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Function/Function_Sprite.h"
#include "Files/Function/Function_String.h"
#include "Files/Room/Room_Frame.h"
#include "Files/Function/Function_Type.h"

// Least form: the families built so far; the others join in their place in the order.
void RegisterBuiltinFunctions()
{
    Random_RegisterBuiltins();
    Math_RegisterBuiltins();
    Type_RegisterBuiltins();
    Array_RegisterBuiltins();
    String_RegisterBuiltins();
    StringFormat_RegisterBuiltins();
    Resource_RegisterBuiltins();
    Graphics_RegisterBuiltins();
    Sprite_RegisterBuiltins();
    Layer_RegisterBuiltins();
}
