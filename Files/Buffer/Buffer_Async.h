#pragma once
// Asynchronous buffer saves and loads: requests on the shared request list,
// whose file work happens on the main thread in the next asynchronous pass,
// each ending in the save/load event (72) with {"id", "status", "error"}.
// Requests can be gathered into one named group; a group's files go into a
// folder of its name in the save area.
#include <cstdint>

#include "Files/Code/Value.h"
#include "Files/IO/HTTP_Req.h"

constexpr int32_t BUFFER_ASYNC_EVENT = 72;

struct AsyncFileRequest {
    AsyncFileRequest* next = nullptr;
    int32_t bufferIndex = -1;
    char* fileName = nullptr;  // owned copy
    uint8_t* data = nullptr;   // saves: owned copy of the bytes; loads: null
    int32_t size = 0;          // saves: bytes to write; loads: bytes to load, -1 for all
    int32_t offset = 0;        // saves: where the bytes came from; loads: where they go
    void* userData = nullptr;
    bool skip = false;
};

struct ASYNC_SAVE_LOAD_REQ_CONTEXT : HTTP_REQ_CONTEXT {
    // Takes the file list; linked at the head of the request list.
    ASYNC_SAVE_LOAD_REQ_CONTEXT(bool isSave, AsyncFileRequest* files, const char* groupName, ProcessCallback result,
                                void* userData, void* areaContext);
    ~ASYNC_SAVE_LOAD_REQ_CONTEXT() override;

    AsyncFileRequest* files = nullptr;
    char* groupName = nullptr;
    bool isSave = false;
    // 1 at creation; 0 once any file fails. (The request's own progress is
    // HTTP_REQ_CONTEXT::status.)
    int32_t status = 1;
    int32_t error = 0;
    bool noFolder = false;
    void* areaContext = nullptr;
};

// Request id, or -1 (also while a group is open: the request goes out at the
// group's end).
int32_t Buffer_SaveAsyncRequest(int32_t bufferIndex, const char* fileName, int32_t offset, int32_t size,
                                ProcessCallback result, void* userData, void* areaContext, bool grouped,
                                const char* groupName);
int32_t Buffer_LoadAsyncRequest(int32_t bufferIndex, const char* fileName, int32_t offset, int32_t size,
                                ProcessCallback result, void* userData, void* areaContext, bool grouped,
                                const char* groupName);
int32_t Buffer_AsyncSubmit(bool isSave, AsyncFileRequest* files, const char* groupName, ProcessCallback result,
                           void* areaContext, bool resetLists);
bool Buffer_AsyncGroupIsOpen();

// The poll step (file work) and the default result callback.
void Buffer_AsyncProcess(HTTP_REQ_CONTEXT* context);
int32_t Buffer_AsyncResult(HTTP_REQ_CONTEXT* context, void* userData, int32_t* asyncLoad);

// The group built-ins' bodies.
void Buffer_AsyncGroupBegin(const char* name);
int32_t Buffer_AsyncGroupEnd();
// 1 or 0 as the option's row says; unknown options print a console line.
int32_t Buffer_AsyncGroupOption(const char* option, const RValue* value);

// Drops one hold of a buffer (the load and HTTP response holds), with the
// console lines for a bad index, an empty slot and a count below zero.
void Buffer_DropUse(int32_t bufferIndex);

// Tests and game end: the group closed, pending lists and options cleared.
void Buffer_AsyncReset();
