/*
 * Forks a child that opens its own connection, reports through one pipe whether it got the lock,
 * and waits on a second pipe until Release sends a byte and reaps it.
 */
#pragma once
// Another process holding the store's write lock (BEGIN IMMEDIATE) until told to let go.

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace curb {

class LockHolder {
 public:
  explicit LockHolder(const std::filesystem::path& file) {
    if (pipe(locked_) != 0 || pipe(release_) != 0) return;
    std::fflush(stdout);
    std::fflush(stderr);
    pid_ = fork();
    if (pid_ == 0) {
      sqlite3* db = nullptr;
      char byte = 0;
      const bool held = sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
                        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
      if (write(locked_[1], held ? "1" : "0", 1) != 1 || read(release_[0], &byte, 1) != 1) _exit(3);
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
      sqlite3_close(db);
      _exit(0);
    }
    char byte = 0;
    // Blocks until the child has answered, so the lock is already held when a successful
    // constructor returns.
    held_ = read(locked_[0], &byte, 1) == 1 && byte == '1';
  }
  bool held() const { return held_; }
  void Release() {
    if (pid_ <= 0) return;
    if (write(release_[1], "x", 1) != 1) return;
    int status = 0;
    // Once the child has exited its lock is gone. Clearing the pid then makes the destructor's
    // second Release do nothing.
    waitpid(pid_, &status, 0);
    pid_ = 0;
  }
  ~LockHolder() {
    Release();
    for (int fd : {locked_[0], locked_[1], release_[0], release_[1]}) close(fd);
  }

 private:
  int locked_[2] = {-1, -1}, release_[2] = {-1, -1};
  pid_t pid_ = 0;
  bool held_ = false;
};

}  // namespace curb
