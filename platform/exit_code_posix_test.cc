/*
 * Runs a table of statuses through the folding: 1000 is 0x3E8, whose low byte gives 232, while 256
 * has a zero low byte and gives 255.
 */
#include "platform/exit_code.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(ExitCodeForTest, FoldsStatusIntoEightBitsWithoutEverReadingAsSuccess) {
  struct Case {
    int32_t status;
    int exit_code;
  } cases[] = {
      {0, 0},      {1, 1},      {5, 5},   {87, 87},   {255, 255},        {-2, 254},
      {-1, 255},   {256, 255},  {257, 1}, {512, 255}, {0x7FFFFFFF, 255}, {INT32_MIN, 255},
      {-256, 255}, {1000, 232},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::ExitCodeFor(c.status), c.exit_code) << "status " << c.status;
  }
}

}  // namespace
