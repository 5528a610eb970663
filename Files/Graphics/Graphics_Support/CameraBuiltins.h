#pragma once
// The camera and view built-ins (48 names), entered once at start-up.
void Camera_RegisterBuiltins();
