#pragma once
// Small pieces the ds_* built-in families share.
#include "Files/Code/ArgGetters.h"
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

class CInstance;

// The built-ins every kind has in the same shape, for a container type and its
// handle-argument reader (DS_ArgStack, DS_ArgList, ...). Each reads the handle
// (reporting a bad one) and does nothing more when it gives no container.
template <typename T, T* (*Arg)(const RValue*, int32_t, int32_t*)>
struct DsFamily {
    static void Clear(RValue&, CInstance*, CInstance*, int32_t, RValue* arguments)
    {
        if (T* container = Arg(arguments, 0, nullptr)) container->Clear();
    }
    // (destination, source): both validated.
    static void Copy(RValue&, CInstance*, CInstance*, int32_t, RValue* arguments)
    {
        T* destination = Arg(arguments, 0, nullptr);
        if (destination == nullptr) return;
        if (T* source = Arg(arguments, 1, nullptr)) destination->Copy(source);
    }
    static void Size(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
    {
        RValue_SetReal(&result, 0);
        if (T* container = Arg(arguments, 0, nullptr)) RValue_SetReal(&result, container->Size());
    }
    static void Empty(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
    {
        RValue_SetReal(&result, 0);
        if (T* container = Arg(arguments, 0, nullptr)) RValue_SetReal(&result, container->IsEmpty() ? 1 : 0);
    }
    static void Write(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
    {
        if (T* container = Arg(arguments, 0, nullptr)) DS_ResultText(result, container->WriteText());
    }
    // (container, text [, legacy]): the legacy form when the third argument,
    // read as int32, is above 0.
    static void Read(RValue&, CInstance*, CInstance*, int32_t argc, RValue* arguments)
    {
        T* container = Arg(arguments, 0, nullptr);
        if (container == nullptr) return;
        const char* text = ArgAsString(arguments, 1);
        container->ReadText(text, argc >= 3 && ArgAsInt32(arguments, 2) > 0);
    }
};

// The entries of extensions and worker threads take plain indices; they are
// validated as the built-ins validate a handle argument.
template <typename T, T* (*Arg)(const RValue*, int32_t, int32_t*)>
T* DS_EntryArg(int32_t index)
{
    RValue handle;
    RValue_InitReal(&handle, index);
    return Arg(&handle, 0, nullptr);
}
