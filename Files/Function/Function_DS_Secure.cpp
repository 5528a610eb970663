// Secure map files: a map's JSON text, base64-encoded, behind an 80-digit
// prefix made from this machine's identifier. The prefix binds a file to the
// machine that wrote it and makes an edited file unreadable; the body itself
// is plain base64, not encrypted.
#include <cstdio>
#include <cstring>
#include <string>

#include "Files/Buffer/Digest.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/ArgGetters.h"
#include "Files/Code/Function.h"
#include "Files/Code/JsonConvert.h"
#include "Files/Code/String.h"
#include "Files/Code/Value.h"
#include "Files/Function/Function_DS.h"
#include "Files/Function/PlatformServices.h"
#include "Files/Support/DS_Handles.h"
#include "Files/Support/FileAreas.h"
#include "Platform/MemoryManager.h"

namespace {

// The three values the prefix is mixed with. Files written with other values
// do not load, so they never change.
constexpr int32_t kSelectorIndex = 7;
constexpr uint8_t kMixOddPosition = 0x5B;
constexpr uint8_t kMixEvenPosition = 0xA6;

// The SHA-1 of the text and its terminating zero, as 40 hexadecimal digits.
std::string TerminatedDigest(const std::string& text)
{
    Sha1Context context;
    Sha1_Init(&context);
    Sha1_Update(&context, text.c_str(), text.size() + 1);
    uint8_t digest[20];
    Sha1_Final(&context, digest);
    return Digest_Hex(digest, sizeof digest);
}

std::string BuildPrefix()
{
    const std::string id = Platform_GetUniqueDeviceId();
    const size_t length = id.size();
    const size_t position = static_cast<uint8_t>(id[kSelectorIndex % length]) % length;
    const uint8_t mix = (position & 1) != 0 ? kMixOddPosition : kMixEvenPosition;
    char number[4];
    std::snprintf(number, sizeof number, "%03d", int(static_cast<uint8_t>(id[position]) ^ mix));
    const std::string a = TerminatedDigest(id.substr(0, position) + number + id.substr(position));
    const std::string b = TerminatedDigest(number);
    std::string prefix;
    prefix.reserve(DS_SECURE_PREFIX_LENGTH);
    for (size_t group = 0; group < 40; group += 8) prefix += a.substr(group, 8) + b.substr(group, 8);
    return prefix;
}

void EmptyMapHandle(RValue& result) { DS_InitHandle(&result, DS_TAG_MAP, -1); }

// ds_map_secure_save (map, file name): real 0 in every case.
void F_MapSecureSave(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    RValue_SetReal(&result, 0);
    int32_t index = -1;
    {
        DsLock lock;
        if (DS_ArgMap(arguments, 0, &index) == nullptr) return;
    }
    const std::string name = ArgAsString(arguments, 1);
    const std::string text = DsMap_SecureText(index);
    WriteSaveFile(name.c_str(), text.data(), int32_t(text.size()));
}

// ds_map_secure_load (file name): a new map, or the empty map handle.
void F_MapSecureLoad(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    EmptyMapHandle(result);
    const std::string name = ArgAsString(arguments, 0);
    int32_t size = 0;
    char* bytes = LoadSaveFile(name.c_str(), &size);
    if (bytes == nullptr) return;
    const int32_t index = DsMap_FromSecureBytes(reinterpret_cast<const uint8_t*>(bytes), size);
    MemoryManager_Free(bytes);
    DS_InitHandle(&result, DS_TAG_MAP, index);
}

// ds_map_secure_save_buffer (map, buffer): the text written as one buffer_text
// value at the buffer's position; the result is the write's.
void F_MapSecureSaveBuffer(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    int32_t index = -1;
    {
        DsLock lock;
        if (DS_ArgMap(arguments, 0, &index) == nullptr) return;
    }
    const int32_t buffer = ArgAsInt32(arguments, 1);
    const std::string text = DsMap_SecureText(index);
    RValue value;
    RValue_InitString(&value, text.c_str());
    RValue_SetReal(&result, Buffer_WriteValue(buffer, buffer_text, &value));
    RValue_Release(&value);
}

// ds_map_secure_load_buffer (buffer): read from the buffer's position; an
// index outside the table quietly gives the empty map handle.
void F_MapSecureLoadBuffer(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    EmptyMapHandle(result);
    const auto index = int32_t(ArgAsRefIndexValidated(arguments, 0, REFTYPE_TAG_BUFFER, nullptr, true, false));
    IBuffer* buffer = GetIBuffer(index);
    if (buffer == nullptr || buffer->size < DS_SECURE_PREFIX_LENGTH) return;
    // Prefix and body are read as the buffer's position moves over them; the
    // body is at most the buffer's size less the prefix.
    std::string bytes(size_t(buffer->size), '\0');
    const int32_t prefix = buffer->ReadBytes(bytes.data(), 1, DS_SECURE_PREFIX_LENGTH);
    if (prefix < DS_SECURE_PREFIX_LENGTH) return;
    const int32_t body =
        buffer->ReadBytes(bytes.data() + DS_SECURE_PREFIX_LENGTH, 1, buffer->size - DS_SECURE_PREFIX_LENGTH);
    DS_InitHandle(&result, DS_TAG_MAP,
                  DsMap_FromSecureBytes(reinterpret_cast<const uint8_t*>(bytes.data()),
                                        int64_t(DS_SECURE_PREFIX_LENGTH) + body));
}

}  // namespace

char* DS_MakeSecurePrefix()
{
    const std::string prefix = BuildPrefix();
    auto* block = static_cast<char*>(
        MemoryManager_Allocate(DS_SECURE_PREFIX_LENGTH + 1, __FILE__, __LINE__, true));
    std::memcpy(block, prefix.data(), DS_SECURE_PREFIX_LENGTH);
    block[DS_SECURE_PREFIX_LENGTH] = '\0';
    return block;
}

bool DS_CheckSecurePrefix(const char* stored)
{
    if (stored == nullptr) return false;
    const std::string expected = BuildPrefix();
    bool same = true;
    for (int32_t group = 0; group < DS_SECURE_PREFIX_LENGTH; group += 8)
        same = std::memcmp(stored + group, expected.data() + group, 8) == 0 && same;
    return same;
}

std::string DsMap_SecureText(int32_t mapIndex)
{
    char* json = nullptr;
    DsMap_ToJsonText(mapIndex, &json);
    const std::string text = json != nullptr ? json : "{ }";
    MemoryManager_Free(json);
    // The text's zero byte is encoded too, so the decoded body is terminated.
    const int32_t length = int32_t(text.size()) + 1;
    const int32_t capacity = (4 * length + 4) / 3 + 4;
    std::string encoded(size_t(capacity), '\0');
    base64_encode(reinterpret_cast<const uint8_t*>(text.c_str()), length, encoded.data(), capacity);
    char* prefix = DS_MakeSecurePrefix();
    std::string whole(prefix, DS_SECURE_PREFIX_LENGTH);
    MemoryManager_Free(prefix);
    whole += encoded.c_str();
    return whole;
}

int32_t DsMap_FromSecureBytes(const uint8_t* bytes, int64_t length)
{
    if (bytes == nullptr || length < DS_SECURE_PREFIX_LENGTH) return -1;
    if (!DS_CheckSecurePrefix(reinterpret_cast<const char*>(bytes))) return -1;
    // The body is outside input: it is copied into a terminated text, decoded
    // no further than its own bytes, and the decoded text terminated by us.
    const std::string body(reinterpret_cast<const char*>(bytes) + DS_SECURE_PREFIX_LENGTH,
                           size_t(length - DS_SECURE_PREFIX_LENGTH));
    const int32_t decodedSize = Base64_DecodedSize(body.c_str());
    std::string decoded(size_t(decodedSize) + 1, '\0');
    const int32_t written =
        base64_decode(body.c_str(), decodedSize, reinterpret_cast<uint8_t*>(decoded.data()), false);
    decoded[size_t(written)] = '\0';
    return DsMap_FromJsonText(decoded.c_str(), -1);
}

void DsSecure_RegisterFunctions()
{
    Function_Register("ds_map_secure_save", F_MapSecureSave, 2, true);
    Function_Register("ds_map_secure_load", F_MapSecureLoad, 1, true);
    Function_Register("ds_map_secure_save_buffer", F_MapSecureSaveBuffer, 2, true);
    Function_Register("ds_map_secure_load_buffer", F_MapSecureLoadBuffer, 1, true);
}
