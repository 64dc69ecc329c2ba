#pragma once
// Work spread over child processes: the game keeps process-wide state (its
// single managers, the seed series of the clock-seeded picks), so one play
// at a time per process, and as many processes as the machine has cores.

#include <functional>
#include <string>
#include <vector>

namespace curb::levels {

struct JobResult {
  std::string output;  // what the child wrote to its standard output
  int exitCode = -1;   // -1 when it could not start or did not exit normally
};

// The processor cores this process may use.
int CoreCount();
// This program, for running it again as a child (the running file, not
// whatever now stands at its path).
std::string ThisProgram();

// Runs `program` once per job with that job's arguments, at most `workers`
// at a time, the jobs in the order given (put the long ones first). Returns
// each job's result in job order; `progress` hears of each job as it ends.
using JobDone = std::function<void(int done, int total, size_t job, const JobResult& result)>;
std::vector<JobResult> RunJobs(const std::string& program, const std::vector<std::vector<std::string>>& jobs, int workers,
                               const JobDone& progress = {});

}  // namespace curb::levels
