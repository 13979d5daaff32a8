// journal started where no window can be shown: one line on standard error
// that names the problem, nothing on standard output, exit code 1.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/harness/case_name.h"
#include "tests/harness/process.h"

namespace {

// An X display number with no server behind it.
std::string UnusedDisplay() {
  for (int n = 4242;; ++n) {
    struct stat st;
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
    if (stat(socket.c_str(), &st) != 0) return ":" + std::to_string(n);
  }
}

// Sets the display variables for one case and puts them back after it.
class DisplayEnvironment {
 public:
  explicit DisplayEnvironment(const std::optional<std::string>& display) {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
      unsetenv(name);
    }
    if (display) setenv("DISPLAY", display->c_str(), 1);
  }
  ~DisplayEnvironment() {
    for (const auto& [name, value] : saved_) {
      if (value)
        setenv(name, value->c_str(), 1);
      else
        unsetenv(name);
    }
  }

 private:
  // Everything that would steer Qt to a platform other than the usual one.
  static constexpr const char* kNames[] = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM",
                                           "XDG_SESSION_TYPE"};
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

struct NoDisplayCase {
  const char* what;
  std::optional<std::string> display;
  std::string err;
};

std::vector<NoDisplayCase> Cases() {
  const std::string unused = UnusedDisplay();
  const std::string start = "journal: no display to open the window on";
  return {
      {"no display variable at all", std::nullopt,
       start + " (DISPLAY is not set)\n"},
      {"an empty DISPLAY", "", start + " (DISPLAY is not set)\n"},
      {"a DISPLAY with no server", unused,
       start + " (cannot open DISPLAY=" + unused + ")\n"},
      {"a DISPLAY that would break the line", unused + "\nx",
       start + " (cannot open DISPLAY=" + unused + "?x)\n"},
  };
}

void PrintTo(const NoDisplayCase& c, std::ostream* os) { *os << c.what; }

class NoDisplayTest : public testing::TestWithParam<NoDisplayCase> {};

TEST_P(NoDisplayTest, OneLineOnStandardErrorAndExitCodeOne) {
  const NoDisplayCase& c = GetParam();
  DisplayEnvironment environment(c.display);
  const harness::ProcessResult result = harness::RunProgram(JOURNAL_FILE, "");
  EXPECT_EQ(result.err, c.err);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.exit_code, 1u);
}

INSTANTIATE_TEST_SUITE_P(NoDisplay, NoDisplayTest, testing::ValuesIn(Cases()),
                         harness::CaseName<NoDisplayCase>);

}  // namespace
