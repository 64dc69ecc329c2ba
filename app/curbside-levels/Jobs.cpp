/*
 * Spreads jobs over child processes and gathers what each one writes to its standard output.
 * RunJobs keeps up to `workers` children alive: Start forks one with its output in a pipe, a poll
 * loop drains the pipes, and end of file leads to Reap and the caller's callback, which runs on
 * the calling thread. `running` and `outputs` are parallel lists and must grow and shrink
 * together. The overload that takes a finished list runs on the same loop and stores results by
 * job number.
 */
#include "app/curbside-levels/Jobs.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <thread>

#include "app/curbside/StopSignals.h"

namespace curb::levels {

// The affinity mask counts the cores this process may run on, which can be fewer than the machine
// has. hardware_concurrency may return 0 when it does not know, hence the floor of 1.
int CoreCount() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

std::string ThisProgram() {
  // The running file itself, even when a new build has replaced it on disk
  // meanwhile: every child runs the same code as its parent.
  if (::access("/proc/self/exe", X_OK) == 0) return "/proc/self/exe";
  char path[4096];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return {};
  return std::string(path, static_cast<size_t>(length));
}

namespace {

struct Child {
  pid_t pid = -1;
  int fd = -1;
  size_t job = 0;
};

// Starts `program` with `arguments`, its standard output into a pipe; false when it cannot.
bool Start(const std::string& program, const std::vector<std::string>& arguments, Child& child) {
  int pipes[2];
  // Close-on-exec keeps both ends out of children started later: a copy of the write end held by
  // another child would delay the end of file that RunJobs waits for. The copy that dup2 makes
  // below does not carry the flag.
  if (::pipe2(pipes, O_CLOEXEC) != 0) return false;
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  // Buffered output would be written twice, once by each process.
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(pipes[0]);
    ::close(pipes[1]);
    return false;
  }
  if (pid == 0) {
    ::dup2(pipes[1], STDOUT_FILENO);
    ::execv(program.c_str(), argv.data());
    std::fprintf(stderr, "cannot run %s\n", program.c_str());
    ::_exit(127);
  }
  ::close(pipes[1]);
  child.pid = pid;
  child.fd = pipes[0];
  return true;
}

// Blocks until the child is gone, taking up the wait again when a signal interrupts it. A child
// killed by a signal has no exit status and gives -1.
int Reap(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

bool RunJobs(const std::string& program, size_t count, const JobAt& jobAt, int workers, const JobDone& done) {
  std::vector<Child> running;
  std::vector<std::string> outputs;  // by place in `running`
  size_t next = 0;
  int finished = 0;
  const int total = static_cast<int>(std::min<size_t>(count, static_cast<size_t>(std::numeric_limits<int>::max())));
  workers = std::clamp(workers, 1, kMaxWorkers);
  auto report = [&](size_t job, const JobResult& result) {
    ++finished;
    if (done) done(finished, total, job, result);
  };
  while ((next < count && !StopRequested()) || !running.empty()) {
    while (next < count && !StopRequested() && static_cast<int>(running.size()) < workers) {
      Child child;
      child.job = next++;
      if (Start(program, jobAt(child.job), child)) {
        running.push_back(child);
        outputs.emplace_back();
      } else {
        report(child.job, JobResult{});
      }
    }
    if (running.empty()) continue;
    if (StopRequested()) break;
    std::vector<pollfd> fds;
    for (const Child& child : running) fds.push_back({child.fd, POLLIN, 0});
    // A stop signal that comes just before the wait is seen at the next look.
    const int ready = ::poll(fds.data(), fds.size(), 200);
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    // Backwards, because erasing place i moves just the places after it, which this pass has
    // already handled. So fds[i], running[i] and outputs[i] go on meaning the same child.
    for (size_t i = fds.size(); i-- > 0;) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      Child& child = running[i];
      char buffer[65536];
      const ssize_t got = ::read(child.fd, buffer, sizeof buffer);
      if (got > 0) {
        outputs[i].append(buffer, static_cast<size_t>(got));
        continue;
      }
      if (got < 0 && errno == EINTR) continue;
      ::close(child.fd);
      JobResult result{std::move(outputs[i]), Reap(child.pid)};
      // Copied before the erase, since `child` refers into `running` and would then name another
      // entry or none.
      const size_t job = child.job;
      running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
      outputs.erase(outputs.begin() + static_cast<std::ptrdiff_t>(i));
      report(job, result);
    }
  }
  // A stop, or poll itself failed: end what still runs rather than leave it behind.
  for (Child& child : running) ::kill(child.pid, SIGTERM);
  for (Child& child : running) {
    ::close(child.fd);
    Reap(child.pid);
  }
  return running.empty() && next >= count;
}

std::vector<JobResult> RunJobs(const std::string& program, const std::vector<std::vector<std::string>>& jobs, int workers,
                               const JobDone& progress) {
  std::vector<JobResult> results(jobs.size());
  RunJobs(
      program, jobs.size(), [&](size_t job) { return jobs[job]; }, workers,
      [&](int done, int total, size_t job, const JobResult& result) {
        results[job] = result;
        if (progress) progress(done, total, job, results[job]);
      });
  return results;
}

}  // namespace curb::levels
