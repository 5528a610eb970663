// Room assets from their records in the ROOM chunk, and the placement list
// that scripts add to and clear.
#include <cmath>
#include <cstring>

#include "Files/Debug/ErrorReport.h"
#include "Files/Code/String.h"
#include "Files/Physics/Physics_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_LayerLoad.h"
#include "Files/Room/Room_Main.h"
#include "Files/Runner/ChunkReader.h"
#include "Files/Runner/GameHeader.h"
#include "Files/Script/Code.h"
#include "Files/Sequence/Sequence_Main.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr uint32_t kViewRecordSize = 56;

// A float truncated toward zero into 32 bits; out-of-range values saturate
// and NaN gives 0.
int32_t TruncToInt32(float v)
{
    if (std::isnan(v)) return 0;
    if (v >= 2147483648.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    return int32_t(v);
}

// The count of a list at an absolute offset (0: no list, count 0), with its
// `itemSize`-byte items checked to lie inside the file.
bool ListCount(ChunkReader& chunk, uint32_t offset, uint32_t itemSize, uint32_t& count, const char* what)
{
    count = 0;
    if (offset == 0) return true;
    if (!chunk.FileU32(offset, count, what)) return false;
    return chunk.FileRange(uint64_t(offset) + 4, uint64_t(count) * itemSize, what);
}

// The two things a room record must not hold are reported and loading goes
// on. The game does not run yet, so the report is shown and never thrown.
void ReportAndGoOn(const char* message) { ShowRuntimeError(message, 0, 1); }

int32_t ReadI32(const uint8_t* p) { return int32_t(ReadLE32(p)); }

// A block holding the list header and `count` references, with room for
// `ownRecords` records after them.
RoomPlacementList* NewPlacementBlock(int32_t count, int32_t ownRecords)
{
    const uint64_t size = sizeof(RoomPlacementList) + uint64_t(count) * sizeof(RoomPlacement*) +
                          uint64_t(ownRecords) * sizeof(RoomPlacement);
    auto* list = static_cast<RoomPlacementList*>(MemoryManager_Allocate(size, __FILE__, __LINE__, true));
    list->count = count;
    list->ownsRecords = ownRecords > 0 ? 1 : 0;
    list->items = reinterpret_cast<RoomPlacement**>(list + 1);
    return list;
}

RoomPlacement* OwnRecords(RoomPlacementList* list, int32_t referenceCount)
{
    return reinterpret_cast<RoomPlacement*>(list->items + referenceCount);
}

}  // namespace

bool CRoom::LoadFromRecord(RoomRecord* r, ChunkReader& chunk)
{
    ResetToDefaults();
    layerIds.Init();
    elementIds.Init();
    instanceElements.Init();

    record = r;

    const char* text = nullptr;
    if (!chunk.Text(r->nameOffset, text, "room name")) return false;
    MemoryManager_Free(name);
    name = String_Duplicate(text);
    if (!chunk.Text(r->captionOffset, text, "room caption")) return false;
    caption = String_Duplicate(text);

    width = int32_t(r->width);
    height = int32_t(r->height);
    speed = int32_t(r->speed);
    persistent = r->persistent != 0 ? 1 : 0;

    creationCodeText = String_Duplicate("");
    creationCode = r->creationCodeId == -1 ? nullptr : Code_GetEntry(Code_AddEntry(r->creationCodeId));

    enableViews = (r->flags & ROOM_FLAG_VIEWS) != 0 ? 1 : 0;
    clearViewportBackground = (r->flags & ROOM_FLAG_CLEAR_VIEWPORT) != 0 ? 1 : 0;
    clearDisplayBuffer = (r->flags & ROOM_FLAG_NO_CLEAR_DISPLAY) == 0 ? 1 : 0;
    const int16_t version = r->version;

    physicsWorld = 0;
    if (g_GameHeader.version >= 6) {
        physicsWorld = r->physicsWorld != 0 ? 1 : 0;
        physicsGravityX = TruncToInt32(r->physicsGravityX);
        physicsGravityY = TruncToInt32(r->physicsGravityY);
        physicsPixToMeters = r->physicsPixToMeters;
        if (physicsWorld) {
            Physics_DestroyWorld(physics);
            physics = Physics_CreateWorld(physicsPixToMeters, TruncToInt32(g_GameHeader.gameSpeed));
            if (physics != nullptr)
                Physics_SetGravity(physics, float(physicsGravityX), float(physicsGravityY));
        }
    }

    uint32_t n = 0;
    if (!ListCount(chunk, r->backgroundList, 4, n, "room background list")) return false;
    if (n > 0) ReportAndGoOn("Background found");

    // Views: at most eight entries are used.
    uint8_t* image = chunk.Image();
    if (!ListCount(chunk, r->viewList, 4, n, "room view list")) return false;
    for (uint32_t i = 0; i < n && i < uint32_t(ROOM_VIEW_COUNT); ++i) {
        const uint32_t at = ReadLE32(image + r->viewList + 4 + 4 * i);
        if (at == 0) continue;
        if (!chunk.FileRange(at, kViewRecordSize, "room view")) return false;
        const uint8_t* v = image + at;
        CView& view = *views[i];
        view.visible = ReadLE32(v) != 0 ? 1 : 0;
        view.xview = float(ReadI32(v + 4));
        view.yview = float(ReadI32(v + 8));
        view.wview = float(ReadI32(v + 12));
        view.hview = float(ReadI32(v + 16));
        view.xport = ReadI32(v + 20);
        view.yport = ReadI32(v + 24);
        view.wport = ReadI32(v + 28);
        view.hport = ReadI32(v + 32);
        view.angle = 0.0f;
        view.hborder = ReadI32(v + 36);
        view.vborder = ReadI32(v + 40);
        view.hspeed = ReadI32(v + 44);
        view.vspeed = ReadI32(v + 48);
        view.object = ReadI32(v + 52);
        view.cameraID = CameraManager_CreateFromView(&view);
    }

    // Placements: the references point into the loaded file; the two code
    // fields of each record are turned into code-entry indices in place.
    if (!ListCount(chunk, r->placementList, 4, n, "room placement list")) return false;
    if (n == 0) {
        r->placementList = 0;
    } else {
        if (n > uint32_t(INT32_MAX) / 64) return chunk.Fail("room placement count %u is too large", n);
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t at = ReadLE32(image + r->placementList + 4 + 4 * i);
            if (!chunk.FileRange(at, sizeof(RoomPlacement), "room placement")) return false;
            if (at == 0 || at % 4 != 0) return chunk.Fail("room placement at offset %u is not usable", at);
        }
        placements = NewPlacementBlock(int32_t(n), 0);
        ownsPlacementBlock = 1;
        for (uint32_t i = 0; i < n; ++i) {
            auto* p = reinterpret_cast<RoomPlacement*>(image + ReadLE32(image + r->placementList + 4 + 4 * i));
            placements->items[i] = p;
            p->creationCode = Code_AddEntry(p->creationCode);
            p->preCreationCode = Code_AddEntry(p->preCreationCode);
        }
    }

    if (!ListCount(chunk, r->tileList, 4, n, "room tile list")) return false;
    if (n > 0) ReportAndGoOn("Room tiles found\n");

    if (version >= 4) {
        if (!ListCount(chunk, r->creationOrderList, 4, n, "room creation order")) return false;
        for (uint32_t i = 0; i < n; ++i)
            AddPendingCreation(ReadI32(image + r->creationOrderList + 4 + 4 * i), int32_t(n));
    }

    if (version < 2) return true;
    if (!RoomLayers_Load(this, chunk, r->layerList)) return false;

    if (version >= 3) {
        if (!ListCount(chunk, r->sequenceList, 4, n, "room sequence list")) return false;
        if (n > 0) SequenceManager_AddRoomSequences(this, int32_t(n), image + r->sequenceList + 4);
    }
    return true;
}

void CRoom::CreateRuntimeRecord()
{
    // The record, then the two empty lists it names (counts of 0).
    auto* own = static_cast<RoomRecord*>(
        MemoryManager_Allocate(sizeof(RoomRecord) + 8, __FILE__, __LINE__, true));
    own->speed = 30;
    // Non-zero: the lists are present (and empty). Nothing reads through
    // these; they name the lists by their place behind the record.
    own->placementList = sizeof(RoomRecord);
    own->tileList = sizeof(RoomRecord) + 4;
    if (ownsRuntimeRecord) MemoryManager_Free(record);
    record = own;
    ownsRuntimeRecord = 1;
}

int32_t CRoom::AddPlacement(float x, float y, int32_t objectIndex)
{
    const int32_t old = PlacementCount();
    RoomPlacementList* block = NewPlacementBlock(old + 1, old + 1);
    RoomPlacement* records = OwnRecords(block, old + 1);
    for (int32_t i = 0; i < old; ++i) {
        std::memcpy(&records[i], placements->items[i], sizeof(RoomPlacement));
        block->items[i] = &records[i];
    }
    // The old block goes (for records inside the game data file only the
    // references were ours); a list shared with another room stays.
    if (ownsPlacementBlock) MemoryManager_Free(placements);

    RoomPlacement& p = records[old];
    p.x = TruncToInt32(x);
    p.y = TruncToInt32(y);
    p.objectIndex = objectIndex;
    g_GameHeader.lastInstanceId = uint32_t(g_GameHeader.lastInstanceId + 1u);
    p.instanceId = int32_t(g_GameHeader.lastInstanceId);
    // No code (-1): entry 0 is some other code of the game, which the
    // instance would otherwise run as its creation code.
    p.creationCode = -1;
    p.preCreationCode = -1;
    p.scaleX = 1.0f;
    p.scaleY = 1.0f;
    p.imageSpeed = 1.0f;
    p.imageIndex = 0;
    p.colour = 0xFFFFFFFFu;
    p.angle = 0.0f;
    block->items[old] = &p;

    placements = block;
    ownsPlacementBlock = 1;

    if (!firstRoomSetUp && Room_First() >= 0 && Room_Get(Room_First()) == this)
        AddPendingCreation(p.instanceId, 0);
    return p.instanceId;
}

void CRoom::ClearPlacements()
{
    if (ownsPlacementBlock) MemoryManager_Free(placements);
    placements = nullptr;
    ownsPlacementBlock = 0;
}
