// The registry's list of names, one a line, and the check that decides
// which names may go into it: a name accepted may be appended to any list
// that a registry holds, and is then found, while no other lookup changes;
// each lookup agrees with the plain reading of whole lines, and the check
// agrees with its documented rule.
//
// Input: one flag byte (bit 0: a backslash separates, as on Windows; bit
// 1: with the lead bytes of code page 932), two bytes of the name's length
// (little-endian), the name, then the list.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/check.h"
#include "vantorlib/common/source_name.h"
#include "vantorlib/registry/line_list.h"

const char fuzz::kTarget[] = "line list";

namespace {

using fuzz::Check;

// The one question asked of a list: is this name listed?  Everything below
// goes through here, so that another form of the list changes one line.
bool Listed(std::string_view list, std::string_view name) { return vantorlib::HasLine(list, name); }

bool IsShiftJisLead(unsigned char c) {
  return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// The rule as documented: 1 to 255 bytes, not "." or "..", no control
// character, no DEL, no "/", and no "\" where it separates; with lead
// bytes, a character's second byte is only ever refused as a control
// character, and a name may not end halfway through a character.
bool AcceptableModel(std::string_view name, bool backslash_separates, bool lead_bytes) {
  if (name.empty() || name.size() > 255 || name == "." || name == "..") return false;
  for (size_t i = 0; i < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (lead_bytes && IsShiftJisLead(c)) {
      if (i + 1 == name.size() || static_cast<unsigned char>(name[i + 1]) < 0x20) return false;
      ++i;
    } else if (c < 0x20 || c == 0x7f || c == '/' || (backslash_separates && c == '\\')) {
      return false;
    }
  }
  return true;
}

// The whole lines of a list, each ended by its line feed, and the part
// after the last line feed, which is a writer's unfinished line.
struct Lines {
  std::set<std::string, std::less<>> whole;
  std::string unfinished;
};

Lines Read(std::string_view list) {
  Lines lines;
  size_t start = 0;
  for (size_t end; (end = list.find('\n', start)) != std::string_view::npos; start = end + 1)
    lines.whole.emplace(list.substr(start, end - start));
  lines.unfinished = std::string(list.substr(start));
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  bool backslash_separates = data[0] & 1;
  bool lead_bytes = data[0] & 2;
  size_t name_size = (data[1] | data[2] << 8) % 320;
  std::string_view rest(reinterpret_cast<const char*>(data + 3), size - 3);
  std::string name(rest.substr(0, name_size));
  std::string list(rest.substr(name.size()));

  bool accepted = vantorlib::IsAcceptableSourceName(name, backslash_separates,
                                                    lead_bytes ? IsShiftJisLead : nullptr);
  Check(accepted == AcceptableModel(name, backslash_separates, lead_bytes),
        "the name check is not its rule", name, list);
  // What lets an accepted name be appended as a line: it holds no line
  // feed, nor any other control byte, and no NUL where a C string ends.
  if (accepted) {
    for (unsigned char c : name) Check(c >= 0x20, "a control byte accepted", name, list);
  }

  // The names looked up: this one and its neighbours, every line of the
  // list (a bounded number of them), the unfinished line, and nothing.
  Lines before = Read(list);
  std::vector<std::string> probes = {name, name + "x", "x" + name, "", before.unfinished};
  if (!name.empty()) probes.push_back(name.substr(0, name.size() - 1));
  if (!name.empty()) probes.push_back(name.substr(1));
  for (const std::string& line : before.whole) {
    if (probes.size() > 64) break;
    probes.push_back(line);
  }
  for (const std::string& probe : probes) {
    Check(Listed(list, probe) == before.whole.contains(probe),
          "a lookup that is not the list's whole lines", probe, list);
  }
  if (!accepted) return 0;

  // Registering: an unfinished last line is ended first, which lists it
  // and nothing else; then the name is appended, which lists it and
  // nothing else.
  std::string ended = list;
  if (!ended.empty() && ended.back() != '\n') ended.push_back('\n');
  std::string appended = ended + name + "\n";
  Check(Listed(appended, name), "an appended name not found", name, appended);
  Check(before.unfinished.empty() || Listed(ended, before.unfinished),
        "an ended last line not found", before.unfinished, ended);
  for (const std::string& probe : probes) {
    bool was = Listed(list, probe);
    bool now_ended = Listed(ended, probe);
    Check(now_ended == was || (probe == before.unfinished && !probe.empty() && now_ended),
          "ending the last line changed another lookup", probe, ended);
    Check(Listed(appended, probe) == now_ended || probe == name,
          "appending a name changed another lookup", probe, appended);
  }
  return 0;
}
