#include "Files/Run/Highscore.h"

#include <cstdio>
#include <cstring>

#include "Files/Debug/DebugConsole.h"
#include "Files/Support/FileAreas.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr const char* kFileName = "hiscore.dat";
constexpr const char* kNobody = "<nobody>";
constexpr uint32_t kLongestName = 256;

struct Place {
    std::string name;
    int32_t value = 0;
};
Place g_places[HIGHSCORE_PLACES] = {};
bool g_changed = false;

uint32_t ReadU32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

void AppendU32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out += char(uint8_t(v >> (8 * i)));
}

}  // namespace

void Highscore_Clear()
{
    for (Place& p : g_places) {
        p.name = kNobody;
        p.value = 0;
    }
    g_changed = false;
}

void Highscore_Add(const char* name, int32_t value)
{
    int32_t at = 0;
    while (at < HIGHSCORE_PLACES && g_places[at].value >= value) ++at;
    if (at == HIGHSCORE_PLACES) return;
    for (int32_t i = HIGHSCORE_PLACES - 1; i > at; --i) g_places[i] = g_places[i - 1];
    g_places[at].name = name != nullptr ? name : "";
    g_places[at].value = value;
    g_changed = true;
}

std::string Highscore_GetName(int32_t place)
{
    return place >= 1 && place <= HIGHSCORE_PLACES ? g_places[place - 1].name : std::string();
}

int32_t Highscore_GetValue(int32_t place)
{
    return place >= 1 && place <= HIGHSCORE_PLACES ? g_places[place - 1].value : 0;
}

void Highscore_LoadBytes(const uint8_t* bytes, size_t size)
{
    g_changed = false;
    if (bytes == nullptr || size < 8 || std::memcmp(bytes, "HISC", 4) != 0 || size < ReadU32(bytes + 4)) return;
    size_t at = 8;
    for (Place& p : g_places) {
        if (at + 4 > size) return;
        const uint32_t length = ReadU32(bytes + at);
        if (length > kLongestName) return;
        const size_t padded = (size_t(length) + 3) & ~size_t(3);
        if (at + 4 + padded + 4 > size) return;
        p.name.assign(reinterpret_cast<const char*>(bytes + at + 4), length);
        p.value = int32_t(ReadU32(bytes + at + 4 + padded));
        at += 4 + padded + 4;
    }
}

void HighScore_Load()
{
    int32_t size = 0;
    char* bytes = LoadSaveFile(kFileName, &size);
    Highscore_LoadBytes(reinterpret_cast<const uint8_t*>(bytes), bytes != nullptr ? size_t(size) : 0);
    MemoryManager_Free(bytes);
}

std::string Highscore_Serialise()
{
    std::string out = "HISC";
    AppendU32(out, 0);
    for (const Place& p : g_places) {
        AppendU32(out, uint32_t(p.name.size()));
        if (p.name.empty()) {
            // A place without a name keeps no value.
            AppendU32(out, 0);
            continue;
        }
        out += p.name;
        while (out.size() % 4 != 0) out += char(0xF0);
        AppendU32(out, uint32_t(p.value));
    }
    const uint32_t total = uint32_t(out.size());
    for (int i = 0; i < 4; ++i) out[4 + i] = char(uint8_t(total >> (8 * i)));
    return out;
}

void Highscore_Save()
{
    if (!g_changed) return;
    const std::string bytes = Highscore_Serialise();
    // The file is replaced only once the new one is complete. When it cannot
    // be written the table stays changed, so a later save tries again.
    if (!WriteSaveFile(kFileName, bytes.data(), int32_t(bytes.size()))) {
        g_DebugConsole.Output("Highscore table could not be written to %s\n", kFileName);
        return;
    }
    g_changed = false;
}

bool Highscore_Changed() { return g_changed; }
