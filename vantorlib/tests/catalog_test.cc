// The journal's message catalog as journalctl reads it: built into a
// catalog database under a root of the test's own, never the machine's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "contract/vantorlib.h"
#include "vantorlib/journald/journald_record.h"
#include "vantorlib/tests/support/log_service.h"

namespace {

namespace fs = std::filesystem;

std::string Output(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
    pclose(pipe);
  }
  return out;
}

TEST(CatalogTest, ExplainsEachMessageIdTheLibraryWrites) {
  if (system("command -v journalctl >/dev/null") != 0)
    GTEST_SKIP() << "journalctl is not installed (Debian package systemd)";
  log_service::TemporaryFolder root;
  fs::path catalogs = fs::path(root.path()) / "usr/lib/systemd/catalog";
  fs::create_directories(catalogs);
  fs::copy_file(CATALOG_FILE, catalogs / "vantor.catalog");
  std::string at = "--root='" + root.path() + "' ";
  ASSERT_EQ(system(("journalctl " + at + "--update-catalog").c_str()), 0);

  std::string listed = Output("journalctl " + at + "--list-catalog");
  // journalctl lists them sorted by their id.
  std::string expected;
  std::vector<std::string> lines;
  for (int32_t number = VANTOR_MESSAGE_MIN; number <= VANTOR_MESSAGE_MAX; ++number)
    lines.push_back(std::string(vantorlib::MessageId(number)) +
                    " vantor: Vantor event record, message number " + std::to_string(number) +
                    ", of type @VANTOR_TYPE@\n");
  std::sort(lines.begin(), lines.end());
  for (const std::string& line : lines) expected += line;
  EXPECT_EQ(listed, expected);

  for (int32_t number = VANTOR_MESSAGE_MIN; number <= VANTOR_MESSAGE_MAX; ++number) {
    std::string entry =
        Output("journalctl " + at + "--dump-catalog " + std::string(vantorlib::MessageId(number)));
    EXPECT_NE(entry.find("message number " + std::to_string(number) + ","), std::string::npos)
        << entry;
    // journalctl -x puts a field's value where the entry names it: only
    // fields whose values the library takes from a fixed set, so that no
    // caller's text or source name can add lines to the explanation.
    const std::set<std::string> fixed = {"VANTOR_TYPE", "VANTOR_REGISTERED",
                                         "VANTOR_MESSAGE_NUMBER"};
    std::regex field("@([A-Za-z0-9_]+)@");
    for (std::sregex_iterator it(entry.begin(), entry.end(), field), end; it != end; ++it)
      EXPECT_TRUE(fixed.count((*it)[1])) << (*it)[0] << " in " << entry;
  }
}

}  // namespace
