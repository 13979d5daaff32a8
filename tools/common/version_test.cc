// Every program and the DLL carry one version resource, and the same
// version: Windows Installer compares file versions to decide what to
// replace, and a file without one counts as unversioned.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/harness/case_name.h"
#include "tests/harness/version_info.h"

namespace {

// One shipped file and what its resource must say. The internal name also serves as the
// description the test is named by.
struct Shipped {
  const char* what;  // internal name
  const char* file;
  const char* description;
  uint32_t file_type;
};

void PrintTo(const Shipped& s, std::ostream* os) { *os << s.file; }

// A new program or library is checked only once it has a row here.
const Shipped kShipped[] = {
    {"PostRecord", "PostRecord.exe", "PostRecord", VFT_APP},
    {"AddOrigin", "AddOrigin.exe", "AddOrigin", VFT_APP},
    {"Sampler", "Sampler.exe", "Sampler", VFT_APP},
    {"journal", "journal.exe", "journal", VFT_APP},
    {"VANTORLIB", "VANTORLIB.DLL", "Vantor event-log library", VFT_DLL},
};

class VersionResourceTest : public testing::TestWithParam<Shipped> {};

TEST_P(VersionResourceTest, CarriesTheOneVersion) {
  const Shipped& s = GetParam();
  // Reads the file where the build put it; nothing is run or copied to a sandbox.
  std::string path = std::string(VANTOR_BIN_DIR) + "\\" + s.file;
  harness::VersionInfo info = harness::ReadVersionInfo(path);
  // Ends the test here, since the comparisons below would mean nothing without a resource.
  ASSERT_TRUE(info.found) << path << " has no version resource";
  // The high word is the major version and the low word the minor, so this is 1.7; the other half,
  // 0, supplies the last two parts. The version strings below must be changed together with it.
  EXPECT_EQ(info.file_version_ms, 0x00010007u);
  EXPECT_EQ(info.file_version_ls, 0u);
  EXPECT_EQ(info.product_version_ms, 0x00010007u);
  EXPECT_EQ(info.product_version_ls, 0u);
  EXPECT_EQ(info.file_type, s.file_type);
  EXPECT_EQ(info.file_os, static_cast<uint32_t>(VOS__WINDOWS32));
  // The low word 0409 is US English and the high word 04B0 is 1200, Unicode. Comparing the whole
  // list also refuses a second translation.
  EXPECT_EQ(info.translations, (std::vector<uint32_t>{0x04B00409u}));
  const std::pair<const char*, std::string> kStrings[] = {
      {"FileDescription", s.description}, {"InternalName", s.what},
      {"OriginalFilename", s.file},       {"FileVersion", "1, 7, 0, 0"},
      {"ProductVersion", "1, 7, 0, 0"},
  };
  for (const auto& [key, value] : kStrings)
    EXPECT_EQ(harness::ReadVersionString(path, key), value) << key;
}

INSTANTIATE_TEST_SUITE_P(Shipped, VersionResourceTest, testing::ValuesIn(kShipped),
                         harness::DescriptionName<Shipped>);

}  // namespace
