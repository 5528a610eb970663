#pragma once
// The ini_* built-ins, and the direct entries that compiled game code calls
// without going through the built-in table; all work on the one open INI.

// Registers ini_open, ini_open_from_string, ini_close, ini_read_string,
// ini_read_real, ini_write_string, ini_write_real, ini_key_exists,
// ini_section_exists, ini_key_delete and ini_section_delete.
void Ini_RegisterFunctions();

void IniOpen(const char* fileName);
// The stored value read as a number, else the default (also after the error
// raised when no INI is open).
double IniReadReal(const char* section, const char* key, double defaultValue);
void IniWriteReal(const char* section, const char* key, double value);
