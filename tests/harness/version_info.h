// Reading a Windows program's version resource back, as Explorer would.
#ifndef VANTOR_TESTS_HARNESS_VERSION_INFO_H_
#define VANTOR_TESTS_HARNESS_VERSION_INFO_H_

#include <cstdint>
#include <string>
#include <vector>

namespace harness {

struct VersionInfo {
  bool found = false;
  uint32_t file_version_ms = 0, file_version_ls = 0;
  uint32_t product_version_ms = 0, product_version_ls = 0;
  uint32_t file_type = 0;
  uint32_t file_os = 0;
  std::vector<uint32_t> translations;  // language in the low word, code page in the high
};

VersionInfo ReadVersionInfo(const std::string& path);

// A value of the U.S. English, Unicode string table ("040904B0"), or
// "<missing>".
std::string ReadVersionString(const std::string& path, const std::string& key);

// Expects the version resource that every console tool carries: file and
// product version 1.7.0.0, an application for 32-bit Windows, one U.S.
// English string table with Unicode strings naming the tool.
void ExpectConsoleToolVersion(const std::string& path, const std::string& name);

}  // namespace harness

#endif  // VANTOR_TESTS_HARNESS_VERSION_INFO_H_
