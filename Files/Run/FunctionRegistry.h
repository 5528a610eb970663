#pragma once
// Registration of every built-in family, in a fixed order, once the header of
// the game data file has been read (the display name and the external-calls
// switch are known by then).
//
// Each family's registrar belongs to its own area; a family whose area has
// not been built yet has no registrar here and only its label is logged.

void Function_RegisterAll();

// Whether external_define, external_call and external_free are registered
// (off with "-steam" or the header's external-calls flag).
bool Function_ExternalCallsAllowed();
