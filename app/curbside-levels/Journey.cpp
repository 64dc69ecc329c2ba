/*
 * Plays whole journeys with the bot and sums up how they went at each level number. RunJourney
 * either plays every skill and seed in this process or gives each play to a child, which prints a
 * JourneyLine that ParseJourneyLine reads back. The attempts are gathered per skill, JourneyRows
 * folds them into one row per level number, and JourneyTable and WriteJourneyPlot present the
 * rows. A stop signal or a failed child ends the command before any table, so no table is built on
 * an incomplete set of plays.
 */
#include "app/curbside-levels/Journey.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>

#include "app/curbside-levels/Jobs.h"
#include "app/curbside-levels/LevelTool.h"
#include "app/curbside-levels/Map.h"
#include "app/curbside/BotPlay.h"
#include "app/curbside/Options.h"
#include "app/curbside/Session.h"
#include "app/curbside/StopSignals.h"

namespace curb::levels {

std::vector<Attempt> PlayJourney(const std::filesystem::path& resources, uint64_t seed, int levels, const std::string& skill) {
  std::vector<Attempt> attempts;
  // A new player: the tutorial levels come first, as on a phone fresh from the store.
  const std::filesystem::path data = FreshProfile(false);
  if (data.empty()) return attempts;
  {
    // The inner block ends the session's life before the profile folder is removed below, so the
    // session does not lose its files while it still runs.
    Options options;
    options.headless = options.bot = true;
    options.levels = levels;
    options.seed = seed;
    options.botSkill = skill;
    options.resources = resources.string();
    options.data = data.string();
    Session session(options, resources.string());
    // The game's own limits, so each attempt ends as the game program's does.
    PlayWithBot(session, options, [&](const AttemptResult& a) { attempts.push_back({a.level, a.win}); });
  }
  std::error_code ignored;
  std::filesystem::remove_all(data, ignored);
  return attempts;
}

// Seed 7 at regular with a win at 1, then a loss and a win at 2, gives "journey regular 7 1:W 2:L
// 2:W". The fields are split at spaces, so a skill name must not contain one.
std::string JourneyLine(const std::string& skill, uint64_t seed, const std::vector<Attempt>& attempts) {
  std::string line = "journey " + skill + " " + std::to_string(seed);
  for (const Attempt& a : attempts) line += " " + std::to_string(a.level) + (a.win ? ":W" : ":L");
  return line;
}

// A line with another first word is refused before `attempts` is touched, so other output of a
// child does no harm to what was read. A malformed attempt later in the line returns false with
// the attempts before it already stored. A header with no attempts is accepted.
bool ParseJourneyLine(const std::string& line, std::string& skill, uint64_t& seed, std::vector<Attempt>& attempts) {
  std::istringstream in(line);
  std::string word;
  if (!(in >> word) || word != "journey" || !(in >> skill >> seed)) return false;
  attempts.clear();
  while (in >> word) {
    int level = 0;
    char result = 0;
    if (std::sscanf(word.c_str(), "%d:%c", &level, &result) != 2 || level < 1 || (result != 'W' && result != 'L')) return false;
    attempts.push_back({level, result == 'W'});
  }
  return true;
}

// Attempts at the same number that follow one another are one play's stay there. L L W at level 2
// gives end - i = 3, so won, 2 losses and 3 added to attemptsToWin; L L at the end of a play gives
// 2 losses and nothing added. The map keeps the rows sorted by number.
std::vector<JourneyRow> JourneyRows(const std::vector<std::vector<Attempt>>& plays) {
  std::map<int, JourneyRow> rows;
  for (const std::vector<Attempt>& play : plays) {
    for (size_t i = 0; i < play.size();) {
      // The attempts a play spent at one number: losses, then a win unless the play ended there.
      size_t end = i;
      while (end < play.size() && play[end].level == play[i].level) ++end;
      JourneyRow& row = rows[play[i].level];
      row.level = play[i].level;
      ++row.plays;
      if (play[i].win) ++row.firstTryWins;
      const bool won = play[end - 1].win;
      const int losses = static_cast<int>(end - i) - (won ? 1 : 0);
      if (won) {
        ++row.won;
        row.attemptsToWin += static_cast<int>(end - i);
      }
      row.longestStreak = std::max(row.longestStreak, losses);
      if (losses >= 5) ++row.fiveLosses;
      i = end;
    }
  }
  std::vector<JourneyRow> ordered;
  for (const auto& [level, row] : rows) ordered.push_back(row);
  return ordered;
}

namespace {

// A whole of 0 gives 0 rather than a division by zero.
double Share(int part, int whole) { return whole > 0 ? 100.0 * part / whole : 0; }

}  // namespace

std::string JourneyTable(const std::map<std::string, std::vector<JourneyRow>>& bySkill, const std::vector<std::string>& skills) {
  // Holds pointers into the rows of `bySkill`, regrouped by level number, so that map must stay
  // unchanged until the text is built.
  std::map<int, std::map<std::string, const JourneyRow*>> byLevel;
  for (const std::string& skill : skills)
    if (const auto it = bySkill.find(skill); it != bySkill.end())
      for (const JourneyRow& row : it->second) byLevel[row.level][skill] = &row;
  std::string text;
  char cell[160];
  std::snprintf(cell, sizeof cell, "%-5s", "level");
  text += cell;
  for (const std::string& skill : skills) {
    std::snprintf(cell, sizeof cell, " | %-8s %5s %6s %6s %6s %6s", skill.c_str(), "plays", "first", "tries", "streak", "5 lost");
    text += cell;
  }
  text += "\n";
  for (const auto& [level, rows] : byLevel) {
    std::snprintf(cell, sizeof cell, "%5d", level);
    text += cell;
    for (const std::string& skill : skills) {
      const auto it = rows.find(skill);
      // Plays at this skill did not reach the number: a dash under "plays" and blanks of the same
      // widths keep the later columns in line.
      if (it == rows.end()) {
        std::snprintf(cell, sizeof cell, " | %-8s %5s %6s %6s %6s %6s", "", "-", "", "", "", "");
      } else {
        const JourneyRow& r = *it->second;
        char tries[16];
        // The mean covers just the plays that got past the number: 3 such plays with 7 attempts
        // between them print 2.3. With none there is nothing to divide by, so a dash stands there.
        if (r.won > 0)
          std::snprintf(tries, sizeof tries, "%.1f", static_cast<double>(r.attemptsToWin) / r.won);
        else
          std::snprintf(tries, sizeof tries, "-");
        std::snprintf(cell, sizeof cell, " | %-8s %5d %5.0f%% %6s %6d %5.0f%%", "", r.plays, Share(r.firstTryWins, r.plays), tries,
                      r.longestStreak, Share(r.fiveLosses, r.plays));
      }
      text += cell;
    }
    text += "\n";
  }
  return text;
}

bool WriteJourneyPlot(const std::string& path, const std::map<std::string, std::vector<JourneyRow>>& bySkill,
                      const std::vector<std::string>& skills, int plays, std::string& error) {
  Chart chart;
  chart.title = "first-try wins by level number, " + std::to_string(plays) + " plays per skill";
  chart.title += " (numbers a quarter of them reached)";
  // Starts at 1 so the series has a place even when no play left a row.
  int last = 1;
  for (const auto& [skill, rows] : bySkill)
    for (const JourneyRow& row : rows) last = std::max(last, row.level);
  for (const std::string& skill : skills) {
    ChartSeries series;
    series.name = skill;
    // Place i holds level i + 1, and NaN marks a number without a value. With 20 plays per skill a
    // number needs at least 5 plays to get one, since 4 * 4 is below 20.
    series.values.assign(static_cast<size_t>(last), std::numeric_limits<double>::quiet_NaN());
    if (const auto it = bySkill.find(skill); it != bySkill.end())
      for (const JourneyRow& row : it->second)
        // A number only a few plays reached says little: the curve keeps to those a quarter of the plays reached.
        if (row.plays > 0 && row.plays * 4 >= plays) series.values[static_cast<size_t>(row.level - 1)] = Share(row.firstTryWins, row.plays);
    chart.series.push_back(std::move(series));
  }
  return WriteMapPng(path, DrawChart(chart), error);
}


int RunJourney(const JourneyOptions& options) {
  std::map<std::string, std::vector<std::vector<Attempt>>> plays;
  auto take = [&](const std::string& skill, std::vector<Attempt> attempts) { plays[skill].push_back(std::move(attempts)); };
  // Both ends count: seeds 1 to 20 are 20 plays per skill.
  const uint64_t seeds = options.lastSeed - options.firstSeed + 1;
  if (options.worker || options.jobs <= 1) {
    for (const std::string& skill : options.skills)
      for (uint64_t seed = options.firstSeed; seed <= options.lastSeed && !StopRequested(); ++seed) {
        std::vector<Attempt> attempts = PlayJourney(options.resources, seed, options.levels, skill);
        if (StopRequested()) return 1;  // a play cut short is no play at all
        // A worker prints its line at once and keeps nothing; the parent does the counting.
        if (options.worker) {
          std::printf("%s\n", JourneyLine(skill, seed, attempts).c_str());
          std::fflush(stdout);
        } else {
          take(skill, std::move(attempts));
        }
      }
    if (options.worker) return 0;
  } else {
    // A play per child: the game keeps process-wide state, and a play is a child's whole job.
    const size_t count = options.skills.size() * seeds;
    std::vector<std::string> failures;
    RunJobs(
        ThisProgram(), count,
        [&](size_t job) {
          // Jobs run through the seeds of one skill before the next skill. With seeds 1-20, job 23
          // is the second skill (23 / 20 = 1) at seed 1 + 3 = 4, passed as the range "4-4".
          const std::string seed = std::to_string(options.firstSeed + job % seeds);
          return std::vector<std::string>{"journey", "--worker", "--seeds", seed + "-" + seed, "--levels",
                                          std::to_string(options.levels), "--skill", options.skills[job / seeds],
                                          "--resources", options.resources.string()};
        },
        options.jobs,
        [&](int, int, size_t job, const JobResult& result) {
          std::string skill;
          uint64_t seed = 0;
          std::vector<Attempt> attempts;
          std::istringstream lines(result.output);
          bool read = false;
          // The parse stands before `|| read` so that later lines are still parsed after one has
          // succeeded; the other way round the short circuit would skip them.
          for (std::string line; std::getline(lines, line);) read = ParseJourneyLine(line, skill, seed, attempts) || read;
          if (!read || result.exitCode != 0) {
            failures.push_back(options.skills[job / seeds] + " seed " + std::to_string(options.firstSeed + job % seeds) +
                               ": the child process failed, exit " + std::to_string(result.exitCode));
            return;
          }
          take(skill, std::move(attempts));
        });
    // A stop is looked at before the failures, because children ended by it would otherwise be
    // listed as failed.
    if (StopRequested()) return 1;
    for (const std::string& failure : failures) std::fprintf(stderr, "%s\n", failure.c_str());
    if (!failures.empty()) return 1;
  }
  std::map<std::string, std::vector<JourneyRow>> rows;
  // Plays arrive from the children in the order they end. The rows hold sums and maxima, so that
  // order does not change the table.
  for (const std::string& skill : options.skills) rows[skill] = JourneyRows(plays[skill]);
  std::printf("%llu plays per skill of %d attempts each, from level 1 on a new player's profile (seeds %llu-%llu)\n",
              static_cast<unsigned long long>(seeds), options.levels, static_cast<unsigned long long>(options.firstSeed),
              static_cast<unsigned long long>(options.lastSeed));
  std::printf("%s", JourneyTable(rows, options.skills).c_str());
  if (!options.plot.empty()) {
    std::string error;
    if (!WriteJourneyPlot(options.plot, rows, options.skills, static_cast<int>(seeds), error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    std::printf("the curve written to %s\n", options.plot.c_str());
  }
  return 0;
}

}  // namespace curb::levels
