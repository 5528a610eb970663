#pragma once
// Image decoders: PNG (libpng), QOI in its plain ("fioq") and bzip2-wrapped
// ("2zoq") forms, JPEG (libjpeg, 6b interface) and GIF (giflib), the header
// readers that report only an image's size, the halving of PNG images by the
// texture global scale, and the jobs that decode on a worker thread.
//
// Every decoder produces 32-bit pixels, bytes R, G, B, A, rows top first, no
// padding. The pixel blocks are memory-manager blocks owned by the caller
// (the shared PNG decoder's block excepted: FreePNGDecoder releases it).
//
// Images wider or taller than kImageMaxDimension are refused before any pixel
// block is allocated; the header readers still report their size.
#include <atomic>
#include <cstdint>

constexpr int32_t kImageMaxDimension = 16384;

// The number of times decoded PNG images are halved is the number of times the
// texture global scale can be halved down to 1. Written by the texture-page
// built-in, read by any decoding thread.
extern std::atomic<int32_t> g_TextureGlobalScale;

// ---------------------------------------------------------------- PNG

struct PNGDecoder {
    uint8_t error = 0;
    const uint8_t* data = nullptr;
    int32_t size = 0;
    int32_t width = 0, height = 0;
    void* png = nullptr;      // png_structp
    void* info = nullptr;     // png_infop
    void* endInfo = nullptr;  // png_infop
    uint8_t* pixels = nullptr;
    uint8_t** rows = nullptr;
    // Read position in data, and whether pixels was handed in by the caller.
    uint32_t position = 0;
    uint8_t pixelsHandedIn = 0;
};

bool ReadPNG(PNGDecoder* decoder);
bool ReadPNGInfo(PNGDecoder* decoder);
// Destroys a decoder's library structures and row table; its pixel block too
// unless keepPixels.
void PNGDecoder_Destroy(PNGDecoder* decoder, bool keepPixels);
// Main thread only: decodes into the shared decoder. Callers free the result
// with FreePNGDecoder before the next call.
uint8_t* DecodePNG(const void* data, uint32_t size, int32_t* width, int32_t* height, bool applyScale);
void FreePNGDecoder();
bool GetPNGSize(const void* data, uint32_t size, int32_t* width, int32_t* height);
// Box halving of 32-bit pixels; out may be in.
void Image_HalveBox(int32_t newWidth, int32_t newHeight, uint8_t* out, int32_t oldWidth, int32_t oldHeight,
                    const uint8_t* in);
// Halves the pixels in place as often as scale can be halved down to 1, while
// the image is at least 2 x 2.
void Image_HalveByScale(uint8_t* pixels, int32_t* width, int32_t* height, int32_t scale);

// ---------------------------------------------------------------- QOI

uint8_t* DecodeQOI(const void* data, uint32_t size, int32_t* width, int32_t* height);
bool GetQOISize(const void* data, uint32_t size, int32_t* width, int32_t* height);

// ---------------------------------------------------------------- JPEG and GIF

// A library error is written to standard error and raised as a runtime error
// on the main thread; off it, it goes to the debug console. Null on failure.
uint8_t* ReadJPEG(const void* data, uint32_t size, int32_t* width, int32_t* height);
bool GetJPEGSize(const void* data, uint32_t size, int32_t* width, int32_t* height);
uint8_t* ReadGIF(const void* data, uint32_t size, int32_t* width, int32_t* height, int32_t ignored, bool bleed);
bool GetGIFSize(const void* data, uint32_t size, int32_t* width, int32_t* height);

// The release entries of the QOI, JPEG, GIF and DDS pixel blocks.
void FreeQOIPixels(void* pixels);
void FreeJPEGPixels(void* pixels);
void FreeGIFPixels(void* pixels);
void FreeDDSPixels(void* pixels);

// ---------------------------------------------------------------- decode jobs

// The callback owns the pixel block (null, -1, -1 on failure) and frees it.
using DecodeCallback = void (*)(uint8_t* pixels, int32_t width, int32_t height, uint64_t userData);
using DecodeCallbackFlag = void (*)(uint8_t* pixels, int32_t width, int32_t height, uint64_t userData, uint8_t flag);

struct DecodeJob {
    const uint8_t* data;
    uint32_t size;
    uint8_t flag;
    void* callback;
    uint64_t userData;
};

// False when data, size or callback is missing, or the job manager refuses.
// flag: PNG halves by the texture global scale; QOI and JPEG pass it back.
bool DecodePNGAsync(const void* data, uint32_t size, DecodeCallback callback, uint64_t userData, int32_t token,
                    bool flag);
bool DecodeQOIAsync(const void* data, uint32_t size, DecodeCallbackFlag callback, uint64_t userData, int32_t token,
                    bool flag);
bool DecodeJPEGAsync(const void* data, uint32_t size, DecodeCallbackFlag callback, uint64_t userData, int32_t token,
                     bool flag);
bool DecodeGIFAsync(const void* data, uint32_t size, DecodeCallback callback, uint64_t userData, int32_t token,
                    bool flag);
