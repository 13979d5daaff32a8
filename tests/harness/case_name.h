// Test names for table-driven cases: the row's number and its description
// with every character that gtest does not take turned into '_'.
#ifndef VANTOR_TESTS_HARNESS_CASE_NAME_H_
#define VANTOR_TESTS_HARNESS_CASE_NAME_H_

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace harness {

template <typename Case>
std::string CaseName(const testing::TestParamInfo<Case>& info) {
  std::string name = std::to_string(info.index) + "_";
  for (const char* p = info.param.what; *p; ++p)
    name += isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
}

}  // namespace harness

#endif  // VANTOR_TESTS_HARNESS_CASE_NAME_H_
