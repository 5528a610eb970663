#include "Files/Function/Function_Ini.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Files/Code/ArgGetters.h"
#include "Files/Code/Function.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/Value.h"
#include "Files/Support/IniFile.h"

namespace {

constexpr const char* kReadError = "Trying to read from undefined INI file";
constexpr const char* kWriteError = "Trying to write to undefined INI file";
constexpr const char* kChangeError = "Trying to change undefined INI file";

std::string RealText(double value)
{
    char text[512];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

void F_IniOpen(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    IniOpen(ArgAsString(arguments, 0));
}

void F_IniOpenFromString(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    // A missing text counts as empty.
    uint32_t kind = RValue_Kind(&arguments[0]);
    if (kind == VALUE_STRING || kind == VALUE_UNDEFINED)
        Ini_OpenFromText(RValue_StringTextOrEmpty(&arguments[0]));
    else
        Ini_OpenFromText(ArgAsString(arguments, 0));
}

void F_IniClose(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_AssignString(&result, Ini_Close().c_str());
}

void F_IniReadString(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    IniFile* ini = Ini_Current();
    if (ini == nullptr) {
        RuntimeError("%s", kReadError);
        return;
    }
    const char* section = ArgAsString(arguments, 0);
    const char* key = ArgAsString(arguments, 1);
    IniKey* found = ini->FindKey(section, key);
    RValue_AssignString(&result, found != nullptr ? found->value.c_str() : ArgAsString(arguments, 2));
}

void F_IniReadReal(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    const char* section = ArgAsString(arguments, 0);
    const char* key = ArgAsString(arguments, 1);
    double fallback = ArgAsReal(arguments, 2);
    // The default is the result also when the error report does not return.
    RValue_SetReal(&result, fallback);
    RValue_SetReal(&result, IniReadReal(section, key, fallback));
}

void F_IniWriteString(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    IniFile* ini = Ini_Current();
    if (ini == nullptr) {
        RuntimeError("%s", kWriteError);
        return;
    }
    ini->WriteValue(ArgAsString(arguments, 0), ArgAsString(arguments, 1), ArgAsString(arguments, 2));
}

void F_IniWriteReal(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    const char* section = ArgAsString(arguments, 0);
    const char* key = ArgAsString(arguments, 1);
    IniWriteReal(section, key, ArgAsReal(arguments, 2));
}

void F_IniKeyExists(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    IniFile* ini = Ini_Current();
    if (ini == nullptr) {
        RuntimeError("%s", kReadError);
        return;
    }
    RValue_SetReal(&result, ini->FindKey(ArgAsString(arguments, 0), ArgAsString(arguments, 1)) != nullptr ? 1.0 : 0.0);
}

void F_IniSectionExists(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    IniFile* ini = Ini_Current();
    if (ini == nullptr) {
        RuntimeError("%s", kReadError);
        return;
    }
    RValue_SetReal(&result, ini->FindSection(ArgAsString(arguments, 0)) != nullptr ? 1.0 : 0.0);
}

void F_IniKeyDelete(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    IniFile* ini = Ini_Current();
    if (ini == nullptr) {
        RuntimeError("%s", kChangeError);
        return;
    }
    ini->DeleteKey(ArgAsString(arguments, 0), ArgAsString(arguments, 1));
}

void F_IniSectionDelete(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    IniFile* ini = Ini_Current();
    if (ini == nullptr) {
        RuntimeError("%s", kChangeError);
        return;
    }
    ini->DeleteSection(ArgAsString(arguments, 0));
}

}  // namespace

void IniOpen(const char* fileName) { Ini_Open(fileName); }

double IniReadReal(const char* section, const char* key, double defaultValue)
{
    IniFile* ini = Ini_Current();
    if (ini == nullptr) {
        RuntimeError("%s", kReadError);
        return defaultValue;
    }
    IniKey* found = ini->FindKey(section, key);
    return found != nullptr ? std::atof(found->value.c_str()) : defaultValue;
}

void IniWriteReal(const char* section, const char* key, double value)
{
    IniFile* ini = Ini_Current();
    if (ini == nullptr) {
        RuntimeError("%s", kWriteError);
        return;
    }
    ini->WriteValue(section, key, RealText(value).c_str());
}

void Ini_RegisterFunctions()
{
    Function_Register("ini_open", F_IniOpen, 1);
    Function_Register("ini_open_from_string", F_IniOpenFromString, 1);
    Function_Register("ini_close", F_IniClose, 0);
    Function_Register("ini_read_string", F_IniReadString, 3);
    Function_Register("ini_read_real", F_IniReadReal, 3);
    Function_Register("ini_write_string", F_IniWriteString, 3);
    Function_Register("ini_write_real", F_IniWriteReal, 3);
    Function_Register("ini_key_exists", F_IniKeyExists, 2);
    Function_Register("ini_section_exists", F_IniSectionExists, 1);
    Function_Register("ini_key_delete", F_IniKeyDelete, 2);
    Function_Register("ini_section_delete", F_IniSectionDelete, 1);
}
