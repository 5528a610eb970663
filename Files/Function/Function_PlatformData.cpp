// Links (url_open and its forms), the string and file digests and the base64
// text conversions of the platform-service family.
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "Files/Buffer/Digest.h"
#include "Files/Code/ArgGetters.h"
#include "Files/Code/Function.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/String.h"
#include "Files/Code/Value.h"
#include "Files/Function/Function_Platform.h"
#include "Files/Function/PlatformServices.h"
#include "Platform/MemoryManager.h"
#include "Files/Run/CommandLine.h"
#include "Files/Support/FileAreas.h"
#include "Files/Support/Utf8.h"

namespace {

#define PFN(name) void name(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* a)

// ---- Links.
void UrlOpen(RValue& result, int32_t argc, RValue* a)
{
    if (g_RunOptions.wallpaper) {
        RuntimeError("Error :: %s invalid in a Live Wallpaper\n", "url_open");
        return;
    }
    RValue_SetReal(&result, 0.0);
    if (argc != 1) {
        RuntimeError("Illegal argument count");
        return;
    }
    if (RValue_Kind(&a[0]) != VALUE_STRING) {
        RuntimeError("Illegal argument type");
        return;
    }
    const char* t = RValue_StringTextOrEmpty(&a[0]);
    const char* colon = std::strchr(t, ':');
    if (colon == nullptr || colon - t == 1) {
        std::string path;
        if (SaveFileExists(t))
            ResolveSavePath(path, t);
        else if (BundleFileExists(t))
            ResolveBundlePath(path, t);
        else {
            RuntimeError(
                "Protocol missing from URL. Should start with http, https, mailto etc or reference a saved or "
                "included file.");
            return;
        }
        if (!path.empty()) {
            // An area path is absolute: "file://" and the path give the three slashes of a local file.
            RValue_SetReal(&result, OpenURL(("file://" + path).c_str()));
            return;
        }
    }
    if (strncasecmp(t, "file:/", 6) == 0 || strncasecmp(t, "javascript:", 11) == 0) {
        RuntimeError("Requested URI protocol is not supported.");
        return;
    }
    RValue_SetReal(&result, OpenURL(t));
}

PFN(UrlOpenFn) { UrlOpen(result, argc, a); }

// The target window and the options are never read.
void UrlOpenAs(const char* name, RValue& result, int32_t argc, RValue* a)
{
    if (g_RunOptions.wallpaper) {
        RuntimeError("Error :: %s invalid in a Live Wallpaper\n", name);
        return;
    }
    UrlOpen(result, argc <= 0 ? argc : 1, a);
}
PFN(UrlOpenExt) { UrlOpenAs("url_open_ext", result, argc, a); }
PFN(UrlOpenFull) { UrlOpenAs("url_open_full", result, argc, a); }
PFN(UrlGetDomain) { RValue_AssignString(&result, "localhost"); }

// ---- Digests.
struct Digester {
    bool sha1;
    Md5Context md5;
    Sha1Context sha;
    explicit Digester(bool useSha1) : sha1(useSha1)
    {
        if (sha1)
            Sha1_Init(&sha);
        else
            Md5_Init(&md5);
    }
    void Update(const void* bytes, size_t length)
    {
        if (sha1)
            Sha1_Update(&sha, bytes, length);
        else
            Md5_Update(&md5, bytes, length);
    }
    // MD5 bytes as "%02x" each; SHA-1 words as "%08x" each, which is the same
    // big-endian digit order.
    std::string Hex()
    {
        uint8_t digest[20] = {};
        if (sha1) {
            Sha1_Final(&sha, digest);
            return Digest_Hex(digest, 20);
        }
        Md5_Final(&md5, digest);
        return Digest_Hex(digest, 16);
    }
};

void DigestUtf8(RValue& result, RValue* a, bool sha1)
{
    const char* text = ArgAsString(a, 0);
    Digester d(sha1);
    d.Update(text, std::strlen(text));
    RValue_AssignString(&result, d.Hex().c_str());
}

// Each code point as one 16-bit little-endian unit; one above U+FFFF as its
// low 16 bits, then the bits above bit 15 (not a surrogate pair).
void DigestUnicode(RValue& result, RValue* a, bool sha1)
{
    const char* cursor = ArgAsString(a, 0);
    Digester d(sha1);
    for (uint32_t c = UTF8_NextChar(&cursor); c != 0; c = UTF8_NextChar(&cursor)) {
        uint8_t unit[4] = {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), uint8_t(c >> 24)};
        d.Update(unit, 2);
        if (c >= 0x10000) d.Update(unit + 2, 2);
    }
    RValue_AssignString(&result, d.Hex().c_str());
}

// The save area wins over the bundle; a file found in neither, or that cannot
// be read after all, gives the empty text.
void DigestFile(RValue& result, RValue* a, bool sha1)
{
    const char* name = ArgAsString(a, 0);
    Digester d(sha1);
    if (SaveFileExists(name)) {
        std::string path;
        ResolveSavePath(path, name);
        FILE* file = path.empty() ? nullptr : FOpenUTF8(path.c_str(), "rb");
        if (file == nullptr) {
            RValue_AssignString(&result, "");
            return;
        }
        uint8_t piece[2048];
        size_t got = 0;
        while ((got = std::fread(piece, 1, sizeof piece, file)) > 0) d.Update(piece, got);
        std::fclose(file);
    } else if (BundleFileExists(name)) {
        int32_t size = 0;
        char* bytes = LoadBundleFile(name, &size);
        if (bytes == nullptr) {
            RValue_AssignString(&result, "");
            return;
        }
        d.Update(bytes, size_t(size));
        MemoryManager_Free(bytes);
    } else {
        RValue_AssignString(&result, "");
        return;
    }
    RValue_AssignString(&result, d.Hex().c_str());
}

PFN(Md5StringUtf8) { DigestUtf8(result, a, false); }
PFN(Md5StringUnicode) { DigestUnicode(result, a, false); }
PFN(Md5File) { DigestFile(result, a, false); }
PFN(Sha1StringUtf8) { DigestUtf8(result, a, true); }
PFN(Sha1StringUnicode) { DigestUnicode(result, a, true); }
PFN(Sha1File) { DigestFile(result, a, true); }

PFN(Base64Encode)
{
    const char* text = ArgAsString(a, 0);
    const size_t n = std::strlen(text);
    std::vector<char> out(4 * ((n + 2) / 3) + 1);
    base64_encode(reinterpret_cast<const uint8_t*>(text), int32_t(n), out.data(), int32_t(out.size()));
    RValue_AssignString(&result, out.data());
}

// Decoded bytes that hold a zero byte come back cut there.
PFN(Base64Decode)
{
    const char* text = ArgAsString(a, 0);
    const size_t n = std::strlen(text);
    std::vector<uint8_t> out(3 * n / 4 + 4, 0);
    base64_decode(text, int32_t(out.size() - 1), out.data(), true);
    RValue_AssignString(&result, reinterpret_cast<const char*>(out.data()));
}

#undef PFN

}  // namespace

void PlatformLinks_Register()
{
    Function_Register("url_open", UrlOpenFn, 1);
    Function_Register("url_open_ext", UrlOpenExt, 2);
    Function_Register("url_open_full", UrlOpenFull, 3);
    Function_Register("url_get_domain", UrlGetDomain, 1);
}

void PlatformDigests_Register()
{
    Function_Register("base64_encode", Base64Encode, 1);
    Function_Register("base64_decode", Base64Decode, 1);
    Function_Register("md5_string_unicode", Md5StringUnicode, 1);
    Function_Register("md5_string_utf8", Md5StringUtf8, 1);
    Function_Register("md5_file", Md5File, 1);
    Function_Register("sha1_string_unicode", Sha1StringUnicode, 1);
    Function_Register("sha1_string_utf8", Sha1StringUtf8, 1);
    Function_Register("sha1_file", Sha1File, 1);
}
