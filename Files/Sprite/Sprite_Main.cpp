// The sprite table and its name map, and the reading of the "SPRT" chunk.
#include "Files/Sprite/Sprite_Main.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "Files/Graphics/TextureLoadManager.h"
#include "Files/Runner/ChunkReader.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Variable/HashMap.h"

namespace {

// Names are compared as well as their hashes, so two names whose 31-bit
// hashes collide still find their own sprites.
using SpriteNameMap = RobinHoodMap<const char*, int32_t, TextKeyTraits>;

std::vector<CSprite*> g_sprites;
std::vector<char*> g_names;
SpriteNameMap* g_nameMap = nullptr;

SpriteNameMap& NameMap()
{
    if (g_nameMap == nullptr) g_nameMap = new SpriteNameMap(8);
    return *g_nameMap;
}

char* CopyName(const char* text)
{
    const size_t length = std::strlen(text);
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length + 1);
    return copy;
}

void DeleteEverything()
{
    for (CSprite*& sprite : g_sprites) {
        delete sprite;
        sprite = nullptr;
    }
    for (char*& name : g_names) {
        delete[] name;
        name = nullptr;
    }
    g_sprites.clear();
    g_names.clear();
    NameMap().Clear();
}

}  // namespace

void Sprite_Init() { DeleteEverything(); }

bool Sprite_LoadChunk(ChunkReader& chunk)
{
    uint32_t count = 0;
    if (!chunk.U32(0, count, "sprite count")) return false;
    if (!chunk.CountFits(4, count, 4, "sprite offsets")) return false;
    // Sprites of an earlier load in slots beyond the new count go now.
    for (size_t i = count; i < g_sprites.size(); ++i) {
        if (g_names[i] != nullptr) NameMap().Remove(g_names[i]);
        delete g_sprites[i];
        delete[] g_names[i];
    }
    g_sprites.resize(count, nullptr);
    g_names.resize(count, nullptr);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t offset = 0;
        chunk.U32(4 + i * 4, offset, "sprite offset");
        CSprite* sprite = nullptr;
        char* name = nullptr;
        if (offset != 0) {
            sprite = new CSprite();
            const char* text = nullptr;
            uint32_t nameOffset = 0;
            if (!chunk.FileU32(offset, nameOffset, "sprite record") || !chunk.Text(nameOffset, text, "sprite name") ||
                !sprite->LoadFromChunk(chunk, offset)) {
                delete sprite;
                return false;
            }
            name = CopyName(text != nullptr ? text : "");
        }
        if (g_names[i] != nullptr) {
            NameMap().Remove(g_names[i]);
            delete[] g_names[i];
        }
        delete g_sprites[i];
        g_sprites[i] = sprite;
        g_names[i] = name;
        if (sprite != nullptr) {
            NameMap().Insert(name, int32_t(i));
            sprite->index = int32_t(i);
            sprite->name = name;
        }
    }
    return true;
}

void Sprite_InitTextures()
{
    for (CSprite* sprite : g_sprites) {
        if (sprite == nullptr) continue;
        sprite->CreateTexturesFromBitmaps(false);
        sprite->CreatePageEntriesFromBitmaps();
    }
}

CSprite* Sprite_Get(int32_t index)
{
    if (index < 0 || size_t(index) >= g_sprites.size()) return nullptr;
    return g_sprites[size_t(index)];
}

bool Sprite_Exists(int32_t index) { return Sprite_Get(index) != nullptr; }

int32_t Sprite_Find(const char* name)
{
    if (name == nullptr) return -1;
    const int32_t* found = NameMap().Find(name);
    return found != nullptr ? *found : -1;
}

const char* Sprite_GetName(int32_t index)
{
    if (Sprite_Get(index) == nullptr || g_names[size_t(index)] == nullptr) return "<undefined>";
    return g_names[size_t(index)];
}

int32_t Sprite_AddEmpty()
{
    const int32_t index = int32_t(g_sprites.size());
    char text[256];
    std::snprintf(text, sizeof text, "__newsprite%d", index);
    char* name = CopyName(text);
    auto* sprite = new CSprite();
    sprite->index = index;
    sprite->name = name;
    g_sprites.push_back(sprite);
    g_names.push_back(name);
    NameMap().Insert(name, index);
    return index;
}

bool Sprite_Delete(int32_t index)
{
    CSprite* sprite = Sprite_Get(index);
    if (sprite == nullptr) return false;
    TextureLoadManager::Get().CancelSpriteRequests(index);
    sprite->Clear();
    delete sprite;
    g_sprites[size_t(index)] = nullptr;
    if (g_names[size_t(index)] != nullptr) {
        NameMap().Remove(g_names[size_t(index)]);
        delete[] g_names[size_t(index)];
        g_names[size_t(index)] = nullptr;
    }
    return true;
}

int32_t Sprite_CountExisting()
{
    int32_t n = 0;
    for (const CSprite* sprite : g_sprites) n += sprite != nullptr ? 1 : 0;
    return n;
}

void Sprite_GetAllIndices(std::vector<int32_t>& out)
{
    for (size_t i = 0; i < g_sprites.size(); ++i)
        if (g_sprites[i] != nullptr) out.push_back(int32_t(i));
}

void Sprite_FreeAll()
{
    for (CSprite* sprite : g_sprites)
        if (sprite != nullptr) sprite->FreeTextures();
    DeleteEverything();
}

void Sprite_TakeBackSlot(int32_t index)
{
    if (index < 0 || size_t(index) + 1 != g_sprites.size()) return;
    delete g_sprites.back();
    if (g_names.back() != nullptr) NameMap().Remove(g_names.back());
    delete[] g_names.back();
    g_sprites.pop_back();
    g_names.pop_back();
}

CSprite* Sprite_EnsureSlotSprite(int32_t index)
{
    if (index < 0 || size_t(index) >= g_sprites.size()) return nullptr;
    if (g_sprites[size_t(index)] == nullptr) {
        if (g_names[size_t(index)] == nullptr) {
            char text[256];
            std::snprintf(text, sizeof text, "__newsprite%d", index);
            g_names[size_t(index)] = CopyName(text);
            NameMap().Insert(g_names[size_t(index)], index);
        }
        auto* sprite = new CSprite();
        sprite->index = index;
        sprite->name = g_names[size_t(index)];
        g_sprites[size_t(index)] = sprite;
    }
    return g_sprites[size_t(index)];
}

int32_t Sprite_SlotCount() { return int32_t(g_sprites.size()); }
void* const* Sprite_ItemTable() { return reinterpret_cast<void* const*>(g_sprites.data()); }
