// dottario-export ended from outside: runs of the real program, each sent INT, TERM or HUP at a
// random moment (before it starts reading, while it encodes, while it writes its temporary files,
// while it places the outputs, after it is done; half of them aimed at the writing), must each
// leave no temporary file behind and
// the outputs either all as they were or all new: a file replaced, one behind a symbolic link,
// one with a second hard link (written in place) and one that did not exist before.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/fixtures.h"

extern char** environ;

namespace {

typedef std::vector<uint8_t> Bytes;

// Starts the real dottario-export with args, its output and errors into the file `log`, with no
// signal blocked or ignored. Returns its process id, or -1.
pid_t Start(const std::vector<std::string>& args, const std::string& log) {
  const char* program = getenv("DOTTARIO_EXPORT");
  if (!program || !*program) return -1;
  std::vector<char*> argv = {(char*)program};
  for (const std::string& a : args) argv.push_back((char*)a.c_str());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, ending;
  sigemptyset(&none);
  sigemptyset(&ending);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&ending, sig);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &ending);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  if (posix_spawn(&pid, program, &actions, &attr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  return pid;
}

int Wait(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  return status;
}

// The outputs of a run, by the name given to the program, and the file each one's bytes are seen in.
struct Output {
  const char* given;
  const char* seen;
};
const Output outputs[] = {
    {"out.c", "out.c"},        // replaced
    {"link.dat", "real.dat"},  // through a symbolic link
    {"hard.bmp", "hard2.bmp"}, // written in place, seen through its other name
    {"new.png", "new.png"},    // made by the run: absent before it
};
const int outputCount = sizeof outputs / sizeof outputs[0];

std::vector<std::string> Arguments(const std::string& dir, const std::string& sheet) {
  std::vector<std::string> args;
  for (const Output& o : outputs) args.insert(args.end(), {"-o", dir + "/" + o.given});
  args.push_back(sheet);
  return args;
}

// What one worker saw.
struct Seen {
  int runs = 0, ended = 0, finished = 0;
  std::vector<std::string> faults;
};

bool HasTemporary(const std::string& dir) {
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().filename().string().rfind(".dottario-", 0) == 0) return true;
  return false;
}

// One folder, runs one after another: each turns the outputs from one sheet's to the other's.
// Every other run is ended at a random moment up to a little past a whole run; the others are
// aimed at the writing: ended up to 3 ms after the first temporary file shows.
void Worker(const std::string& dir, const std::string sheets[2], const Bytes contents[2][outputCount], int runs,
            double wholeRunUs, unsigned seed, Seen* seen) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> moment(0.0, 1.3 * wholeRunUs);
  const int signals[3] = {SIGINT, SIGTERM, SIGHUP};
  int now = 0;  // whose outputs the folder holds
  for (int run = 0; run < runs; run++) {
    int next = 1 - now;
    std::filesystem::remove(dir + "/new.png");
    pid_t pid = Start(Arguments(dir, sheets[next]), dir + "/../log-" + std::to_string(seed));
    if (pid < 0) {
      seen->faults.push_back("cannot start dottario-export");
      return;
    }
    int sig = signals[random() % 3];
    int status = 0;
    bool over = false;
    double us = moment(random);
    if (run % 2) {
      while (!over && !HasTemporary(dir)) over = waitpid(pid, &status, WNOHANG) == pid;
      us = std::uniform_real_distribution<double>(0.0, 3000.0)(random);
    }
    if (!over) {
      struct timespec pause = {0, (long)(us * 1000)};
      nanosleep(&pause, nullptr);
      kill(pid, sig);
      status = Wait(pid);
    }
    seen->runs++;
    std::string what = "run " + std::to_string(run) + " (signal " + std::to_string(sig) + ")";
    if (WIFSIGNALED(status) && WTERMSIG(status) == sig) {
      seen->ended++;
    } else if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
      seen->finished++;
    } else {
      Bytes log = ReadBytes(dir + "/../log-" + std::to_string(seed));
      seen->faults.push_back(what + ": status " + std::to_string(status) + ": " + std::string(log.begin(), log.end()));
      return;
    }
    if (HasTemporary(dir)) seen->faults.push_back(what + ": left a temporary file");
    // Every output the old one or every output the new one.
    int old = 0, fresh = 0;
    std::string states;
    for (int k = 0; k < outputCount; k++) {
      std::string path = dir + "/" + outputs[k].seen;
      bool there = FileExists(path);
      Bytes b = there ? ReadBytes(path) : Bytes();
      bool wasAbsent = k == outputCount - 1;  // the new file was not there before the run
      bool isOld = wasAbsent ? !there : b == contents[now][k];
      bool isNew = there && b == contents[next][k];
      old += isOld;
      fresh += isNew;
      states += std::string(" ") + outputs[k].given + (isOld ? ":old" : isNew ? ":new" : ":neither");
    }
    if (old != outputCount && fresh != outputCount) seen->faults.push_back(what + ": outputs mixed:" + states);
    struct stat link, hard;
    if (lstat((dir + "/link.dat").c_str(), &link) != 0 || !S_ISLNK(link.st_mode))
      seen->faults.push_back(what + ": link.dat is no longer a link");
    if (stat((dir + "/hard.bmp").c_str(), &hard) != 0 || hard.st_nlink != 2)
      seen->faults.push_back(what + ": hard.bmp lost its second name");
    if (!seen->faults.empty()) return;
    if (fresh == outputCount) now = next;
  }
}

}  // namespace

TEST(ExportSignals, RunsEndedAtRandomMomentsLeaveNoTemporaryAndEveryOutputOldOrEveryOutputNew) {
  ASSERT_NE(getenv("DOTTARIO_EXPORT"), nullptr) << "DOTTARIO_EXPORT is not set";
  std::string base = TempDir();
  // Two sheets whose every output differs.
  std::string sheets[2] = {base + "/a.bmp", base + "/b.bmp"};
  WriteBytes(sheets[0], MakeBmp(24, 256, 256, [](int x, int y) { return (uint32_t)(x * 0x010203 + y * 0x030100) & 0xF0F0F0; }));
  WriteBytes(sheets[1], MakeBmp(4, 256, 256, [](int x, int y) { return (uint32_t)((x / 16 + y / 8) % 16); },
                                std::vector<uint32_t>(someColours, someColours + 16)));
  // Each sheet's outputs, from runs that are not ended, and how long a whole run takes.
  Bytes contents[2][outputCount];
  std::vector<double> took;
  for (int s = 0; s < 2; s++) {
    std::string plain = base + "/plain" + std::to_string(s);
    std::filesystem::create_directory(plain);
    symlink("real.dat", (plain + "/link.dat").c_str());
    for (int again = 0; again < 3; again++) {
      auto start = std::chrono::steady_clock::now();
      pid_t pid = Start(Arguments(plain, sheets[s]), base + "/log");
      ASSERT_GT(pid, 0);
      int status = Wait(pid);
      took.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    for (int k = 0; k < outputCount; k++) {
      std::string seen = outputs[k].seen == std::string("hard2.bmp") ? "hard.bmp" : outputs[k].seen;
      contents[s][k] = ReadBytes(plain + "/" + seen);
      ASSERT_FALSE(contents[s][k].empty()) << outputs[k].given;
    }
  }
  for (int k = 0; k < outputCount; k++) ASSERT_NE(contents[0][k], contents[1][k]) << outputs[k].given;
  std::sort(took.begin(), took.end());
  double wholeRunUs = took[took.size() / 2];

  // Six folders side by side, 50 runs each, every folder starting with the first sheet's outputs.
  const int workers = 6, runsEach = 50;
  std::vector<std::string> dirs;
  std::vector<Seen> seen(workers);
  std::vector<std::thread> threads;
  for (int w = 0; w < workers; w++) {
    std::string dir = base + "/w" + std::to_string(w);
    std::filesystem::create_directory(dir);
    ASSERT_EQ(symlink("real.dat", (dir + "/link.dat").c_str()), 0);
    WriteBytes(dir + "/out.c", contents[0][0]);
    WriteBytes(dir + "/real.dat", contents[0][1]);
    WriteBytes(dir + "/hard.bmp", contents[0][2]);
    ASSERT_EQ(link((dir + "/hard.bmp").c_str(), (dir + "/hard2.bmp").c_str()), 0);
    dirs.push_back(dir);
  }
  for (int w = 0; w < workers; w++)
    threads.emplace_back(Worker, dirs[w], sheets, contents, runsEach, wholeRunUs, 1000u + (unsigned)w, &seen[w]);
  for (std::thread& t : threads) t.join();

  int runs = 0, ended = 0, finished = 0;
  for (const Seen& s : seen) {
    runs += s.runs;
    ended += s.ended;
    finished += s.finished;
    for (const std::string& f : s.faults) ADD_FAILURE() << f;
  }
  EXPECT_EQ(runs, workers * runsEach);
  printf("%d runs of about %.0f us: %d ended by their signal, %d finished first\n", runs, wholeRunUs, ended,
         finished);
}
