#pragma once
// Small pieces the ds_* built-in families share.
#include "Files/Code/String.h"
#include "Files/Code/Value.h"
#include "Platform/MemoryManager.h"

// The result becomes a string of the text, which is then freed (memory
// manager); a null text gives a string without text.
inline void DS_ResultText(RValue& result, char* text)
{
    RValue_ReleaseIfRef(&result);
    if (text == nullptr) {
        result.flags = 0;
        result.kind = VALUE_STRING;
        result.str = nullptr;
        return;
    }
    RValue_InitString(&result, text);
    MemoryManager_Free(text);
}

// A copy of a stored value with the nested-structure marks (bits 24-31)
// cleared, so a marked handle comes back as a plain value.
inline void DS_ResultPlain(RValue& result, const RValue* stored)
{
    RValue_Assign(&result, stored);
    result.kind &= RVALUE_KIND_MASK;
}
