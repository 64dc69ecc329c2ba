/*
 * Opens and closes the prompt panels. Most requests pass straight to the inherited panel handler,
 * and the two revive offers also keep a flag. The VIP choice panel runs its own tweens because it
 * must hold back taps until it has closed, and the last-chance prompt is a coroutine that counts
 * down before running the caller's action.
 */
#include "economy/TipsManager.h"

#include <string>

#include "core/play/BusStopStotManager.h"
#include "core/play/GameManager.h"
#include "economy/Constant.h"
#include "level/VisitorSpawnManager.h"
#include "platform/log/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"
#include "platform/tween/TweenManager.h"
#include "platform/ui/UiTweens.h"
#include "platform/ui/Widgets.h"

namespace curb {

void TipsManager::Awake() {
  busStopStotManager = world().FindObjectOfType<BusStopStotManager>();
  visitorSpawnManager = world().FindObjectOfType<VisitorSpawnManager>();
}

void TipsManager::OpenOrCloseRestart(bool b) { OpenOrClosePanel(restartPanel, b, 5, true); }
void TipsManager::OpenOrCloseUseVisitorRefreshProp(bool b) { OpenOrClosePanel(visitorRefreshUsePanel, b, 6, true); }
void TipsManager::OpenOrCloseUseVehicleRefreshProp(bool b) { OpenOrClosePanel(vehicleRefreshUsePanel, b, 6, true); }
void TipsManager::OpenOrCloseUseVipSpotParkingProp(bool b) { OpenOrClosePanel(vipSpotParkingUsePanel, b, 6, true); }

void TipsManager::OpenOrCloseSpotParkingRevive(bool b) {
  OpenOrClosePanel(spotParkingRevivePanel, b, 7, true);
  // Follows the latest request at once, without waiting for the panel to finish opening or
  // closing.
  spotParkingRevivePanelIsOpened = b;
}

void TipsManager::OpenOrCloseVisitorRevive(bool b) {
  OpenOrClosePanel(visitorRevivePanel, b, 8, true);
  visitorRevivePanelIsOpened = b;
}

void TipsManager::OpenOrCloseVipSpotParkingTipsPanel(bool b) {
  if (!vipPanel) {
    Log::Warning("VIP 选车面板未设置");
    return;
  }
  auto* group = vipPanel->GetComponent<CanvasGroup>();
  if (!group) group = vipPanel->AddComponent<CanvasGroup>();
  TweenManager& tweens = world().tweens();
  // Running tweens on the panel are stopped first, so an opening and a closing do not pull at its
  // scale and alpha together.
  tweens.Kill(vipPanel);
  if (b) {
    if (Constant::instance) Constant::instance->changeState(5);
    if (GameManager::instance) GameManager::instance->SetCanClick(false);
    vipPanel->SetActive(true);
    // Scale and alpha start from 0 on each opening, whatever an interrupted tween left behind.
    vipPanel->transform().SetLocalScale(Vector3(0));
    group->SetAlpha(0);
    tweens.Sequence()
        ->Append(tweens.Scale(vipPanel->transform(), 1.0f, kPanelSeconds)->SetEase(Ease::OutBack))
        ->Join(FadeGroup(tweens, *group, 1, kPanelSeconds))
        ->SetUpdate(true);
    return;
  }
  GameObject* panel = vipPanel;
  tweens.Sequence()
      ->Append(tweens.Scale(panel->transform(), 0.0f, kPanelSeconds)->SetEase(Ease::InBack))
      ->Join(FadeGroup(tweens, *group, 0, kPanelSeconds))
      ->SetUpdate(true)
      ->OnComplete([panel] {
        // Hiding and accepting taps again wait for the end of the closing tween, so a tap during
        // it is still refused.
        panel->SetActive(false);
        if (GameManager::instance) GameManager::instance->SetCanClick(true);
      });
}

Routine TipsManager::OpenOrCloseWaittingUsePropRevive(bool b, std::function<void()> action) {
  OpenOrClosePanel(waittingUsePropRevivePanel, b, 10, false);
  OpenOrClosePanel(usePropTip, b, 0, false);
  // Closing never runs the action, and nothing here stops a countdown begun by an earlier call.
  if (!b) co_return;
  // With a start of 5 the loop shows six numbers and waits after each, 0 included, so the action
  // comes after six one-second waits.
  for (int i = kCountdownFrom; i >= 0; --i) {
    if (waittingUsePropReviveCountDownText) waittingUsePropReviveCountDownText->SetText("即将失败:" + std::to_string(i));
    co_await WaitForSeconds(1.0f);
  }
  if (action) action();
}

}  // namespace curb
