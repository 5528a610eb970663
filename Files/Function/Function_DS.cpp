#include "Files/Function/Function_DS.h"

#include "Files/Code/ArgGetters.h"
#include "Files/Code/Function.h"
#include "Files/Code/Value.h"
#include "Files/Support/DS_Handles.h"

namespace {

void F_DsSetPrecision(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    DS_SetPrecision(ArgAsReal(arguments, 0));
}

void F_DsExists(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    RValue_SetBool(&result, false);
    if (RValue_Kind(&arguments[0]) == VALUE_UNDEFINED) return;
    DsLock lock;
    int32_t type = ArgAsInt32(arguments, 1);
    RValue_SetBool(&result, DS_Exists(&arguments[0], type));
}

}  // namespace

void DsGeneral_RegisterFunctions()
{
    Function_Register("ds_set_precision", F_DsSetPrecision, 1, true);
    Function_Register("ds_exists", F_DsExists, 2, true);
}

void DS_RegisterFunctions()
{
    DsGeneral_RegisterFunctions();
    DsStack_RegisterFunctions();
    DsQueue_RegisterFunctions();
    DsList_RegisterFunctions();
    DsMap_RegisterFunctions();
    DsPriority_RegisterFunctions();
    DsGrid_RegisterFunctions();
}
