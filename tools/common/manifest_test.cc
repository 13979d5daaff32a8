// Every Windows program's application manifest, read back from the built
// file and through the activation context that the loader makes of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/harness/manifest.h"
#include "tests/harness/sandbox.h"

namespace {

const std::vector<std::string> kWindows7To11 = {
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // Windows 7
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  // Windows 8
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  // Windows 8.1
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // Windows 10 and 11
};

struct Program {
  const char* name;
  std::vector<std::string> dependencies;
  const char* dpi_aware;
  const char* dpi_awareness;
};

void PrintTo(const Program& p, std::ostream* os) { *os << p.name; }

// Only the window draws controls or cares about the screen's scaling.
const Program kPrograms[] = {
    {"PostRecord", {}, "<missing>", "<missing>"},
    {"AddOrigin", {}, "<missing>", "<missing>"},
    {"Sampler", {}, "<missing>", "<missing>"},
    {"journal", {"Microsoft.Windows.Common-Controls"}, "true/pm", "PerMonitorV2, PerMonitor"},
};

class ManifestTest : public ::testing::TestWithParam<Program> {};

TEST_P(ManifestTest, DeclaresWhatTheProgramNeeds) {
  const Program& p = GetParam();
  harness::Sandbox box(p.name, harness::TestLibrary::kNone);
  harness::ManifestInfo info = harness::ReadManifest(box.tool_path());

  EXPECT_EQ(info.ids, std::vector<unsigned>{1}) << "one manifest, where the loader looks";
  EXPECT_EQ(info.text.rfind("<?xml", 0), 0u) << info.text;
  ASSERT_EQ(info.context_error, "") << info.text;
  EXPECT_EQ(info.run_level, "asInvoker");
  EXPECT_FALSE(info.ui_access);
  EXPECT_EQ(info.supported_os, kWindows7To11);
  EXPECT_EQ(info.dependencies, p.dependencies);
  EXPECT_EQ(info.settings["dpiAware"], p.dpi_aware);
  EXPECT_EQ(info.settings["dpiAwareness"], p.dpi_awareness);
  // The tools speak the ANSI code page of the system they run on.
  EXPECT_EQ(info.settings["activeCodePage"], "<missing>");
  EXPECT_EQ(info.text.find("activeCodePage"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Programs, ManifestTest, ::testing::ValuesIn(kPrograms),
                         [](const testing::TestParamInfo<Program>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
