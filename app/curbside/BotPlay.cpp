#include "app/curbside/BotPlay.h"

#include <array>
#include <chrono>
#include <memory>
#include <cstdio>

#include "app/curbside/Bot.h"
#include "app/curbside/Options.h"
#include "app/curbside/Replay.h"
#include "app/curbside/StopSignals.h"
#include "app/curbside/Session.h"
#include "run/GameManager.h"
#include "level/VehicleGroupManager.h"
#include "vehicles/CarController.h"
#include "screens/GameOverManager.h"
#include "economy/PlayerPrefsManager.h"
#include "screens/TipsManager.h"
#include "platform/log/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/scene/World.h"
#include "platform/ui/Widgets.h"

namespace curb {

namespace {

// Time past attemptSeconds for the end panel to appear after the level was declared lost. With the
// default limit of 1200 the loss is declared after 1200 seconds and the loop gives up waiting
// after 1210.
constexpr double kEndGraceSeconds = 10;

std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", seconds);
  return text;
}

void GoToNextLevel(GameManager& game, GameOverManager& end) {
  const int level = game.currentLevel();
  // The press counts only if the panel closed and the level number rose by exactly one; otherwise
  // the end manager is called directly, so the play does not hang on a button that did nothing.
  if (Bot::Press(end.winPanel, "NextButton") && !end.isWinPanelOpened && game.currentLevel() == level + 1) return;
  end.Win(false);
}

void RestartLevel(GameManager& game, GameOverManager* end) {
  // An open lose panel is answered first. A level that ended without one goes straight to the
  // restart.
  if (end && end->isLosePanelOpend) end->Lose(false);
  game.RestartCurrentGame();
}

// The built-in bot as the player; with a recorder, every action it takes
// and its running counts are written down for a replay.
class BotPlayer : public Player {
 public:
  BotPlayer(World& world, const Options& options, PlayRecorder* recorder)
      : world_(world), bot_(world, BotSettingsOf(options)), recorder_(recorder) {
    // The bot records its own clicks while this class records turns, answers and counts, so both
    // need the same recorder. Null means nothing is recorded.
    bot_.SetRecorder(recorder);
  }

  void BeginAttempt() override {
    bot_.BeginAttempt();
    counted_ = {0, 0, 0};
  }
  void Step() override {
    // The turn is opened before the bot acts so that its clicks land inside it, and the counts
    // follow once it has acted.
    Turn(PlayerTurn::Step);
    bot_.Step();
    Counted();
  }
  bool AnswerRevive(GameManager& game, TipsManager& tips) override {
    Turn(PlayerTurn::Revive);
    const bool took = bot_.AnswerRevive(game, tips);
    // The answer is written for a refusal too, after the clicks that led to it.
    if (recorder_) recorder_->Answer(took);
    Counted();
    return took;
  }
  void CollectWin(GameOverManager& end) override {
    Turn(PlayerTurn::Win);
    bot_.CollectWin(end);
    Counted();
  }
  int taps() const override { return bot_.taps(); }
  int propsUsed() const override { return bot_.propsUsed(); }
  int revivesUsed() const override { return bot_.revivesUsed(); }

 private:
  void Turn(PlayerTurn turn) {
    if (recorder_) recorder_->BeginTurn(world_, turn);
  }
  void Counted() {
    const std::array<int, 3> now = {bot_.taps(), bot_.propsUsed(), bot_.revivesUsed()};
    // Counts are written only when one of them moved: going from {3,0,0} to {4,0,0} writes a line,
    // a step spent waiting writes none.
    if (!recorder_ || now == counted_) return;
    counted_ = now;
    recorder_->Count(now[0], now[1], now[2]);
  }

  World& world_;
  Bot bot_;
  PlayRecorder* recorder_;
  std::array<int, 3> counted_ = {0, 0, 0};
};

}  // namespace

void SwitchToLayout(GameManager& game, const Options& options, bool restart) {
  if (options.layout.empty()) return;
  if (!restart) {
    // A restart builds the named layout at the play's level number: its cut, and its disguise when the flag says so.
    game.SetLevelHasUnknowCar(options.layoutDisguised);
    game.TestLoadTargetLevel(options.layout);
  }
  if (options.layoutExtraDisguise <= 0) return;
  GameManager* built = GameManager::instance;
  VehicleGroupManager* fleet = built ? built->vehicleGroupManager : nullptr;
  if (!fleet) return;
  // Dealt after the groups took their looks, so each one takes its disguise here, as a group's setup would give it.
  fleet->RandomSetUnKnowCar(options.layoutExtraDisguise);
  for (CarController* car : fleet->totalVehicles)
    if (car && car->isUnKnowCar) car->SetUnKnowCar(true);
}

BotSettings BotSettingsOf(const Options& options) {
  BotSettings settings{.useProps = options.botProps};
  if (options.botSkill.empty()) return settings;
  // ParseOptions already refuses unknown names, so the warning is for options filled in by other
  // code. The props setting is kept either way.
  const std::optional<BotSkill> skill = BotSkillNamed(options.botSkill);
  if (!skill) {
    Log::Warning("机器人: 未知的水平 " + options.botSkill + ", 按默认水平进行");
    return settings;
  }
  return WithSkill(settings, *skill, options.seed);
}

std::string AttemptLine(const AttemptResult& attempt) {
  // The name is the one free text here and goes through Quoted; the rest are numbers or fixed
  // words. Times get three decimals, so 12.5 is written as 12.500.
  return "{\"level\":" + std::to_string(attempt.level) + ",\"name\":" + Quoted(attempt.name) + ",\"result\":\"" +
         (attempt.win ? "win" : "lose") + "\",\"taps\":" + std::to_string(attempt.taps) +
         ",\"passengers\":" + std::to_string(attempt.passengers) + ",\"sim_seconds\":" + Seconds(attempt.simSeconds) +
         ",\"coins\":" + std::to_string(attempt.coins) + ",\"props_used\":" + std::to_string(attempt.propsUsed) +
         ",\"revives_used\":" + std::to_string(attempt.revivesUsed) + "}";
}

std::string SummaryLine(const PlaySummary& summary) {
  return "{\"levels\":" + std::to_string(summary.levels) + ",\"wins\":" + std::to_string(summary.wins) +
         ",\"sim_seconds\":" + Seconds(summary.simSeconds) + ",\"wall_seconds\":" + Seconds(summary.wallSeconds) + "}";
}

PlaySummary PlayWithBot(Session& session, const Options& options,
                        const std::function<void(const AttemptResult&)>& onAttempt, const LevelStartHook& onLevelStart,
                        const BotPlayLimits& limits, const PlaySource& source) {
  const auto wallStart = std::chrono::steady_clock::now();
  PlaySummary summary;
  World& world = session.world();
  auto finish = [&] {
    summary.simSeconds = world.time().unscaledTime();
    summary.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    return summary;
  };

  if (!session.LoadScene("Game")) {
    Log::Error("机器人: 关卡场景无法载入");
    return finish();
  }
  session.Tick();  // the level controller's start sets up level 1
  GameManager* game = GameManager::instance;
  if (!game) {
    Log::Error("机器人: 关卡场景中没有 GameManager");
    return finish();
  }
  if (!GameOverManager::instance) Log::Warning("机器人: 关卡场景中没有 GameOverManager, 胜利无法确认");
  if (options.tutorialDone && PlayerPrefsManager::instance)
    for (int tutorial = 1; tutorial <= GameManager::kTutorialLevels; ++tutorial)
      if (!PlayerPrefsManager::instance->guideLevel(tutorial)) PlayerPrefsManager::instance->SetGuideLevel(tutorial, true);
  if (options.startLevel != game->currentLevel()) {
    game->StartAtLevel(options.startLevel);
  }
  SwitchToLayout(*game, options, false);
  if (onLevelStart) onLevelStart(*game, false);

  std::unique_ptr<Player> player;
  ReplayPlayer* replay = nullptr;
  Player* given = source.player;
  if (given) {
  } else if (source.replay) {
    auto replaying = std::make_unique<ReplayPlayer>(world, *source.replay, limits.attemptSeconds + kEndGraceSeconds);
    replay = replaying.get();
    player = std::move(replaying);
  } else {
    player = std::make_unique<BotPlayer>(world, options, source.recorder);
  }
  Player& bot = given ? *given : *player;
  for (int attempt = 0; attempt < options.levels; ++attempt) {
    bot.BeginAttempt();
    const double start = world.time().unscaledTime();
    double lastChange = world.time().unscaledTime();
    int seenPicked = -1, seenQueue = -1, seenTaps = -1;
    bool declared = false;
    bool win = false;

    while (true) {
      game = GameManager::instance;
      if (!game) {
        Log::Error("机器人: 关卡控制器消失, 运行中止");
        return finish();
      }
      GameOverManager* end = GameOverManager::instance;
      if (end && end->isWinPanelOpened) {
        win = true;
        break;
      }
      if ((end && end->isLosePanelOpend) || (declared && game->gameOver() && !end)) break;
      // The level end never showed: count it lost rather than run on forever.
      if (world.time().unscaledTime() - start > limits.attemptSeconds + kEndGraceSeconds) {
        Log::Error("机器人: 关卡结束面板没有出现, 判负");
        break;
      }

      if (TipsManager* tips = dynamic_cast<TipsManager*>(game->tipsManager);
          tips && (tips->spotParkingRevivePanelIsOpened || tips->visitorRevivePanelIsOpened)) {
        if (!bot.AnswerRevive(*game, *tips)) declared = true;
      } else {
        bot.Step();
        const int queue = static_cast<int>(game->currentVisitors.size());
        if (game->pickedUpVisitors() != seenPicked || queue != seenQueue ||
            (limits.tapsCountAsChange && bot.taps() != seenTaps)) {
          seenPicked = game->pickedUpVisitors();
          seenQueue = queue;
          seenTaps = bot.taps();
          lastChange = world.time().unscaledTime();
        }
        const bool stalled = world.time().unscaledTime() - lastChange > limits.stallSeconds;
        const bool tooLong = world.time().unscaledTime() - start > limits.attemptSeconds;
        if ((stalled || tooLong) && !declared && !game->gameOver()) {
          Log::Warning("机器人: 关卡 " + std::to_string(game->currentLevel()) + " (" + game->currentLevelName +
                       ") 无进展, 判负");
          game->GameOver(false);
          declared = true;
        }
      }
      if (!bot.onTrack()) return finish();
      if (StopRequested() || bot.recordedStop()) {
        Log::Warning("机器人: 收到结束信号, 本关未完成, 运行结束");
        summary.completed = true;
        summary.stopped = true;
        return finish();
      }
      session.Tick();
    }

    AttemptResult result;
    result.level = game->currentLevel();
    result.name = game->currentLevelName;
    result.win = win;
    result.taps = bot.taps();
    result.passengers = game->pickedUpVisitors();
    result.simSeconds = world.time().unscaledTime() - start;
    GameOverManager* end = GameOverManager::instance;
    // The double coins of a win count towards this attempt's coins.
    if (win && end) bot.CollectWin(*end);
    if (!bot.onTrack()) return finish();
    result.coins = PlayerPrefsManager::instance ? PlayerPrefsManager::instance->money() : 0;
    result.propsUsed = bot.propsUsed();
    result.revivesUsed = bot.revivesUsed();
    ++summary.levels;
    if (win) ++summary.wins;
    if (onAttempt) onAttempt(result);

    if (attempt + 1 == options.levels) break;
    // Whatever its options say, a replay plays only as far as its actions reach.
    if (replay && replay->played()) {
      Log::Warning("回放的动作已全部播放, 其余 " + std::to_string(options.levels - attempt - 1) + " 个关卡不再进行");
      break;
    }
    if (win && end && end->isWinPanelOpened) {
      GoToNextLevel(*game, *end);
      if (onLevelStart) onLevelStart(*game, false);
    } else if (win) {
      // The double coins already moved on to the next level.
      if (onLevelStart) onLevelStart(*game, false);
    } else {
      RestartLevel(*game, end);
      if (GameManager* again = GameManager::instance) SwitchToLayout(*again, options, true);
      if (onLevelStart) onLevelStart(*game, true);
    }
  }
  if (replay) replay->EndOfPlay();
  summary.completed = bot.onTrack();
  return finish();
}

}  // namespace curb
