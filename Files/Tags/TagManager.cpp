#include "Files/Tags/TagManager.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>

#include "Files/Debug/DebugConsole.h"
#include "Files/Function/AssetNames.h"
#include "Files/Runner/ChunkReader.h"
#include "Files/Sequence/SequenceReader.h"

namespace {

constexpr uint32_t kTagsVersion = 1;

std::unordered_map<std::string, const char*> g_texts;  // text -> canonical copy
std::unordered_map<int32_t, TagList> g_assets;         // asset key -> its tags
std::vector<std::string*> g_ownCopies;                 // canonical copies made at run time

int32_t Key(int32_t index, int32_t kind) { return int32_t(uint32_t(kind) << 24 | (uint32_t(index) & 0xFFFFFFu)); }

bool Holds(const TagList& list, const char* tag) { return std::find(list.begin(), list.end(), tag) != list.end(); }

// The interned copy of the caller's texts.
std::vector<const char*> Interned(const char** texts, int32_t count, bool add)
{
    std::vector<const char*> copy(texts, texts + std::max(count, 0));
    copy.resize(size_t(TagManager::InternTags(copy.data(), int32_t(copy.size()), add)));
    return copy;
}

template <typename Visit>
void ForEachTagged(const std::vector<const char*>& wanted, Visit visit)
{
    for (const auto& [key, list] : g_assets)
        for (const char* tag : list)
            if (std::find(wanted.begin(), wanted.end(), tag) != wanted.end() && visit(key)) break;
}

}  // namespace

void TagManager_Free()
{
    g_texts.clear();
    g_assets.clear();
    for (std::string* s : g_ownCopies) delete s;
    g_ownCopies.clear();
}

bool TagManager_LoadChunk(ChunkReader& chunk)
{
    TagManager_Free();
    SequenceCursor c(chunk);
    uint32_t version = 0;
    if (!c.U32(version, "tag list runs past the chunk")) return false;
    if (version != kTagsVersion) {
        DebugConsole().Output("unknown TAGS_VERSION:%d expected:%d\n", int32_t(version), int32_t(kTagsVersion));
        return true;
    }
    int32_t n = 0;
    if (!c.Count(n, 4, "tag count runs past the chunk")) return false;
    for (int32_t i = 0; i < n; ++i) {
        const char* text = nullptr;
        if (!c.TextView(text, "tag text lies outside the file")) return false;
        if (text != nullptr) g_texts[text] = text;
    }
    int32_t m = 0;
    if (!c.Count(m, 4, "tagged asset count runs past the chunk")) return false;
    for (int32_t i = 0; i < m; ++i) {
        uint32_t offset = 0;
        if (!c.U32(offset, "tagged asset list runs past the chunk")) return false;
        SequenceCursor entry(chunk);
        int32_t key = 0, k = 0;
        if (!entry.Seek(offset, "tagged asset lies outside the chunk") ||
            !entry.I32(key, "tagged asset runs past the chunk") ||
            !entry.Count(k, 4, "asset tag count runs past the chunk"))
            return false;
        TagList list;
        for (int32_t t = 0; t < k; ++t) {
            const char* text = nullptr;
            if (!entry.TextView(text, "asset tag text lies outside the file")) return false;
            // The entry names the same texts as the tag list; a text it alone
            // names is known from now on.
            if (text == nullptr) continue;
            auto known = g_texts.emplace(text, text).first;
            list.push_back(known->second);
        }
        g_assets[key] = std::move(list);
    }
    return true;
}

namespace TagManager {

int32_t InternTags(const char** texts, int32_t count, bool add)
{
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i) {
        const char* text = texts[i];
        if (text == nullptr || text[0] == '\0') continue;
        auto found = g_texts.find(text);
        if (found != g_texts.end()) {
            texts[kept++] = found->second;
        } else if (add) {
            auto* copy = new std::string(text);
            g_ownCopies.push_back(copy);
            g_texts.emplace(*copy, copy->c_str());
            texts[kept++] = copy->c_str();
        }
    }
    return kept;
}

bool AddTags(int32_t index, int32_t kind, const char** texts, int32_t count)
{
    if (index < 0) return false;
    TagList& list = g_assets[Key(index, kind)];
    const size_t before = list.size();
    for (const char* tag : Interned(texts, count, true))
        if (!Holds(list, tag)) list.push_back(tag);
    return list.size() > before;
}

bool HasTags(int32_t index, int32_t kind, const char** texts, int32_t count, bool all)
{
    auto found = g_assets.find(Key(index, kind));
    if (found == g_assets.end()) return false;
    const std::vector<const char*> wanted = Interned(texts, count, false);
    if (all && int32_t(wanted.size()) < count) return false;
    if (wanted.empty()) return all;
    for (const char* tag : wanted) {
        const bool held = Holds(found->second, tag);
        if (all && !held) return false;
        if (!all && held) return true;
    }
    return all;
}

const TagList* GetTags(int32_t index, int32_t kind)
{
    auto found = g_assets.find(Key(index, kind));
    return found != g_assets.end() ? &found->second : nullptr;
}

bool RemoveTags(int32_t index, int32_t kind, const char** texts, int32_t count)
{
    if (index < 0) return false;
    auto found = g_assets.find(Key(index, kind));
    if (found == g_assets.end()) return false;
    TagList& list = found->second;
    bool removed = false;
    for (const char* tag : Interned(texts, count, false)) {
        auto at = std::find(list.begin(), list.end(), tag);
        if (at == list.end()) continue;
        // The last tag takes the removed one's place.
        *at = list.back();
        list.pop_back();
        removed = true;
    }
    return removed;
}

bool ClearTags(int32_t index, int32_t kind)
{
    if (index < 0) return false;
    auto found = g_assets.find(Key(index, kind));
    if (found == g_assets.end()) return false;
    found->second.clear();
    return true;
}

std::vector<const char*> GetAssets(const char** texts, int32_t count)
{
    std::vector<const char*> names;
    const std::vector<const char*> wanted = Interned(texts, count, false);
    if (wanted.empty()) return names;
    names.reserve(256);
    ForEachTagged(wanted, [&](int32_t key) {
        const char* name = Asset_GetName(key & 0xFFFFFF, int32_t(uint32_t(key) >> 24));
        if (name != nullptr) names.push_back(name);
        return true;
    });
    return names;
}

std::vector<int32_t> GetAssetKeys(const char** texts, int32_t kind, int32_t count)
{
    std::vector<int32_t> keys;
    const std::vector<const char*> wanted = Interned(texts, count, false);
    if (wanted.empty()) return keys;
    keys.reserve(256);
    ForEachTagged(wanted, [&](int32_t key) {
        if (kind != -1 && int32_t(uint32_t(key) >> 24) != kind) return true;
        keys.push_back(key);
        return true;
    });
    return keys;
}

std::vector<int32_t> GetAssetIds(const char** texts, int32_t kind, int32_t count)
{
    std::vector<int32_t> ids = GetAssetKeys(texts, kind, count);
    for (int32_t& id : ids) id &= 0xFFFFFF;
    return ids;
}

}  // namespace TagManager
