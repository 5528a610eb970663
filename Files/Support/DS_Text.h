#pragma once
// The text form of the data structures: the hexadecimal digits of a
// little-endian CStream holding a version number and the container's values
// as value records (ds_*_write and ds_*_read).
//
// A value record is an int32 kind (the low 24 bits of the kind word; marks
// and flags are not written) followed by its payload. Every reader also takes
// the two older versions of its kind, each with its own record reading mode,
// and the map reader an older separate text ("F:KEY:VALUE,...").
//
// Texts come from files: counts that the remaining bytes could not hold,
// negative counts and sizes, queue positions outside the queue and arrays
// nested deeper than DS_TEXT_MAX_NESTING refuse the whole text.
#include <cstdint>

struct RValue;
class CStream;

// Record reading modes.
constexpr int32_t DS_READ_CURRENT = 0;  // version x03
constexpr int32_t DS_READ_LEGACY = 1;   // the readers' legacy argument: kind, real and string always
constexpr int32_t DS_READ_FIRST = 2;    // version x01
constexpr int32_t DS_READ_SECOND = 3;   // version x02: arrays of rows, one row flattened

constexpr int32_t DS_TEXT_MAX_NESTING = 64;

// Writes one value record; kinds without a payload form print "Attempting to
// WriteValue for unsupported type %d\n" and write the kind alone. An array met
// again inside itself is written as undefined.
void DS_WriteValue(CStream* stream, const RValue* value);
// Reads one record into `out` (fresh storage, left undefined on refusal).
// False when the record cannot be right (see above).
bool DS_ReadValue(CStream* stream, RValue* out, int32_t mode);
// The field at *cursor (up to ':' or ',' or the end) decoded from pairs of
// upper-case digits into a new text (memory manager); the cursor is left on
// the terminator.
char* DS_ReadLegacyHexText(const char** cursor);
