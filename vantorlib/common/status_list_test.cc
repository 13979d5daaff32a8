// The statuses the library returns, as status.h defines them, are each
// listed for callers in the contract's header.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "tests/harness/process.h"

namespace {

using harness::ReadWholeFile;

std::set<std::string> Matches(const std::string& text, const std::regex& pattern) {
  std::set<std::string> found;
  for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it)
    found.insert((*it)[1]);
  return found;
}

TEST(StatusListTest, ContractListsEveryStatusTheLibraryDefines) {
  std::string defined = ReadWholeFile(STATUS_HEADER), listed = ReadWholeFile(CONTRACT_HEADER);
  ASSERT_FALSE(defined.empty() || listed.empty());
  std::set<std::string> codes = Matches(defined, std::regex(R"(constexpr Status k\w+\{(\d+)\};)"));
  std::set<std::string> documented = Matches(listed, std::regex(R"(\n \*   (\d+) +\S)"));
  EXPECT_GE(codes.size(), 10u);
  EXPECT_EQ(documented, codes);
}

}  // namespace
