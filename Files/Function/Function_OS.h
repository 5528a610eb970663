#pragma once
// The operating-system and browser variables (os_type, os_device, os_version,
// os_browser, browser_width, browser_height).
//
// Least form until the platform-service built-ins are built: the platform
// kind is 0, the device and version 0, no browser (-1) and no browser size.
#include "Files/Code/Value.h"
#include "Files/Variable/BuiltinVariables.h"

// Read-only, in this order: os_type, os_device, os_version, os_browser,
// browser_width, browser_height.
inline void BuiltinVariables_RegisterOS()
{
    BuiltinVariable_Add("os_type", &BuiltinVariable_ReadZero, nullptr);
    BuiltinVariable_Add("os_device", &BuiltinVariable_ReadZero, nullptr);
    BuiltinVariable_Add("os_version", &BuiltinVariable_ReadZero, nullptr);
    BuiltinVariable_Add("os_browser", &BuiltinVariable_ReadMinusOne, nullptr);
    BuiltinVariable_Add("browser_width", &BuiltinVariable_ReadZero, nullptr);
    BuiltinVariable_Add("browser_height", &BuiltinVariable_ReadZero, nullptr);
}
