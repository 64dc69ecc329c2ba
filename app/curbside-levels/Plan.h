#pragma once
// The level report spread beyond this machine: `report --plan FILE` writes
// the report's independent jobs, one complete command a line, for any batch
// runner (GNU parallel over ssh hosts, a cluster's queue); each prints one
// worker line. `report --merge RESULTS...` sums those lines into the table a
// local report prints, and with the plan beside it checks that every job's
// runs came back.

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/curbside-levels/LevelTool.h"

namespace curb::levels {

struct PlannedJob {
  std::string name, skill;
  int from = 0, runs = 0;  // runs from .. from + runs - 1
};

// The report's jobs: at most `runsPerJob` runs of one level at one skill
// each, the long ones first (Hard levels, then garages).
std::vector<PlannedJob> PlanReportJobs(const std::vector<std::string>& names, const std::vector<std::string>& skills,
                                       int runs, int runsPerJob);

// One job as a shell command line: `program` and `resources` as given
// (absolute paths, so the line runs from any folder), arguments quoted where needed.
std::string PlanCommand(const std::string& program, const PlannedJob& job, uint64_t seed,
                        const std::filesystem::path& resources);

// The runs each (level, skill) of a plan file asks for; false (with `problem`) when it cannot be read.
bool ReadPlannedRuns(const std::filesystem::path& plan, std::map<std::pair<std::string, std::string>, int>& runs,
                     std::string& problem);

struct MergedResults {
  std::vector<LevelReport> reports;  // one per (level, skill) found, summed over its lines
  std::vector<std::string> problems;  // files that could not be read
};

// Sums the worker lines of every file ("-" for standard input); other lines are skipped.
MergedResults MergeResultFiles(const std::vector<std::string>& files);

}  // namespace curb::levels
