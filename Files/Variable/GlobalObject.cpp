#include "Files/Variable/GlobalObject.h"

#include "Files/Code/Collector.h"
#include "Files/Code/ObjectContainer.h"
#include "Files/Code/ObjectModel.h"
#include "Files/Code/Value.h"

VQObjectBase* g_GlobalObject = nullptr;
VQObjectBase* g_CurrentMemberOwner = nullptr;

VQObjectBase* Variable_CreateGlobalObject(int32_t slotCount)
{
    VQObjectBase* global =
        VQObjectBase_CreatePooled(slotCount, OBJECT_DEFAULT_SLOT_KIND, OBJECT_KIND_STRUCT, false);
    global->m_prototype = JS_InitRootPrototypes();
    GC_WriteBarrier(global, global->m_prototype);
    global->m_poolPrevious = nullptr;
    g_GlobalObject = global;
    GC_CreateRootContainer(global);
    return global;
}

void Variable_DropGlobalObject()
{
    g_GlobalObject = nullptr;
    g_CurrentMemberOwner = nullptr;
}
