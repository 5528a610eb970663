#pragma once
// Calls file built-ins by name as compiled code would: registered once per
// test program, the result arriving undefined, the current name set, the
// arguments owned by the call and released afterwards.
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "Files/Code/BuiltinContext.h"
#include "Files/Code/Function.h"
#include "Files/Code/Nursery.h"
#include "Files/Code/Value.h"
#include "Files/Function/Function_BinaryFile.h"
#include "Files/Function/Function_File.h"
#include "Files/Function/Function_Ini.h"
#include "Files/Function/Function_TextFile.h"

// One argument: a number or a text.
struct Arg {
    Arg(double number) : isText(false), number(number) {}
    Arg(int number) : isText(false), number(number) {}
    Arg(const char* text) : isText(true), text(text) {}
    Arg(const std::string& text) : isText(true), text(text) {}
    bool isText;
    double number = 0;
    std::string text;
};

class BuiltinResult {
public:
    BuiltinResult() { RValue_InitUnset(&value); value.kind = VALUE_UNDEFINED; }
    ~BuiltinResult() { RValue_ReleaseIfRef(&value); }
    BuiltinResult(BuiltinResult&& other) noexcept : value(other.value) { other.value.kind = VALUE_UNDEFINED; }
    BuiltinResult(const BuiltinResult&) = delete;
    BuiltinResult& operator=(const BuiltinResult&) = delete;

    double Real() const { return RValue_Kind(&value) == VALUE_REAL ? value.real : -9999; }
    std::string Text() const
    {
        const char* text = RValue_StringText(&value);
        if (RValue_Kind(&value) != VALUE_STRING) return "<not a string>";
        return text != nullptr ? std::string(text, size_t(value.str->Length())) : std::string();
    }
    bool IsUndefined() const { return RValue_Kind(&value) == VALUE_UNDEFINED; }
    RValue value;
};

inline BuiltinFunction FindFileBuiltin(const char* name)
{
    int32_t id = -1;
    if (!Function_Lookup(name, &id)) {
        FileText_RegisterFunctions();
        FileBin_RegisterFunctions();
        File_RegisterFunctions();
        Ini_RegisterFunctions();
        Function_Lookup(name, &id);
    }
    const char* found = nullptr;
    BuiltinFunction function = nullptr;
    int32_t count = 0;
    Function_GetByIndex(id, &found, &function, &count);
    return function;
}

// Empties the function table again, so that tests which expect an empty table
// can share the test program.
inline void ForgetFileBuiltins() { Function_FreeTable(); }

// Calls one built-in function (null: an undefined result) with owned arguments.
inline BuiltinResult CallFunction(BuiltinFunction function, const char* name, std::vector<RValue>& arguments)
{
    BuiltinResult result;
    if (function == nullptr) return result;
    BuiltinNameScope scope(name);
    function(result.value, nullptr, nullptr, int32_t(arguments.size()), arguments.data());
    return result;
}

inline BuiltinResult CallRaw(const char* name, std::vector<RValue>& arguments)
{
    return CallFunction(FindFileBuiltin(name), name, arguments);
}

// The arguments as owned values, with room for three, as the table's callers keep.
inline std::vector<RValue> MakeArguments(std::initializer_list<Arg> list)
{
    std::vector<RValue> arguments;
    for (const Arg& arg : list) {
        RValue value{};
        if (arg.isText)
            RValue_InitString(&value, arg.text.c_str());
        else
            RValue_InitReal(&value, arg.number);
        arguments.push_back(value);
    }
    while (arguments.size() < 3) {
        RValue value{};
        value.kind = VALUE_UNDEFINED;
        arguments.push_back(value);
    }
    return arguments;
}

inline BuiltinResult Call(const char* name, std::initializer_list<Arg> list = {})
{
    std::vector<RValue> arguments = MakeArguments(list);
    BuiltinResult result = CallRaw(name, arguments);
    for (RValue& value : arguments) RValue_ReleaseIfRef(&value);
    Nursery_Reset();
    return result;
}
