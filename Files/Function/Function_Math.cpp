// The scalar math built-ins and the math direct entries of compiled code.
#include "Files/Function/Function_Math.h"

#include <cmath>
#include <cstring>

#include "Files/Code/ArgGetters.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/Function.h"
#include "Files/Code/Operators.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/Value.h"
#include "Files/Function/FunctionSupport.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr double PI = 3.141592653589793;
constexpr float PI_F = 3.1415927f;

// The copy of the winning value of min/max: value i is read as a number with
// `read(i)`, which reports errors with the position it was given.
template <typename Reader>
void PickExtreme(RValue* result, int32_t count, RValue** values, bool wantLargest, Reader read)
{
    if (count <= 0) {
        RValue_SetReal(result, 0.0);
        return;
    }
    int32_t best = 0;
    double bestNumber = read(0);
    for (int32_t i = 1; i < count; ++i) {
        double number = read(i);
        // Strict comparisons: ties keep the earlier value and NaN never wins.
        if (wantLargest ? number > bestNumber : number < bestNumber) {
            best = i;
            bestNumber = number;
        }
    }
    RValue_Assign(result, values[best]);
}

void MinMax(RValue& result, int32_t argc, RValue* args, bool wantLargest)
{
    ValuePointers values(args, argc);
    PickExtreme(&result, argc, values.data(), wantLargest, [args](int32_t i) { return ArgAsReal(args, i); });
}

// A real result of 0 that an error leaves behind.
void RaiseWithRealResult(RValue& result, const char* message)
{
    RValue_SetReal(&result, 0.0);
    RuntimeError("%s", message);
}

// ArgAsReal with script errors silenced: a value that cannot be read gives 0
// and leaves no trace (the error flags are put back as they were).
double ReadRealQuietly(const RValue* value)
{
    struct Silence {
        Silence() : suppressed(g_ErrorReportsSuppressed), pending(g_ErrorPending) { g_ErrorReportsSuppressed = true; }
        ~Silence()
        {
            g_ErrorReportsSuppressed = suppressed;
            g_ErrorPending = pending;
        }
        bool suppressed;
        bool pending;
    } silence;
    return ArgAsReal(value, 0);
}

// ---- One-argument functions of a real.

template <double (*F)(double)>
void Unary(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_SetReal(&result, F(ArgAsReal(args, 0)));
}

double Round(double x)
{
    if (!std::isfinite(x)) return x;
    // Ties to even, the processor's default rounding; outside the 64-bit range
    // the conversion gives its "integer indefinite" value.
    double r = std::nearbyint(x);
    if (r >= 9223372036854775808.0 || r < -9223372036854775808.0) return double(INT64_MIN);
    return double(int64_t(r));
}
double Floor(double x) { return std::floor(x); }
double Ceil(double x) { return std::ceil(x); }
double Frac(double x)
{
    double whole;
    return std::modf(x, &whole);
}
double Sqr(double x) { return x * x; }
double Exp(double x) { return std::exp(x); }
double Ln(double x) { return std::log(x); }
double Log2(double x) { return std::log(x) / std::log(2.0); }
double Log10(double x) { return std::log10(x); }
double Sin(double x) { return std::sin(x); }
double Tan(double x) { return std::tan(x); }
double ArcTan(double x) { return std::atan(x); }
double DSin(double x) { return std::sin(x * PI / 180.0); }
double DCos(double x) { return std::cos(x * PI / 180.0); }
double DTan(double x) { return std::tan(x * PI / 180.0); }
double DArcTan(double x) { return std::atan(x) * 180.0 / PI; }
double RadToDeg(double x) { return x * 180.0 / PI; }

void F_Sqrt(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    double x = ArgAsReal(args, 0);
    if (std::isnan(x)) return RaiseWithRealResult(result, "Cannot apply sqrt to NaN");
    if (x < -g_MathEpsilon) return RaiseWithRealResult(result, "Cannot apply sqrt to negative number.");
    RValue_SetReal(&result, std::sqrt(x > 0.0 ? x : 0.0));
}

void F_Power(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    double x = ArgAsReal(args, 0);
    double n = ArgAsReal(args, 1);
    RValue_SetReal(&result, std::pow(x, n));
}

void F_LogN(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    double x = ArgAsReal(args, 1);
    double n = ArgAsReal(args, 0);
    RValue_SetReal(&result, std::log(x) / std::log(n));
}

// The inverse sine and cosine accept -1 - epsilon .. 1 + epsilon and clamp.
enum class Inverse { Sin, Cos };
void InverseTrig(RValue& result, double x, Inverse which, bool degrees)
{
    double epsilon = g_MathEpsilon;
    if (!(x >= -1.0 - epsilon && x <= 1.0 + epsilon)) {
        return RaiseWithRealResult(result,
                                   which == Inverse::Sin ? "Error in function arcsin()." : "Error in function arccos().");
    }
    double clamped = x < -1.0 ? -1.0 : (x > 1.0 ? 1.0 : x);
    double angle = which == Inverse::Sin ? std::asin(clamped) : std::acos(clamped);
    RValue_SetReal(&result, degrees ? angle * 180.0 / PI : angle);
}

void F_ArcSin(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    // Read in single precision and widened: 0.1 arrives as 0.100000001490116.
    InverseTrig(result, double(ArgAsFloat(args, 0)), Inverse::Sin, false);
}
void F_ArcCos(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    InverseTrig(result, ArgAsReal(args, 0), Inverse::Cos, false);
}
void F_DArcSin(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    InverseTrig(result, ArgAsReal(args, 0), Inverse::Sin, true);
}
void F_DArcCos(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    InverseTrig(result, ArgAsReal(args, 0), Inverse::Cos, true);
}

void F_ArcTan2(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    double y = ArgAsReal(args, 0);
    double x = ArgAsReal(args, 1);
    RValue_SetReal(&result, std::atan2(y, x));
}

void F_DArcTan2(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    double y = ArgAsReal(args, 0);
    double x = ArgAsReal(args, 1);
    RValue_SetReal(&result, std::atan2(y, x) * 180.0 / PI);
}

// ---- Argument lists.

void F_Min(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) { MinMax(result, argc, args, false); }
void F_Max(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) { MinMax(result, argc, args, true); }

void F_Mean(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc <= 0) {
        RValue_SetReal(&result, 0.0);
        return;
    }
    double sum = 0.0;
    for (int32_t i = 0; i < argc; ++i) sum += ArgAsReal(args, i);
    RValue_SetReal(&result, sum / double(argc));
}

// -1 when a - b < 0; 1 when a - b > 0 or is NaN; else 0.
int32_t CompareForMedian(double a, double b)
{
    double d = a - b;
    if (d < 0.0) return -1;
    return d == 0.0 ? 0 : 1;
}

// A stable merge sort with that comparator; NaN makes it no strict ordering,
// which a hand-written merge tolerates without leaving the arrays.
void SortForMedian(double* values, double* scratch, int32_t count)
{
    for (int32_t width = 1; width < count; width *= 2) {
        for (int32_t start = 0; start < count; start += 2 * width) {
            int32_t middle = start + width < count ? start + width : count;
            int32_t end = start + 2 * width < count ? start + 2 * width : count;
            int32_t i = start, j = middle, k = start;
            while (i < middle && j < end) scratch[k++] = CompareForMedian(values[j], values[i]) < 0 ? values[j++] : values[i++];
            while (i < middle) scratch[k++] = values[i++];
            while (j < end) scratch[k++] = values[j++];
        }
        std::memcpy(values, scratch, size_t(count) * sizeof(double));
    }
}

void F_Median(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc <= 0) {
        RValue_SetReal(&result, 0.0);
        return;
    }
    struct Scratch {
        ~Scratch() { MemoryManager_Free(block); }
        double* block = nullptr;
    } scratch;
    scratch.block = static_cast<double*>(
        MemoryManager_Allocate(uint64_t(argc) * 2 * sizeof(double), __FILE__, __LINE__, false));
    double* values = scratch.block;
    for (int32_t i = 0; i < argc; ++i) values[i] = ArgAsReal(args, i);
    SortForMedian(values, values + argc, argc);
    // An even count gives the upper of the two middle values.
    RValue_SetReal(&result, values[argc / 2]);
}

// ---- Interpolation and geometry.

void F_Clamp(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    double value = ArgAsReal(args, 0);
    double min = ArgAsReal(args, 1);
    double max = ArgAsReal(args, 2);
    RValue_SetReal(&result, MathClamp(value, min, max));
}

void F_Lerp(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    double a = ArgAsReal(args, 0);
    double b = ArgAsReal(args, 1);
    double t = ArgAsReal(args, 2);
    RValue_SetReal(&result, a + (b - a) * t);
}

void F_PointDistance(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    float x1 = ArgAsFloat(args, 0), y1 = ArgAsFloat(args, 1);
    float x2 = ArgAsFloat(args, 2), y2 = ArgAsFloat(args, 3);
    float dx = x2 - x1;
    float dy = y2 - y1;
    RValue_SetRealFromFloat(&result, std::sqrt(dx * dx + dy * dy));
}

void F_PointDistance3D(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    float x1 = ArgAsFloat(args, 0), y1 = ArgAsFloat(args, 1), z1 = ArgAsFloat(args, 2);
    float x2 = ArgAsFloat(args, 3), y2 = ArgAsFloat(args, 4), z2 = ArgAsFloat(args, 5);
    float dx = x2 - x1;
    float dy = y2 - y1;
    float dz = z2 - z1;
    RValue_SetRealFromFloat(&result, std::sqrt(dx * dx + dy * dy + dz * dz));
}

void F_PointDirection(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    float x1 = ArgAsFloat(args, 0);
    float y1 = ArgAsFloat(args, 1);
    float x2 = ArgAsFloat(args, 2);
    float y2 = ArgAsFloat(args, 3);
    RValue_SetRealFromFloat(&result, PointDirection(x1, y1, x2, y2));
}

void F_LengthdirX(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    float direction = ArgAsFloat(args, 1);
    float length = ArgAsFloat(args, 0);
    RValue_SetRealFromFloat(&result, LengthdirX(length, direction));
}

void F_LengthdirY(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    float direction = ArgAsFloat(args, 1);
    float length = ArgAsFloat(args, 0);
    RValue_SetRealFromFloat(&result, LengthdirY(length, direction));
}

void F_DotProduct(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    double x1 = ArgAsReal(args, 0), y1 = ArgAsReal(args, 1);
    double x2 = ArgAsReal(args, 2), y2 = ArgAsReal(args, 3);
    RValue_SetReal(&result, x1 * x2 + y1 * y2);
}

void F_DotProduct3D(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    double x1 = ArgAsReal(args, 0), y1 = ArgAsReal(args, 1), z1 = ArgAsReal(args, 2);
    double x2 = ArgAsReal(args, 3), y2 = ArgAsReal(args, 4), z2 = ArgAsReal(args, 5);
    RValue_SetReal(&result, (x1 * x2 + y1 * y2) + z1 * z2);
}

void F_DotProductNormalised(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    float x1 = ArgAsFloat(args, 0), y1 = ArgAsFloat(args, 1);
    float x2 = ArgAsFloat(args, 2), y2 = ArgAsFloat(args, 3);
    float dot = x1 * x2 + y1 * y2;
    RValue_SetRealFromFloat(&result, dot / (std::sqrt(x2 * x2 + y2 * y2) * std::sqrt(x1 * x1 + y1 * y1)));
}

void F_DotProduct3DNormalised(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    float x1 = ArgAsFloat(args, 0), y1 = ArgAsFloat(args, 1), z1 = ArgAsFloat(args, 2);
    float x2 = ArgAsFloat(args, 3), y2 = ArgAsFloat(args, 4), z2 = ArgAsFloat(args, 5);
    float dot = (x1 * x2 + y1 * y2) + z1 * z2;
    float length2 = std::sqrt((x2 * x2 + y2 * y2) + z2 * z2);
    float length1 = std::sqrt((x1 * x1 + y1 * y1) + z1 * z1);
    RValue_SetRealFromFloat(&result, dot / (length2 * length1));
}

// Registered with one argument; reads two.
void F_AngleDifference(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    float a = ArgAsFloat(args, 0);
    float b = ArgAsFloat(args, 1);
    RValue_SetRealFromFloat(&result, std::fmod(std::fmod(a - b, 360.0f) + 540.0f, 360.0f) - 180.0f);
}

// ---- The epsilon and the number tests.

void F_MathSetEpsilon(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    double x = ArgAsReal(args, 0);
    if (!(x >= 0.0 && x < 1.0)) return;  // also NaN: ignored without an error
    g_MathEpsilon = x == 0.0 ? 1e-11 : x;
}

void F_MathGetEpsilon(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_SetReal(&result, g_MathEpsilon);
}

void F_IsNaN(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const RValue* value = &args[0];
    bool nan;
    switch (RValue_Kind(value)) {
    case VALUE_STRING: {
        const char* text = RValue_StringText(value);
        double number;
        nan = text == nullptr || text[0] == '\0' || !String_ParseNumber(text, &number);
        break;
    }
    case VALUE_ARRAY:
    case VALUE_UNDEFINED:
    case VALUE_OBJECT:
        nan = true;
        break;
    default:
        nan = std::isnan(ReadRealQuietly(value));
        break;
    }
    RValue_SetBool(&result, nan);
}

void F_IsInfinity(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_SetBool(&result, std::isinf(ReadRealQuietly(&args[0])));
}

}  // namespace

// ---- Direct entries.

double MathAbs(double x) { return std::fabs(x); }

double MathSign(double x)
{
    if (x > 0.0) return 1.0;
    return x == 0.0 ? 0.0 : -1.0;
}

double MathClamp(double value, double min, double max)
{
    double t = min > value ? min : value;
    return max < t ? max : t;
}

double MathCos(double x) { return std::cos(x); }

double DegToRad(double x) { return x * PI / 180.0; }

float Math_SnapToInteger(float product)
{
    float whole;
    float fraction = std::modf(product, &whole);
    return std::fabs(fraction) < 9.9999997e-05f ? whole : product;
}

float LengthdirX(float length, float direction)
{
    float radians = (direction * PI_F) / 180.0f;
    return Math_SnapToInteger(std::cos(radians) * length);
}

float LengthdirY(float length, float direction)
{
    float radians = (direction * PI_F) / 180.0f;
    return Math_SnapToInteger(-(std::sin(radians) * length));
}

float PointDirection(float x1, float y1, float x2, float y2)
{
    float dx = x2 - x1;
    float dy = y2 - y1;
    if (dx == 0.0f) {
        if (dy > 0.0f) return 270.0f;
        return dy < 0.0f ? 90.0f : 0.0f;
    }
    float a = (std::atan2(dy, dx) * 180.0f) / PI_F;
    return a <= 0.0f ? -a : 360.0f - a;
}

void MaxOfValues(RValue* result, int32_t count, RValue** values)
{
    PickExtreme(result, count, values, true, [values](int32_t i) { return ArgAsReal(values[i], 0); });
}

void MinOfValues(RValue* result, int32_t count, RValue** values)
{
    PickExtreme(result, count, values, false, [values](int32_t i) { return ArgAsReal(values[i], 0); });
}

void Math_RegisterBuiltins()
{
    Function_Register("abs", Unary<MathAbs>, 1);
    Function_Register("sign", Unary<MathSign>, 1);
    Function_Register("round", Unary<Round>, 1);
    Function_Register("floor", Unary<Floor>, 1);
    Function_Register("ceil", Unary<Ceil>, 1);
    Function_Register("frac", Unary<Frac>, 1);
    Function_Register("sqr", Unary<Sqr>, 1);
    Function_Register("sqrt", F_Sqrt, 1);
    Function_Register("power", F_Power, 2);
    Function_Register("exp", Unary<Exp>, 1);
    Function_Register("ln", Unary<Ln>, 1);
    Function_Register("log2", Unary<Log2>, 1);
    Function_Register("log10", Unary<Log10>, 1);
    Function_Register("logn", F_LogN, 2);
    Function_Register("sin", Unary<Sin>, 1);
    Function_Register("cos", Unary<MathCos>, 1);
    Function_Register("tan", Unary<Tan>, 1);
    Function_Register("arcsin", F_ArcSin, 1);
    Function_Register("arccos", F_ArcCos, 1);
    Function_Register("arctan", Unary<ArcTan>, 1);
    Function_Register("arctan2", F_ArcTan2, 2);
    Function_Register("dsin", Unary<DSin>, 1);
    Function_Register("dcos", Unary<DCos>, 1);
    Function_Register("dtan", Unary<DTan>, 1);
    Function_Register("darcsin", F_DArcSin, 1);
    Function_Register("darccos", F_DArcCos, 1);
    Function_Register("darctan", Unary<DArcTan>, 1);
    Function_Register("darctan2", F_DArcTan2, 2);
    Function_Register("degtorad", Unary<DegToRad>, 1);
    Function_Register("radtodeg", Unary<RadToDeg>, 1);
    Function_Register("min", F_Min, -1);
    Function_Register("max", F_Max, -1);
    Function_Register("mean", F_Mean, -1);
    Function_Register("median", F_Median, -1);
    Function_Register("clamp", F_Clamp, 3);
    Function_Register("lerp", F_Lerp, 3);
    Function_Register("point_distance", F_PointDistance, 4);
    Function_Register("point_distance_3d", F_PointDistance3D, 6);
    Function_Register("point_direction", F_PointDirection, 4);
    Function_Register("lengthdir_x", F_LengthdirX, 2);
    Function_Register("lengthdir_y", F_LengthdirY, 2);
    Function_Register("dot_product", F_DotProduct, 4);
    Function_Register("dot_product_3d", F_DotProduct3D, 6);
    Function_Register("dot_product_normalised", F_DotProductNormalised, 4);
    Function_Register("dot_product_normalized", F_DotProductNormalised, 4);
    Function_Register("dot_product_3d_normalised", F_DotProduct3DNormalised, 6);
    Function_Register("dot_product_3d_normalized", F_DotProduct3DNormalised, 6);
    Function_Register("angle_difference", F_AngleDifference, 1);
    Function_Register("math_set_epsilon", F_MathSetEpsilon, 1);
    Function_Register("math_get_epsilon", F_MathGetEpsilon, 0);
    Function_Register("is_nan", F_IsNaN, 1);
    Function_Register("is_infinity", F_IsInfinity, 1);
}
