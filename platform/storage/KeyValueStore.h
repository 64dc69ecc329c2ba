#pragma once
// The persistent key-value store behind the player's profile and settings.
// A key holds either an integer or a string. Reading a key that holds the
// other kind, or no value, gives the default. Failures are logged, never thrown.

#include <string>

namespace curb {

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
};

}  // namespace curb
