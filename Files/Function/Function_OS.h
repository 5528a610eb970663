#pragma once
// The operating-system and browser variables (os_type, os_device, os_version,
// os_browser, browser_width, browser_height).
//
// Least form until the platform-service built-ins are built: the platform
// kind is 0, the device and version 0, no browser (-1) and no browser size.
#include "Files/Code/Value.h"
#include "Files/Variable/BuiltinVariables.h"

namespace os_variables_detail {
inline bool ReadZero(CInstance*, int32_t, RValue* out)
{
    RValue_SetReal(out, 0.0);
    return true;
}
inline bool ReadMinusOne(CInstance*, int32_t, RValue* out)
{
    RValue_SetReal(out, -1.0);
    return true;
}
}  // namespace os_variables_detail

// Read-only, in this order: os_type, os_device, os_version, os_browser,
// browser_width, browser_height.
inline void BuiltinVariables_RegisterOS()
{
    using namespace os_variables_detail;
    BuiltinVariable_Add("os_type", &ReadZero, nullptr);
    BuiltinVariable_Add("os_device", &ReadZero, nullptr);
    BuiltinVariable_Add("os_version", &ReadZero, nullptr);
    BuiltinVariable_Add("os_browser", &ReadMinusOne, nullptr);
    BuiltinVariable_Add("browser_width", &ReadZero, nullptr);
    BuiltinVariable_Add("browser_height", &ReadZero, nullptr);
}
