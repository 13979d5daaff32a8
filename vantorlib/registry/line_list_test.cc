/*
 * Runs HasLine over a table of lists and lines, among them torn last lines, empty lines and zero
 * bytes.
 */
#include "vantorlib/registry/line_list.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(LineListTest, OnlyAWholeLineCounts) {
  // The explicit lengths keep the zero byte and what follows it, where a plain literal would stop
  // at "Back". An empty line needs a leading line feed or two in a row: "Backup\n" has neither, so
  // "" is not found.
  const struct {
    std::string content, line;
    bool has;
  } cases[] = {
      {"Backup\nNightly\n", "Backup", true},
      {"Backup\nNightly\n", "Nightly", true},
      {"Backup\nNightly", "Nightly", false},  // a torn last line: a writer not done
      {"Backup\nNightly", "Backup", true},
      {"Backup\nNightly\n", "Night", false},
      {"Backup\nNightly\n", "Backup\nNightly", false},
      {"Nightly Backup\n", "Backup", false},
      {"", "Backup", false},
      {"\n", "", true},
      {"Backup\n", "", false},
      {std::string("Back\0up\n", 8), "Back", false},
      {"Backup\n", "Backup", true},
      {"BackupX\nBackup\n", "Backup", true},
      {"Backup\nBackupX\n", "BackupX", true},
      {"Backup\n", "Backup\n", false},
      {"Back\nBackup\n", "Back\nBackup", false},
      {"Backup\n\nNightly\n", "", true},
      {"Backup\nNightly", "", false},
      {std::string("Back\0up\n", 8), std::string("Back\0up", 7), true},
  };
  // EXPECT_EQ lets later rows run after a mismatch, and the streamed values tell which row failed.
  for (const auto& c : cases)
    EXPECT_EQ(vantorlib::HasLine(c.content, c.line), c.has) << c.content << " / " << c.line;
}

}  // namespace
