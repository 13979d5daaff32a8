// journal started where no window can be shown: one line on standard error
// that names the problem, nothing on standard output, exit code 1.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <ostream>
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
                              const char* platform = nullptr,
                              const std::vector<std::pair<const char*, const char*>>& more = {}) {
    // A null value in `more` unsets the name.
    for (const char* name : kNames) {
      Save(name);
      unsetenv(name);
    }
    if (display) setenv("DISPLAY", display->c_str(), 1);
    if (platform) setenv("QT_QPA_PLATFORM", platform, 1);
    for (const auto& [name, value] : more) {
      Save(name);
      if (value)
        setenv(name, value, 1);
      else
        unsetenv(name);
    }
  }
  ~DisplayEnvironment() {
    // Put back last saved first, so that a name saved twice ends as it began.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      const auto& [name, value] = *it;
      if (value)
        setenv(name, value->c_str(), 1);
      else
        unsetenv(name);
    }
  }

 private:
  void Save(const char* name) {
    const char* value = std::getenv(name);
    saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
  }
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

// The real program under a time limit: a window that cannot be seen and
// runs on must fail the test, not hang it.
constexpr const char kTimeout[] = "/usr/bin/timeout";
constexpr int kTimedOut = 124;

harness::ProcessResult RunBounded() {
  return harness::RunProgram(kTimeout, std::string("20 ") + JOURNAL_FILE);
}

bool Exists(const char* path) {
  struct stat st;
  return stat(path, &st) == 0;
}

// Whether Qt's Wayland platform plugin is installed; empty when that
// cannot be told.
std::optional<bool> HasWaylandPlugin() {
#ifdef QT_PLATFORM_PLUGINS_DIR
  DIR* dir = opendir(QT_PLATFORM_PLUGINS_DIR);
  if (!dir) return std::nullopt;
  bool found = false;
  while (const dirent* entry = readdir(dir))
    found = found || std::strncmp(entry->d_name, "libqwayland", 11) == 0;
  closedir(dir);
  return found;
#else
  return std::nullopt;
#endif
}

struct CannotShowCase {
  const char* what;
  const char* platform;                                          // null: Qt's own choice
  std::vector<std::pair<const char*, const char*>> environment;  // a null value: unset
  std::vector<std::string> said;                                 // each in the line, in this order
  // Why the case cannot run here, or null.
  std::function<const char*()> unavailable = [] { return nullptr; };
};

std::vector<CannotShowCase> CannotShowCases() {
  const std::string start = "journal: cannot open the window:";
  auto wayland_installed = []() -> const char* {
    std::optional<bool> has = HasWaylandPlugin();
    if (!has) return "where Qt keeps its platform plugins is not known";
    return *has ? "Qt's wayland plugin is installed here" : nullptr;
  };
  return {
      {"a framebuffer that is not there: no screen",
       "linuxfb:fb=/nonexistent",
       {},
       {start, "Failed to open framebuffer /nonexistent", "no screens available"}},
      {"no framebuffer device at all: no screen",
       "linuxfb",
       {},
       {start, "linuxfb: Failed to initialize screen"},
       [] { return Exists("/dev/fb0") ? "this machine has /dev/fb0" : nullptr; }},
      {"a platform that shows Vulkan surfaces only",
       "vkkhrdisplay",
       {},
       {start,
        "vkkhrdisplay platform plugin only supports QWindow with surfaceType == VulkanSurface"}},
      // Platforms for tests and tools, which show nothing to anyone.
      {"the offscreen platform", "offscreen", {}, {start, "Qt's offscreen platform"}},
      {"the offscreen platform with options",
       "offscreen:size=800x600",
       {},
       {start, "Qt's offscreen platform"}},
      {"the minimal platform", "minimal", {}, {start, "Qt's minimal platform"}},
      {"the minimal platform with options",
       "minimal:enable_fonts",
       {},
       {start, "Qt's minimal platform"}},
      {"the minimal platform, no runtime folder",
       "minimal",
       {{"XDG_RUNTIME_DIR", nullptr}},
       {start, "Qt's minimal platform"}},
      {"a Wayland session without X and without the Wayland plugin",
       nullptr,
       {{"XDG_SESSION_TYPE", "wayland"}, {"WAYLAND_DISPLAY", "wayland-0"}},
       {start, "Could not find the Qt platform plugin \"wayland\"",
        "Qt's \"wayland\" plugin is in the package qt6-wayland\n"},
       wayland_installed},
      {"the Wayland platform asked for and not installed",
       "wayland",
       {},
       {start, "Could not find the Qt platform plugin \"wayland\"",
        "Qt's \"wayland\" plugin is in the package qt6-wayland\n"},
       wayland_installed},
      {"a Wayland session named but no Wayland display: no display at all",
       nullptr,
       {{"XDG_SESSION_TYPE", "wayland"}},
       {"journal: no display to open the window on (DISPLAY is not set)\n"}},
  };
}

void PrintTo(const CannotShowCase& c, std::ostream* os) { *os << c.what; }

class CannotShowTest : public testing::TestWithParam<CannotShowCase> {};

// Never a crash, never a window that nobody sees running on: one line
// with Qt's reason, and exit code 1.
TEST_P(CannotShowTest, OneLineWithQtsReasonAndExitCodeOne) {
  const CannotShowCase& c = GetParam();
  if (const char* why = c.unavailable()) GTEST_SKIP() << why;
  ASSERT_TRUE(Exists(kTimeout)) << kTimeout << " is missing (Debian package coreutils)";
  DisplayEnvironment environment(std::nullopt, c.platform, c.environment);
  const harness::ProcessResult result = RunBounded();
  ASSERT_NE(result.exit_code, uint32_t{kTimedOut}) << "still running after 20 s: " << result.err;
  EXPECT_EQ(result.exit_code, 1u) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "not one line: " << result.err;
  EXPECT_EQ(result.err.rfind(c.said.front(), 0), 0u) << result.err;
  size_t at = 0;
  for (const std::string& part : c.said) {
    const size_t found = result.err.find(part, at);
    EXPECT_NE(found, std::string::npos) << "no \"" << part << "\" in " << result.err;
    if (found != std::string::npos) at = found + part.size();
  }
  // Qt's note on its runtime folder is no reason why the window failed.
  EXPECT_EQ(result.err.find("XDG_RUNTIME_DIR"), std::string::npos) << result.err;
}

INSTANTIATE_TEST_SUITE_P(CannotShow, CannotShowTest, testing::ValuesIn(CannotShowCases()),
                         harness::CaseName<CannotShowCase>);

// Where a developer has Qt abort at its first warning, Qt ends the program
// before it can say anything of its own: the warning it aborts at, held
// back until then, is printed first, as Qt would have printed it.
TEST(QtFatalWarningsTest, TheWarningQtAbortsAtIsPrinted) {
  ASSERT_TRUE(Exists(kTimeout)) << kTimeout << " is missing (Debian package coreutils)";
  DisplayEnvironment environment(std::nullopt, "minimal",
                                 {{"XDG_RUNTIME_DIR", nullptr}, {"QT_FATAL_WARNINGS", "1"}});
  // No core file of the abort, which is what the test asks for.
  rlimit core;
  ASSERT_EQ(getrlimit(RLIMIT_CORE, &core), 0);
  core.rlim_cur = 0;
  ASSERT_EQ(setrlimit(RLIMIT_CORE, &core), 0);
  const harness::ProcessResult result = RunBounded();
  ASSERT_NE(result.exit_code, uint32_t{kTimedOut}) << "still running after 20 s: " << result.err;
  EXPECT_EQ(result.exit_code, 128u + SIGABRT) << result.err;
  EXPECT_EQ(result.err.rfind("QStandardPaths: XDG_RUNTIME_DIR not set", 0), 0u) << result.err;
  EXPECT_EQ(result.out, "");
}

}  // namespace
