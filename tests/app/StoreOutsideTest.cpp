// The game program itself against the folders and disks it may meet: a data
// folder that cannot be looked up, a temporary folder that is missing or
// shut, read-only media, a disk that fills during a recovery, a recording
// that names the store by another name. It never aborts, says what is wrong,
// plays on (in memory where it must) and keeps the player's profile.
//
// Permission cases need a user the folders are shut to: run as root, the
// game is started as "nobody" (uid and gid 65534).

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/log/Log.h"
#include "platform/storage/SqliteKeyValueStore.h"
#include "tests/app/TempDir.h"

namespace curb {
namespace {

namespace fs = std::filesystem;

// Runs the built game in child processes against awkward folders, links and disks, then checks its
// exit, its two output streams and the files it leaves. A Launch says how to start it, RunGame
// forks, applies that in the child and returns a GameRun, and the tests compare messages and coins
// with a profile made beforehand by MakeProfile. The full-disk test needs a mount of its own, so
// it runs the game from a shell script and fills a GameRun from the files the script wrote. Cases
// that depend on permissions first ask OtherUserCanRunTheGame.
std::string Text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The defaults describe a run that never took place, so a failed fork or wait is not Clean.
struct GameRun {
  bool exited = false;
  int code = -1;  // the exit code, or the signal when not exited
  std::string out, err;
  bool Clean() const { return exited && code == 0; }
  // The coins of the first attempt line, or -1.
  int FirstCoins() const {
    // The key with its quotes and colon is 8 characters long, and atoi stops at the first
    // character after the digits: "coins":777, gives 777.
    const size_t at = out.find("\"coins\":");
    return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + 8);
  }
};

// `env` lists changes to the inherited environment, not a whole one. An entry can also remove a
// variable, which differs from setting it to an empty text.
struct Launch {
  std::vector<std::string> args;
  std::vector<std::pair<std::string, std::optional<std::string>>> env;  // nullopt: unset
  bool asOtherUser = false;  // root starts it as nobody, so permissions bite
};

// Blocks until the game ends. Both streams go to fixed names in `scratch`, so each run overwrites
// the files of the one before and the texts are read into the result at once.
GameRun RunGame(const Launch& launch, const fs::path& scratch) {
  const fs::path out = scratch / "game.out", err = scratch / "game.err";
  // Unflushed text would be copied into the child, where freopen would write it out a second time.
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    // Done after the fork, so the test process and later runs keep their own environment.
    for (const auto& [name, value] : launch.env) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
    // Opened before the user changes, since nobody may not be allowed to create files in
    // `scratch`; descriptors already open stay usable. Codes 125, 126 and 127 tell a failed
    // redirect, user change and start apart.
    if (!std::freopen(out.c_str(), "w", stdout) || !std::freopen(err.c_str(), "w", stderr)) _exit(125);
    // The order matters: groups and gid go first, because after setuid the process no longer has
    // the right to change them.
    if (launch.asOtherUser && geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
      _exit(126);
    // The pointers refer to strings owned by `launch`, which live until execv replaces the
    // process. execv needs the closing null pointer.
    std::vector<char*> argv = {const_cast<char*>(CURBSIDE_BINARY)};
    for (const std::string& arg : launch.args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(CURBSIDE_BINARY, argv.data());
    _exit(127);
  }
  GameRun run;
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return run;
  run.exited = WIFEXITED(status);
  run.code = run.exited ? WEXITSTATUS(status) : WTERMSIG(status);
  run.out = Text(out);
  run.err = Text(err);
  return run;
}

// Root starts the permission cases as nobody, who must be able to reach the game program.
bool OtherUserCanRunTheGame(const fs::path& scratch) {
  // Tried once per test process with a harmless --help, and the answer is kept for later callers.
  // Without root there is nobody to switch to and the folders are shut to the test's own user, so
  // the answer is true at once.
  static const bool can = geteuid() != 0 || RunGame({{"--help"}, {}, true}, scratch).Clean();
  return can;
}

// One level keeps a run short; `more` goes after the fixed arguments.
std::vector<std::string> BotPlay(const std::vector<std::string>& more = {}) {
  std::vector<std::string> args = {"--headless", "--bot", "--levels", "1"};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// A closed profile with `money` coins at `file`.
void MakeProfile(const fs::path& file, int money) {
  LogCapture quiet;
  // The store closes when `store` leaves scope, so callers can change permissions or start the
  // game on a finished file.
  auto store = SqliteKeyValueStore::Open(file);
  store->SetInt("Money", money);
  store->SetString("lang", "zh");
}

TEST(StoreOutside, APathThatCannotBeLookedUpEndsNothingAndPlaysInMemory) {
  apptest::TempDir dir("paths");
  const fs::path& d = dir.path;
  // The link names itself, so looking up anything beneath it fails with ELOOP.
  fs::create_symlink("loop", d / "loop");
  fs::create_directories(d / "locked");
  // Read and write without execute: a folder that cannot be searched, so even asking whether
  // "data" exists in it is denied. Root is exempt from this, which is why the case runs as the
  // other user.
  fs::permissions(d / "locked", fs::perms::owner_read | fs::perms::owner_write);
  fs::create_directories(d / "shut-tmp");
  fs::permissions(d / "shut-tmp", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  // Open to everybody, so in the TMPDIR cases the data folder works for nobody too and the
  // temporary folder is the one thing wrong.
  fs::create_directories(d / "open");
  fs::permissions(d / "open", fs::perms::all);
  // Longer than the 255 bytes that common file systems allow for one name.
  const std::string longName(300, 'x');
  // A recording to replay (made here, read by anyone).
  const fs::path recording = d / "play.rec";
  // Made before the cases with a working environment; the replay cases mean nothing if this run
  // fails.
  ASSERT_TRUE(RunGame({BotPlay({"--data", (d / "recording-data").string(), "--record", recording.string()}), {}}, d)
                  .Clean());

  struct Case {
    const char* name;
    Launch launch;
    // Null where the game need not complain: with a usable data folder, a bad TMPDIR does not have
    // to show in a bot play.
    const char* says;  // in the game's error output
  };
  // XDG_DATA_HOME is unset in the home case because, if set, it would take precedence over HOME
  // and the loop would not be met.
  const Case cases[] = {
      {"data folder behind a symlink loop", {BotPlay({"--data", (d / "loop" / "data").string()}), {}},
       "Too many levels of symbolic links"},
      {"data folder name too long", {BotPlay({"--data", (d / longName / "data").string()}), {}}, "File name too long"},
      {"data folder without search permission", {BotPlay({"--data", (d / "locked" / "data").string()}), {}, true},
       "Permission denied"},
      {"home behind a symlink loop",
       {BotPlay(), {{"HOME", (d / "loop").string()}, {"XDG_DATA_HOME", std::nullopt}}},
       "Too many levels of symbolic links"},
      {"TMPDIR missing", {BotPlay({"--data", (d / "open" / "a").string()}), {{"TMPDIR", (d / "none").string()}}},
       nullptr},
      {"TMPDIR not writable",
       {BotPlay({"--data", (d / "open" / "b").string()}), {{"TMPDIR", (d / "shut-tmp").string()}}, true},
       nullptr},
      {"replay with TMPDIR missing",
       {{"--headless", "--replay", recording.string()}, {{"TMPDIR", (d / "none").string()}}},
       "the profile lives in memory"},
      {"replay with TMPDIR not writable",
       {{"--headless", "--replay", recording.string()}, {{"TMPDIR", (d / "shut-tmp").string()}}, true},
       "the profile lives in memory"},
  };
  const bool otherUser = OtherUserCanRunTheGame(d);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Passes over this one case and goes on, where GTEST_SKIP would leave the whole test and drop
    // the cases that need no other user.
    if (c.launch.asOtherUser && !otherUser) {
      std::printf("skipped \"%s\": the game program cannot be run as nobody here\n", c.name);
      continue;
    }
    const GameRun run = RunGame(c.launch, d);
    EXPECT_TRUE(run.Clean()) << (run.exited ? "exit " : "signal ") << run.code << "\n" << run.err;
    // The C++ runtime prints this when an exception goes uncaught, for instance one thrown by a
    // filesystem call on such a path.
    EXPECT_EQ(run.err.find("terminate called"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("{\"levels\":1,"), std::string::npos) << "the play went on to its summary\n" << run.out;
    if (c.says) {
      EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    }
    // A path that fails to look up must give both the system's reason and the fallback to memory.
    // The replays are left out, since their message already says where the profile lives.
    if (c.says && std::string(c.says) != "the profile lives in memory") {
      EXPECT_NE(run.err.find("keeping settings in memory"), std::string::npos) << run.err;
    }
  }
  fs::permissions(d / "locked", fs::perms::owner_all);  // so the folder can be removed
}

TEST(StoreOutside, AHealthyProfileInAFolderThatCannotBeWrittenIsPlayedReadOnly) {
  apptest::TempDir dir("read-only");
  if (!OtherUserCanRunTheGame(dir.path)) GTEST_SKIP() << "the game program cannot be run as nobody here";
  const fs::path data = dir.path / "data";
  // Written before the folder is shut, as it could not be created afterwards without root.
  MakeProfile(data / "store.db", 777);
  fs::permissions(data, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  // Without root the game runs as the file's owner, who could still write to it inside a read-only
  // folder. With root the file belongs to root and the game runs as nobody.
  if (geteuid() != 0) fs::permissions(data / "store.db", fs::perms::owner_read);
  const GameRun run = RunGame({BotPlay({"--data", data.string()}), {}, true}, dir.path);
  EXPECT_TRUE(run.Clean()) << run.err;
  // At least 777 and not exactly, because the attempt may add coins of its own.
  EXPECT_GE(run.FirstCoins(), 777) << "the player's coins, not the defaults\n" << run.out;
  EXPECT_NE(run.err.find("nothing of this run will be saved"), std::string::npos) << run.err;
  // Gives write permission back so that the temporary folder can be emptied.
  fs::permissions(data, fs::perms::all);
}

TEST(StoreOutside, AFullDiskDuringARecoveryKeepsTheOriginalAndPlaysFromWhatCouldBeRead) {
  apptest::TempDir dir("full-disk");
  const fs::path damaged = dir.path / "damaged.db";
  {
    LogCapture quiet;
    auto store = SqliteKeyValueStore::Open(damaged);
    // One number and 400 strings make the 401 values the second run has to report. The strings
    // alone take 80,000 bytes, more than the spare room on the small disk.
    store->SetInt("Money", 777);
    for (int i = 0; i < 400; ++i) store->SetString("key" + std::to_string(i), std::string(200, 'v'));
  }
  {
    // The key index's root zeroed: damaged, every value still in the table.
    std::fstream io(damaged, std::ios::in | std::ios::out | std::ios::binary);
    // With 4096-byte pages, counted from 1, offset 8192 is the start of the third page.
    io.seekp(4096 * 2);
    const std::string zeros(4096, '\0');
    io.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
  }
  // Room for the file and SQLite's shared memory, not for a copy of it.
  const auto size = static_cast<long>(fs::file_size(damaged) / 1024 + 48);
  const fs::path mount = dir.path / "disk", out = dir.path / "out";
  fs::create_directories(mount);
  fs::create_directories(out);
  // $1 is the mount point, $2 the damaged file, $3 the game and $4 the output folder, which lies
  // outside the small disk so that logs take none of its room. The folder is listed after each run
  // and before the disk grows to 8 MB, so the first listing shows what the full disk was left
  // with.
  const std::string script =
      "mount -t tmpfs -o size=" + std::to_string(size) + "k tmpfs \"$1\" || exit 77\n"
      "cp \"$2\" \"$1/store.db\"\n"
      "for run in first second; do\n"
      "  \"$3\" --headless --bot --levels 1 --data \"$1\" >\"$4/$run.out\" 2>\"$4/$run.err\"; echo $? >\"$4/$run.rc\"\n"
      "  ls -A \"$1\" >\"$4/$run.ls\"\n"
      "  mount -o remount,size=8m \"$1\"\n"
      "done\n";
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = fork();
  if (pid == 0) {
    if (FILE* sink = std::freopen("/dev/null", "w", stderr)) (void)sink;
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    // unshare -rm makes the caller root inside new user and mount namespaces, so the mount needs
    // no real privileges and disappears with the script. The "sh" after the script fills $0, which
    // makes the mount path $1.
    execlp("unshare", "unshare", "-rm", "sh", "-c", script.c_str(), "sh", mount.c_str(), damaged.c_str(),
           CURBSIDE_BINARY, out.c_str(), static_cast<char*>(nullptr));
    // The same code as a failed mount, so a machine without unshare skips the test as well.
    _exit(77);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  if (!WIFEXITED(status) || WEXITSTATUS(status) == 77)
    GTEST_SKIP() << "no small disk here: a tmpfs could not be mounted in a user and mount namespace (unshare -rm)";

  GameRun first;
  // The shell stored $? for the run, and it reports death by a signal as 128 + signal, so a crash
  // still shows as a non-zero code here.
  first.exited = true;
  first.code = std::atoi(Text(out / "first.rc").c_str());
  first.out = Text(out / "first.out");
  first.err = Text(out / "first.err");
  EXPECT_TRUE(first.Clean()) << first.err;
  EXPECT_NE(first.err.find("the disk is full"), std::string::npos) << first.err;
  EXPECT_GE(first.FirstCoins(), 777) << "played from the values that could be read\n" << first.out;
  // Listed inside the namespace by the script, because the mount cannot be seen from this process.
  const std::string left = Text(out / "first.ls");
  EXPECT_EQ(left.find("salvage"), std::string::npos) << "no partial copy fills the disk: " << left;
  EXPECT_EQ(left.find("corrupt"), std::string::npos) << "the original stays in place: " << left;

  // With room again the next start recovers it.
  const std::string second = Text(out / "second.err");
  // The second run starts from the same damaged file, which the first had to leave in place, and
  // now has room to set it aside under a new name and write a fresh one.
  EXPECT_EQ(std::atoi(Text(out / "second.rc").c_str()), 0) << second;
  EXPECT_NE(second.find("started a fresh store with the 401 values still readable"), std::string::npos) << second;
  EXPECT_NE(Text(out / "second.ls").find("store.db.corrupt-1"), std::string::npos);
}

// Each case reaches the profile, or a file SQLite may create beside it, by a different route, and
// --record must be refused before the recording is opened for writing, since that would truncate
// the store.
TEST(StoreOutside, ARecordingNeverWritesOverTheStoreWhateverNameReachesIt) {
  struct Case {
    const char* name;
    // Makes the spelling under `d` (the profile is at d/data/store.db); returns the arguments.
    std::vector<std::string> (*make)(const fs::path& d);
  };
  // The lambdas capture nothing and so convert to plain function pointers; each receives the
  // case's own fresh folder.
  const Case cases[] = {
      {"a hard link",
       [](const fs::path& d) {
         // Both names belong to one file and neither is a link to follow, so comparing resolved
         // paths would not reveal it.
         fs::create_hard_link(d / "data" / "store.db", d / "play.rec");
         return std::vector<std::string>{"--data", (d / "data").string(), "--record", (d / "play.rec").string()};
       }},
      {"a symbolic link",
       [](const fs::path& d) {
         fs::create_symlink(d / "data" / "store.db", d / "play.rec");
         return std::vector<std::string>{"--data", (d / "data").string(), "--record", (d / "play.rec").string()};
       }},
      {"a spelling with ..",
       [](const fs::path& d) {
         // The folder has to exist, because the system looks up "elsewhere" before it applies
         // "..".
         fs::create_directories(d / "elsewhere");
         return std::vector<std::string>{"--data", (d / "data").string(), "--record",
                                         (d / "elsewhere" / ".." / "data" / "store.db").string()};
       }},
      {"the data folder through a link",
       [](const fs::path& d) {
         fs::create_directory_symlink(d / "data", d / "data-link");
         return std::vector<std::string>{"--data", (d / "data-link").string(), "--record",
                                         (d / "data" / "store.db").string()};
       }},
      {"a link to a file the store has yet to make",
       [](const fs::path& d) {
         // The target does not exist yet, so there is no file to compare with. The link's
         // destination has to be recognised by name.
         fs::create_symlink(d / "data" / "store.db-journal", d / "play.rec");
         return std::vector<std::string>{"--data", (d / "data").string(), "--record", (d / "play.rec").string()};
       }},
      {"the store a link to the recording",
       [](const fs::path& d) {
         // The reverse of the symbolic link case: the recording's path is the real file and the
         // store's path is the link.
         fs::rename(d / "data" / "store.db", d / "play.rec");
         fs::create_symlink(d / "play.rec", d / "data" / "store.db");
         return std::vector<std::string>{"--data", (d / "data").string(), "--record", (d / "play.rec").string()};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    apptest::TempDir dir("record-identity");
    // Comes before make, which links to or renames this file.
    MakeProfile(dir.path / "data" / "store.db", 777);
    const GameRun run = RunGame({BotPlay(c.make(dir.path)), {}}, dir.path);
    // The exact code separates a refusal from a crash or from a failure to start.
    EXPECT_TRUE(run.exited && run.code == 2) << "refused: " << run.code << "\n" << run.err;
    EXPECT_NE(run.err.find("--record"), std::string::npos) << run.err;
    LogCapture log;
    // Opened after the game has ended, to check the file itself: it must need no recovery, and the
    // -1 default tells a lost value from a stored one.
    auto store = SqliteKeyValueStore::Open(dir.path / "data" / "store.db");
    EXPECT_EQ(store->openState(), SqliteKeyValueStore::OpenState::Healthy);
    EXPECT_EQ(store->GetInt("Money", -1), 777) << "the profile is untouched";
  }
}

}  // namespace
}  // namespace curb
