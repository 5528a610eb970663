#include "Files/Room/Room_Class.h"

// Least form until room copying is built: a copy starts out as a new room
// (own record and placements of a duplicate stay absent).
void CRoom::CopyFrom(CRoom* /*source*/, bool reset, bool /*createInstances*/)
{
    if (reset) ResetToDefaults();
}
