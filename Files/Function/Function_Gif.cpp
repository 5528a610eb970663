// Animated GIFs recorded from surfaces. Each open GIF is a giflib encoder
// writing into a growing byte buffer of the buffer table; frames are the
// GIF's size, every one with a local colour map (the fixed 8-8-4 palette or
// one learnt from the frame), a looping "NETSCAPE2.0" block and a graphics
// control block carrying the delay. Saving writes the whole file into the
// buffer, then into a file or into the caller's hands.
#include "Files/Function/Function_Gif.h"

#include <gif_lib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/ArgGetters.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/Function.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/Value.h"
#include "Files/Debug/DebugConsole.h"
#include "Files/Function/GifQuantiser.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/TexturePage.h"
#include "Files/Graphics_API/DirectX11/Graphics_DX11.h"
#include "Platform/MemoryManager.h"

namespace {

// GIF screens are 16-bit sizes.
constexpr int32_t kLargestSide = 65535;

std::vector<GifFileType*> g_gifs;

// The buffer an encoder writes into: its slot in the buffer table and the
// buffer made there, so that a slot emptied and taken by another buffer in
// the meantime is never written or freed.
struct GifOutput {
    int32_t index;
    IBuffer* buffer;
};

int32_t BufferOf(const GifFileType* gif) { return static_cast<const GifOutput*>(gif->UserData)->index; }

// The GIF's buffer while its slot still holds it, else null.
IBuffer* LiveBufferOf(const GifFileType* gif)
{
    const auto* output = static_cast<const GifOutput*>(gif->UserData);
    IBuffer* buffer = GetIBuffer(output->index);
    return buffer == output->buffer ? buffer : nullptr;
}

// giflib's output: appended to the GIF's buffer; a buffer that is gone or
// cannot grow takes nothing, which giflib reports as a failed write.
int WriteToBuffer(GifFileType* gif, const GifByteType* bytes, int count)
{
    IBuffer* buffer = LiveBufferOf(gif);
    if (buffer == nullptr || buffer->WriteArray(buffer_u8, bytes, count) != BUFFER_OK) return 0;
    return count;
}

// Closes an encoder that has not written the whole file (writing at most the
// trailer) and frees its output record; the buffer's bytes stay. giflib's
// close frees the screen map it holds but not the saved images, and a write
// that got past the screen descriptor holds a copy of the map we made.
void CloseEncoder(GifFileType* gif, ColorMapObject* screenMap)
{
    auto* output = static_cast<GifOutput*>(gif->UserData);
    if (gif->SColorMap != screenMap) GifFreeMapObject(screenMap);
    GifFreeSavedImages(gif);
    int error = 0;
    EGifCloseFile(gif, &error);
    delete output;
}

ColorMapObject* FixedPalette()
{
    GifColorType colours[256];
    for (int32_t r = 0; r < 8; ++r)
        for (int32_t g = 0; g < 8; ++g)
            for (int32_t b = 0; b < 4; ++b) {
                GifColorType& c = colours[r * 32 + g * 4 + b];
                c.Red = GifByteType((r + 0.5) * 255.0 / 8.0);
                c.Green = GifByteType((g + 0.5) * 255.0 / 8.0);
                c.Blue = GifByteType((b + 0.5) * 255.0 / 4.0);
            }
    return GifMakeMapObject(256, colours);
}

uint8_t FixedIndex(uint32_t rgb)
{
    const uint32_t red = rgb & 0xFF, green = rgb >> 8 & 0xFF, blue = rgb >> 16 & 0xFF;
    return uint8_t((red >> 5) * 32 + (green >> 5) * 4 + (blue >> 6));
}

GifFileType* GifAt(int32_t id) { return id >= 0 && id < int32_t(g_gifs.size()) ? g_gifs[size_t(id)] : nullptr; }

// The three blocks every frame carries: loop forever, then the delay.
bool AddFrameBlocks(SavedImage* image, int32_t delay)
{
    static const char kNetscape[] = "NETSCAPE2.0";
    unsigned char loop[3] = {1, 0, 0};
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSAL_UNSPECIFIED;
    control.UserInputFlag = false;
    control.DelayTime = delay;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    unsigned char controlBytes[4];
    const size_t controlLength = EGifGCBToExtension(&control, controlBytes);
    return GifAddExtensionBlock(&image->ExtensionBlockCount, &image->ExtensionBlocks, APPLICATION_EXT_FUNC_CODE, 11,
                                reinterpret_cast<unsigned char*>(const_cast<char*>(kNetscape))) == GIF_OK &&
           GifAddExtensionBlock(&image->ExtensionBlockCount, &image->ExtensionBlocks, CONTINUE_EXT_FUNC_CODE, 3,
                                loop) == GIF_OK &&
           GifAddExtensionBlock(&image->ExtensionBlockCount, &image->ExtensionBlocks, GRAPHICS_EXT_FUNC_CODE,
                                unsigned(controlLength), controlBytes) == GIF_OK;
}

// Writes the whole file into the GIF's buffer and closes the encoder, which
// leaves the slot; the buffer index, or -1 (buffer freed) when giflib failed.
int32_t Finish(int32_t id)
{
    GifFileType* gif = g_gifs[size_t(id)];
    g_gifs[size_t(id)] = nullptr;
    auto* output = static_cast<GifOutput*>(gif->UserData);
    const GifOutput kept = *output;
    ColorMapObject* screenMap = gif->SColorMap;
    GifFileType images{};
    images.SavedImages = gif->SavedImages;
    images.ImageCount = gif->ImageCount;
    // The whole-file write closes the encoder when it succeeds, leaving the
    // saved images and the screen map it copied to us; a failed write stops
    // before the close.
    if (EGifSpew(gif) == GIF_OK) {
        GifFreeSavedImages(&images);
        GifFreeMapObject(screenMap);
        delete output;
        return kept.index;
    }
    const bool live = LiveBufferOf(gif) != nullptr;
    CloseEncoder(gif, screenMap);
    if (live) Buffer_Free(kept.index);
    return -1;
}

void GifOpen(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* a)
{
    RValue_SetReal(&result, -1);
    if (argc < 2) {
        RuntimeError("gif_open: must specify dimensions for gif");
        return;
    }
    const int32_t background = argc > 2 ? FixedIndex(ArgAsUInt32(a, 2)) : 0;
    RValue_SetReal(&result, Gif_Open(ArgAsInt32(a, 0), ArgAsInt32(a, 1), background));
}

void GifAddSurface(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* a)
{
    RValue_SetReal(&result, -1);
    const int32_t x = argc >= 5 ? ArgAsInt32(a, 3) : 0;
    const int32_t y = argc >= 5 ? ArgAsInt32(a, 4) : 0;
    const bool quantise = argc >= 6 ? ArgAsInt32(a, 5) != 0 : true;
    const int32_t id = ArgAsInt32(a, 0);
    if (GifAt(id) == nullptr) return;
    const int32_t surface =
        int32_t(uint32_t(uint64_t(ArgAsRefIndexValidated(a, 1, REFTYPE_TAG_SURFACE, nullptr, true, false))));
    if (!Surface_Exists(surface)) return;
    const uint32_t format = Surface_GetFormat(surface);
    if (format != SURFACE_RGBA8UNORM) {
        DebugConsole().Output("gif_add_surface - can't add surface with format %s, must be %s\n",
                              SurfaceFormat_GetName(format), SurfaceFormat_GetName(SURFACE_RGBA8UNORM));
        return;
    }
    const int32_t delay = ArgAsInt32(a, 2);
    const int32_t width = Surface_GetWidth(surface), height = Surface_GetHeight(surface);
    GPUTexture* texture = Texture_GetGPUTexture(Surface_GetTexture(surface));
    uint8_t* pixels =
        texture != nullptr && width > 0 && height > 0 ? Graphics::ReadTexturePixels(texture, 0, 0, width, height) : nullptr;
    if (pixels == nullptr) {
        RValue_SetReal(&result, 0);
        return;
    }
    // The read-back is byte-ordered red, green, blue, alpha.
    std::vector<uint32_t> words(size_t(width) * size_t(height));
    std::memcpy(words.data(), pixels, words.size() * 4);
    MemoryManager_Free(pixels);
    RValue_SetReal(&result, Gif_AddFrame(id, words.data(), width, height, delay, x, y, quantise) ? 0 : -1);
}

void GifSave(RValue& result, CInstance*, CInstance*, int32_t, RValue* a)
{
    RValue_SetReal(&result, -1);
    const int32_t id = ArgAsInt32(a, 0);
    if (GifAt(id) == nullptr) return;
    const char* file = ArgAsString(a, 1);
    const int32_t buffer = Finish(id);
    if (buffer < 0) return;
    const bool saved = GetIBuffer(buffer)->Save(file, 0, -1);
    Buffer_Delete(buffer);
    if (saved) RValue_SetReal(&result, 0);
}

void GifSaveBuffer(RValue& result, CInstance*, CInstance*, int32_t, RValue* a)
{
    RValue_SetReal(&result, -1);
    const int32_t id = ArgAsInt32(a, 0);
    if (GifAt(id) != nullptr) RValue_SetReal(&result, Finish(id));
}

}  // namespace

int32_t Gif_Open(int32_t width, int32_t height, int32_t backgroundIndex)
{
    if (width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide) return -1;
    size_t slot = 0;
    while (slot < g_gifs.size() && g_gifs[slot] != nullptr) ++slot;
    if (slot == g_gifs.size()) g_gifs.resize(g_gifs.empty() ? 1 : g_gifs.size() * 2, nullptr);
    const int32_t buffer = Buffer_Create(16384, buffer_grow, 1);
    if (buffer < 0) return -1;
    auto* output = new GifOutput{buffer, GetIBuffer(buffer)};
    int error = 0;
    GifFileType* gif = EGifOpen(output, &WriteToBuffer, &error);
    if (gif == nullptr) {
        delete output;
        Buffer_Free(buffer);
        return -1;
    }
    gif->SWidth = width;
    gif->SHeight = height;
    gif->SColorResolution = 8;
    gif->SBackGroundColor = backgroundIndex;
    gif->SColorMap = FixedPalette();
    g_gifs[slot] = gif;
    return int32_t(slot);
}

bool Gif_AddFrame(int32_t id, const uint32_t* pixels, int32_t surfaceWidth, int32_t surfaceHeight, int32_t delay,
                  int32_t x, int32_t y, bool quantise)
{
    GifFileType* gif = GifAt(id);
    if (gif == nullptr) return false;
    const int32_t width = gif->SWidth, height = gif->SHeight;
    const size_t count = size_t(width) * size_t(height);
    // The window of the surface the frame shows; 0 (black) outside it.
    auto at = [&](int32_t column, int32_t row, uint32_t outside) {
        const int64_t sx = int64_t(x) + column, sy = int64_t(y) + row;
        if (sx < 0 || sy < 0 || sx >= surfaceWidth || sy >= surfaceHeight) return outside;
        return pixels[size_t(sy) * size_t(surfaceWidth) + size_t(sx)];
    };
    auto* raster = static_cast<GifByteType*>(std::malloc(count));
    if (raster == nullptr) return false;
    std::memset(raster, gif->SBackGroundColor, count);
    ColorMapObject* map = nullptr;
    if (quantise) {
        std::vector<uint32_t> block(count);
        for (int32_t row = 0; row < height; ++row)
            for (int32_t column = 0; column < width; ++column)
                block[size_t(row) * size_t(width) + size_t(column)] = at(column, row, 0);
        if (count < size_t(GifQuantiser::kMinimumPixels)) RuntimeError("Gif too small");
        GifQuantiser quantiser;
        quantiser.Learn(block.data(), int32_t(count));
        GifColorType colours[GifQuantiser::kNeurons];
        for (int32_t i = 0; i < GifQuantiser::kNeurons; ++i) {
            const uint8_t* c = quantiser.Colour(i);
            colours[i] = GifColorType{c[0], c[1], c[2]};
        }
        map = GifMakeMapObject(256, colours);
        for (size_t i = 0; i < count; ++i) {
            const uint32_t p = block[i];
            raster[i] = quantiser.Map(uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16));
        }
    } else {
        map = GifMakeMapObject(256, gif->SColorMap->Colors);
        for (int32_t row = 0; row < height; ++row)
            for (int32_t column = 0; column < width; ++column) {
                const int64_t sx = int64_t(x) + column, sy = int64_t(y) + row;
                if (sx < 0 || sy < 0 || sx >= surfaceWidth || sy >= surfaceHeight) continue;
                raster[size_t(row) * size_t(width) + size_t(column)] = FixedIndex(at(column, row, 0));
            }
    }
    // The encoder's new image takes over the map, the raster and the blocks.
    SavedImage* image = map != nullptr ? GifMakeSavedImage(gif, nullptr) : nullptr;
    if (image == nullptr) {
        GifFreeMapObject(map);
        std::free(raster);
        return false;
    }
    image->ImageDesc.Left = 0;
    image->ImageDesc.Top = 0;
    image->ImageDesc.Width = width;
    image->ImageDesc.Height = height;
    image->ImageDesc.Interlace = false;
    image->ImageDesc.ColorMap = map;
    image->RasterBits = raster;
    return AddFrameBlocks(image, delay);
}

void Gif_CloseAll()
{
    for (GifFileType*& gif : g_gifs) {
        if (gif == nullptr) continue;
        const int32_t buffer = LiveBufferOf(gif) != nullptr ? BufferOf(gif) : -1;
        CloseEncoder(gif, gif->SColorMap);
        if (buffer >= 0) Buffer_Free(buffer);
        gif = nullptr;
    }
    g_gifs.clear();
}

void Gif_RegisterBuiltins()
{
    Function_Register("gif_open", &GifOpen, -1);
    Function_Register("gif_add_surface", &GifAddSurface, 3);
    Function_Register("gif_save", &GifSave, 2);
    Function_Register("gif_save_buffer", &GifSaveBuffer, 1);
}
