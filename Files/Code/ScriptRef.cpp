#include "Files/Code/ScriptRef.h"

#include "Files/Code/Collector.h"
#include "Files/Code/Method.h"
#include "Files/Run/RunnerState.h"

CScriptRef::CScriptRef(int32_t slotCount, int32_t defaultSlotKind) : VQSelfDeletingObject(slotCount, defaultSlotKind)
{
    RValue_InitUnset(&m_extra);
    m_extra.flags = 0;
    RValue_InitUnset(&m_boundSelf);
    m_boundSelf.flags = 0;
    Register();
    m_kind = OBJECT_KIND_SCRIPTREF;
    m_prototype = Method_GetPrototype();
    GC_WriteBarrier(this, m_prototype);
}

CScriptRef::~CScriptRef()
{
    RValue_ReleaseIfRef(&m_extra);
    RValue_ReleaseIfRef(&m_boundSelf);
}

