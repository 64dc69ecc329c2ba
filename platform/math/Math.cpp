/*
 * Converts between quaternions and Euler angles, with small glm helpers for interpolating, aiming
 * and comparing. Euler composes Ry * Rx * Rz and EulerAngles takes that same product apart, so
 * changing the axis order in one alone breaks the round trip.
 */
#include "platform/math/Math.h"

#include <cmath>

namespace curb {

Quaternion Euler(const Vector3& degrees) {
  const Vector3 r = glm::radians(degrees);
  const Quaternion qx = glm::angleAxis(r.x, Vector3(1, 0, 0));
  const Quaternion qy = glm::angleAxis(r.y, Vector3(0, 1, 0));
  const Quaternion qz = glm::angleAxis(r.z, Vector3(0, 0, 1));
  return glm::normalize(qy * qx * qz);
}

static float Wrap360(float degrees) {
  // fmod keeps the sign of its input: -90 stays -90 here and becomes 270 below.
  float d = std::fmod(degrees, 360.0f);
  if (d < 0) d += 360.0f;
  // Folds rounding noise just under a full turn to 0, so -0.0001 does not read as 359.9999.
  if (d >= 359.9995f) d = 0.0f;
  return d;
}

Vector3 EulerAngles(const Quaternion& rotation) {
  // Decompose R = Ry * Rx * Rz.
  const glm::mat3 m = glm::mat3_cast(glm::normalize(rotation));
  // glm is column-major: m[col][row].
  const float sinX = -m[2][1];
  float x, y, z;
  // Near x = ±90 degrees the y and z turns share one axis, so the other branch fixes z at 0 and
  // gives y the whole turn.
  if (std::fabs(sinX) < 0.99999f) {
    x = std::asin(glm::clamp(sinX, -1.0f, 1.0f));
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    x = sinX > 0 ? glm::half_pi<float>() : -glm::half_pi<float>();
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0;
  }
  return Vector3(Wrap360(glm::degrees(x)), Wrap360(glm::degrees(y)), Wrap360(glm::degrees(z)));
}

float Distance(const Vector3& a, const Vector3& b) { return glm::length(a - b); }

Vector3 Lerp(const Vector3& a, const Vector3& b, float t) { return a + (b - a) * t; }

Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t) { return glm::slerp(a, b, t); }

Quaternion LookRotation(const Vector3& forward, const Vector3& up) {
  if (glm::length(forward) < 1e-6f) return Identity();
  const Vector3 f = glm::normalize(forward);
  Vector3 r = glm::cross(up, f);
  // `forward` is parallel to `up`, so the cross product has no direction to normalize.
  if (glm::length(r) < 1e-6f) r = Vector3(1, 0, 0);
  r = glm::normalize(r);
  const Vector3 u = glm::cross(f, r);
  glm::mat3 m;
  m[0] = r;
  m[1] = u;
  m[2] = f;
  return glm::normalize(glm::quat_cast(m));
}

float Angle(const Quaternion& a, const Quaternion& b) {
  // q and -q are the same rotation, hence the fabs; the min below keeps rounding past 1 from
  // making acos return NaN.
  const float d = std::fabs(glm::dot(glm::normalize(a), glm::normalize(b)));
  return glm::degrees(2.0f * std::acos(glm::min(d, 1.0f)));
}

bool Approximately(float a, float b, float epsilon) { return std::fabs(a - b) <= epsilon; }

bool Approximately(const Vector3& a, const Vector3& b, float epsilon) {
  return glm::length(a - b) <= epsilon;
}

}  // namespace curb
