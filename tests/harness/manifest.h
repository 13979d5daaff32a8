// Reading a Windows program's application manifest back: the RT_MANIFEST
// resources as stored, and what the system's loader makes of the first.
#ifndef VANTOR_TESTS_HARNESS_MANIFEST_H_
#define VANTOR_TESTS_HARNESS_MANIFEST_H_

#include <map>
#include <string>
#include <vector>

namespace harness {

struct ManifestInfo {
  std::vector<unsigned> ids;  // the file's RT_MANIFEST resources
  std::string text;           // resource 1, byte for byte
  // From the activation context the loader makes of resource 1 when the
  // program starts.  context_error says why none could be made.
  std::string context_error;
  std::string run_level;                  // "asInvoker", "highestAvailable", ...
  bool ui_access = true;                  // until read as false
  std::vector<std::string> supported_os;  // GUIDs in braces, lower case
  std::vector<std::string> dependencies;  // names of the assemblies it depends on
  // "dpiAware", "dpiAwareness" and "activeCodePage" of windowsSettings,
  // each as the loader reads it, or "<missing>".
  std::map<std::string, std::string> settings;
};

ManifestInfo ReadManifest(const std::string& path);

}  // namespace harness

#endif  // VANTOR_TESTS_HARNESS_MANIFEST_H_
