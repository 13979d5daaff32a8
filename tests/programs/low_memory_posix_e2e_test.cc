// The console tools under an address-space limit swept across the sizes at
// which the system, the tool itself or the library runs short: each ends on
// its own with a status, never by a signal or with a core dump.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/harness/process.h"

namespace {

namespace fs = std::filesystem;

struct Ending {
  bool signaled = false;
  int signal_or_status = 0;
  std::string out, err;
};

Ending RunLimited(const std::vector<std::string>& argv, const fs::path& input,
                  const fs::path& folder, rlim_t limit) {
  fs::path out = folder / "out", err = folder / "err";
  pid_t child = fork();
  if (child == 0) {
    int in = open(input.c_str(), O_RDONLY);
    int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || o < 0 || e < 0) _exit(126);
    dup2(in, 0), dup2(o, 1), dup2(e, 2);
    rlimit none{0, 0}, cap{limit, limit};
    setrlimit(RLIMIT_CORE, &none);  // a fault here leaves no core in the build tree
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    if (setrlimit(RLIMIT_AS, &cap) != 0) _exit(125);
    execv(args[0], args.data());
    _exit(124);
  }
  int status = 0;
  waitpid(child, &status, 0);
  Ending run;
  run.signaled = WIFSIGNALED(status);
  run.signal_or_status = run.signaled ? WTERMSIG(status) : WEXITSTATUS(status);
  run.out = harness::ReadWholeFile(out.string());
  run.err = harness::ReadWholeFile(err.string());
  return run;
}

struct Tool {
  const char* name;
  std::vector<std::string> argv;
  std::string input;
};

TEST(LowMemoryTest, EachToolEndsWithAStatusNeverASignal) {
  fs::path folder = harness::MakeTemporaryFolder();
  fs::create_directories(folder / "home");
  setenv("VANTORLIB_HOME", (folder / "home").c_str(), 1);
  const Tool tools[] = {
      {"PostRecord", {POST_RECORD_FILE, "Backup", "3", "W", "Disk nearly full"}, ""},
      {"AddOrigin", {ADD_ORIGIN_FILE, "Backup"}, ""},
      {"Sampler", {SAMPLER_FILE}, "Backup\n3\nW\nDisk nearly full\n"},
  };
  bool met_the_tools_own_shortage = false;
  for (const Tool& tool : tools) {
    fs::path input = folder / "input";
    std::ofstream(input, std::ios::binary) << tool.input;
    // From below what the loader needs up to more than the whole run needs.
    for (rlim_t kib = 1800; kib <= 4096; kib += 8) {
      Ending run = RunLimited(tool.argv, input, folder, kib * 1024);
      std::string at = std::string(tool.name) + " at " + std::to_string(kib) + " KiB: ";
      ASSERT_FALSE(run.signaled) << at << "signal " << run.signal_or_status << ", " << run.err;
      ASSERT_TRUE(run.signal_or_status < 124 || run.signal_or_status == 127)
          << at << "the test could not run it";
      if (run.signal_or_status == 127) {
        // The system's loader, which gives up before the program runs at all
        // ("error while loading shared libraries", "cannot allocate TLS").
        EXPECT_FALSE(run.err.empty()) << at;
      } else if (!run.err.empty()) {
        EXPECT_EQ(run.err, "out of memory\n") << at;
        EXPECT_EQ(run.signal_or_status, 1) << at;
        met_the_tools_own_shortage = true;
      }
    }
  }
  unsetenv("VANTORLIB_HOME");
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  if (!met_the_tools_own_shortage)
    GTEST_SKIP() << "no limit of the sweep left a tool short of memory after it started";
}

}  // namespace
