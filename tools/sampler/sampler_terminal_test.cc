// Sampler at a real terminal (a pseudo-terminal): each prompt shows while
// the tool waits, before its answer is typed; and with standard output
// sent to a file, nothing reaches it until the tool ends.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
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

// The tool started on a new pseudo-terminal; optionally with standard
// output sent to a file instead.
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

}  // namespace
