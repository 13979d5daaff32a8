/*
 * Runs IsAcceptableRecord over one table of argument sets, each paired with the expected answer.
 */
#include "vantorlib/common/record.h"

#include <gtest/gtest.h>

namespace {

using vantorlib::IsAcceptableRecord;

TEST(IsAcceptableRecordTest, TakesTheContractsNumbersAndTypesOnly) {
  char source[] = "Backup", text[] = "Disk nearly full";
  // Numbers 0 and 6 sit just outside the accepted 1 and 5. Type 3 is refused between 2 and 4, so a
  // plain range check on the type would fail here.
  const struct {
    const char* source;
    int32_t number, type;
    const char* text;
    bool acceptable;
  } cases[] = {
      {source, 1, 1, text, true},   {source, 5, 2, text, true},     {source, 3, 4, text, true},
      {source, 0, 1, text, false},  {source, 6, 1, text, false},    {source, -1, 1, text, false},
      {source, 1, 0, text, false},  {source, 1, 3, text, false},    {source, 1, 8, text, false},
      {nullptr, 1, 1, text, false}, {source, 1, 1, nullptr, false},
  };
  // A failure prints whether each pointer was null, as "1 1 truefalse" for the null source.
  for (const auto& c : cases)
    EXPECT_EQ(IsAcceptableRecord(c.source, c.number, c.type, c.text), c.acceptable)
        << c.number << " " << c.type << " " << !c.source << !c.text;
}

}  // namespace
