/*
 * Splits a level report into jobs that can run anywhere and adds their results up again.
 * PlanReportJobs cuts the runs into slices and sorts them by weight, and PlanCommand turns each
 * slice into a shell line. Later, ReadPlannedRuns takes the runs asked for back out of those
 * lines, while MergeResultFiles sums the result lines. Both key their totals by (level, skill), so
 * the two can be compared pair by pair.
 */
#include "app/curbside-levels/Plan.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string_view>

#include "core/LevelName.h"

namespace curb::levels {
namespace {

// Long jobs first, so the last ones to finish are short: Hard levels, then garages, then the rest.
int Weight(const std::string& level) {
  // Hard with garages weighs 3, Hard alone 2, garages alone 1, the rest 0.
  const LevelName name(level);
  const bool garages = name.category() == LevelName::kSimpleSpecial || name.category() == LevelName::kHardSpecial;
  return (name.IsHard() ? 2 : 0) + (garages ? 1 : 0);
}

// Quoted for a POSIX shell when it holds anything but plain characters.
std::string Quoted(const std::string& word) {
  // An empty word counts as not plain: unquoted it would vanish from the line and shift the
  // arguments after it.
  const bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || std::string_view("-_./=:,+@%").find(c) != std::string_view::npos;
  });
  if (plain) return word;
  std::string quoted = "'";
  // A single quote cannot stand inside single quotes, so each one closes the quoting, adds an
  // escaped quote and reopens: it's becomes 'it'\''s'.
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The value after `option` among the words of a plan line, unquoted; empty when absent.
std::string ValueOf(const std::vector<std::string>& words, const std::string& option) {
  // Stopping one short keeps words[i + 1] in range; an option that ends the line has no value and
  // counts as absent.
  for (size_t i = 0; i + 1 < words.size(); ++i)
    if (words[i] == option) return words[i + 1];
  return {};
}

}  // namespace

std::vector<PlannedJob> PlanReportJobs(const std::vector<std::string>& names, const std::vector<std::string>& skills,
                                       int runs, int runsPerJob) {
  std::vector<PlannedJob> jobs;
  // A step of 0 or less would keep the loop below from ever reaching `runs`.
  runsPerJob = std::max(1, runsPerJob);
  // With 10 runs at 4 a job, the slices start at 0, 4 and 8 and hold 4, 4 and 2 runs.
  for (const std::string& name : names)
    for (const std::string& skill : skills)
      for (int from = 0; from < runs; from += runsPerJob) jobs.push_back({name, skill, from, std::min(runsPerJob, runs - from)});
  // Stable, so jobs of equal weight keep the order of names, skills and slices, and the same
  // report gives the same plan.
  std::stable_sort(jobs.begin(), jobs.end(),
                   [](const PlannedJob& a, const PlannedJob& b) { return Weight(a.name) > Weight(b.name); });
  return jobs;
}

std::string PlanCommand(const std::string& program, const PlannedJob& job, uint64_t seed,
                        const std::filesystem::path& resources) {
  // ReadPlannedRuns looks for --level, --skill and --runs by these spellings, each followed by its
  // value; change them in both places.
  const std::vector<std::string> words = {program,        "report",      "--worker",
                                          "--level",      job.name,      "--skill",
                                          job.skill,      "--runs",      std::to_string(job.runs),
                                          "--from",       std::to_string(job.from), "--seed",
                                          std::to_string(seed), "--resources", resources.string()};
  std::string line;
  for (const std::string& word : words) line += (line.empty() ? "" : " ") + Quoted(word);
  return line;
}

bool ReadPlannedRuns(const std::filesystem::path& plan, std::map<std::pair<std::string, std::string>, int>& runs,
                     std::string& problem) {
  std::ifstream in(plan);
  if (!in) {
    problem = "cannot read the plan " + plan.string();
    return false;
  }
  // The plan's own lines: plain words, so splitting at spaces finds the options.
  for (std::string line; std::getline(in, line);) {
    std::istringstream split(line);
    std::vector<std::string> words;
    for (std::string word; split >> word;) words.push_back(word);
    if (words.empty()) continue;
    const std::string name = ValueOf(words, "--level"), skill = ValueOf(words, "--skill"), count = ValueOf(words, "--runs");
    // atoi gives 0 for an empty or non-numeric count, which the check below turns down.
    const int asked = std::atoi(count.c_str());
    if (name.empty() || asked < 1) {
      problem = "not a line of a report plan: " + line;
      return false;
    }
    // Adds to what the caller passed in, so the slices of one pair sum up; after a failure the
    // lines already read stay counted.
    runs[{name, skill}] += asked;
  }
  return true;
}

MergedResults MergeResultFiles(const std::vector<std::string>& files) {
  MergedResults merged;
  // Holds indices into merged.reports, not pointers, since push_back may move the reports.
  std::map<std::pair<std::string, std::string>, size_t> at;
  auto read = [&](std::istream& in) {
    for (std::string line; std::getline(in, line);) {
      const std::optional<LevelReport> report = ParseReportLine(line);
      if (!report) continue;
      const auto key = std::make_pair(report->name, report->skill);
      auto found = at.find(key);
      if (found == at.end()) {
        at[key] = merged.reports.size();
        // The first line of a pair is copied whole and sets its place in the table; later ones add
        // their counts to it.
        merged.reports.push_back(*report);
        continue;
      }
      LevelReport& total = merged.reports[found->second];
      total.runs += report->runs;
      total.wins += report->wins;
      total.taps += report->taps;
      total.passengers += report->passengers;
      total.gameMilliseconds += report->gameMilliseconds;
      total.wrongLevel += report->wrongLevel;
    }
  };
  for (const std::string& file : files) {
    if (file == "-") {
      read(std::cin);
      continue;
    }
    std::ifstream in(file);
    if (!in) {
      // One unreadable file is noted and the others are still summed, so a caller must look at
      // `problems` too.
      merged.problems.push_back("cannot read the results " + file);
      continue;
    }
    read(in);
  }
  return merged;
}

}  // namespace curb::levels
