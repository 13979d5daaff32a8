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
  explicit DisplayEnvironment(const std::optional<std::string>& display,
                              const char* platform = nullptr) {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
      unsetenv(name);
    }
    if (display) setenv("DISPLAY", display->c_str(), 1);
    if (platform) setenv("QT_QPA_PLATFORM", platform, 1);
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
      {"no display variable at all", std::nullopt, start + " (DISPLAY is not set)\n"},
      {"an empty DISPLAY", "", start + " (DISPLAY is not set)\n"},
      {"a DISPLAY with no server", unused, start + " (cannot open DISPLAY=" + unused + ")\n"},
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

// Where the display is not what failed, the line gives Qt's reason and
// does not blame the display.
TEST(QtFailureTest, APlatformQtLacksIsToldAsQtTellsIt) {
  struct Case {
    const char* what;
    std::optional<std::string> display;
  } cases[] = {{"no display variable", std::nullopt},
               {"a DISPLAY with no server", UnusedDisplay()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DisplayEnvironment environment(c.display, "nosuchplatform");
    const harness::ProcessResult result = harness::RunProgram(JOURNAL_FILE, "");
    const std::string start =
        "journal: cannot open the window: Could not find the Qt platform plugin \"nosuchplatform\"";
    EXPECT_EQ(result.err.substr(0, start.size()), start) << result.err;
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "not one line: " << result.err;
    EXPECT_EQ(result.err.find("no display"), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.exit_code, 1u);
  }
}

}  // namespace
