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
// at a time (at most kMaxWorkers), the jobs in the order given (put the long
// ones first). `jobAt` makes a job's arguments only when a worker is free
// for it, so a long list never stands in memory; `done` hears of each job as
// it ends, and its output is gone after that. A stop signal (StopSignals.h)
// ends the children that run, waits for them and starts no more; false then.
using JobAt = std::function<std::vector<std::string>(size_t job)>;
using JobDone = std::function<void(int done, int total, size_t job, const JobResult& result)>;
constexpr int kMaxWorkers = 256;
bool RunJobs(const std::string& program, size_t count, const JobAt& jobAt, int workers, const JobDone& done);
// The same for a list made up front; each job's result in job order.
std::vector<JobResult> RunJobs(const std::string& program, const std::vector<std::vector<std::string>>& jobs, int workers,
                               const JobDone& progress = {});

}  // namespace curb::levels
