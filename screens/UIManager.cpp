#include "screens/UIManager.h"

#include "core/LevelRun.h"
#include "core/PlayContext.h"
#include "platform/log/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"
#include "platform/tween/TweenManager.h"
#include "platform/ui/UiTweens.h"
#include "platform/ui/Widgets.h"
#include "presentation/Feedback.h"

namespace curb {

void UIManager::Awake() { play_ = &PlayContext::Of(world()); }

LevelRun* UIManager::Run() const { return play_ ? play_->levelRun.get() : nullptr; }

bool UIManager::HudActs() const {
  const LevelRun* run = Run();
  if (!run || run->phase().HudActs()) return true;
  Log::Info("关卡已结束, 按钮不起作用");
  return false;
}

void UIManager::OpenOrClosePanel(GameObject* panel, bool isopen, HostState stateNum, bool isPause) {
  if (!panel) {
    Log::Warning("面板未设置, 无法打开或关闭");
    return;
  }
  auto* group = panel->GetComponent<CanvasGroup>();
  if (!group) group = panel->AddComponent<CanvasGroup>();
  TweenManager& tweens = world().tweens();
  // A new request replaces a running animation (a close must not hide a panel opened since).
  tweens.Kill(panel);

  if (isopen) {
    if (stateNum != HostState::None) Feedback(world()).ReportState(stateNum);
    if (LevelRun* run = Run(); run && isPause) run->Hold(RunHold::Panel, panel);
    panel->SetActive(true);
    panel->transform().SetLocalScale(Vector3(0));
    group->SetAlpha(0);
    // A tap meant for the board must not pick a card that pops up under it.
    group->holdsTaps = true;
    tweens.Sequence()
        ->Append(tweens.Scale(panel->transform(), 1.0f, kPanelSeconds)->SetEase(Ease::OutBack))
        ->Join(FadeGroup(tweens, *group, 1, kPanelSeconds))
        ->SetUpdate(true)
        ->OnComplete([held = WidgetRef<CanvasGroup>(group)] { if (CanvasGroup* g = held.get()) g->holdsTaps = false; })
        ->OnKill([held = WidgetRef<CanvasGroup>(group)] { if (CanvasGroup* g = held.get()) g->holdsTaps = false; });
    return;
  }

  group->holdsTaps = true;

  // Ends this panel's hold only: whatever held the lot before it opened still holds it.
  if (LevelRun* run = Run(); run && isPause) run->Release(RunHold::Panel, panel);
  tweens.Sequence()
      ->Append(tweens.Scale(panel->transform(), 0.0f, kPanelSeconds)->SetEase(Ease::InBack))
      ->Join(FadeGroup(tweens, *group, 0, kPanelSeconds))
      ->SetUpdate(true)
      ->OnComplete([panel] { panel->SetActive(false); });
}

}  // namespace curb
