/*
 * Runs an endless routine from enable to disable that turns the bubble against its parent's
 * heading.
 */
#include "screens/Emoji.h"

#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"

namespace curb {

void Emoji::OnEnable() { turn_ = StartCoroutine(Turn()); }

void Emoji::OnDisable() { StopCoroutine(turn_); }

Routine Emoji::Turn() {
  while (true) {
    co_await WaitForFrame();
    CancelParentHeading();
    co_await WaitForFrame();
  }
}

void Emoji::CancelParentHeading() {
  Transform* parent = transform().parent();
  if (!parent) return;
  const Vector3 local = transform().localEulerAngles();
  // With the parent heading 90 degrees the local heading becomes -90, and the two cancel out.
  transform().SetLocalEulerAngles(Vector3(local.x, -parent->eulerAngles().y, local.z));
}

}  // namespace curb
