#pragma once
// Vector and rotation types shared by the game and the engine services.
// Conventions: y is up, a rotation's forward is +z, Euler angles are degrees
// applied z, then x, then y (so a heading is the y angle).

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace curb {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;
using Matrix4 = glm::mat4;

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  bool operator==(const Color&) const = default;
};

inline Quaternion Identity() { return Quaternion(1, 0, 0, 0); }

// Rotation from Euler angles in degrees (z, then x, then y).
Quaternion Euler(const Vector3& degrees);
inline Quaternion Euler(float x, float y, float z) { return Euler(Vector3(x, y, z)); }
// Euler angles in degrees, each in [0, 360), of a rotation made by Euler().
Vector3 EulerAngles(const Quaternion& rotation);

inline Vector3 Forward() { return Vector3(0, 0, 1); }
inline Vector3 Up() { return Vector3(0, 1, 0); }
inline Vector3 Right() { return Vector3(1, 0, 0); }

float Distance(const Vector3& a, const Vector3& b);
Vector3 Lerp(const Vector3& a, const Vector3& b, float t);
Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);
// Rotation whose forward points along `forward` with `up` kept as vertical as possible.
Quaternion LookRotation(const Vector3& forward, const Vector3& up = Vector3(0, 1, 0));
// Smallest angle in degrees between two rotations.
float Angle(const Quaternion& a, const Quaternion& b);
bool Approximately(float a, float b, float epsilon = 1e-5f);
bool Approximately(const Vector3& a, const Vector3& b, float epsilon = 1e-4f);

}  // namespace curb
