// The texture load manager: page, group and sprite load requests, their
// per-frame steps and the worker callbacks that feed them.
#include "Files/Graphics/TextureLoadManager.h"

#include <cstring>
#include <string>
#include <vector>

#include "Files/Debug/DebugConsole.h"
#include "Files/Graphics/TextureGroup.h"
#include "Files/Graphics/TexturePage.h"
#include "Files/Graphics_API/ImageDecode.h"
#include "Files/IO/HTTP_Req.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/DS_Map.h"
#include "Files/Support/FileAreas.h"
#include "Platform/MemoryManager.h"

namespace {

// Image-loaded events met while the manager's sprite requests are stepped
// under its lock wait here and are posted once the lock is released: posting
// takes the asynchronous-event lock, which the event pass holds while a
// finished download's callback takes this manager's lock, so posting under
// ours would take the two locks in the other order.
struct DeferredImageEvent {
    std::string fileName;
    int32_t spriteIndex;
    int32_t httpStatus;
    int32_t status;
};
thread_local std::vector<DeferredImageEvent>* t_deferredImageEvents = nullptr;

char* CopyText(const char* text)
{
    const size_t n = std::strlen(text);
    char* copy = new char[n + 1];
    std::memcpy(copy, text, n + 1);
    return copy;
}

void FreeBlock(std::atomic<uint8_t*>& block)
{
    uint8_t* p = block.exchange(nullptr);
    if (p != nullptr) MemoryManager_Free(p);
}

// The decoders by an image's first bytes.
enum class ImageKind { None, GIF, PNG, QOI, JPEG };

ImageKind KindOf(const uint8_t* data, int32_t size)
{
    if (data == nullptr || size < 4) return ImageKind::None;
    if (std::memcmp(data, "GIF8", 4) == 0) return ImageKind::GIF;
    if (data[0] == 0x89 && std::memcmp(data + 1, "PNG", 3) == 0) return ImageKind::PNG;
    if (std::memcmp(data, "fioq", 4) == 0 || std::memcmp(data, "2zoq", 4) == 0) return ImageKind::QOI;
    if (data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return ImageKind::JPEG;
    return ImageKind::None;
}

void OnPageDecoded(uint8_t* pixels, int32_t width, int32_t height, uint64_t user);
void OnPageDecodedFlag(uint8_t* pixels, int32_t width, int32_t height, uint64_t user, uint8_t)
{
    OnPageDecoded(pixels, width, height, user);
}

bool QueueDecode(ImageKind kind, const uint8_t* data, int32_t size, uint64_t user)
{
    switch (kind) {
    case ImageKind::GIF: return DecodeGIFAsync(data, uint32_t(size), &OnPageDecoded, user, -1, false);
    case ImageKind::PNG: return DecodePNGAsync(data, uint32_t(size), &OnPageDecoded, user, -1, false);
    case ImageKind::QOI: return DecodeQOIAsync(data, uint32_t(size), &OnPageDecodedFlag, user, -1, false);
    case ImageKind::JPEG: return DecodeJPEGAsync(data, uint32_t(size), &OnPageDecodedFlag, user, -1, false);
    default: return false;
    }
}

// Worker: the page file was read.
void OnPageFileRead(char* data, int32_t size, uint64_t user)
{
    TextureLoadLock hold;
    TextureLoadRequest* r = TextureLoadManager::Get().FindTextureRequest(int32_t(user));
    if (r == nullptr) {
        if (data != nullptr) MemoryManager_Free(data);
        return;
    }
    if (data != nullptr && size > 0) {
        r->fileData.exchange(reinterpret_cast<uint8_t*>(data));
        r->fileSize.exchange(size);
        r->state.exchange(r->fetch ? TLR_DECODE : TLR_CREATE);
        return;
    }
    if (data != nullptr) MemoryManager_Free(data);
    r->workerFailed.exchange(1);
    r->state.exchange(TLR_NO_DATA);
}

// Worker: the page's image was decoded.
void OnPageDecoded(uint8_t* pixels, int32_t width, int32_t height, uint64_t user)
{
    TextureLoadLock hold;
    TextureLoadRequest* r = TextureLoadManager::Get().FindTextureRequest(int32_t(user));
    if (r == nullptr) {
        if (pixels != nullptr) MemoryManager_Free(pixels);
        return;
    }
    if (pixels != nullptr) {
        r->pixels.exchange(pixels);
        r->width.exchange(width);
        r->height.exchange(height);
        r->state.exchange(TLR_UPLOAD);
        return;
    }
    r->workerFailed.exchange(1);
    r->state.exchange(TLR_NOT_DECODED);
}

void MarkFailed(TexturePage* record)
{
    if (record != nullptr) record->loadFailed = -1;
}

// A GPU texture for the page from its encoded file, which the texture takes
// as its source. False (the data freed) when the renderer makes nothing
// usable of it.
bool CreatePageTexture(TextureLoadRequest* r, TexturePage* record, int32_t manager_debug)
{
    uint8_t* data = r->fileData.exchange(nullptr);
    const int32_t size = r->fileSize.load();
    if (manager_debug > 0)
        DebugConsole().Output("Loaded texture - %s - %d(%08x)\n", r->fileName != nullptr ? r->fileName : "", size,
                              uint32_t(size));
    TextureDescription d;
    GPUTexture* texture = Graphics::CreateTextureFromImage(data, uint32_t(size), &d, 0, false);
    if (texture == nullptr) {
        MemoryManager_Free(data);
        return false;
    }
    // A header that could not be read leaves no device format: the file is
    // damaged and nothing could ever be drawn from it.
    if (Graphics::GetDXGIFormat(texture->format) == d3d11::Format::UNKNOWN) {
        Graphics::FreeTexture(texture);  // frees the data with it
        return false;
    }
    texture->textureId = r->textureId;
    record->texture = texture;
    record->borrowed = 0;
    record->width = record->textureWidth = int16_t(d.width);
    record->height = record->textureHeight = int16_t(d.height);
    record->invWidth = d.width > 0 ? 1.0f / float(d.width) : 1.0f;
    record->invHeight = d.height > 0 ? 1.0f / float(d.height) : 1.0f;
    record->loadFailed = 0;
    return true;
}

bool Finished(int32_t state) { return state == TLR_FINISHED; }

void FreeTextureRequest(TextureLoadRequest* r)
{
    delete[] r->fileName;
    FreeBlock(r->fileData);
    FreeBlock(r->pixels);
    delete r;
}

}  // namespace

int32_t TextureLoad_TakeId(int32_t& counter)
{
    const int32_t id = counter;
    counter = counter == INT32_MAX ? 0 : counter + 1;
    return id;
}

TextureLoadManager& TextureLoadManager::Get()
{
    static TextureLoadManager* manager = [] {
        auto* m = new TextureLoadManager();
        RunnerMutex_Init(&m->lock, "TextureLoadMutex");
        return m;
    }();
    return *manager;
}

void TextureLoadManager::Init()
{
    initialised = 1;
}

TextureLoadRequest* TextureLoadManager::NewTextureRequest(int32_t textureId, bool fetch)
{
    auto* r = new TextureLoadRequest();
    r->id = TextureLoad_TakeId(nextTextureId);
    r->textureId = textureId;
    r->fetch = fetch ? 1 : 0;
    return r;
}

TextureGroupLoadRequest* TextureLoadManager::NewGroupRequest(int32_t group, bool fetch)
{
    auto* r = new TextureGroupLoadRequest();
    r->id = TextureLoad_TakeId(nextGroupId);
    r->group = group;
    r->fetch = fetch ? 1 : 0;
    return r;
}

SpriteLoadRequest* TextureLoadManager::NewSpriteRequest(const char* fileName, int32_t spriteIndex, int32_t frames,
                                                        int32_t xorigin, int32_t yorigin, bool prefetch)
{
    auto* r = new SpriteLoadRequest();
    r->id = TextureLoad_TakeId(nextSpriteId);
    r->fileName = CopyText(fileName != nullptr ? fileName : "");
    r->spriteIndex = spriteIndex;
    r->frameCount = frames > 0 ? frames : 0;
    r->xorigin = xorigin;
    r->yorigin = yorigin;
    r->prefetch = prefetch ? 1 : 0;
    return r;
}

void TextureLoadManager::DeleteTextureRequest(TextureLoadRequest* r) { FreeTextureRequest(r); }

void TextureLoadManager::AddSpriteRequest(SpriteLoadRequest* r)
{
    TextureLoadLock hold;
    StepSpriteRequest(r, true);
}

TextureLoadRequest* TextureLoadManager::FindTextureRequest(int32_t id)
{
    TextureLoadLock hold;
    for (TextureLoadRequest* r = m_textures.head; r != nullptr; r = r->next)
        if (r->id == id) return r;
    return nullptr;
}

TextureLoadRequest* TextureLoadManager::FindTextureRequestFor(int32_t textureId, bool fetch)
{
    TextureLoadLock hold;
    for (TextureLoadRequest* r = m_textures.head; r != nullptr; r = r->next)
        if (r->textureId == textureId && (!fetch || r->fetch) && !Finished(r->state.load())) return r;
    return nullptr;
}

SpriteLoadRequest* TextureLoadManager::FindRequest(int32_t id)
{
    TextureLoadLock hold;
    for (SpriteLoadRequest* r = m_sprites.head; r != nullptr; r = r->next)
        if (r->id == id) return r;
    return nullptr;
}

int32_t TextureLoadManager::FindGroupRequest(int32_t group, bool fetch)
{
    TextureLoadLock hold;
    for (TextureGroupLoadRequest* r = m_groups.head; r != nullptr; r = r->next)
        if (r->group == group && (!fetch || r->fetch) && r->state != 4) return r->id;
    return -1;
}

void TextureLoadManager::CancelGroup(int32_t group, bool alsoPages)
{
    TextureLoadLock hold;
    for (TextureGroupLoadRequest* r = m_groups.head; r != nullptr; r = r->next)
        if (r->group == group) r->cancel = 1;
    if (!alsoPages) return;
    const TextureGroup* g = TextureGroup_Get(group);
    if (g == nullptr) return;
    for (TextureLoadRequest* r = m_textures.head; r != nullptr; r = r->next)
        for (int32_t id : g->textures)
            if (r->textureId == id) r->cancel = 1;
}

void TextureLoadManager::CancelTexture(int32_t textureId, bool alsoGroup)
{
    TextureLoadLock hold;
    for (TextureLoadRequest* r = m_textures.head; r != nullptr; r = r->next)
        if (r->textureId == textureId) r->cancel = 1;
    if (!alsoGroup) return;
    const TexturePage* page = Texture_Get(textureId);
    if (page == nullptr || page->group < 0) return;
    for (TextureGroupLoadRequest* r = m_groups.head; r != nullptr; r = r->next)
        if (r->group == page->group) r->cancel = 1;
}

void TextureLoadManager::CancelSpriteRequests(int32_t spriteIndex)
{
    TextureLoadLock hold;
    for (SpriteLoadRequest* r = m_sprites.head; r != nullptr; r = r->next)
        if (r->spriteIndex == spriteIndex) r->cancel = 1;
}

void TextureLoadManager::FreeSpriteRequest(SpriteLoadRequest* r)
{
    delete[] r->fileName;
    r->fileName = nullptr;
    FreeBlock(r->fileData);
    FreeBlock(r->pixels);
    delete[] r->entries.exchange(nullptr);
    for (int32_t i = 0; i < r->imageFileCount && r->imageFileNames != nullptr; ++i) delete[] r->imageFileNames[i];
    delete[] r->imageFileNames;
    r->imageFileNames = nullptr;
    r->imageFileCount = 0;
}

// ---------------------------------------------------------------- groups

bool TextureLoadManager::LoadGroup(int32_t group, bool fetch, bool async)
{
    TextureGroup* g = TextureGroup_Get(group);
    if (g == nullptr) {
        DebugConsole().Output("TextureLoadManager::LoadGroup(): Texture group with index %d not found\n", group);
        return false;
    }
    if (g->kind == TEXTUREGROUP_DEFAULT) {
        DebugConsole().Output("TextureLoadManager::LoadGroup(): Only dynamic groups can be loaded with "
                              "texturegroup_load() - \"%s\" is of type Default\n",
                              g->name != nullptr ? g->name : "");
        return true;
    }
    if (g->loaded && (!fetch || g->fetched)) return true;
    TextureLoadLock hold;
    if (FindGroupRequest(group, fetch) >= 0) return false;
    TextureGroupLoadRequest* r = NewGroupRequest(group, fetch);
    if (async) return StepGroupRequest(r, true);
    StepGroupRequest(r, false);
    delete r;
    g = TextureGroup_Get(group);
    return g != nullptr && g->loaded && (!fetch || g->fetched);
}

bool TextureLoadManager::UnloadGroup(int32_t group)
{
    TextureGroup* g = TextureGroup_Get(group);
    if (g == nullptr) {
        DebugConsole().Output("TextureLoadManager::UnloadGroup(): Texture group with index %d not found\n", group);
        return false;
    }
    if (g->kind == TEXTUREGROUP_DEFAULT) {
        DebugConsole().Output("TextureLoadManager::UnloadGroup(): Texture group %s is in WAD and can't be unloaded\n",
                              g->name != nullptr ? g->name : "");
        return false;
    }
    {
        TextureLoadLock hold;
        bool any = false;
        for (TextureGroupLoadRequest* r = m_groups.head; r != nullptr; r = r->next) {
            if (r->group != group) continue;
            r->cancel = 1;
            any = true;
        }
        if (any) CancelGroup(group, true);
    }
    Graphics::Flush();
    int32_t remapCount = 0;
    const int32_t* remap = Texture_PageRemap(&remapCount);
    for (int32_t id : g->textures) {
        const TexturePage* page = Texture_Get(id);
        if (page == nullptr) continue;
        const int32_t p = page->dataFilePage;
        Texture_Unload(p >= 0 && p < remapCount ? remap[p] : id);
    }
    TextureGroup_UpdateLoadState(group);
    return true;
}

bool TextureLoadManager::StepGroupRequest(TextureGroupLoadRequest* r, bool async)
{
    bool result = true;
    for (;;) {
        TextureGroup* g = TextureGroup_Get(r->group);
        switch (r->state) {
        case 0:
            if (g == nullptr) {
                r->state = 5;
                break;
            }
            for (int32_t id : g->textures) {
                if (Texture_Get(id) == nullptr) continue;
                TextureLoadRequest* t = NewTextureRequest(id, r->fetch != 0);
                StepTextureRequest(t, async);
                if (!async) DeleteTextureRequest(t);
            }
            r->state = 1;
            if (async) {
                m_groups.Append(r);
                return result;
            }
            break;
        case 1:
            if (r->cancel) r->state = 3;
            else if (g == nullptr) r->state = 5;
            else if (g->failed) r->state = 6;
            else if (g->loaded && (!r->fetch || g->fetched)) r->state = 2;
            else if (async) return result;
            else r->state = 6;  // every page ran and the group is still not loaded
            break;
        case 2:
        case 3:
            r->state = 4;
            return true;
        case 5:
        case 6:
            r->state = 4;
            return false;
        default:
            return result;
        }
        if (async) return result;
    }
}

// ---------------------------------------------------------------- pages

bool TextureLoadManager::StepTextureRequest(TextureLoadRequest* r, bool async)
{
    bool result = false;
    for (;;) {
        // The record is looked up again at each step: the table may have
        // changed since the request was made.
        TexturePage* record = Texture_Get(r->textureId);
        const int32_t state = r->state.load();
        auto ownTexture = [&]() { return record != nullptr && record->Ready(); };
        switch (state) {
        case TLR_START:
            r->record = record;
            r->state.store(record != nullptr ? TLR_READ : TLR_NO_RECORD);
            if (async) {
                m_textures.Append(r);
                return result;
            }
            break;
        case TLR_READ: {
            if (r->cancel) {
                r->state.store(TLR_CANCELLED);
                break;
            }
            if (record == nullptr) {
                r->state.store(TLR_NO_RECORD);
                break;
            }
            if (ownTexture()) {
                r->state.store(r->fetch ? TLR_FETCH : TLR_DONE);
                break;
            }
            const std::string name = TextureGroup_PageFileName(r->textureId);
            delete[] r->fileName;
            r->fileName = CopyText(name.c_str());
            char* data = nullptr;
            int32_t size = 0;
            if (!name.empty() && SaveFileExists(name.c_str())) {
                data = LoadSaveFile(name.c_str(), &size);
            } else if (async && !name.empty()) {
                std::string path;
                ResolveBundlePath(path, name.c_str());
                r->state.store(TLR_READING);
                if (!LoadBundleFileAsync(path.c_str(), &OnPageFileRead, uint64_t(uint32_t(r->id)))) {
                    MarkFailed(record);
                    r->state.store(TLR_NO_DATA);
                }
                break;
            } else if (!name.empty()) {
                data = LoadBundleFile(name.c_str(), &size);
            }
            if (data != nullptr && size > 0) {
                r->fileData.store(reinterpret_cast<uint8_t*>(data));
                r->fileSize.store(size);
                r->state.store(async && r->fetch ? TLR_DECODE : TLR_CREATE);
            } else {
                if (data != nullptr) MemoryManager_Free(data);
                MarkFailed(record);
                r->state.store(TLR_NO_DATA);
            }
            break;
        }
        case TLR_READING:
        case TLR_DECODING:
            return result;
        case TLR_DECODE: {
            if (r->cancel) {
                FreeBlock(r->fileData);
                r->state.store(TLR_CANCELLED);
                break;
            }
            if (record == nullptr) {
                r->state.store(TLR_NO_RECORD);
                break;
            }
            if (ownTexture()) {
                FreeBlock(r->fileData);
                r->state.store(r->fetch ? TLR_FETCH : TLR_DONE);
                break;
            }
            const uint8_t* data = r->fileData.load();
            if (data == nullptr) {
                MarkFailed(record);
                r->state.store(TLR_NO_DATA);
                break;
            }
            const ImageKind kind = KindOf(data, r->fileSize.load());
            if (kind == ImageKind::None) {
                r->state.store(TLR_CREATE);
                break;
            }
            r->state.store(TLR_DECODING);
            if (!QueueDecode(kind, data, r->fileSize.load(), uint64_t(uint32_t(r->id)))) r->state.store(TLR_CREATE);
            break;
        }
        case TLR_CREATE:
            if (r->cancel) {
                FreeBlock(r->fileData);
                r->state.store(TLR_CANCELLED);
            } else if (record == nullptr) {
                r->state.store(TLR_NO_RECORD);
            } else if (ownTexture()) {
                FreeBlock(r->fileData);
                r->state.store(r->fetch ? TLR_FETCH : TLR_DONE);
            } else if (r->fileData.load() == nullptr || !CreatePageTexture(r, record, debugMessageLevel)) {
                MarkFailed(record);
                r->state.store(TLR_NO_DATA);
            } else {
                r->state.store(r->fetch ? TLR_FETCH : TLR_DONE);
            }
            break;
        case TLR_UPLOAD:
            if (r->cancel) {
                FreeBlock(r->fileData);
                FreeBlock(r->pixels);
                r->state.store(TLR_CANCELLED);
            } else if (record == nullptr) {
                r->state.store(TLR_NO_RECORD);
            } else if (ownTexture()) {
                FreeBlock(r->fileData);
                FreeBlock(r->pixels);
                r->state.store(TLR_DONE);
            } else if (r->fileData.load() == nullptr || !CreatePageTexture(r, record, debugMessageLevel)) {
                FreeBlock(r->pixels);
                MarkFailed(record);
                r->state.store(TLR_NO_DATA);
            } else {
                uint8_t* pixels = r->pixels.exchange(nullptr);
                Graphics::PrepareTextureWithData(record->texture, pixels, r->width.load(), r->height.load());
                MemoryManager_Free(pixels);
                r->state.store(TLR_DONE);
            }
            break;
        case TLR_FETCH:
            if (r->cancel) {
                r->state.store(TLR_CANCELLED);
            } else {
                if (ownTexture()) Graphics::PrepareTexture(record->texture);
                r->state.store(TLR_DONE);
            }
            break;
        case TLR_DONE:
        case TLR_CANCELLED:
            if (record != nullptr) TextureGroup_UpdateLoadState(record->group);
            result = record != nullptr;
            r->state.store(TLR_FINISHED);
            return result;
        case TLR_NO_RECORD:
        case TLR_NO_DATA:
        case TLR_NOT_DECODED:
        case TLR_FAILED:
            // A worker's failure is noted on the page here, on the main
            // thread, so that a group load waiting for it ends as failed.
            if (record != nullptr && r->workerFailed.load()) MarkFailed(record);
            if (record != nullptr) TextureGroup_UpdateLoadState(record->group);
            r->state.store(TLR_FINISHED);
            return false;
        default:
            return result;
        }
        if (async) return result;
    }
}

// ---------------------------------------------------------------- sprites

bool TextureLoadManager::StepSpriteRequest(SpriteLoadRequest* r, bool async)
{
    bool result = false;
    for (;;) {
        const int32_t state = r->state.load();
        switch (state) {
        case SLR_START:
            r->state.store(SLR_WAITING);
            if (async) {
                m_sprites.Append(r);
                return result;
            }
            break;
        case SLR_WAITING:
        case SLR_READING:
        case SLR_DECODING:
            return result;
        case SLR_READ_FILES:
        case SLR_DECODE_FILES:
            // Only skeleton loads carry image-file lists, and skeletons do
            // not load yet: there are no files to read or decode.
            if (r->abandon) r->state.store(SLR_ABANDONED);
            else if (r->cancel) r->state.store(SLR_CANCELLED);
            else r->state.store(SLR_NO_FILE);
            break;
        case SLR_APPLY:
            if (r->abandon) r->state.store(SLR_ABANDONED);
            else if (r->cancel) r->state.store(SLR_CANCELLED);
            else if (Sprite_Get(r->spriteIndex) == nullptr) r->state.store(SLR_NO_FILE);
            else r->state.store(Sprite_ApplyLoadRequest(r->spriteIndex, r) ? SLR_APPLIED : SLR_APPLY_FAILED);
            break;
        case SLR_APPLIED:
            ImageLoaded_PostEvent(r->fileName, r->spriteIndex, r->httpStatus.load(), 0);
            r->handedOver = 1;
            r->state.store(SLR_FINISHED);
            return true;
        case SLR_CANCELLED:
            ImageLoaded_PostEvent(r->fileName, r->spriteIndex, r->httpStatus.load(), -2);
            r->state.store(SLR_FINISHED);
            return true;
        case SLR_ABANDONED:
            r->state.store(SLR_FINISHED);
            return true;
        case SLR_NO_FILE:
        case SLR_NO_DATA:
        case SLR_NOT_DECODABLE:
        case SLR_APPLY_FAILED:
            ImageLoaded_PostEvent(r->fileName, r->spriteIndex, r->httpStatus.load(), -3 - (state - SLR_NO_FILE));
            r->state.store(SLR_ENDING);
            break;
        case SLR_ENDING:
            r->state.store(SLR_FINISHED);
            return result;
        default:
            return result;
        }
        if (async) return result;
    }
}

// ---------------------------------------------------------------- the frame step

void TextureLoadManager::Update()
{
    {
        TextureLoadLock hold;
        for (TextureLoadRequest* r = m_textures.head; r != nullptr;) {
            TextureLoadRequest* next = r->next;
            StepTextureRequest(r, true);
            if (Finished(r->state.load())) {
                m_textures.Unlink(r);
                DeleteTextureRequest(r);
            }
            r = next;
        }
    }
    std::vector<DeferredImageEvent> imageEvents;
    {
        TextureLoadLock hold;
        t_deferredImageEvents = &imageEvents;
        for (SpriteLoadRequest* r = m_sprites.head; r != nullptr;) {
            SpriteLoadRequest* next = r->next;
            StepSpriteRequest(r, true);
            if (r->state.load() == SLR_FINISHED) {
                m_sprites.Unlink(r);
                FreeSpriteRequest(r);
                delete r;
            }
            r = next;
        }
        t_deferredImageEvents = nullptr;
    }
    for (const DeferredImageEvent& e : imageEvents)
        ImageLoaded_PostEvent(e.fileName.c_str(), e.spriteIndex, e.httpStatus, e.status);
    {
        TextureLoadLock hold;
        for (TextureGroupLoadRequest* r = m_groups.head; r != nullptr;) {
            TextureGroupLoadRequest* next = r->next;
            StepGroupRequest(r, true);
            if (r->state == 4) {
                m_groups.Unlink(r);
                delete r;
            }
            r = next;
        }
    }
}

void TextureLoadManager::Reset()
{
    TextureLoadLock hold;
    while (m_textures.head != nullptr) {
        TextureLoadRequest* r = m_textures.head;
        m_textures.Unlink(r);
        DeleteTextureRequest(r);
    }
    while (m_sprites.head != nullptr) {
        SpriteLoadRequest* r = m_sprites.head;
        m_sprites.Unlink(r);
        FreeSpriteRequest(r);
        delete r;
    }
    while (m_groups.head != nullptr) {
        TextureGroupLoadRequest* r = m_groups.head;
        m_groups.Unlink(r);
        delete r;
    }
    implicitLoading = 1;
    debug = 0;
    placeholderSprite = -1;
    debugMessageLevel = 0;
}

void ImageLoaded_PostEvent(const char* fileName, int32_t spriteIndex, int32_t httpStatus, int32_t status)
{
    if (t_deferredImageEvents != nullptr) {
        t_deferredImageEvents->push_back({fileName != nullptr ? fileName : "", spriteIndex, httpStatus, status});
        return;
    }
    const int32_t map = CreateDsMap(4, "filename", 0.0, fileName != nullptr ? fileName : "", "id",
                                    double(spriteIndex), nullptr, "http_status", double(httpStatus), nullptr,
                                    "status", double(status), nullptr);
    PostAsyncEvent(map, 60);
}

void TextureLoadManager_Update() { TextureLoadManager::Get().Update(); }
