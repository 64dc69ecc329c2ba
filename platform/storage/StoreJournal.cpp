/*
 * Appends a numbered line to a file for each store write, and replays such a file into the states
 * the store may hold. Each Begin call writes its line and returns a number; the caller then does
 * the write and passes the same number to End. The replay keeps a committed state and at most one
 * pending copy, which a mark either promotes or drops. A line that breaks this order stops the
 * replay with `readable` false.
 */
#include "platform/storage/StoreJournal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/log/Log.h"
#include "platform/storage/HexText.h"

namespace curb {

std::unique_ptr<StoreJournal> StoreJournal::FromEnvironment() {
  const char* path = std::getenv(kEnvironment);
  // An empty value counts as unset, and neither case is logged.
  if (path == nullptr || *path == '\0') return nullptr;
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) {
    Log::Error(std::string("Store journal ") + path + " cannot be opened: " + std::strerror(errno));
    return nullptr;
  }
  return std::unique_ptr<StoreJournal>(new StoreJournal(fd));
}

StoreJournal::~StoreJournal() { ::close(fd_); }

void StoreJournal::Append(const std::string& line) {
  // One write call per line: a kill leaves whole lines or a torn last one, never a mix.
  const std::string text = line + "\n";
  // The fsync comes before Begin returns, so the line is on disk before the caller starts its
  // write. A failure is logged but not reported to the caller.
  if (::write(fd_, text.data(), text.size()) != static_cast<ssize_t>(text.size()) || ::fsync(fd_) != 0)
    Log::Error(std::string("Store journal write failed: ") + std::strerror(errno));
}

uint64_t StoreJournal::Begin(const std::string& line) {
  const uint64_t seq = next_++;
  std::string text = line;
  // Position 1 is just after the one-letter op: with number 3, "D 6b" becomes "D 3 6b" and "A"
  // becomes "A 3". A longer op would be split here.
  text.insert(1, " " + std::to_string(seq));
  Append(text);
  return seq;
}

uint64_t StoreJournal::BeginSetInt(const std::string& key, int value) {
  return Begin("W i " + HexText(key) + " " + std::to_string(value));
}

uint64_t StoreJournal::BeginSetString(const std::string& key, const std::string& value) {
  return Begin("W s " + HexText(key) + " " + HexText(value));
}

uint64_t StoreJournal::BeginDelete(const std::string& key) { return Begin("D " + HexText(key)); }

uint64_t StoreJournal::BeginDeleteAll() { return Begin("A"); }

void StoreJournal::End(uint64_t seq, bool committed) {
  Append(std::string(committed ? "C " : "F ") + std::to_string(seq));
}

JournalReplay ReplayStoreJournal(const std::filesystem::path& file, const StoreState& start) {
  JournalReplay replay;
  replay.committed = start;
  std::ifstream in(file);
  std::string line;
  // The write begun and not yet marked, applied to a copy of the committed state.
  std::optional<StoreState> pending;
  // Stays empty for deletes, so `history` lists sets only.
  std::optional<std::pair<std::string, StoreValue>> pendingSet;
  std::string pendingSeq;
  auto fail = [&](const std::string& why) {
    replay.readable = false;
    replay.problem = why + ": " + line;
  };
  while (replay.readable && std::getline(in, line)) {
    // A torn final line is a kill during the journal's own write: the store was not touched yet.
    if (in.eof()) break;
    std::istringstream fields(line);
    std::string op, seq;
    fields >> op >> seq;
    if (op == "C" || op == "F") {
      // Numbers are compared as text, which works because Begin and End both print them with
      // std::to_string.
      if (!pending || seq != pendingSeq) {
        fail("mark without its write");
        break;
      }
      if (op == "C") {
        replay.committed = std::move(*pending);
        // Deletes count here too, so `writes` can exceed the length of `history`.
        ++replay.writes;
        if (pendingSet) replay.history.push_back(std::move(*pendingSet));
      }
      // After an "F" the pending copy is simply dropped and `committed` stays as it was.
      pending.reset();
      pendingSet.reset();
      continue;
    }
    if (pending) {
      // One thread writes: a second write cannot begin before the first is marked.
      fail("write begun before the previous one was marked");
      break;
    }
    StoreState next = replay.committed;
    std::string kind, keyHex, value;
    if (op == "W") {
      fields >> kind >> keyHex >> value;
      const std::optional<std::string> key = UnhexText(keyHex);
      if (!key) { fail("bad key"); break; }
      if (kind == "i") {
        next[*key] = static_cast<int>(std::strtol(value.c_str(), nullptr, 10));
        pendingSet.emplace(*key, next[*key]);
      } else if (const std::optional<std::string> text = UnhexText(value); kind == "s" && text) {
        next[*key] = *text;
        pendingSet.emplace(*key, *text);
      } else {
        fail("bad value");
        break;
      }
    } else if (op == "D") {
      fields >> keyHex;
      const std::optional<std::string> key = UnhexText(keyHex);
      if (!key) { fail("bad key"); break; }
      next.erase(*key);
    } else if (op == "A") {
      next.clear();
    } else {
      fail("unknown line");
      break;
    }
    pending = std::move(next);
    pendingSeq = seq;
  }
  // No whole mark was read for this write, so the store may hold either state. A final "C 3" torn
  // before its newline also ends here, with write 3 in flight.
  if (replay.readable) replay.inFlight = std::move(pending);
  return replay;
}

}  // namespace curb
