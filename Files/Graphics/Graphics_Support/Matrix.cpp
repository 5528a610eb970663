#include "Files/Graphics/Graphics_Support/Matrix.h"

#include <cmath>

Matrix44 Matrix44::Identity()
{
    Matrix44 r{};
    r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1.0f;
    return r;
}

bool Matrix44::Invert()
{
    // Cofactor expansion in double precision; the result is rounded once.
    double a[16];
    for (int32_t i = 0; i < 16; ++i) a[i] = m[i];
    double inv[16];
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
             a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
             a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
             a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
              a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
             a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
             a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
             a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
              a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
             a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
              a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
              a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
             a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
              a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    double det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    if (det == 0.0 || !std::isfinite(det)) return false;
    for (int32_t i = 0; i < 16; ++i) m[i] = float(inv[i] / det);
    return true;
}

Matrix44 Matrix_Multiply(const Matrix44& a, const Matrix44& b)
{
    Matrix44 r;
    for (int32_t row = 0; row < 4; ++row) {
        for (int32_t col = 0; col < 4; ++col) {
            float sum = 0.0f;
            for (int32_t k = 0; k < 4; ++k) sum += a.m[row * 4 + k] * b.m[k * 4 + col];
            r.m[row * 4 + col] = sum;
        }
    }
    return r;
}

namespace {

Vec3 Sub(const Vec3& a, const Vec3& b) { return Vec3{a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 Cross(const Vec3& a, const Vec3& b)
{
    return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// False for a vector without a direction (zero or not finite).
bool Normalise(Vec3& v)
{
    float length = std::sqrt(Dot(v, v));
    if (!(length > 0.0f) || !std::isfinite(length)) return false;
    v = Vec3{v.x / length, v.y / length, v.z / length};
    return true;
}

}  // namespace

Matrix44 Matrix_BuildLookAt(const Vec3& eye, const Vec3& target, const Vec3& up)
{
    Vec3 zAxis = Sub(target, eye);
    if (!Normalise(zAxis)) return Matrix44::Identity();
    Vec3 xAxis = Cross(up, zAxis);
    if (!Normalise(xAxis)) return Matrix44::Identity();
    Vec3 yAxis = Cross(zAxis, xAxis);
    Matrix44 r{};
    r.m[0] = xAxis.x;
    r.m[1] = yAxis.x;
    r.m[2] = zAxis.x;
    r.m[4] = xAxis.y;
    r.m[5] = yAxis.y;
    r.m[6] = zAxis.y;
    r.m[8] = xAxis.z;
    r.m[9] = yAxis.z;
    r.m[10] = zAxis.z;
    r.m[12] = -Dot(xAxis, eye);
    r.m[13] = -Dot(yAxis, eye);
    r.m[14] = -Dot(zAxis, eye);
    r.m[15] = 1.0f;
    return r;
}

Matrix44 Matrix_BuildOrtho(float width, float height, float zNear, float zFar)
{
    if (width == 0.0f || height == 0.0f || zNear == zFar) return Matrix44::Identity();
    Matrix44 r{};
    r.m[0] = 2.0f / width;
    r.m[5] = 2.0f / height;
    r.m[10] = 1.0f / (zFar - zNear);
    r.m[14] = zNear / (zNear - zFar);
    r.m[15] = 1.0f;
    return r;
}

Matrix44 Matrix_BuildPerspective(float width, float height, float zNear, float zFar)
{
    if (width == 0.0f || height == 0.0f || zNear == zFar) return Matrix44::Identity();
    Matrix44 r{};
    r.m[0] = 2.0f * zNear / width;
    r.m[5] = 2.0f * zNear / height;
    r.m[10] = zFar / (zFar - zNear);
    r.m[11] = 1.0f;
    r.m[14] = -zNear * zFar / (zFar - zNear);
    return r;
}

Matrix44 Matrix_BuildPerspectiveFov(float fov, float aspect, float zNear, float zFar)
{
    if (fov == 0.0f || aspect == 0.0f || zNear == zFar) return Matrix44::Identity();
    const float e = 1.0f / std::tan(fov / 2.0f);
    Matrix44 r{};
    r.m[0] = e / aspect;
    r.m[5] = e;
    r.m[10] = zFar / (zFar - zNear);
    r.m[11] = 1.0f;
    r.m[14] = -zNear * zFar / (zFar - zNear);
    return r;
}

Matrix44 Matrix_BuildRotationZ(float degrees)
{
    const float a = degrees * 0.017453292f;
    Matrix44 r{};
    r.m[0] = std::cos(a);
    r.m[1] = -std::sin(a);
    r.m[4] = std::sin(a);
    r.m[5] = std::cos(a);
    r.m[10] = 1.0f;
    r.m[15] = 1.0f;
    return r;
}
