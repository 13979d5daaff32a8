// Test names for table-driven cases: the row's number and its description
// with every character that gtest does not take turned into '_'.
#ifndef VANTOR_TESTS_HARNESS_CASE_NAME_H_
#define VANTOR_TESTS_HARNESS_CASE_NAME_H_

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace harness {

// The description alone, for tables whose descriptions differ.
template <typename Case>
std::string DescriptionName(const testing::TestParamInfo<Case>& info) {
  std::string name;
  for (const char* p = info.param.what; *p; ++p)
    name += isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
}

template <typename Case>
std::string CaseName(const testing::TestParamInfo<Case>& info) {
  return std::to_string(info.index) + "_" + DescriptionName(info);
}

}  // namespace harness

#endif  // VANTOR_TESTS_HARNESS_CASE_NAME_H_
