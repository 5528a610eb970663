#pragma once
// 4 x 4 float matrices as drawing and cameras use them: row-major for row
// vectors (element r x 4 + c; a point p maps to p x M), so a product A x B
// applies A first. Left-handed: +z points into the screen.
#include <cstdint>

struct Vec3 {
    float x;
    float y;
    float z;
};

struct Matrix44 {
    float m[16];

    static Matrix44 Identity();
    float& operator[](int32_t i) { return m[i]; }
    float operator[](int32_t i) const { return m[i]; }

    // Inverts in place; a singular matrix (or one with a non-finite
    // determinant) is left unchanged and false is returned.
    bool Invert();
};

// a x b, the ordinary row-by-column product.
Matrix44 Matrix_Multiply(const Matrix44& a, const Matrix44& b);

// The view matrix of an eye looking at `target`, `up` giving the vertical.
// Degenerate input (eye on target, up along the view line) gives the identity.
Matrix44 Matrix_BuildLookAt(const Vec3& eye, const Vec3& target, const Vec3& up);

// Orthographic projection: elements 0 = 2 / width, 5 = 2 / height,
// 10 = 1 / (far - near), 14 = near / (near - far), 15 = 1, the rest 0; the
// identity when width or height is 0 or near equals far.
Matrix44 Matrix_BuildOrtho(float width, float height, float zNear, float zFar);

// Perspective projection (width and height of the view at the near plane):
// elements 0 = 2 near / width, 5 = 2 near / height, 10 = far / (far - near),
// 11 = 1, 14 = -near far / (far - near), the rest 0; the identity when width
// or height is 0 or near equals far.
Matrix44 Matrix_BuildPerspective(float width, float height, float zNear, float zFar);

// The same product for callers that name the second routine (particle, layer
// and nine-slice drawing); one body serves both.
inline Matrix44 Matrix_MultiplyAlt(const Matrix44& a, const Matrix44& b) { return Matrix_Multiply(a, b); }

// Perspective projection from a vertical field of view in radians:
// e = 1 / tan(fov / 2); elements 0 = e / aspect, 5 = e, 10 = far / (far - near),
// 11 = 1, 14 = -near far / (far - near), the rest 0; the identity when fov or
// aspect is 0 or near equals far.
Matrix44 Matrix_BuildPerspectiveFov(float fov, float aspect, float zNear, float zFar);

// Rotation about z by `degrees`: elements 0 = cos, 1 = -sin, 4 = sin, 5 = cos,
// 10 = 15 = 1.
Matrix44 Matrix_BuildRotationZ(float degrees);
