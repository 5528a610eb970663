#pragma once
// The texture load manager: queues and advances the loads of external texture
// pages (one page, or a whole dynamic group) and of sprites loaded at run
// time. File reads and image decodes run on job workers; they hand their
// results back by request id under "TextureLoadMutex" with atomic stores, the
// state last, and only the main thread touches texture records, GPU textures
// and sprites: TextureLoadManager::Update steps every queued request once per
// frame.
#include <atomic>
#include <cstdint>

#include "Platform/Mutex.h"

struct TexturePage;
struct TPE;

// Texture request states.
enum : int32_t {
    TLR_START = 0, TLR_READ = 1, TLR_READING = 2, TLR_DECODE = 3, TLR_DECODING = 4, TLR_CREATE = 5,
    TLR_UPLOAD = 6, TLR_FETCH = 7, TLR_DONE = 8, TLR_CANCELLED = 9, TLR_FINISHED = 10, TLR_NO_RECORD = 11,
    TLR_NO_DATA = 12, TLR_NOT_DECODED = 13, TLR_FAILED = 14,
};

struct TextureLoadRequest {
    int32_t id = 0;
    int32_t textureId = -1;
    uint8_t fetch = 0;
    char* fileName = nullptr;
    std::atomic<uint8_t*> fileData{nullptr};
    std::atomic<int32_t> fileSize{0};
    std::atomic<uint8_t*> pixels{nullptr};
    std::atomic<int32_t> width{0};
    std::atomic<int32_t> height{0};
    std::atomic<int32_t> state{TLR_START};
    uint8_t cancel = 0;
    TexturePage* record = nullptr;
    // Set with a worker's failure report: the page's load-failed flag is set
    // on the main thread at the next step.
    std::atomic<uint8_t> workerFailed{0};
    TextureLoadRequest* next = nullptr;
    TextureLoadRequest* previous = nullptr;
};

struct TextureGroupLoadRequest {
    int32_t id = 0;
    int32_t group = -1;
    uint8_t fetch = 0;
    int32_t state = 0;
    uint8_t cancel = 0;
    TextureGroupLoadRequest* next = nullptr;
    TextureGroupLoadRequest* previous = nullptr;
};

// Sprite request states.
enum : int32_t {
    SLR_START = 0, SLR_WAITING = 1, SLR_READ_FILES = 2, SLR_READING = 3, SLR_DECODE_FILES = 4, SLR_DECODING = 5,
    SLR_APPLY = 6, SLR_APPLIED = 7, SLR_CANCELLED = 8, SLR_ABANDONED = 9, SLR_ENDING = 10, SLR_FINISHED = 11,
    SLR_NO_FILE = 12, SLR_NO_DATA = 13, SLR_NOT_DECODABLE = 14, SLR_APPLY_FAILED = 15,
};

struct SpriteLoadRequest {
    int32_t id = 0;
    int32_t spriteIndex = -1;
    int32_t frameCount = 0;
    int32_t xorigin = 0;
    int32_t yorigin = 0;
    int32_t prefetch = 0;
    char* fileName = nullptr;
    std::atomic<uint8_t*> fileData{nullptr};
    std::atomic<int32_t> fileSize{0};
    std::atomic<uint8_t*> pixels{nullptr};
    std::atomic<int32_t> width{0};
    std::atomic<int32_t> height{0};
    std::atomic<int32_t> httpStatus{200};
    std::atomic<TPE*> entries{nullptr};  // frameCount records, new[]
    std::atomic<float> left{0.0f}, right{0.0f}, top{0.0f}, bottom{0.0f};
    // The image-file list of a skeleton load (its atlas pages); skeletons do
    // not load yet, so no request carries one.
    void* skeleton = nullptr;
    char** imageFileNames = nullptr;
    int32_t imageFileCount = 0;
    std::atomic<int32_t> pendingReads{0};
    std::atomic<int32_t> state{SLR_START};
    uint8_t abandon = 0;
    uint8_t cancel = 0;
    uint8_t handedOver = 0;
    SpriteLoadRequest* next = nullptr;
    SpriteLoadRequest* previous = nullptr;
};

template <typename T>
struct RequestList {
    T* head = nullptr;
    T* tail = nullptr;
    int32_t count = 0;

    void Append(T* r)
    {
        r->next = nullptr;
        r->previous = tail;
        if (tail != nullptr) tail->next = r;
        else head = r;
        tail = r;
        ++count;
    }
    void Unlink(T* r)
    {
        if (r->previous != nullptr) r->previous->next = r->next;
        else head = r->next;
        if (r->next != nullptr) r->next->previous = r->previous;
        else tail = r->previous;
        r->next = r->previous = nullptr;
        --count;
    }
};

class TextureLoadManager {
public:
    static TextureLoadManager& Get();

    void Init();
    bool LoadGroup(int32_t group, bool fetch, bool asynchronous);
    bool UnloadGroup(int32_t group);
    void Update();

    bool StepTextureRequest(TextureLoadRequest* r, bool asynchronous);
    bool StepGroupRequest(TextureGroupLoadRequest* r, bool asynchronous);
    bool StepSpriteRequest(SpriteLoadRequest* r, bool asynchronous);

    TextureLoadRequest* FindTextureRequest(int32_t id);
    SpriteLoadRequest* FindRequest(int32_t id);
    // A queued group request's id, or -1; with fetch it must carry the flag.
    int32_t FindGroupRequest(int32_t group, bool fetch);
    // A queued single-texture request for the texture (with the fetch flag), or null.
    TextureLoadRequest* FindTextureRequestFor(int32_t textureId, bool fetch);

    void CancelGroup(int32_t group, bool alsoPages);
    void CancelTexture(int32_t textureId, bool alsoGroup);
    void CancelSpriteRequests(int32_t spriteIndex);
    void FreeSpriteRequest(SpriteLoadRequest* r);

    TextureLoadRequest* NewTextureRequest(int32_t textureId, bool fetch);
    TextureGroupLoadRequest* NewGroupRequest(int32_t group, bool fetch);
    SpriteLoadRequest* NewSpriteRequest(const char* fileName, int32_t spriteIndex, int32_t frames, int32_t xorigin,
                                        int32_t yorigin, bool prefetch);
    // Frees a texture request that is in no list (a synchronous one).
    static void DeleteTextureRequest(TextureLoadRequest* r);
    // Adds a new sprite request to its list and steps it once.
    void AddSpriteRequest(SpriteLoadRequest* r);

    // Drops every request (a test, or the end of the game); workers still
    // running find nothing by id.
    void Reset();

    int32_t TextureRequestCount() const { return m_textures.count; }
    int32_t GroupRequestCount() const { return m_groups.count; }
    int32_t SpriteRequestCount() const { return m_sprites.count; }

    RunnerMutex lock{};
    uint8_t implicitLoading = 1;
    uint8_t debug = 0;
    uint8_t asynchronous = 1;
    int32_t placeholderSprite = -1;
    uint8_t initialised = 0;
    int32_t debugMessageLevel = 0;

    // The three counters; exposed so that a test can set one near its end.
    int32_t nextTextureId = 0;
    int32_t nextGroupId = 0;
    int32_t nextSpriteId = 0;

private:
    RequestList<TextureLoadRequest> m_textures;
    RequestList<SpriteLoadRequest> m_sprites;
    RequestList<TextureGroupLoadRequest> m_groups;
};

// Holds the manager's lock for a scope.
class TextureLoadLock {
public:
    TextureLoadLock() { RunnerMutex_Lock(&TextureLoadManager::Get().lock); }
    ~TextureLoadLock() { RunnerMutex_Unlock(&TextureLoadManager::Get().lock); }
    TextureLoadLock(const TextureLoadLock&) = delete;
    TextureLoadLock& operator=(const TextureLoadLock&) = delete;
};

// The next id of a counter: restarts at 0 instead of becoming negative.
int32_t TextureLoad_TakeId(int32_t& counter);

// Posts the image-loaded event (sub-type 60).
void ImageLoaded_PostEvent(const char* fileName, int32_t spriteIndex, int32_t httpStatus, int32_t status);

// The texture of a sprite's first frame (its first entry's page, else its
// first texture id); -1 for no sprite or no frames.
int32_t Sprite_FirstTexture(int32_t spriteIndex);

// The sprite side of a request (sprite code): turns a decoded request into
// the sprite's frames; false when it cannot.
bool Sprite_ApplyLoadRequest(int32_t spriteIndex, SpriteLoadRequest* request);
