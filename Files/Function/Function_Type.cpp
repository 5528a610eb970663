#include "Files/Function/Function_Type.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "Files/Buffer/Buffer_Vertex.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/ArgGetters.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/Function.h"
#include "Files/Code/Method.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/ScriptRef.h"
#include "Files/Code/Value.h"
#include "Files/Function/AssetNames.h"
#include "Files/Function/FunctionSupport.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics_API/Graphics_Main.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Runner/GameHeader.h"
#include "Files/Script/Script.h"
#include "Files/Support/DS_Handles.h"
#include "Files/Support/Utf8.h"
#include "Files/Time/TimeSource_Main.h"
#include "Files/Variable/GlobalObject.h"

namespace {

constexpr const char* kScriptPrefix = "pkx_Script_";
constexpr const char* kLiteralClass = "___struct___";

void ResultBool(RValue& result, bool truth)
{
    RValue_ReleaseIfRef(&result);
    result.flags = 0;
    RValue_InitBool(&result, truth);
}

template <uint32_t Kind>
void IsKind(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    ResultBool(result, RValue_Kind(&args[0]) == Kind);
}

void F_IsNumeric(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    switch (RValue_Kind(&args[0])) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
    case VALUE_REF: ResultBool(result, true); return;
    default: ResultBool(result, false); return;
    }
}

bool IsObjectWith(const RValue* value) { return RValue_Kind(value) == VALUE_OBJECT && value->obj != nullptr; }

void F_IsStruct(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    ResultBool(result, IsObjectWith(&args[0]) && args[0].obj->m_kind != OBJECT_KIND_INSTANCE);
}

void F_IsMethod(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    ResultBool(result, IsObjectWith(&args[0]) && args[0].obj->m_kind == OBJECT_KIND_SCRIPTREF);
}

void F_IsCallable(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    ResultBool(result, Value_IsFunction(&args[0]));
}

void F_TypeOf(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    if (RValue_Kind(&args[0]) == VALUE_UNSET) {
        RuntimeError("typeof : argument is unset");
        return;
    }
    SetResultText(&result, RValue_KindName(&args[0]));
}

// A class name as scripts see it: without the compiled-script prefix, and
// "struct" for the class of plain struct literals.
const char* ShownClassName(const char* name)
{
    const size_t prefix = std::strlen(kScriptPrefix);
    if (std::strncmp(name, kScriptPrefix, prefix) == 0) name += prefix;
    if (std::strncmp(name, kLiteralClass, std::strlen(kLiteralClass)) == 0) return "struct";
    return name;
}

void F_InstanceOf(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc != 1) {
        RuntimeError("too many arguments to instanceof");
        return;
    }
    if (!IsObjectWith(&args[0])) return;
    VQObjectBase* object = args[0].obj;
    switch (object->m_kind) {
    case OBJECT_KIND_INSTANCE: SetResultText(&result, "instance"); return;
    case OBJECT_KIND_PROPERTY_PAIR: SetResultText(&result, "accessor"); return;
    case OBJECT_KIND_SCRIPTREF: SetResultText(&result, "function"); return;
    case OBJECT_KIND_WEAKREF: SetResultText(&result, "weakref"); return;
    case OBJECT_KIND_STRUCT: break;
    default: return;
    }
    const char* name = object->m_prototype != nullptr ? object->m_prototype->m_className : object->m_className;
    if (name == nullptr) {
        SetResultText(&result, object == g_GlobalObject ? "global" : "<unknown>");
        return;
    }
    SetResultText(&result, ShownClassName(name));
}

// The name a constructor argument of is_instanceof stands for, or null.
const char* ConstructorName(const RValue* value)
{
    if (RValue_Kind(value) == VALUE_OBJECT) {
        if (!Value_IsMethod(value)) return nullptr;
        const auto* method = static_cast<const CScriptRef*>(value->obj);
        const CScript* script = method->m_script;
        if (script == nullptr && method->m_function != nullptr) script = Script_FindByFunction(method->m_function);
        return script != nullptr ? script->m_name : nullptr;
    }
    const int32_t number = RValue_ToInt32(value);
    if (number == -1) return nullptr;
    if ((number & 0xFFFFFF) < Function_Count()) return Function_Entry(number & 0xFFFFFF)->name;
    if ((number & 0x1000000) != 0) return nullptr;
    const CScript* script =
        Script_GetByIndex(number < FUNCTION_ID_SCRIPT_BASE ? number : number - FUNCTION_ID_SCRIPT_BASE);
    return script != nullptr ? script->m_name : nullptr;
}

void F_IsInstanceOf(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    ResultBool(result, false);
    const char* name = ConstructorName(&args[1]);
    if (name == nullptr || !IsObjectWith(&args[0])) return;
    const VQObjectBase* object = args[0].obj;
    bool match = false;
    switch (object->m_kind) {
    case OBJECT_KIND_STRUCT:
        for (const VQObjectBase* p = object->m_prototype; p != nullptr && !match; p = p->m_prototype)
            match = p->m_className != nullptr && std::strcmp(p->m_className, name) == 0;
        break;
    case OBJECT_KIND_INSTANCE: {
        const char* objectName = Object_GetName(AsInstance(const_cast<VQObjectBase*>(object))->i_objectindex);
        match = objectName != nullptr && std::strcmp(objectName, name) == 0;
        break;
    }
    case OBJECT_KIND_PROPERTY_PAIR: match = std::strcmp(name, "accessor") == 0; break;
    case OBJECT_KIND_SCRIPTREF: match = std::strcmp(name, "function") == 0; break;
    case OBJECT_KIND_WEAKREF: match = std::strcmp(name, "weakref") == 0; break;
    default: break;
    }
    ResultBool(result, match);
}

void F_Real(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const double number = RValue_Kind(&args[0]) == VALUE_REAL ? args[0].real : RValue_ToReal(&args[0]);
    RValue_ReleaseIfRef(&result);
    result.flags = 0;
    RValue_InitReal(&result, number);
}

void F_Bool(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) { ResultBool(result, RValue_ToBool(&args[0])); }

void F_Int64(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int64_t number = RValue_ToInt64(&args[0]);
    RValue_ReleaseIfRef(&result);
    result.flags = 0;
    RValue_InitInt64(&result, number);
}

void F_Ptr(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const intptr_t pointer = RValue_ToPointer(&args[0]);
    RValue_ReleaseIfRef(&result);
    result.flags = 0;
    result.kind = VALUE_PTR;
    result.bits = uint64_t(pointer);
}

void F_HandleParse(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const char* text = ArgAsString(args, 0);
    if (std::strncmp(text, "ref ", 4) != 0) return;
    const std::string copy(text + 4);
    const size_t space = copy.find(' ');
    if (space == std::string::npos) return;
    const int32_t tag = RefType_FromName(copy.substr(0, space).c_str());
    if (tag == -1) return;
    const size_t end = copy.find(' ', space + 1);
    const std::string indexText = copy.substr(space + 1, end == std::string::npos ? std::string::npos : end - space - 1);
    int32_t index = int32_t(std::strtol(indexText.c_str(), nullptr, 10));
    const char first = indexText.empty() ? '\0' : indexText[0];
    const bool numberText = (first >= '0' && first <= '9') || first == '+' || first == '-';
    if (index == 0 && !numberText && (uint32_t(tag) >> 24) == REFTYPE_GROUP_ASSET) {
        int32_t kind = -1;
        index = Asset_FindByName(indexText.c_str(), &kind);
    }
    if (!HandleIsValid(uint32_t(tag), index)) index = uint32_t(tag) == REFTYPE_TAG_INSTANCE ? -4 : -1;
    RValue_SetRef(&result, uint32_t(tag), index);
}

// The UTF-8 form of a code point; bits above 21 are dropped.
std::string EncodeCodePoint(uint32_t code)
{
    std::string out;
    if (code == 0) return out;
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | ((code >> 6) & 0x1F));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | ((code >> 12) & 0x0F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | ((code >> 18) & 0x07));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
    return out;
}

void F_Chr(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const std::string text = EncodeCodePoint(uint32_t(ArgAsInt32(args, 0)));
    SetResultText(&result, text.c_str(), text.size());
}

void F_Ord(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const char* text = ArgAsString(args, 0);
    const uint32_t code = text[0] == '\0' ? 0 : UTF8_DecodeChar(text);
    RValue_ReleaseIfRef(&result);
    result.flags = 0;
    RValue_InitReal(&result, double(code));
}

void F_AnsiChar(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const char byte = char(ArgAsInt32(args, 0) & 0xFF);
    SetResultText(&result, &byte, byte == '\0' ? 0 : 1);
}

int32_t AllocatedOf(int32_t (*count)(int32_t*, int32_t*))
{
    int32_t allocated = 0;
    count(nullptr, &allocated);
    return allocated;
}

}  // namespace

bool HandleIsValid(uint32_t tag, int32_t index)
{
    if ((tag >> 24) == REFTYPE_GROUP_ASSET) {
        const int32_t kind = int32_t(tag & 0xFFFFFF);
        return kind != ASSET_UNKNOWN && index >= 0 && Asset_GetName(index, kind) != nullptr;
    }
    switch (tag) {
    case REFTYPE_TAG_INSTANCE:
        return index == -4 || (index >= 100000 && int64_t(index) <= int64_t(g_GameHeader.lastInstanceId));
    case 0x2000001: return DS_ListAt(index) != nullptr;
    case 0x2000002: return DS_MapAt(index) != nullptr;
    case 0x2000004: return DS_GridAt(index) != nullptr;
    case 0x2000008: return DS_QueueAt(index) != nullptr;
    case 0x2000010: return DS_StackAt(index) != nullptr;
    case 0x2000020: return DS_PriorityAt(index) != nullptr;
    case 0x4000002: return index < 0;  // no debugger references exist without a debugger
    case 0x4000004: return index < AllocatedOf(&ParticleSystem_CountUsed);
    case 0x4000008: return true;
    case 0x4000010: return index < AllocatedOf(&ParticleType_CountUsed);
    case 0x8000001: return index < AllocatedOf(&Buffer_CountLive);
    case 0x8000002: return index < AllocatedOf(&VertexBuffer_GetStats);
    case 0x8000003: return index < VertexFormat_Count();
    case REFTYPE_TAG_SURFACE: return index < Surface_Count();
    case 0x8000005: return TimeSource_Exists(index);
    case REFTYPE_TAG_LAYER:
    case 0x8000007: return true;
    default: return false;
    }
}

void Type_RegisterBuiltins()
{
    Function_Register("is_real", &IsKind<VALUE_REAL>, 1);
    Function_Register("is_string", &IsKind<VALUE_STRING>, 1);
    Function_Register("is_array", &IsKind<VALUE_ARRAY>, 1);
    Function_Register("is_ptr", &IsKind<VALUE_PTR>, 1);
    Function_Register("is_undefined", &IsKind<VALUE_UNDEFINED>, 1);
    Function_Register("is_int32", &IsKind<VALUE_INT32>, 1);
    Function_Register("is_int64", &IsKind<VALUE_INT64>, 1);
    Function_Register("is_bool", &IsKind<VALUE_BOOL>, 1);
    Function_Register("is_handle", &IsKind<VALUE_REF>, 1);
    Function_Register("is_numeric", &F_IsNumeric, 1);
    Function_Register("is_struct", &F_IsStruct, 1);
    Function_Register("is_method", &F_IsMethod, 1);
    Function_Register("is_callable", &F_IsCallable, 1);
    Function_Register("typeof", &F_TypeOf, 1);
    Function_Register("instanceof", &F_InstanceOf, 1);
    Function_Register("is_instanceof", &F_IsInstanceOf, 2);
    Function_Register("real", &F_Real, 1);
    Function_Register("bool", &F_Bool, 1);
    Function_Register("int64", &F_Int64, 1);
    Function_Register("ptr", &F_Ptr, 1);
    Function_Register("handle_parse", &F_HandleParse, 1);
    Function_Register("chr", &F_Chr, 1);
    Function_Register("ord", &F_Ord, 1);
    Function_Register("ansi_char", &F_AnsiChar, 1);
}
