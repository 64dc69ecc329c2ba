#pragma once
// The persistent key-value store behind the player's profile and settings.
// A key holds either an integer or a string. Reading a key that holds the
// other kind, or no value, gives the default. Failures are logged, never thrown.

#include <cstddef>
#include <optional>
#include <string>

namespace curb {

// Something about the store the player should hear of once: the game shows it
// in a popup; the store has logged the details already.
enum class StoreNotice {
  NotSaving,     // the file could not be used at start: this run keeps values in memory only
  Recovered,     // the file was damaged: what could be read was kept, the rest is defaults
  WritesWaiting, // writes fail (no space, read-only, I/O): they are kept and retried
  DiskFull,      // as NotSaving, for want of space (a damaged file could not be repaired, no file made)
};

class KeyValueStore {
 public:
  virtual ~KeyValueStore() = default;

  virtual int GetInt(const std::string& key, int defaultValue = 0) = 0;
  virtual void SetInt(const std::string& key, int value) = 0;
  virtual std::string GetString(const std::string& key, const std::string& defaultValue = "") = 0;
  virtual void SetString(const std::string& key, const std::string& value) = 0;
  virtual bool HasKey(const std::string& key) = 0;
  virtual void DeleteKey(const std::string& key) = 0;
  virtual void DeleteAll() = 0;
  // Makes everything set so far durable. Stores whose every Set is already
  // durable use it to tidy their files.
  virtual void Save() = 0;

  // Retries writes that could not go through yet (another process holds the
  // file, the disk is full). Called once a frame; never blocks.
  virtual void RetryPending() {}
  // Writes made but not yet on disk.
  virtual size_t pendingWrites() const { return 0; }
  // The next notice for the player, each at most once per run.
  virtual std::optional<StoreNotice> TakeNotice() { return std::nullopt; }
};

}  // namespace curb
