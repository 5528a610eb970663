#pragma once
// Asset tags: short texts attached to assets so that they can be found by
// label. Each known tag text is held once (its canonical copy); an asset's
// tags are canonical pointers, so tags compare by identity once a caller's
// texts are interned. Tags are case-sensitive; the empty text is never a tag.
//
// An asset is keyed by kind << 24 | index & 0xFFFFFF (the kinds of the
// asset-name service).
#include <cstdint>
#include <vector>

class ChunkReader;

using TagList = std::vector<const char*>;

// "TAGS": the known texts and the tagged assets. An unknown version prints
// "unknown TAGS_VERSION:%d expected:%d" and leaves the tables empty; false
// (the load error names the chunk) when a count, offset or text lies outside
// the chunk or the file.
bool TagManager_LoadChunk(ChunkReader& chunk);
// Forgets every tag (the loaded texts point into the file image).
void TagManager_Free();

namespace TagManager {
// Replaces each text by its canonical pointer and packs the kept ones at the
// front; unknown texts are added (with `add`) or dropped, empty ones dropped.
int32_t InternTags(const char** texts, int32_t count, bool add);
bool AddTags(int32_t index, int32_t kind, const char** texts, int32_t count);
bool HasTags(int32_t index, int32_t kind, const char** texts, int32_t count, bool all);
// The asset's tags in order, or null when it never had any.
const TagList* GetTags(int32_t index, int32_t kind);
bool RemoveTags(int32_t index, int32_t kind, const char** texts, int32_t count);
bool ClearTags(int32_t index, int32_t kind);
// The names (asset-name service) of the assets with any of the texts.
std::vector<const char*> GetAssets(const char** texts, int32_t count);
// The indices of the assets of a kind (-1: any) with any of the texts.
std::vector<int32_t> GetAssetIds(const char** texts, int32_t kind, int32_t count);
// As GetAssetIds, each asset as its key (kind << 24 | index).
std::vector<int32_t> GetAssetKeys(const char** texts, int32_t kind, int32_t count);
}  // namespace TagManager
