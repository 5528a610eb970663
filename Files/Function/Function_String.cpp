// The string built-ins: measuring, searching, cutting, editing, case and
// filters, trimming, splitting, joining and iterating over UTF-8 texts.
#include "Files/Function/Function_String.h"

#include <cstring>
#include <vector>

#include "Files/Code/ArgGetters.h"
#include "Files/Code/Array.h"
#include "Files/Code/Function.h"
#include "Files/Code/Method.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/String.h"
#include "Files/Code/TextBuffer.h"
#include "Files/Code/Value.h"
#include "Files/Function/ArrayRange.h"
#include "Files/Function/FunctionSupport.h"
#include "Files/Support/Utf8.h"

namespace {

// A text argument with its byte length.
struct Text {
    const char* begin;
    const char* end;
    size_t Length() const { return size_t(end - begin); }
};

Text TextArg(const RValue* args, int32_t index)
{
    const char* text = ArgAsString(args, index);
    return Text{text, text + std::strlen(text)};
}

// The point after stepping n characters from p; `reachedEnd` says whether the
// end of the text was met before all n steps were taken.
const char* StepCharacters(const char* p, int64_t n, bool* reachedEnd)
{
    for (int64_t i = 0; i < n; ++i) {
        if (*p == '\0') {
            if (reachedEnd != nullptr) *reachedEnd = true;
            return p;
        }
        p = UTF8_Step(p);
    }
    if (reachedEnd != nullptr) *reachedEnd = false;
    return p;
}

bool MatchesAt(const char* p, const char* end, const Text& sub)
{
    return size_t(end - p) >= sub.Length() && std::memcmp(p, sub.begin, sub.Length()) == 0;
}

// ---- Character access and copying.

void F_StringLength(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_SetReal(&result, double(UTF8_Length(ArgAsString(args, 0))));
}

void F_StringByteLength(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_SetReal(&result, double(std::strlen(ArgAsString(args, 0))));
}

void F_StringCharAt(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const char* text = ArgAsString(args, 0);
    int32_t n = ArgAsInt32(args, 1);
    bool reachedEnd;
    const char* p = StepCharacters(text, n > 1 ? int64_t(n) - 1 : 0, &reachedEnd);
    if (reachedEnd) return SetResultText(&result, g_EmptyText, 0);
    SetResultText(&result, p, size_t(UTF8_Step(p) - p));
}

void F_StringOrdAt(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const char* text = ArgAsString(args, 0);
    int32_t n = ArgAsInt32(args, 1);
    bool reachedEnd;
    const char* p = StepCharacters(text, n > 1 ? int64_t(n) - 1 : 0, &reachedEnd);
    RValue_SetReal(&result, reachedEnd ? -1.0 : double(UTF8_DecodeChar(p)));
}

void F_StringByteAt(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    Text text = TextArg(args, 0);
    int32_t n = ArgAsInt32(args, 1);
    int64_t index = n > 1 ? int64_t(n) - 1 : 0;
    int64_t last = int64_t(text.Length()) - 1;
    if (index > last) index = last;
    // An empty text has no byte to give; its terminator's 0 stands in.
    RValue_SetReal(&result, index < 0 ? 0.0 : double(uint8_t(text.begin[index])));
}

void F_StringSetByteAt(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    Text text = TextArg(args, 0);
    int32_t n = ArgAsInt32(args, 1);
    int32_t byte = ArgAsInt32(args, 2);
    StringBuilder copy;
    copy.Append(text.begin, text.Length());
    int64_t index = int64_t(n) - 1;
    if (index < 0 || index >= int64_t(text.Length())) {
        copy.MoveInto(&result);
        RuntimeError("string_set_byte_at : index beyond end of string");
        return;
    }
    char* data = copy.MutableData();
    data[index] = char(uint8_t(byte));
    // Writing 0 ends the text there.
    SetResultText(&result, data, std::strlen(data));
}

void F_StringCopy(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const char* text = ArgAsString(args, 0);
    int32_t n = ArgAsInt32(args, 1);
    int32_t count = ArgAsInt32(args, 2);
    bool reachedEnd;
    const char* from = StepCharacters(text, n > 1 ? int64_t(n) - 1 : 0, &reachedEnd);
    if (reachedEnd) return SetResultText(&result, g_EmptyText, 0);
    const char* to = StepCharacters(from, count > 0 ? count : 0, nullptr);
    SetResultText(&result, from, size_t(to - from));
}

// ---- Searching.

// The first match at or after p (a character start numbered `number`), or 0.
int64_t SearchForward(const char* p, int64_t number, const Text& text, const Text& sub)
{
    while (size_t(text.end - p) >= sub.Length()) {
        if (std::memcmp(p, sub.begin, sub.Length()) == 0) return number;
        if (*p == '\0') break;
        p = UTF8_Step(p);
        ++number;
    }
    return 0;
}

// The last match at or before the candidate p (numbered `number`), moving back
// one character at a time; a candidate with too few bytes left never matches.
int64_t SearchBackward(const char* p, int64_t number, const Text& text, const Text& sub)
{
    for (;;) {
        if (MatchesAt(p, text.end, sub)) return number;
        if (p <= text.begin) return 0;
        p = UTF8_StepBack(text.begin, p);
        --number;
    }
}

void F_StringPos(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    Text sub = TextArg(args, 0);
    Text text = TextArg(args, 1);
    if (text.Length() < sub.Length()) return RValue_SetReal(&result, 0.0);
    RValue_SetReal(&result, double(SearchForward(text.begin, 1, text, sub)));
}

void F_StringPosExt(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    Text sub = TextArg(args, 0);
    Text text = TextArg(args, 1);
    int32_t start = ArgAsInt32(args, 2);
    if (start < 0 || text.Length() < sub.Length()) return RValue_SetReal(&result, 0.0);
    const char* p = StepCharacters(text.begin, start > 1 ? int64_t(start) - 1 : 0, nullptr);
    RValue_SetReal(&result, double(SearchForward(p, start > 1 ? start : 1, text, sub)));
}

void F_StringLastPos(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    Text sub = TextArg(args, 0);
    Text text = TextArg(args, 1);
    if (text.Length() < sub.Length()) return RValue_SetReal(&result, 0.0);
    int32_t count = UTF8_Length(text.begin);
    if (sub.Length() == 0) return RValue_SetReal(&result, double(count));
    const char* last = UTF8_StepBack(text.begin, text.end);
    RValue_SetReal(&result, double(SearchBackward(last, count, text, sub)));
}

void F_StringLastPosExt(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    Text sub = TextArg(args, 0);
    Text text = TextArg(args, 1);
    int32_t start = ArgAsInt32(args, 2);
    if (start < 0 || text.Length() < sub.Length()) return RValue_SetReal(&result, 0.0);
    if (start <= 1) {
        // Only the first character is a candidate, numbered with the start itself.
        return RValue_SetReal(&result, MatchesAt(text.begin, text.end, sub) ? double(start) : 0.0);
    }
    // Forward to the start, counting the steps actually taken: at the end of the
    // text the candidate is numbered one past the last character.
    const char* p = text.begin;
    int64_t number = 1;
    for (int64_t i = 0; i < int64_t(start) - 1 && *p != '\0'; ++i) {
        p = UTF8_Step(p);
        ++number;
    }
    RValue_SetReal(&result, double(SearchBackward(p, number, text, sub)));
}

void F_StringCount(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    Text sub = TextArg(args, 0);
    Text text = TextArg(args, 1);
    int64_t count = 0;
    for (const char* p = text.begin; *p != '\0'; p = UTF8_Step(p))
        if (MatchesAt(p, text.end, sub)) ++count;
    RValue_SetReal(&result, double(count));
}

void F_StringStartsWith(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    Text text = TextArg(args, 0);
    Text sub = TextArg(args, 1);
    RValue_SetBool(&result, MatchesAt(text.begin, text.end, sub));
}

void F_StringEndsWith(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    Text text = TextArg(args, 0);
    Text sub = TextArg(args, 1);
    bool ends = text.Length() >= sub.Length() && std::memcmp(text.end - sub.Length(), sub.begin, sub.Length()) == 0;
    RValue_SetBool(&result, ends);
}

// ---- Editing.

void F_StringDelete(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    Text text = TextArg(args, 0);
    int32_t n = ArgAsInt32(args, 1);
    int32_t count = ArgAsInt32(args, 2);
    double length = double(UTF8_Length(text.begin));
    if (length == 0) return SetResultText(&result, text.begin, text.Length());
    // 0 and 1 both name the first character; negative positions count from the end.
    double i = n > 0 ? double(n) - 1.0 : double(n);
    double s = i >= 0 ? (i < length - 1 ? i : length - 1) : (i + length > 0 ? i + length : 0);
    double k;
    if (count >= 0) {
        k = double(count) < length - s ? double(count) : length - s;
    } else {
        k = -double(count) < s + 1 ? -double(count) : s + 1;
        s = s - k + 1;
    }
    const char* from = StepCharacters(text.begin, int64_t(s), nullptr);
    const char* to = StepCharacters(from, int64_t(k), nullptr);
    StringBuilder out;
    if (!out.Reserve(int64_t(text.Length()))) return;
    out.Append(text.begin, from);
    out.Append(to, text.end);
    out.MoveInto(&result);
}

void F_StringInsert(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    Text sub = TextArg(args, 0);
    Text text = TextArg(args, 1);
    int32_t n = ArgAsInt32(args, 2);
    const char* at = StepCharacters(text.begin, n > 1 ? int64_t(n) - 1 : 0, nullptr);
    StringBuilder out;
    if (!out.Reserve(int64_t(text.Length()) + int64_t(sub.Length()))) return;
    out.Append(text.begin, at);
    out.Append(sub.begin, sub.Length());
    out.Append(at, text.end);
    out.MoveInto(&result);
}

void ReplaceBuiltin(RValue& result, RValue* args, bool firstOnly)
{
    const char* text = ArgAsString(args, 0);
    const char* sub = ArgAsString(args, 1);
    const char* replacement = ArgAsString(args, 2);
    StringBuilder out;
    String_Replace(out.Buffer(), text, sub, replacement, firstOnly);
    out.MoveInto(&result);
}

void F_StringReplace(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    ReplaceBuiltin(result, args, true);
}
void F_StringReplaceAll(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    ReplaceBuiltin(result, args, false);
}

void F_StringRepeat(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    Text text = TextArg(args, 0);
    int32_t count = ArgAsInt32(args, 1);
    StringBuilder out;
    if (count > 0 && text.Length() > 0) {
        if (!out.Reserve(int64_t(text.Length()) * count)) return;
        for (int32_t i = 0; i < count; ++i) out.Append(text.begin, text.Length());
    }
    out.MoveInto(&result);
}

void F_StringHashToNewline(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    Text text = TextArg(args, 0);
    StringBuilder out;
    if (!out.Reserve(int64_t(text.Length()))) return;
    bool afterBackslash = false;
    for (const char* p = text.begin; *p != '\0';) {
        const char* next = UTF8_Step(p);
        if (*p == '#') {
            if (afterBackslash) {
                out.Trim(1);  // "\#" is a plain #
                out.Append("#", 1);
            } else {
                out.Append("\r\n", 2);
            }
            afterBackslash = false;
        } else {
            out.Append(p, next);
            afterBackslash = *p == '\\';
        }
        p = next;
    }
    out.MoveInto(&result);
}

// ---- Case conversion and filters.

void ConvertCase(RValue& result, RValue* args, bool toLower)
{
    Text text = TextArg(args, 0);
    StringBuilder out;
    if (!out.Reserve(int64_t(text.Length()))) return;
    for (const char* p = text.begin; *p != '\0';) {
        const char* next = p;
        uint32_t code = UTF8_NextChar(&next);
        bool convert = code <= 0xFFFF && (toLower ? UTF8_IsUpperCode(code) : UTF8_IsLowerCode(code));
        uint32_t mapped = convert ? (toLower ? UTF8_ToLowerCode(code) : UTF8_ToUpperCode(code)) : code;
        if (mapped != code)
            out.AppendChar(mapped);  // with its own length, which may differ from the original's
        else
            out.Append(p, next);  // unchanged characters keep their bytes
        p = next;
    }
    out.MoveInto(&result);
}

void F_StringLower(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) { ConvertCase(result, args, true); }
void F_StringUpper(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) { ConvertCase(result, args, false); }

bool IsAsciiLetter(uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// Keeps the one-byte characters that pass the test; longer characters are dropped.
template <bool (*Keep)(uint8_t)>
void F_Filter(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    Text text = TextArg(args, 0);
    StringBuilder out;
    if (!out.Reserve(int64_t(text.Length()))) return;
    for (const char* p = text.begin; *p != '\0'; p = UTF8_Step(p))
        if (Keep(uint8_t(*p))) out.Append(p, 1);
    out.MoveInto(&result);
}

bool KeepLetter(uint8_t c) { return IsAsciiLetter(c); }
bool KeepDigit(uint8_t c) { return IsAsciiDigit(c); }
bool KeepLetterOrDigit(uint8_t c) { return IsAsciiLetter(c) || IsAsciiDigit(c); }

// ---- Trimming.

const char* SkipLeadingSpace(const char* p)
{
    while (*p != '\0' && UTF8_IsSpace(p)) p = UTF8_Step(p);
    return p;
}

// The end of the last character from p on that is not white space.
const char* EndOfLastNonSpace(const char* p)
{
    const char* end = p;
    while (*p != '\0') {
        const char* next = UTF8_Step(p);
        if (!UTF8_IsSpace(p)) end = next;
        p = next;
    }
    return end;
}

struct TrimSet {
    std::vector<Text> texts;
};

// Reads the array of strings of the two-argument forms; false after an error.
bool ReadTrimSet(RValue* args, const char* name, TrimSet* set)
{
    ArrayRef* array = ArgAsArray(args, 1, false);
    if (RValue_Kind(&args[1]) != VALUE_ARRAY) return false;
    int32_t length = ArrayRef_Length(array);
    for (int32_t i = 0; i < length; ++i) {
        RValue* item = ArrayRef_ItemAt(array, i);
        if (RValue_Kind(item) != VALUE_STRING) {
            RuntimeError("%s :: argument1 should be an array of strings", name);
            return false;
        }
        const char* text = RValue_StringTextOrEmpty(item);
        // An empty string would match everywhere without moving; it trims nothing.
        if (text[0] != '\0') set->texts.push_back(Text{text, text + std::strlen(text)});
    }
    return true;
}

const char* TrimStartSet(const char* p, const char* end, const TrimSet& set)
{
    for (bool again = true; again;) {
        again = false;
        for (const Text& t : set.texts) {
            if (MatchesAt(p, end, t)) {
                p += t.Length();
                again = true;
                break;
            }
        }
    }
    return p;
}

const char* TrimEndSet(const char* begin, const char* end, const TrimSet& set)
{
    for (bool again = true; again;) {
        again = false;
        for (const Text& t : set.texts) {
            if (size_t(end - begin) >= t.Length() && std::memcmp(end - t.Length(), t.begin, t.Length()) == 0) {
                end -= t.Length();
                again = true;
                break;
            }
        }
    }
    return end;
}

enum class TrimSide { Start, End, Both };

void Trim(RValue& result, int32_t argc, RValue* args, TrimSide side, const char* name, const char* countMessage)
{
    if (argc != 1 && argc != 2) {
        RuntimeError("%s", countMessage);
        return;
    }
    Text text = TextArg(args, 0);
    const char* begin = text.begin;
    const char* end = text.end;
    if (argc == 1) {
        if (side != TrimSide::End) begin = SkipLeadingSpace(begin);
        if (side != TrimSide::Start) end = EndOfLastNonSpace(begin);
    } else {
        TrimSet set;
        if (!ReadTrimSet(args, name, &set)) return;
        if (side != TrimSide::End) begin = TrimStartSet(begin, end, set);
        if (side != TrimSide::Start) end = TrimEndSet(begin, end, set);
    }
    SetResultText(&result, begin, size_t(end - begin));
}

void F_StringTrimStart(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    Trim(result, argc, args, TrimSide::Start, "string_trim_start",
         "string_trim_start:: function expects either 1 or 2 arguments");
}
void F_StringTrimEnd(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    Trim(result, argc, args, TrimSide::End, "string_trim_end", "string_trim_end :: function expects either 1 or 2 arguments");
}
void F_StringTrim(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    Trim(result, argc, args, TrimSide::Both, "string_trim", "string_trim :: function expects either 1 or 2 arguments");
}

// ---- Splitting.

// result (fresh) = a new array of strings, one per piece, sized once.
void PiecesIntoArray(RValue* result, const std::vector<Text>& pieces)
{
    RValue_ReleaseIfRef(result);
    RValue_InitNewArray(result, int32_t(pieces.size()));
    ArrayRef* array = result->arr;
    for (int32_t i = int32_t(pieces.size()) - 1; i >= 0; --i)
        SetResultText(ArrayRef_ItemAt(array, i), pieces[size_t(i)].begin, pieces[size_t(i)].Length());
}

// result = a new array whose only item is a copy of the value.
void SingleItemArray(RValue* result, const RValue* value)
{
    RValue_ReleaseIfRef(result);
    RValue_InitNewArray(result, 1);
    RValue_Assign(ArrayRef_ItemAt(result->arr, 0), value);
}

struct SplitOptions {
    bool removeEmpty = false;
    int32_t maximum = 0x7FFFFFFF;
    bool maximumGiven = false;
};

SplitOptions ReadSplitOptions(int32_t argc, RValue* args)
{
    SplitOptions options;
    if (argc > 2) options.removeEmpty = ArgAsBool(args, 2);
    if (argc > 3) {
        options.maximum = ArgAsInt32(args, 3);
        options.maximumGiven = true;
    }
    return options;
}

void AddPiece(std::vector<Text>* pieces, const char* begin, const char* end, bool removeEmpty)
{
    if (begin == end && removeEmpty) return;
    pieces->push_back(Text{begin, end});
}

void F_StringSplit(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    Text text = TextArg(args, 0);
    Text delimiter = TextArg(args, 1);
    SplitOptions options = ReadSplitOptions(argc, args);
    if ((options.maximumGiven && options.maximum <= 0) || delimiter.Length() == 0)
        return SingleItemArray(&result, &args[0]);

    std::vector<Text> pieces;
    const char* pieceStart = text.begin;
    const char* scan = text.begin;
    int32_t splits = 0;
    while (size_t(text.end - scan) >= delimiter.Length() && *scan != '\0') {
        if (std::memcmp(scan, delimiter.begin, delimiter.Length()) == 0) {
            AddPiece(&pieces, pieceStart, scan, options.removeEmpty);
            ++splits;  // also for a dropped empty piece
            scan += delimiter.Length();
            pieceStart = scan;
        } else {
            scan = UTF8_Step(scan);
        }
        if (splits >= options.maximum) break;
    }
    AddPiece(&pieces, pieceStart, text.end, options.removeEmpty);
    PiecesIntoArray(&result, pieces);
}

void F_StringSplitExt(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    RValue_ReleaseIfRef(&result);
    RValue_InitNewArray(&result, 0);
    Text text = TextArg(args, 0);
    ArrayRef* array = ArgAsArray(args, 1, false);
    if (RValue_Kind(&args[1]) != VALUE_ARRAY) return;
    SplitOptions options = ReadSplitOptions(argc, args);
    if (options.maximumGiven && options.maximum <= 0) return SingleItemArray(&result, &args[0]);

    std::vector<Text> delimiters;
    for (int32_t i = 0; i < ArrayRef_Length(array); ++i) {
        const char* d = ArgAsString(ArrayRef_ItemAt(array, i), 0);
        delimiters.push_back(Text{d, d + std::strlen(d)});
    }
    std::vector<Text> pieces;
    const char* pieceStart = text.begin;
    const char* scan = text.begin;
    int32_t splits = 0;
    for (;;) {
        bool anyFits = false;
        const Text* matched = nullptr;
        for (const Text& d : delimiters) {
            if (d.Length() == 0 || size_t(text.end - scan) < d.Length()) continue;
            anyFits = true;
            if (std::memcmp(scan, d.begin, d.Length()) == 0) {
                matched = &d;
                break;
            }
        }
        if (matched != nullptr) {
            AddPiece(&pieces, pieceStart, scan, options.removeEmpty);
            ++splits;
            scan += matched->Length();
            pieceStart = scan;
        } else {
            if (!anyFits) break;
            scan = UTF8_Step(scan);
        }
        if (splits >= options.maximum) break;
    }
    AddPiece(&pieces, pieceStart, text.end, options.removeEmpty);
    PiecesIntoArray(&result, pieces);
}

// ---- Joining and concatenating.

// The optional offset and length of the *_ext forms, read as reals.
ArrayRange RangeArgs(int32_t n, int32_t argc, RValue* args, int32_t first)
{
    double offset = argc > first ? ArgAsReal(args, first) : 0.0;
    double length = argc > first + 1 ? ArgAsReal(args, first + 1) : double(n);
    return ArrayRange_Make(n, offset, length);
}

void F_StringConcat(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc <= 0) {
        RuntimeError("string_concat :: needs at least 1 argument to operate on");
        return;
    }
    StringBuilder out;
    for (int32_t i = 0; i < argc; ++i) out.Append(ArgAsString(args, i));
    out.MoveInto(&result);
}

void F_StringConcatExt(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    ArrayRef* array = ArgAsArray(args, 0, false);
    if (RValue_Kind(&args[0]) != VALUE_ARRAY) return;
    ArrayRange range = RangeArgs(ArrayRef_Length(array), argc, args, 1);
    StringBuilder out;
    for (int32_t k = 0; k < range.count; ++k) out.Append(ArgAsString(ArrayRef_ItemAt(array, range.At(k)), 0));
    out.MoveInto(&result);
}

void F_StringJoin(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    StringBuilder out;
    if (argc >= 2) {
        Text delimiter = TextArg(args, 0);
        for (int32_t i = 1; i < argc; ++i) {
            out.Append(ArgAsString(args, i));
            out.Append(delimiter.begin, delimiter.Length());
        }
        out.Trim(delimiter.Length());
    }
    out.MoveInto(&result);
}

void F_StringJoinExt(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc < 2) return SetResultText(&result, g_EmptyText, 0);
    Text delimiter = TextArg(args, 0);
    ArrayRef* array = ArgAsArray(args, 1, false);
    if (RValue_Kind(&args[1]) != VALUE_ARRAY) return;
    ArrayRange range = RangeArgs(ArrayRef_Length(array), argc, args, 2);
    StringBuilder out;
    for (int32_t k = 0; k < range.count; ++k) {
        if (k > 0) out.Append(delimiter.begin, delimiter.Length());
        out.Append(ArgAsString(ArrayRef_ItemAt(array, range.At(k)), 0));
    }
    out.MoveInto(&result);
}

// ---- Iterating.

void F_StringForeach(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    Text text = TextArg(args, 0);
    RValue* function = ArgAsCallable(args, 1, self, other);
    if (function == nullptr) return;
    // Character starts, counted with the same step the walk uses.
    int32_t n = 0;
    for (const char* p = text.begin; *p != '\0'; p = UTF8_Step(p)) ++n;
    double position = argc > 2 ? ArgAsReal(args, 2) : 1.0;
    if (position > 0) position -= 1.0;  // 1-based; 0 also names the first character
    ArrayRange range = ArrayRange_Make(n, position, argc > 3 ? ArgAsReal(args, 3) : double(n));
    if (range.count <= 0) return;

    struct CallArguments {
        CallArguments()
        {
            for (RValue& v : values) {
                v.bits = 0;
                v.flags = 0;
                v.kind = VALUE_UNDEFINED;
            }
        }
        ~CallArguments()
        {
            for (RValue& v : values) RValue_ReleaseIfRef(&v);
        }
        RValue values[3];  // the character, its position, the call's result
    } call;
    RValue* pointers[2] = {&call.values[0], &call.values[1]};
    auto visit = [&](const char* at, int32_t index) {
        SetResultText(&call.values[0], at, size_t(UTF8_Step(at) - at));
        RValue_SetReal(&call.values[1], double(index) + 1.0);
        Method_Call(self, other, &call.values[2], 2, function, pointers);
    };

    if (range.step > 0) {
        const char* p = StepCharacters(text.begin, range.start, nullptr);
        for (int32_t k = 0; k < range.count && *p != '\0'; ++k) {
            visit(p, range.start + k);
            p = UTF8_Step(p);
        }
        return;
    }
    // Backward: a ring of the last `count` character starts up to the start.
    std::vector<const char*> ring(size_t(range.count));
    const char* p = text.begin;
    for (int32_t i = 0; i <= range.start; ++i) {
        ring[size_t(i % range.count)] = p;
        p = UTF8_Step(p);
    }
    for (int32_t k = 0; k < range.count; ++k) {
        int32_t index = range.start - k;
        visit(ring[size_t(index % range.count)], index);
    }
}

}  // namespace

void String_Replace(TextBuffer* out, const char* text, const char* sub, const char* replacement, bool firstOnly)
{
    size_t textLength = std::strlen(text);
    size_t subLength = std::strlen(sub);
    const char* end = text + textLength;
    if (subLength == 0) {
        TextBuffer_Append(out, text, textLength);
        return;
    }
    size_t replacementLength = std::strlen(replacement);
    const char* copied = text;
    const char* scan = text;
    while (size_t(end - scan) >= subLength) {
        if (std::memcmp(scan, sub, subLength) == 0) {
            TextBuffer_Append(out, copied, size_t(scan - copied));
            TextBuffer_Append(out, replacement, replacementLength);
            scan += subLength;
            copied = scan;
            if (firstOnly) break;
            continue;
        }
        // On to the next character that could begin a match.
        scan = UTF8_Step(scan);
        while (*scan != '\0' && *scan != sub[0]) scan = UTF8_Step(scan);
    }
    TextBuffer_Append(out, copied, size_t(end - copied));
}

void String_RegisterBuiltins()
{
    Function_Register("string_length", F_StringLength, 1);
    Function_Register("string_byte_length", F_StringByteLength, 1);
    Function_Register("string_char_at", F_StringCharAt, 2);
    Function_Register("string_ord_at", F_StringOrdAt, 2);
    Function_Register("string_byte_at", F_StringByteAt, 2);
    Function_Register("string_set_byte_at", F_StringSetByteAt, 3);
    Function_Register("string_copy", F_StringCopy, 3);
    Function_Register("string_pos", F_StringPos, 2);
    Function_Register("string_pos_ext", F_StringPosExt, 3);
    Function_Register("string_last_pos", F_StringLastPos, 2);
    Function_Register("string_last_pos_ext", F_StringLastPosExt, 3);
    Function_Register("string_count", F_StringCount, 2);
    Function_Register("string_starts_with", F_StringStartsWith, 2);
    Function_Register("string_ends_with", F_StringEndsWith, 2);
    Function_Register("string_delete", F_StringDelete, 3);
    Function_Register("string_insert", F_StringInsert, 3);
    Function_Register("string_replace", F_StringReplace, 3);
    Function_Register("string_replace_all", F_StringReplaceAll, 3);
    Function_Register("string_repeat", F_StringRepeat, 2);
    Function_Register("string_hash_to_newline", F_StringHashToNewline, 1);
    Function_Register("string_lower", F_StringLower, 1);
    Function_Register("string_upper", F_StringUpper, 1);
    Function_Register("string_letters", F_Filter<KeepLetter>, 1);
    Function_Register("string_digits", F_Filter<KeepDigit>, 1);
    Function_Register("string_lettersdigits", F_Filter<KeepLetterOrDigit>, 1);
    Function_Register("string_trim_start", F_StringTrimStart, 1);
    Function_Register("string_trim_end", F_StringTrimEnd, 1);
    Function_Register("string_trim", F_StringTrim, 1);
    Function_Register("string_split", F_StringSplit, -1);
    Function_Register("string_split_ext", F_StringSplitExt, -1);
    Function_Register("string_join", F_StringJoin, -1);
    Function_Register("string_join_ext", F_StringJoinExt, -1);
    Function_Register("string_concat", F_StringConcat, -1);
    Function_Register("string_concat_ext", F_StringConcatExt, -1);
    Function_Register("string_foreach", F_StringForeach, -1);
}
