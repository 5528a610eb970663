#include "Files/Sequence/SequenceBase.h"

#include <cstring>

#include "Files/Code/Collector.h"
#include "Files/Code/ObjectTable.h"
#include "Platform/MemoryManager.h"

namespace {
int32_t g_changeCounter = 1;
}

int32_t SequenceChangeCounter_Current() { return g_changeCounter; }
int32_t SequenceChangeCounter_Next() { return g_changeCounter++; }

CSequenceBaseClass::CSequenceBaseClass() : VQSelfDeletingObject(0, OBJECT_DEFAULT_SLOT_KIND)
{
    Register();
    changeStamp = checkedStamp = SequenceChangeCounter_Next();
    m_kind = OBJECT_KIND_STRUCT;
}

CSequenceBaseClass::~CSequenceBaseClass()
{
    if (m_tableIndex >= 0) {
        // Deleted by an owner rather than swept: neither the remembered sets
        // nor the mark queue may keep the address.
        GC_NoteObjectFreed(this);
        g_GCObjectTable.Recycle(m_tableIndex);
        m_tableIndex = -1;
    }
}

bool CSequenceBaseClass::HasChangedSince(int32_t stamp)
{
    if (checkedStamp < SequenceChangeCounter_Current()) {
        RefreshChangeStamp();
        checkedStamp = SequenceChangeCounter_Current();
    }
    return stamp < changeStamp;
}

void CSequenceBaseClass::MarkChanged() { changeStamp = SequenceChangeCounter_Next(); }

char* Sequence_CopyText(const char* text)
{
    if (text == nullptr) return nullptr;
    const size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(MemoryManager_Allocate(n, __FILE__, __LINE__, false));
    std::memcpy(copy, text, n);
    return copy;
}

void Sequence_FreeText(char*& text)
{
    MemoryManager_Free(text);
    text = nullptr;
}
