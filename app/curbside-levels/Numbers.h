#pragma once
// Numbers on the level tool's command line, read strictly: the whole text is
// the number ("3x", "1e9", " 7" and "+7" are not), and it lies in its range.
// A text that fails gets a message naming the option and the range.

#include <cstdint>
#include <optional>
#include <string>

namespace curb::levels {

// The ceiling of --runs: far beyond any use, and small enough that runs x
// levels x skills stays a count of jobs an int holds (--jobs has kMaxWorkers).
constexpr int64_t kMaxRuns = 100'000;

// The number `text` spells, when it spells one from `least` to `most`; else
// nullopt, with `error` saying "<option> takes a whole number from least to most, not "<text>"".
std::optional<int64_t> WholeNumber(const std::string& option, const std::string& text, int64_t least, int64_t most,
                                   std::string& error);
// A seed: any whole number from 0 to 2^64 - 1, digits only.
std::optional<uint64_t> SeedNumber(const std::string& option, const std::string& text, std::string& error);

}  // namespace curb::levels
