#include "app/curbside/PlayProbe.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "app/curbside/Bot.h"
#include "run/GameManager.h"
#include "run/GuideManager.h"
#include "economy/PlayerPrefsManager.h"
#include "platform/render/Camera.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/scene/World.h"
#include "platform/scenes/SceneManager.h"
#include "platform/ui/UiSystem.h"
#include "screens/SettingManager.h"
#include "vehicles/CarController.h"

namespace curb {

// Defined here, where Bot is a complete type, because unique_ptr<Bot> needs one to delete it.
PlayProbe::PlayProbe() = default;
PlayProbe::~PlayProbe() = default;

void PlayProbe::Look(World& world) {
  GameManager* game = GameManager::instance;
  const PlayerPrefsManager* prefs = PlayerPrefsManager::instance;
  int lot = 0;
  for (const CarController* car : world.FindObjectsOfType<CarController>())
    if (car->carState() == CarState::Idle && car->currentVehicleGroup) ++lot;
  const SettingManager* settings = world.FindObjectOfType<SettingManager>();
  char line[512];
  std::snprintf(line, sizeof line,
                "{\"level\":%d,\"money\":%d,\"guide\":[%d,%d,%d,%d],\"lot\":%d,\"game_over\":%s,"
                "\"paused\":%s,\"settings\":%s}",
                game ? game->currentLevel() : 0, prefs ? prefs->money() : -1, prefs && prefs->guideLevel1(),
                prefs && prefs->guideLevel2(), prefs && prefs->guideLevel3(), prefs && prefs->guideLevel4(), lot,
                game && game->gameOver() ? "true" : "false", game && game->isPause() ? "true" : "false",
                settings && settings->panelOpen() ? "true" : "false");
  if (line != last_) {
    last_ = line;
    std::printf("probe: %s\n", line);
    std::fflush(stdout);
  }
  if (!game) {
    bot_.reset();
    return;
  }
  if (!bot_) {
    bot_ = std::make_unique<Bot>(world);
    bot_->pointAt = [this, &world](CarController& car) { Point(world, car); };
  }
  bot_->Step();
}

void PlayProbe::Point(World& world, CarController& car) {
  const Camera* camera = Camera::Main(world);
  if (!camera) return;
  const Vector2 size = world.ui().screenSize();
  const Vector3 at = camera->WorldToScreenPoint(car.transform().position(), size);
  if (at.z <= 0) return;
  // A near miss as well: a point beside the car, clear of it and of every
  // widget, that the tap slop still gives to this car (the test taps there once).
  const UiSystem& ui = world.ui();
  const Vector2 centre(at.x, at.y);
  std::string miss;
  // Sixteen directions, 60 % of the slop past the edge first, then closer
  // (where the neighbours stand near).
  for (const float share : {0.6f, 0.4f, 0.3f}) {
    for (int i = 0; i < 16 && miss.empty() && ui.tapSlop() > 0; ++i) {
      const float angle = 0.3926991f * static_cast<float>(i);
      const Vector2 direction(std::cos(angle), std::sin(angle));
      bool exact = true;
      float edge = 0;
      while (edge < size.y && ui.SceneObjectAt(centre + direction * edge, &exact) == &car.gameObject() && exact) edge += 1;
      const float gap = share * ui.tapSlop();
      const Vector2 point = centre + direction * (edge + gap);
      if (point.x < 0 || point.y < 0 || point.x >= size.x || point.y >= size.y || ui.WidgetAt(point)) continue;
      if (ui.SceneObjectAt(point, &exact) != &car.gameObject() || exact) continue;
      char text[128];
      std::snprintf(text, sizeof text, ",\"miss\":{\"x\":%.1f,\"y\":%.1f,\"gap\":%.1f}", point.x, point.y, gap);
      miss = text;
    }
  }
  std::printf("probe: {\"tap\":{\"car\":\"%s\",\"x\":%.1f,\"y\":%.1f,\"width\":%.0f,\"height\":%.0f%s}}\n",
              car.gameObject().name.c_str(), at.x, at.y, size.x, size.y, miss.c_str());
  std::fflush(stdout);
}

}  // namespace curb
