// The console tools under an address-space limit swept across the sizes at
// which the system, the tool itself or the library runs short: each ends on
// its own, never by a signal or with a core dump, with a status and message
// its page gives, or with 0 and its record written whole.  Each tool runs
// short of memory itself at some limit of the sweep, or the sweep has
// missed what it is here to try.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/harness/console_messages.h"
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

// Reads the journal in VANTORLIB_HOME: "" when there is none, "whole" when
// it holds exactly one record, ended, with every field of `fields`, and
// otherwise what it holds.
std::string JournalState(const fs::path& home, const std::vector<std::string>& fields) {
  std::error_code missing;
  if (!fs::exists(home / "journal.jsonl", missing)) return "";
  std::string journal = harness::ReadWholeFile((home / "journal.jsonl").string());
  if (journal.empty()) return "";
  bool whole = journal.back() == '\n' && journal.find('\n') == journal.size() - 1;
  for (const std::string& field : fields) whole = whole && journal.find(field) != std::string::npos;
  return whole ? "whole" : "journal.jsonl holds: " + journal;
}

// What AddOrigin registered: "whole" when the registry names the source,
// "" when it names none, and otherwise what it holds.
std::string RegistryState(const fs::path& home) {
  std::string sources = harness::ReadWholeFile((home / "sources").string());
  if (sources.empty()) return "";
  return sources == "Backup\n" ? "whole" : "sources holds: " + sources;
}

struct Tool {
  const char* name;
  std::vector<std::string> argv;
  std::string input;
  // Every whole standard output with which the tool may end short of memory,
  // and the status that goes with each; the first is success.
  std::vector<std::pair<std::string, int>> endings;
  // "whole" once the run's record, or registration, is there in full.
  std::string (*written)(const fs::path& home);
};

const std::string kPrompts =
    "Enter name of event source to use :Enter message number to use (1-5):"
    "Enter message severity (E)rror,(W)arning,(I)nformation:Enter message description:";

TEST(LowMemoryTest, EachToolEndsWithAStatusNeverASignal) {
  fs::path folder = harness::MakeTemporaryFolder();
  fs::path home = folder / "home";
  setenv("VANTORLIB_HOME", home.c_str(), 1);
  // The library's own shortage is its status 8, "not enough memory".
  const Tool tools[] = {
      {"PostRecord",
       {POST_RECORD_FILE, "Backup", "3", "W", "Disk nearly full"},
       "",
       {{"", 0}, {harness::kLoadMessage, 1}, {"Call to DLL returned error <8>\n", 8}},
       [](const fs::path& h) {
         return JournalState(
             h, {"\"source\":\"Backup\"", "\"registered\":false", "\"message_number\":3",
                 "\"type\":\"warning\"", "\"message\":\"Disk nearly full\",\"record_id\":\""});
       }},
      {"AddOrigin",
       {ADD_ORIGIN_FILE, "Backup"},
       "",
       {{"", 0}, {harness::kLoadMessage, 1}, {"Call to DLL returned error <8>\n", 8}},
       RegistryState},
      {"Sampler",
       {SAMPLER_FILE},
       "Backup\n3\nW\nDisk nearly full\n",
       {{kPrompts + "Message written OK\n", 0},
        {harness::kLoadMessage, 1},
        {kPrompts.substr(0, kPrompts.find(':') + 1) +
             "Call to CreateNewEventSource returned error <8>\n",
         1},
        {kPrompts + "Call to WriteJournalRecord returned error <8>\n", 1}},
       [](const fs::path& h) {
         return JournalState(
             h, {"\"source\":\"Backup\"", "\"registered\":true", "\"message_number\":3",
                 "\"type\":\"warning\"", "\"message\":\"Disk\",\"record_id\":\""});
       }},
  };
  for (const Tool& tool : tools) {
    fs::path input = folder / "input";
    std::ofstream(input, std::ios::binary) << tool.input;
    // How the runs of this tool ended, counted, to be told at the end.
    int loader = 0, own_shortage = 0, written = 0;
    std::vector<int> failed(tool.endings.size());
    // From below what the loader needs up to more than the whole run needs.
    for (rlim_t kib = 1800; kib <= 4096; kib += 8) {
      fs::remove_all(home);
      fs::create_directories(home);
      Ending run = RunLimited(tool.argv, input, folder, kib * 1024);
      std::string at = std::string(tool.name) + " at " + std::to_string(kib) + " KiB: ";
      ASSERT_FALSE(run.signaled) << at << "signal " << run.signal_or_status << ", " << run.err;
      ASSERT_TRUE(run.signal_or_status < 124 || run.signal_or_status == 127)
          << at << "the test could not run it";
      std::string record = tool.written(home);
      if (run.signal_or_status == 127) {
        // The system's loader, which gives up before the program runs at all
        // ("error while loading shared libraries", "cannot allocate TLS").
        EXPECT_FALSE(run.err.empty()) << at;
        EXPECT_EQ(run.out, "") << at;
        EXPECT_EQ(record, "") << at;
        ++loader;
        continue;
      }
      if (!run.err.empty()) {
        // The tool's own shortage: what it printed before stays printed, so
        // its output is the start of one it may end with.
        EXPECT_EQ(run.err, "out of memory\n") << at << "status " << run.signal_or_status;
        EXPECT_EQ(run.signal_or_status, 1) << at;
        bool started_one = false;
        for (const auto& [out, status] : tool.endings)
          started_one = started_one || out.compare(0, run.out.size(), run.out) == 0;
        EXPECT_TRUE(started_one) << at << "printed " << run.out;
        EXPECT_TRUE(record == "" || record == "whole") << at << record;
        ++own_shortage;
        continue;
      }
      size_t ending = 0;
      while (ending < tool.endings.size() && tool.endings[ending].first != run.out) ++ending;
      if (ending == tool.endings.size()) {
        ADD_FAILURE() << at << "status " << run.signal_or_status << ", printed " << run.out;
        continue;
      }
      EXPECT_EQ(run.signal_or_status, tool.endings[ending].second) << at << run.out;
      if (ending == 0) {
        EXPECT_EQ(record, "whole") << at << "ended with 0";
        ++written;
      } else {
        EXPECT_TRUE(record == "" || record == "whole") << at << record;
        ++failed[ending];
      }
    }
    std::string told = std::string(tool.name) + ": " + std::to_string(loader) +
                       " runs stopped by the loader, " + std::to_string(own_shortage) +
                       " out of memory, " + std::to_string(written) + " written";
    for (size_t i = 1; i < failed.size(); ++i) {
      const std::string& out = tool.endings[i].first;
      size_t after_prompts = out.rfind(':') + 1;  // 0 where there is none
      told += ", " + std::to_string(failed[i]) + " ended with \"" +
              out.substr(after_prompts, out.size() - 1 - after_prompts) + "\"";
    }
    printf("%s\n", told.c_str());
    // Each tool's own shortage, in its own runs: another tool's cannot
    // stand for it.
    EXPECT_GT(own_shortage, 0) << told;
    EXPECT_GT(written, 0) << told;
  }
  unsetenv("VANTORLIB_HOME");
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

}  // namespace
