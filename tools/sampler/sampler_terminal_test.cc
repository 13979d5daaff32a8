// Sampler at a real terminal (a pseudo-terminal): each prompt shows while
// the tool waits, before its answer is typed; with standard output sent to
// a file, nothing reaches it until the tool ends; started by an interactive
// shell, nothing typed as an answer reaches that shell after the tool ends,
// and a prompt that waited while the tool was stopped shows again (in the
// foreground only; in the background the terminal is left alone).
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/harness/process.h"
#include "tests/harness/sandbox.h"
#include "tools/sampler/expected_prompts.h"

namespace {

using harness::Call;
using harness::Created;
using harness::Loaded;
using harness::Written;

// The shell an operator would start the tool from: interactive, with job
// control, its prompt known, and no start-up file of the user's.
constexpr char kShellPrompt[] = "shell$ ";
struct WithShell {};

// The tool started on a new pseudo-terminal; optionally with standard
// output sent to a file instead.  Or an interactive shell started there, in
// the tool's working folder, to start the tool from.
class Terminal {
 public:
  Terminal(const harness::Sandbox& box, const std::string& output_file = "") {
    std::string work = box.folder() + "/work";
    pid_ = forkpty(&master_, nullptr, nullptr, nullptr);
    if (pid_ == 0) {
      if (!output_file.empty()) {
        int out = open(output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || dup2(out, 1) < 0) _exit(125);
        close(out);
      }
      if (chdir(work.c_str()) != 0) _exit(126);
      execl(box.tool_path().c_str(), box.tool_path().c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  Terminal(const harness::Sandbox& box, WithShell) {
    std::string work = box.folder() + "/work";
    pid_ = forkpty(&master_, nullptr, nullptr, nullptr);
    if (pid_ == 0) {
      if (chdir(work.c_str()) != 0) _exit(126);
      setenv("PS1", kShellPrompt, 1);
      unsetenv("ENV");
      execl("/bin/sh", "sh", "-i", "-m", static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~Terminal() {
    if (master_ >= 0) close(master_);
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  bool started() const { return pid_ > 0; }

  void Type(const std::string& keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  // Reads what the terminal shows until it is exactly `screen`; false if
  // it shows anything else or nothing more comes within a few seconds.
  bool Shows(const std::string& screen) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (screen_.size() < screen.size() && screen.compare(0, screen_.size(), screen_) == 0) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !ReadFor(static_cast<int>(left.count()))) break;
    }
    return screen_ == screen;
  }

  // Reads until `text` shows at or after `from` in what the terminal has
  // shown; false if it does not within a few seconds.
  bool Reaches(const std::string& text, size_t from = 0) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (screen_.find(text, from) == std::string::npos) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !ReadFor(static_cast<int>(left.count()))) return false;
    }
    return true;
  }

  // The terminal's own end, the one the tool writes on, opened anew: to
  // suspend its output, or to fill it from outside.
  int OpenToolsEnd(int flags) const {
    const char* name = ptsname(master_);
    return name ? open(name, flags | O_NOCTTY | O_CLOEXEC) : -1;
  }

  // How much the terminal has shown so far.
  size_t shown() const { return screen_.size(); }
  const std::string& screen() const { return screen_; }

  // Whatever arrives within `ms` milliseconds.
  const std::string& ScreenAfter(int ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !ReadFor(static_cast<int>(left.count()))) break;
    }
    return screen_;
  }

  int ExitCode() {
    int status = 0;
    waitpid(pid_, &status, 0);
    reaped_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  bool ReadFor(int ms) {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return false;
    char buf[512];
    ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) return false;  // the tool has ended and the terminal is gone
    screen_.append(buf, static_cast<size_t>(n));
    return true;
  }

  int master_ = -1;
  pid_t pid_ = -1;
  bool reaped_ = false;
  std::string screen_;
};

bool CallsBecome(const harness::Sandbox& box, const std::vector<Call>& calls) {
  for (int i = 0; i < 500; ++i) {
    if (box.Calls() == calls) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(SamplerTerminal, EachPromptShowsBeforeItsAnswerIsTyped) {
  harness::Sandbox box("Sampler", harness::TestLibrary::kFull);
  Terminal terminal(box);
  ASSERT_TRUE(terminal.started());

  // The terminal echoes what is typed; the tool's line feeds and the echoed
  // Enter both show as CR LF.
  std::string screen = kAskSource;
  ASSERT_TRUE(terminal.Shows(screen)) << terminal.ScreenAfter(0);
  EXPECT_EQ(box.Calls(), std::vector<Call>{Loaded()});

  // An empty line is skipped: the tool goes on waiting, without a new prompt.
  terminal.Type("\n");
  screen += "\r\n";
  EXPECT_EQ(terminal.ScreenAfter(300), screen);

  terminal.Type("Backup\n");
  screen += std::string("Backup\r\n") + kAskNumber;
  ASSERT_TRUE(terminal.Shows(screen)) << terminal.ScreenAfter(0);
  // Registered before the number is asked for.
  EXPECT_EQ(box.Calls(), (std::vector<Call>{Loaded(), Created("Backup")}));

  terminal.Type("3\n");
  screen += std::string("3\r\n") + kAskSeverity;
  ASSERT_TRUE(terminal.Shows(screen)) << terminal.ScreenAfter(0);

  terminal.Type("warning\n");
  screen += std::string("warning\r\n") + kAskDescription;
  ASSERT_TRUE(terminal.Shows(screen)) << terminal.ScreenAfter(0);

  terminal.Type("Full\n");
  screen += "Full\r\nMessage written OK\r\n";
  ASSERT_TRUE(terminal.Shows(screen)) << terminal.ScreenAfter(0);
  EXPECT_EQ(terminal.ExitCode(), 0);
  EXPECT_EQ(box.Calls(),
            (std::vector<Call>{Loaded(), Created("Backup"), Written("Backup", 3, 2, "Full")}));
}

TEST(SamplerTerminal, OutputToAFileArrivesWhenTheToolEnds) {
  harness::Sandbox box("Sampler", harness::TestLibrary::kFull);
  std::string file = box.folder() + "/out";
  Terminal terminal(box, file);
  ASSERT_TRUE(terminal.started());
  auto in_file = [&] { return harness::ReadWholeFile(file); };

  // Two prompts printed and one answer taken, all still in the buffer.
  terminal.Type("Backup\n");
  ASSERT_TRUE(CallsBecome(box, {Loaded(), Created("Backup")}));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(in_file(), "");

  terminal.Type("3\nI\nFull\n");
  EXPECT_EQ(terminal.ExitCode(), 0);
  EXPECT_EQ(in_file(), std::string(kAskSource) + kAskNumber + kAskSeverity + kAskDescription +
                           "Message written OK\n");
  // The terminal itself shows only the typed answers.
  EXPECT_EQ(terminal.ScreenAfter(300), "Backup\r\n3\r\nI\r\nFull\r\n");
}

// How often `text` shows in `screen` from `from` on.
size_t Count(const std::string& screen, const std::string& text, size_t from) {
  size_t count = 0;
  for (size_t at = screen.find(text, from); at != std::string::npos;
       at = screen.find(text, at + text.size()))
    ++count;
  return count;
}

// What a case needs of the machine beyond the shell.
enum class Needs {
  kNothing,
  kRoot,         // to start the tool as another user
  kLeanRuntime,  // the shipped programs' own end for want of memory, absent under a sanitizer
};

// Answers typed or pasted at the terminal that the tool does not read: what
// the shell would otherwise run once the tool has ended, however the tool
// was started and however it ended.
struct LeftOverCase {
  const char* name;
  harness::TestLibrary library;
  int32_t create_status;
  int32_t write_status;
  bool prompted;        // typed once the first prompt shows; otherwise typed ahead
  std::string keys;     // every one ends in a command that makes MARKER
  std::string message;  // "" where the tool is ended before it says anything
  int exit_code;        // as the shell's $? shows it
  std::vector<Call> calls;
  // How it was started: the words before the tool's path on the shell's
  // command line; "" for the shell itself, in its own job.
  std::string started = "";
  Needs needs = Needs::kNothing;
  int signal = 0;  // sent to the tool, by another process, while its create call runs
  int create_delay_ms = 0;
  bool create_takes_memory = false;
  // The shell gives up the rest of its command line, as after Ctrl+C: the
  // status is asked for on the next one.
  bool line_abandoned = false;
};

// A description typed as a sentence, longer than the C library's buffer of
// a terminal's line, whose first word is the whole description.
std::string LongSentence() {
  std::string sentence = "Disk";
  while (sentence.size() < 1330) sentence += " nearly full again";
  return sentence + " ;touch MARKER\n";
}

const std::vector<LeftOverCase>& LeftOverCases() {
  static const std::vector<LeftOverCase> cases = {
      {"a line longer than the buffer",
       harness::TestLibrary::kFull,
       0,
       0,
       true,
       "Backup\n3\nW\n" + LongSentence(),
       "Message written OK",
       0,
       {Loaded(), Created("Backup"), Written("Backup", 3, 2, "Disk")}},
      {"a refused 1100-character word",
       harness::TestLibrary::kFull,
       0,
       0,
       true,
       "Backup\n3\nW\n" + std::string(1100, 'x') + " ;touch MARKER\n",
       "Description must not be longer than 1023 characters",
       1,
       {Loaded(), Created("Backup")}},
      {"answers pasted after a refusal",
       harness::TestLibrary::kFull,
       0,
       0,
       true,
       "Backup\n9\nW\nDisk_full\ntouch MARKER\n",
       "message no must be between 1 and 5",
       1,
       {Loaded(), Created("Backup")}},
      {"answers pasted after a refused registration",
       harness::TestLibrary::kFull,
       -7,
       0,
       true,
       "Backup\n3\nW\nDisk_full\ntouch MARKER\n",
       "Call to CreateNewEventSource returned error <-7>",
       1,
       {Loaded(), Created("Backup")}},
      {"a line pasted after a failed write",
       harness::TestLibrary::kFull,
       0,
       9,
       true,
       "Backup\n3\nW\nDisk_full\ntouch MARKER\n",
       "Call to WriteJournalRecord returned error <9>",
       1,
       {Loaded(), Created("Backup"), Written("Backup", 3, 2, "Disk_full")}},
      {"a line typed after Ctrl+D",
       harness::TestLibrary::kFull,
       0,
       0,
       true,
       "\x04touch MARKER\n",
       "Input ended before a source name was given",
       1,
       {Loaded()}},
      {"answers typed ahead of a library that cannot be loaded",
       harness::TestLibrary::kNone,
       0,
       0,
       false,
       "Backup\n3\nW\nDisk_full\ntouch MARKER\n",
       "Unable to load DLL.  Check for correct installation of Vantor",
       1,
       {}},
      // Outside the terminal's session the terminal is not the tool's own
      // to ask for its foreground job; the shell waits all the same.
      {"answers pasted after a refusal, in a session of its own",
       harness::TestLibrary::kFull,
       0,
       0,
       true,
       "Backup\n9\nW\nDisk_full\ntouch MARKER\n",
       "message no must be between 1 and 5",
       1,
       {Loaded(), Created("Backup")},
       "setsid -w "},
      {"a line longer than the buffer, in a session of its own",
       harness::TestLibrary::kFull,
       0,
       0,
       true,
       "Backup\n3\nW\n" + LongSentence(),
       "Message written OK",
       0,
       {Loaded(), Created("Backup"), Written("Backup", 3, 2, "Disk")},
       "setsid -w "},
      {"answers pasted after a refusal, as another user",
       harness::TestLibrary::kFull,
       0,
       0,
       true,
       "Backup\n9\nW\nDisk_full\ntouch MARKER\n",
       "message no must be between 1 and 5",
       1,
       {Loaded(), Created("Backup")},
       "su nobody -s /bin/sh -c ",
       Needs::kRoot},
      // Ended by a signal while the library is called, the tool still
      // ends by that signal: the shell's status says so.
      {"answers pasted ahead of a SIGTERM",
       harness::TestLibrary::kFull,
       0,
       0,
       true,
       "Backup\n3\nW\nDisk_full\ntouch MARKER\n",
       "",
       128 + SIGTERM,
       {Loaded(), Created("Backup")},
       "",
       Needs::kNothing,
       SIGTERM,
       1500},
      {"answers pasted ahead of a SIGINT from another process",
       harness::TestLibrary::kFull,
       0,
       0,
       true,
       "Backup\n3\nW\nDisk_full\ntouch MARKER\n",
       "",
       128 + SIGINT,
       {Loaded(), Created("Backup")},
       "",
       Needs::kNothing,
       SIGINT,
       1500,
       false,
       true},
      {"answers pasted ahead of a SIGHUP",
       harness::TestLibrary::kFull,
       0,
       0,
       true,
       "Backup\n3\nW\nDisk_full\ntouch MARKER\n",
       "",
       128 + SIGHUP,
       {Loaded(), Created("Backup")},
       "",
       Needs::kNothing,
       SIGHUP,
       1500},
      {"answers pasted ahead of a SIGQUIT",
       harness::TestLibrary::kFull,
       0,
       0,
       true,
       "Backup\n3\nW\nDisk_full\ntouch MARKER\n",
       "",
       128 + SIGQUIT,
       {Loaded(), Created("Backup")},
       "ulimit -c 0; ",
       Needs::kNothing,
       SIGQUIT,
       1500},
      {"answers pasted ahead of a timeout's SIGTERM",
       harness::TestLibrary::kFull,
       0,
       0,
       true,
       "Backup\n3\nW\nDisk_full\ntouch MARKER\n",
       "",
       124,
       {Loaded(), Created("Backup")},
       "timeout --foreground 2 ",
       Needs::kNothing,
       0,
       6000},
      // The library took all the memory there was: the tool's next
      // allocation (a description longer than a string holds in place)
      // ends it at once.
      {"answers pasted ahead of the end for want of memory",
       harness::TestLibrary::kFull,
       0,
       0,
       true,
       "Backup\n3\nW\nDisk_nearly_full_again\ntouch MARKER\n",
       "out of memory",
       1,
       {Loaded(), Created("Backup")},
       "prlimit --as=200000000 ",
       Needs::kLeanRuntime,
       0,
       0,
       true},
  };
  return cases;
}

// The processes running the tool at `path`.
std::vector<pid_t> ProcessesOf(const std::string& path) {
  std::vector<pid_t> found;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
    std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    if (std::filesystem::read_symlink(entry.path() / "exe", ignored) == path)
      found.push_back(static_cast<pid_t>(std::stoi(name)));
  }
  return found;
}

// The interactive shell up and at its prompt.
testing::AssertionResult ShellReady(Terminal& terminal) {
  if (!terminal.started()) return testing::AssertionFailure() << "no terminal";
  if (!terminal.Reaches(kShellPrompt)) return testing::AssertionFailure() << terminal.screen();
  return testing::AssertionSuccess();
}

// The shell up, then the tool started from it and asking for its source.
testing::AssertionResult ToolAsksFromTheShell(Terminal& terminal, const harness::Sandbox& box) {
  if (testing::AssertionResult ready = ShellReady(terminal); !ready) return ready;
  terminal.Type("'" + box.tool_path() + "'\n");
  if (!terminal.Reaches(kAskSource)) return testing::AssertionFailure() << terminal.screen();
  return testing::AssertionSuccess();
}

// Ctrl+Z at a prompt, the shell's word that the tool stopped, then fg, and
// the prompt shown after it; `at_fg` is where fg was typed on the screen.
testing::AssertionResult StopAndContinue(Terminal& terminal, const char* prompt, size_t* at_fg) {
  size_t before = terminal.shown();
  terminal.Type("\x1a");
  if (!terminal.Reaches("Stopped", before) || !terminal.Reaches(kShellPrompt, before))
    return testing::AssertionFailure() << "not stopped: " << terminal.screen().substr(before);
  *at_fg = terminal.shown();
  terminal.Type("fg\n");
  if (!terminal.Reaches(prompt, *at_fg))
    return testing::AssertionFailure()
           << "no prompt after fg: " << terminal.screen().substr(before);
  return testing::AssertionSuccess();
}

// Whether user `nobody` can reach the sandbox's files: every folder above
// it searchable by all.
bool OthersCanReach(const std::string& folder) {
  for (std::filesystem::path at = std::filesystem::path(folder).parent_path(); at != at.root_path();
       at = at.parent_path()) {
    std::error_code failed;
    auto permissions = std::filesystem::status(at, failed).permissions();
    if (failed ||
        (permissions & std::filesystem::perms::others_exec) == std::filesystem::perms::none)
      return false;
  }
  return true;
}

// Opens the sandbox to the user the tool is started as: it runs the tool
// and its library, and logs the calls.
void OpenToOthers(const harness::Sandbox& box) {
  namespace fs = std::filesystem;
  auto open = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
              fs::perms::others_read | fs::perms::others_exec;
  for (const char* folder : {"", "/bin", "/lib"}) fs::permissions(box.folder() + folder, open);
  fs::permissions(box.folder() + "/work", fs::perms::all);
  std::string log = box.folder() + "/calls.log";
  { std::ofstream made(log); }
  fs::permissions(log, fs::perms::all & ~(fs::perms::owner_exec | fs::perms::group_exec |
                                          fs::perms::others_exec));
}

void RunLeftOverCase(const LeftOverCase& c) {
  harness::Sandbox box("Sampler", c.library);
  box.SetStatuses(c.create_status, c.write_status);
  box.SetDelays(c.create_delay_ms, 0);
  box.SetCreateTakesMemory(c.create_takes_memory);
  if (c.needs == Needs::kRoot) OpenToOthers(box);
  Terminal terminal(box, WithShell{});
  ASSERT_TRUE(ShellReady(terminal));

  // The exit status shows once the tool has ended; the shell then reads
  // whatever the terminal still holds.
  std::string command = c.started + "'" + box.tool_path() + "'; echo \"exit=$?\"\n";
  if (c.prompted) {
    terminal.Type(command);
    ASSERT_TRUE(terminal.Reaches(kAskSource)) << terminal.screen();
    terminal.Type(c.keys);
  } else {
    terminal.Type(command + c.keys);
  }
  size_t at_signal = 0;
  if (c.signal != 0) {
    // The create call is under way, every key already with the terminal
    // (which has echoed the last).
    ASSERT_TRUE(CallsBecome(box, {Loaded(), Created("Backup")}));
    ASSERT_TRUE(terminal.Reaches("touch MARKER\r\n")) << terminal.screen();
    at_signal = terminal.shown();
    std::vector<pid_t> tools = ProcessesOf(box.tool_path());
    ASSERT_EQ(tools.size(), 1u);
    ASSERT_EQ(kill(tools[0], c.signal), 0);
  }
  if (!c.message.empty()) {
    ASSERT_TRUE(terminal.Reaches(c.message + "\r\n")) << terminal.screen();
  }
  if (c.line_abandoned) {
    ASSERT_TRUE(terminal.Reaches(kShellPrompt, at_signal)) << terminal.screen();
    terminal.Type("echo \"exit=$?\"\n");
  }
  std::string status = "exit=" + std::to_string(c.exit_code) + "\r\n";
  ASSERT_TRUE(terminal.Reaches(status)) << terminal.screen();
  size_t after = terminal.screen().find(status);
  // Typed now, when the tool has gone: the shell's next line.
  terminal.Type("echo END-$((40+2))\n");
  ASSERT_TRUE(terminal.Reaches("END-42\r\n", after)) << terminal.screen();

  EXPECT_FALSE(std::filesystem::exists(box.folder() + "/work/MARKER"));
  std::string shell_saw = terminal.screen().substr(after);
  EXPECT_EQ(shell_saw.find("not found"), std::string::npos) << shell_saw;
  EXPECT_EQ(box.Calls(), c.calls);
}

// Runs every case that needs `needs`; how many there were.
size_t RunLeftOverCases(Needs needs) {
  size_t ran = 0;
  for (const LeftOverCase& c : LeftOverCases()) {
    if (c.needs != needs) continue;
    SCOPED_TRACE(std::string(c.name) + (c.started.empty() ? "" : ", started with: " + c.started));
    RunLeftOverCase(c);
    ++ran;
  }
  return ran;
}

TEST(SamplerTerminal, NothingTypedAsAnAnswerReachesTheShell) {
  EXPECT_GT(RunLeftOverCases(Needs::kNothing), 0u);
}

// Started by root as another user (su starts it in a session of its own).
TEST(SamplerTerminal, NothingTypedAsAnAnswerReachesTheShellFromAnotherUsersTool) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can start the tool as user nobody";
  {
    harness::Sandbox box("Sampler", harness::TestLibrary::kNone);
    if (!OthersCanReach(box.folder()))
      GTEST_SKIP() << "user nobody cannot reach the temporary folder " << box.folder();
  }
  if (access("/usr/bin/su", X_OK) != 0 && access("/bin/su", X_OK) != 0)
    GTEST_SKIP() << "su is not installed";
  EXPECT_GT(RunLeftOverCases(Needs::kRoot), 0u);
}

TEST(SamplerTerminal, NothingTypedAsAnAnswerReachesTheShellWhenMemoryRunsOut) {
#ifdef VANTOR_SANITIZED_BUILD
  GTEST_SKIP() << "a sanitizer's allocator ends the program in its own way when memory runs out";
#endif
  EXPECT_GT(RunLeftOverCases(Needs::kLeanRuntime), 0u);
}

// Ctrl+Z at a prompt, then fg: the shell has written over the prompt's
// line, and the tool shows the prompt again, once, and goes on waiting.
TEST(SamplerTerminal, AWaitingPromptShowsAgainAfterCtrlZAndFg) {
  harness::Sandbox box("Sampler", harness::TestLibrary::kFull);
  Terminal terminal(box, WithShell{});
  ASSERT_TRUE(ToolAsksFromTheShell(terminal, box));

  auto stop_and_continue = [&](const char* prompt) {
    size_t at_fg = 0;
    ASSERT_TRUE(StopAndContinue(terminal, prompt, &at_fg));
    std::string since = terminal.ScreenAfter(300).substr(at_fg);
    EXPECT_TRUE(since.ends_with(prompt)) << since;
    EXPECT_EQ(Count(since, prompt, 0), 1u) << since;
  };

  stop_and_continue(kAskSource);
  terminal.Type("Backup\n");
  ASSERT_TRUE(terminal.Reaches(kAskNumber)) << terminal.screen();
  ASSERT_TRUE(CallsBecome(box, {Loaded(), Created("Backup")}));

  stop_and_continue(kAskNumber);
  size_t before = terminal.shown();
  terminal.Type("3\nI\nFull\n");
  ASSERT_TRUE(terminal.Reaches("Message written OK\r\n", before)) << terminal.screen();
  // Every prompt once after the last continue: none shown again unasked.
  std::string rest = terminal.ScreenAfter(300).substr(before);
  EXPECT_EQ(Count(rest, kAskSeverity, 0), 1u) << rest;
  EXPECT_EQ(Count(rest, kAskDescription, 0), 1u) << rest;
  EXPECT_EQ(Count(rest, kAskNumber, 0), 0u) << rest;
  EXPECT_EQ(box.Calls(),
            (std::vector<Call>{Loaded(), Created("Backup"), Written("Backup", 3, 4, "Full")}));
}

// Ctrl+Z typed the moment each prompt shows, as the tool has only just
// printed it: the prompt was on the screen at the stop, so it shows again
// after fg all the same.  Every prompt of several dialogues, so that a stop
// landing right after a prompt's write is met often.
TEST(SamplerTerminal, APromptStoppedTheMomentItShowsShowsAgainAfterFg) {
  harness::Sandbox box("Sampler", harness::TestLibrary::kFull);
  Terminal terminal(box, WithShell{});
  ASSERT_TRUE(ShellReady(terminal));
  const char* const prompts[] = {kAskSource, kAskNumber, kAskSeverity, kAskDescription};
  const char* const answers[] = {"Backup\n", "3\n", "I\n", "Full\n"};
  constexpr int kDialogues = 5;
  for (int dialogue = 1; dialogue <= kDialogues; ++dialogue) {
    SCOPED_TRACE("dialogue " + std::to_string(dialogue));
    size_t asked = terminal.shown();
    terminal.Type("'" + box.tool_path() + "'\n");
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(prompts[i]);
      ASSERT_TRUE(terminal.Reaches(prompts[i], asked)) << terminal.screen().substr(asked);
      size_t at_fg = 0;
      ASSERT_TRUE(StopAndContinue(terminal, prompts[i], &at_fg));
      asked = terminal.shown();
      terminal.Type(answers[i]);
    }
    ASSERT_TRUE(terminal.Reaches("Message written OK\r\n", asked)) << terminal.screen();
    // The next command typed only once the shell reads again: the tool
    // discards what it leaves unread.
    ASSERT_TRUE(terminal.Reaches(kShellPrompt, asked)) << terminal.screen().substr(asked);
  }
  std::vector<Call> calls;
  for (int dialogue = 0; dialogue < kDialogues; ++dialogue) {
    calls.push_back(Loaded());
    calls.push_back(Created("Backup"));
    calls.push_back(Written("Backup", 3, 4, "Full"));
  }
  EXPECT_EQ(box.Calls(), calls);
}

// A continue signal sent to the tool while it runs (kill -CONT, a
// supervisor resuming what it never stopped) is no return from a stop: the
// prompt, still where it was printed, is not shown again.  A real stop
// afterwards still shows it once.
TEST(SamplerTerminal, AContinueWithoutAStopShowsNoPromptAgain) {
  harness::Sandbox box("Sampler", harness::TestLibrary::kFull);
  Terminal terminal(box, WithShell{});
  ASSERT_TRUE(ToolAsksFromTheShell(terminal, box));
  std::vector<pid_t> tools = ProcessesOf(box.tool_path());
  ASSERT_EQ(tools.size(), 1u);

  size_t before = terminal.shown();
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(kill(tools[0], SIGCONT), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  std::string since = terminal.ScreenAfter(300).substr(before);
  EXPECT_EQ(since, "");

  terminal.Type("\x1a");
  ASSERT_TRUE(terminal.Reaches(kShellPrompt, before)) << terminal.screen().substr(before);
  size_t at_fg = terminal.shown();
  terminal.Type("fg\n");
  ASSERT_TRUE(terminal.Reaches(kAskSource, at_fg)) << terminal.screen().substr(before);
  since = terminal.ScreenAfter(300).substr(at_fg);
  EXPECT_EQ(Count(since, kAskSource, 0), 1u) << since;
  terminal.Type("Backup 3 W Full\n");
  ASSERT_TRUE(terminal.Reaches("Message written OK\r\n", at_fg)) << terminal.screen();
  EXPECT_EQ(box.Calls(),
            (std::vector<Call>{Loaded(), Created("Backup"), Written("Backup", 3, 2, "Full")}));
}

// Continued in the background (bg), the tool is not the terminal's to
// write on: the prompt shows again only when it comes back with fg.
TEST(SamplerTerminal, APromptWaitsUnseenInTheBackground) {
  harness::Sandbox box("Sampler", harness::TestLibrary::kFull);
  Terminal terminal(box, WithShell{});
  ASSERT_TRUE(ToolAsksFromTheShell(terminal, box));
  size_t before = terminal.shown();
  terminal.Type("\x1a");
  ASSERT_TRUE(terminal.Reaches(kShellPrompt, before)) << terminal.screen().substr(before);

  size_t at_bg = terminal.shown();
  terminal.Type("bg\n");
  ASSERT_TRUE(terminal.Reaches(kShellPrompt, at_bg)) << terminal.screen().substr(at_bg);
  std::string in_background = terminal.ScreenAfter(500).substr(at_bg);
  EXPECT_EQ(Count(in_background, kAskSource, 0), 0u) << in_background;

  size_t at_fg = terminal.shown();
  terminal.Type("fg\n");
  ASSERT_TRUE(terminal.Reaches(kAskSource, at_fg)) << terminal.screen().substr(at_bg);
  std::string since = terminal.ScreenAfter(300).substr(at_fg);
  EXPECT_EQ(Count(since, kAskSource, 0), 1u) << since;
  terminal.Type("Backup 3 W Full\n");
  ASSERT_TRUE(terminal.Reaches("Message written OK\r\n", at_fg)) << terminal.screen();
  EXPECT_EQ(box.Calls(),
            (std::vector<Call>{Loaded(), Created("Backup"), Written("Backup", 3, 2, "Full")}));
}

// Run in the background, the tool leaves the terminal's input to the
// shell: it ends without throwing that input away, and without being
// stopped for trying to.
TEST(SamplerTerminal, InTheBackgroundTheTerminalsInputIsLeftAlone) {
  harness::Sandbox box("Sampler", harness::TestLibrary::kNone);
  Terminal terminal(box, WithShell{});
  ASSERT_TRUE(ShellReady(terminal));
  terminal.Type("'" + box.tool_path() + "' &\n");
  ASSERT_TRUE(terminal.Reaches("Unable to load DLL.  Check for correct installation of Vantor\r\n"))
      << terminal.screen();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  size_t before = terminal.shown();
  terminal.Type("jobs; echo END-$((40+2))\n");
  ASSERT_TRUE(terminal.Reaches("END-42\r\n", before)) << terminal.screen().substr(before);
  std::string jobs = terminal.screen().substr(before);
  EXPECT_EQ(jobs.find("Stopped"), std::string::npos) << jobs;
}

// With standard output sent to a file, the prompt is not shown again: the
// file holds the dialogue's output and nothing more.
TEST(SamplerTerminal, APromptSentToAFileIsNotRepeatedAfterCtrlZAndFg) {
  harness::Sandbox box("Sampler", harness::TestLibrary::kFull);
  std::string file = box.folder() + "/out";
  Terminal terminal(box, WithShell{});
  ASSERT_TRUE(ShellReady(terminal));
  terminal.Type("'" + box.tool_path() + "' >'" + file + "'\n");
  ASSERT_TRUE(CallsBecome(box, {Loaded()}));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  size_t before = terminal.shown();
  terminal.Type("\x1a");
  ASSERT_TRUE(terminal.Reaches("Stopped", before)) << terminal.screen().substr(before);
  ASSERT_TRUE(terminal.Reaches(kShellPrompt, before)) << terminal.screen().substr(before);
  terminal.Type("fg\n");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  before = terminal.shown();
  terminal.Type("Backup 3 W Full\n");
  ASSERT_TRUE(terminal.Reaches(kShellPrompt, before)) << terminal.screen().substr(before);
  EXPECT_EQ(harness::ReadWholeFile(file), std::string(kAskSource) + kAskNumber + kAskSeverity +
                                              kAskDescription + "Message written OK\n");
  EXPECT_EQ(terminal.screen().substr(before).find(kAskSource), std::string::npos);
}

// The scheduling state of process `pid` as /proc shows it ('S', 'T', ...);
// '?' once it has gone.
char StateOf(pid_t pid) {
  std::string stat = harness::ReadWholeFile("/proc/" + std::to_string(pid) + "/stat");
  size_t end = stat.rfind(')');
  return end == std::string::npos || end + 2 >= stat.size() ? '?' : stat[end + 2];
}

// The system call process `pid` sleeps in; -1 where it runs, has gone, or
// may not be looked at.
long SyscallOf(pid_t pid) {
  std::string call = harness::ReadWholeFile("/proc/" + std::to_string(pid) + "/syscall");
  if (call.empty() || call[0] < '0' || call[0] > '9') return -1;
  return std::stol(call);
}

bool Becomes(const std::function<bool()>& holds, std::chrono::milliseconds within) {
  auto deadline = std::chrono::steady_clock::now() + within;
  while (!holds()) {
    if (std::chrono::steady_clock::now() >= deadline) return holds();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Ends the tool at `pid` on the way out of a case, whatever it was left
// doing (stopped, or waiting on a terminal that takes nothing), if it is
// still that tool.
class KilledIfLeft {
 public:
  KilledIfLeft(pid_t pid, const std::string& path) : pid_(pid), path_(path) {}
  ~KilledIfLeft() {
    std::error_code ignored;
    if (std::filesystem::read_symlink("/proc/" + std::to_string(pid_) + "/exe", ignored) == path_)
      kill(pid_, SIGKILL);
  }

 private:
  pid_t pid_;
  std::string path_;
};

// How the terminal comes to take no output.
enum class Suspended {
  kByTcflow,       // another process suspends it (tcflow TCOOFF)
  kByCtrlS,        // the operator types Ctrl+S
  kReaderStalled,  // the emulator stopped reading (frozen, a stalled link) with its buffer full
};

struct NoOutputCase {
  const char* name;
  Suspended suspended;
  int stop;  // sent by another process
};

// A stop asked for while the next prompt cannot reach the terminal stops
// the tool at once, as it would any program writing there: it is not held
// for as long as the terminal takes nothing.  Once the terminal takes
// output again and the tool is brought back, the prompt shows and the
// dialogue goes on.
TEST(SamplerTerminal, StopsWhileTheTerminalTakesNoOutput) {
  const NoOutputCase cases[] = {
      {"output suspended by tcflow, kill -TSTP", Suspended::kByTcflow, SIGTSTP},
      {"output suspended by tcflow, kill -TTIN", Suspended::kByTcflow, SIGTTIN},
      {"output suspended by Ctrl+S, kill -TSTP", Suspended::kByCtrlS, SIGTSTP},
      {"a reader that stopped reading, kill -TSTP", Suspended::kReaderStalled, SIGTSTP},
  };
  for (const NoOutputCase& c : cases) {
    SCOPED_TRACE(c.name);
    harness::Sandbox box("Sampler", harness::TestLibrary::kFull);
    Terminal terminal(box, WithShell{});
    ASSERT_TRUE(ToolAsksFromTheShell(terminal, box));
    std::vector<pid_t> tools = ProcessesOf(box.tool_path());
    ASSERT_EQ(tools.size(), 1u);
    pid_t tool = tools[0];
    KilledIfLeft killed(tool, box.tool_path());

    int tools_end = terminal.OpenToolsEnd(O_RDWR);
    ASSERT_GE(tools_end, 0);
    auto resume_output = [&] {
      if (c.suspended == Suspended::kByTcflow) tcflow(tools_end, TCOON);
      if (c.suspended == Suspended::kByCtrlS) terminal.Type("\x11");
      // A stalled reader reads again with the next look at the screen.
    };
    struct Closed {
      int fd;
      ~Closed() { close(fd); }
    } closed{tools_end};
    if (c.suspended == Suspended::kByTcflow) {
      ASSERT_EQ(tcflow(tools_end, TCOOFF), 0);
    } else if (c.suspended == Suspended::kByCtrlS) {
      terminal.Type("\x13");
    } else {
      int fill = terminal.OpenToolsEnd(O_WRONLY | O_NONBLOCK);
      ASSERT_GE(fill, 0);
      std::string block(512, 'x');
      // The far end takes some of what was written a moment later: full
      // once a pause makes no more room.
      for (bool took = true; took;) {
        took = false;
        while (write(fill, block.data(), block.size()) > 0) took = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      close(fill);
    }

    // The answer is taken and registered; the next prompt cannot go out.
    terminal.Type("Backup\n");
    ASSERT_TRUE(CallsBecome(box, {Loaded(), Created("Backup")}));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    long waits_in = SyscallOf(tool);
    EXPECT_NE(waits_in, SYS_read) << "the prompt went out: the terminal took output after all";

    ASSERT_EQ(kill(tool, c.stop), 0);
    bool stopped = Becomes([&] { return StateOf(tool) == 'T'; }, std::chrono::seconds(2));
    EXPECT_TRUE(stopped) << "state " << StateOf(tool) << ", in system call " << SyscallOf(tool);
    resume_output();
    if (!stopped) continue;

    // The shell, which could not say so while the terminal took nothing,
    // reports the stop once it does.
    ASSERT_TRUE(terminal.Reaches("Stopped")) << terminal.screen();
    ASSERT_TRUE(terminal.Reaches(kShellPrompt, terminal.screen().rfind("Stopped")))
        << terminal.screen();
    size_t at_fg = terminal.shown();
    terminal.Type("fg\n");
    ASSERT_TRUE(terminal.Reaches(kAskNumber, at_fg)) << terminal.screen().substr(at_fg);
    terminal.Type("3\nI\nFull\n");
    ASSERT_TRUE(terminal.Reaches("Message written OK\r\n", at_fg))
        << terminal.screen().substr(at_fg);
    EXPECT_EQ(box.Calls(),
              (std::vector<Call>{Loaded(), Created("Backup"), Written("Backup", 3, 4, "Full")}));
  }
}

void RunBackgroundJobWhileTheTerminalTakesNoOutput(const char* modes, bool sent_a_stop) {
  harness::Sandbox box("Sampler", harness::TestLibrary::kFull);
  Terminal terminal(box, WithShell{});
  ASSERT_TRUE(ShellReady(terminal));
  size_t before = terminal.shown();
  terminal.Type(std::string("stty ") + modes + "\n");
  ASSERT_TRUE(terminal.Reaches(kShellPrompt, before + 1)) << terminal.screen().substr(before);
  // Started a moment later, so that the shell has shown its prompt again
  // before the terminal stops taking output.
  before = terminal.shown();
  terminal.Type("(sleep 1; exec '" + box.tool_path() + "') &\n");
  ASSERT_TRUE(terminal.Reaches(kShellPrompt, before + 1)) << terminal.screen().substr(before);
  int tools_end = terminal.OpenToolsEnd(O_RDWR);
  ASSERT_GE(tools_end, 0);
  struct Closed {
    int fd;
    ~Closed() { close(fd); }
  } closed{tools_end};
  ASSERT_EQ(tcflow(tools_end, TCOOFF), 0);

  std::vector<pid_t> tools;
  ASSERT_TRUE(Becomes(
      [&] {
        tools = ProcessesOf(box.tool_path());
        return tools.size() == 1;
      },
      std::chrono::seconds(5)));
  pid_t tool = tools[0];
  KilledIfLeft killed(tool, box.tool_path());
  if (sent_a_stop) {
    // Its first prompt waiting to go out.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ASSERT_EQ(kill(tool, SIGTSTP), 0);
  }
  bool stopped = Becomes([&] { return StateOf(tool) == 'T'; }, std::chrono::seconds(3));
  EXPECT_TRUE(stopped) << "state " << StateOf(tool) << ", in system call " << SyscallOf(tool);
  tcflow(tools_end, TCOON);
  if (!stopped) return;

  // The shell tells of a job stopped in the background at its next prompt.
  terminal.Type("\n");
  ASSERT_TRUE(terminal.Reaches("Stopped", before)) << terminal.screen().substr(before);
  size_t stop_line = terminal.screen().rfind("Stopped");
  ASSERT_TRUE(terminal.Reaches(kShellPrompt, stop_line)) << terminal.screen().substr(before);
  size_t at_fg = terminal.shown();
  terminal.Type("fg\n");
  ASSERT_TRUE(terminal.Reaches(kAskSource, at_fg)) << terminal.screen().substr(at_fg);
  terminal.Type("Backup\n3\nI\nFull\n");
  ASSERT_TRUE(terminal.Reaches("Message written OK\r\n", at_fg)) << terminal.screen().substr(at_fg);
  EXPECT_EQ(box.Calls(),
            (std::vector<Call>{Loaded(), Created("Backup"), Written("Backup", 3, 4, "Full")}));
}

// A job in the background stops while the terminal takes no output: one
// that may not write there (stty tostop) as it goes to show its first
// prompt, as any such program is, and one that may at a stop sent to it.
// Brought back with fg once the terminal takes output, it asks and writes
// its record.
TEST(SamplerTerminal, ABackgroundJobStopsWhileTheTerminalTakesNoOutput) {
  struct Row {
    const char* modes;
    bool sent_a_stop;
  };
  for (Row row : {Row{"tostop", false}, Row{"-tostop", true}}) {
    SCOPED_TRACE(row.modes);
    RunBackgroundJobWhileTheTerminalTakesNoOutput(row.modes, row.sent_a_stop);
  }
}

// A stop that lands the moment the prompt's write has returned, before the
// tool goes on: the prompt is on the screen, so it shows again once the tool
// is continued.  strace holds the tool on the way out of each write, so that
// the stop is sure to land there.
TEST(SamplerTerminal, AStopJustAfterThePromptIsWrittenShowsItAgain) {
  const char* strace = access("/usr/bin/strace", X_OK) == 0 ? "/usr/bin/strace" : "/bin/strace";
  if (access(strace, X_OK) != 0)
    GTEST_SKIP() << "strace is not installed (scripts/setup installs it)";
  if (harness::RunProgram(strace, "-o /dev/null /bin/true").exit_code != 0)
    GTEST_SKIP() << "strace cannot trace here: ptrace is not permitted";
  harness::Sandbox box("Sampler", harness::TestLibrary::kFull);
  Terminal terminal(box, WithShell{});
  ASSERT_TRUE(ShellReady(terminal));
  terminal.Type(std::string(strace) +
                " -o /dev/null -e trace=write -e inject=write:delay_exit=300000 '" +
                box.tool_path() + "'\n");
  ASSERT_TRUE(terminal.Reaches(kAskSource)) << terminal.screen();
  std::vector<pid_t> tools = ProcessesOf(box.tool_path());
  ASSERT_EQ(tools.size(), 1u);
  pid_t tool = tools[0];
  KilledIfLeft killed(tool, box.tool_path());
  // The first prompt's write over: the tool waits for its answer.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));

  size_t before = terminal.shown();
  terminal.Type("Backup\n");
  ASSERT_TRUE(terminal.Reaches(kAskNumber, before)) << terminal.screen().substr(before);
  // The prompt has reached the terminal; its write has not yet returned to
  // the tool.
  ASSERT_EQ(kill(tool, SIGTSTP), 0);
  ASSERT_TRUE(Becomes([&] { return StateOf(tool) == 'T' || StateOf(tool) == 't'; },
                      std::chrono::seconds(3)))
      << "state " << StateOf(tool);
  std::this_thread::sleep_for(std::chrono::milliseconds(600));

  size_t at_continue = terminal.shown();
  ASSERT_EQ(kill(tool, SIGCONT), 0);
  std::string since = terminal.ScreenAfter(1000).substr(at_continue);
  EXPECT_EQ(Count(since, kAskNumber, 0), 1u) << since;
  terminal.Type("3\nI\nFull\n");
  ASSERT_TRUE(terminal.Reaches("Message written OK\r\n", at_continue))
      << terminal.screen().substr(at_continue);
  EXPECT_EQ(box.Calls(),
            (std::vector<Call>{Loaded(), Created("Backup"), Written("Backup", 3, 4, "Full")}));
}

}  // namespace
