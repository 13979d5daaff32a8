/*
 * Keeps a list of source names and a journal as two files in a home folder, each opened through
 * LockedFile for the length of one call. Registering reads the whole list and appends only a name
 * it lacks; the lookup shares the same line search.
 */
#include "vantorlib/store.h"

#include "vantorlib/locked_file.h"
#include "vantorlib/status.h"

namespace vantorlib {

namespace {

std::string SourcesPath(const std::string& home) { return home + "/sources"; }

// Whole lines only: "Back" is not found in "Backup\n". In "a\nb" the last pass finds no line feed,
// compares "b" and stops. Empty content holds no line, not even an empty one.
bool HasLine(std::string_view content, std::string_view line) {
  while (!content.empty()) {
    size_t end = content.find('\n');
    if (content.substr(0, end) == line) return true;
    if (end == std::string_view::npos) break;
    content.remove_prefix(end + 1);
  }
  return false;
}

}  // namespace

int32_t RegisterSource(const std::string& home, std::string_view name) {
  // Read and append under one lock, so that concurrent registrations of
  // different names all survive and one name is never listed twice.
  LockedFile sources(SourcesPath(home));
  if (sources.status() != kOk) return sources.status();
  std::string content;
  if (int32_t status = sources.ReadAll(&content); status != kOk) return status;
  if (HasLine(content, name)) return kOk;
  std::string line(name);
  line.push_back('\n');
  return sources.Append(line);
}

// The answer means something only with kOk: after a failure it is false too.
int32_t IsSourceRegistered(const std::string& home, std::string_view name, bool* registered) {
  *registered = false;
  LockedFile sources(SourcesPath(home));
  if (sources.status() != kOk) return sources.status();
  std::string content;
  if (int32_t status = sources.ReadAll(&content); status != kOk) return status;
  *registered = HasLine(content, name);
  return kOk;
}

int32_t AppendRecord(const std::string& home, std::string_view line) {
  LockedFile journal(home + "/journal.jsonl");
  if (journal.status() != kOk) return journal.status();
  return journal.Append(line);
}

}  // namespace vantorlib
