/*
 * Turns a Wine debug trace into a list of event log calls, and prints and builds such lists for
 * tests to compare. ParseEventLogTrace hands the trace line by line to one Parser, which passes
 * over other processes and channels and appends a call for each registration, report and
 * deregistration. State runs from line to line: the strings of a report come on later lines and
 * join the last call, and handles are numbered as they first appear. A line that is recognized but
 * cannot be read becomes an "unreadable" call, so that a comparison shows it.
 */
#include "tests/harness/event_log_trace.h"

#include <cstdio>
#include <map>
#include <optional>

namespace harness {

namespace {

// Takes one to eight digits in either case, so the value fits 32 bits; "1a" gives 1 * 16 + 10 =
// 26. An empty field is refused rather than read as zero.
std::optional<uint32_t> Hex(std::string_view digits) {
  if (digits.empty() || digits.size() > 8) return std::nullopt;
  uint32_t value = 0;
  for (char c : digits) {
    int d = c >= '0' && c <= '9'   ? c - '0'
            : c >= 'a' && c <= 'f' ? c - 'a' + 10
            : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                   : -1;
    if (d < 0) return std::nullopt;
    value = value * 16 + static_cast<uint32_t>(d);
  }
  return value;
}

// "0x0002" as ReportEventA's trace prints its numbers.
std::optional<uint32_t> PrefixedHex(std::string_view field) {
  if (field.substr(0, 2) != "0x") return std::nullopt;
  return Hex(field.substr(2));
}

// A string as Wine's debugstr_a ("...") or debugstr_w (L"...") prints it:
// \n \r \t \" \\ escaped, other characters outside printable ASCII as \xHH
// (bytes) or \HHHH (UTF-16 units), and "..." after the closing quote when
// the string was longer than the trace shows.  `rest` is left after it.
struct Quoted {
  // Both kinds of string are held as 16-bit units; a byte string has one byte, 0 to 255, in each.
  std::u16string units;
  bool cut = false;
};

// Works on a copy and moves `rest` only on success: a failure gives nullopt and leaves the
// caller's view where it was.
std::optional<Quoted> ReadQuoted(std::string_view* rest, bool wide) {
  std::string_view s = *rest;
  if (wide) {
    if (s.substr(0, 1) != "L") return std::nullopt;
    s.remove_prefix(1);
  }
  if (s.substr(0, 1) != "\"") return std::nullopt;
  s.remove_prefix(1);
  Quoted q;
  for (;;) {
    if (s.empty()) return std::nullopt;
    char c = s[0];
    s.remove_prefix(1);
    if (c == '"') break;
    if (c != '\\') {
      // Through unsigned char, so that a byte above 0x7F does not turn into 0xFFxx where char is
      // signed.
      q.units.push_back(static_cast<unsigned char>(c));
      continue;
    }
    if (s.empty()) return std::nullopt;
    char e = s[0];
    s.remove_prefix(1);
    switch (e) {
      case 'n': q.units.push_back(u'\n'); break;
      case 'r': q.units.push_back(u'\r'); break;
      case 't': q.units.push_back(u'\t'); break;
      case '"': q.units.push_back(u'"'); break;
      case '\\': q.units.push_back(u'\\'); break;
      case 'x': {
        if (wide) return std::nullopt;
        std::optional<uint32_t> byte = Hex(s.substr(0, 2));
        // Hex would accept a single digit at the end of the text, so the length is checked as
        // well.
        if (!byte || s.size() < 2) return std::nullopt;
        q.units.push_back(static_cast<char16_t>(*byte));
        s.remove_prefix(2);
        break;
      }
      default: {
        if (!wide || s.size() < 3) return std::nullopt;
        // The first of the four digits is already taken, in `e`. For \2014 the unit is 2, the low
        // part 0x014, and 2 << 12 | 0x014 gives 0x2014.
        std::optional<uint32_t> unit = Hex(std::string_view(&e, 1));
        std::optional<uint32_t> low = Hex(s.substr(0, 3));
        if (!unit || !low) return std::nullopt;
        q.units.push_back(static_cast<char16_t>(*unit << 12 | *low));
        s.remove_prefix(3);
      }
    }
  }
  if (s.substr(0, 3) == "...") {
    q.cut = true;
    s.remove_prefix(3);
  }
  *rest = s;
  return q;
}

// For strings read with `wide` false, whose units fit a byte; a larger unit would lose its high
// half.
std::string Bytes(const std::u16string& units) {
  std::string bytes;
  for (char16_t u : units) bytes.push_back(static_cast<char>(u));
  return bytes;
}

// The comma-separated fields between "(" and ")" of a call without strings.
std::vector<std::string_view> Fields(std::string_view args) {
  // An empty list means the brackets were not found; "()" gives one empty field, not none. Callers
  // tell a bad line by the count.
  std::vector<std::string_view> fields;
  if (args.substr(0, 1) != "(") return fields;
  size_t close = args.find(')');
  if (close == std::string_view::npos) return fields;
  std::string_view inner = args.substr(1, close - 1);
  for (;;) {
    size_t comma = inner.find(',');
    fields.push_back(inner.substr(0, comma));
    if (comma == std::string_view::npos) break;
    inner.remove_prefix(comma + 1);
  }
  return fields;
}

bool IsNull(std::string_view pointer) { return pointer == "00000000" || pointer == "(nil)"; }

// One object reads one whole trace in order, since handle numbers and the strings of a report
// depend on the lines before.
class Parser {
 public:
  void Line(std::string_view line, uint32_t process_id) {
    // "pid:tid:class:channel:function arguments"
    line_ = line;
    std::string_view fields[4];
    // "0024:0028:trace:advapi:ReportEventA (...)" leaves the function and its arguments in `line`.
    // A line with fewer than four colons is other output and is passed over without a record.
    for (int i = 0; i < 4; ++i) {
      size_t colon = line.find(':');
      if (colon == std::string_view::npos) return;
      fields[i] = line.substr(0, colon);
      line.remove_prefix(colon + 1);
    }
    std::optional<uint32_t> pid = Hex(fields[0]);
    // Compared as numbers, the trace's being hexadecimal, so leading zeros do not matter.
    if (!pid || *pid != process_id) return;
    size_t blank = line.find(' ');
    if (blank == std::string_view::npos) return;
    std::string_view function = line.substr(0, blank), args = line.substr(blank + 1);
    std::string_view channel = fields[3];
    if (channel == "advapi" && function == "RegisterEventSourceA") Register(args);
    if (channel == "advapi" && function == "ReportEventA") Report(args);
    if (channel == "advapi" && function == "DeregisterEventSource") Deregister(args);
    if (channel == "eventlog" && function == "ReportEventW") Text(args);
  }

  std::vector<EventLogCall> calls;

 private:
  // Copies the line into the call, since line_ is only a view of the trace, and keeps its place
  // among the other calls.
  void Unreadable() { calls.push_back(EventLogCall{"unreadable: " + std::string(line_)}); }

  std::string Handle(std::string_view printed) {
    if (IsNull(printed)) return "null";
    // The number is worked out before the insertion, so the first handle is #1, the next new one
    // #2; emplace leaves a known handle's number alone. This makes runs comparable although the
    // real values differ. Closing a handle does not forget it.
    auto [it, added] = handles_.emplace(std::string(printed), handles_.size() + 1);
    return "#" + std::to_string(it->second);
  }

  // (server,source): each "(null)" or quoted
  void Register(std::string_view args) {
    if (args.substr(0, 1) != "(") return Unreadable();
    args.remove_prefix(1);
    EventLogCall call{"RegisterEventSourceA"};
    if (args.substr(0, 6) == "(null)") {
      call.server = "(null)";
      args.remove_prefix(6);
    } else {
      std::string_view before = args;
      if (!ReadQuoted(&args, false)) return Unreadable();
      // What ReadQuoted consumed, as printed with its quotes and escapes: of "srv","App") 12
      // characters less the 7 left gives the 5 of "srv". A server really named (null) thus stays
      // distinct from no server.
      call.server = std::string(before.substr(0, before.size() - args.size()));
    }
    if (args.substr(0, 1) != ",") return Unreadable();
    args.remove_prefix(1);
    std::optional<Quoted> source = ReadQuoted(&args, false);
    // A shortened source name is refused, whereas a shortened text is kept and marked.
    if (!source || source->cut || args.substr(0, 1) != ")") return Unreadable();
    call.source = Bytes(source->units);
    calls.push_back(std::move(call));
  }

  // (handle,type,category,id,sid,strings,data size,string array,data)
  void Report(std::string_view args) {
    std::vector<std::string_view> f = Fields(args);
    // The eighth field, the address of the string array, is not looked at; the strings themselves
    // come through Text.
    if (f.size() != 9) return Unreadable();
    std::optional<uint32_t> type = PrefixedHex(f[1]), category = PrefixedHex(f[2]),
                            id = PrefixedHex(f[3]), strings = PrefixedHex(f[5]),
                            size = PrefixedHex(f[6]);
    if (!type || !category || !id || !strings || !size) return Unreadable();
    EventLogCall call{"ReportEventA"};
    call.handle = Handle(f[0]);
    call.type = *type;
    call.category = *category;
    call.event_id = *id;
    call.user_sid = !IsNull(f[4]);
    call.strings = *strings;
    call.data_size = *size;
    call.raw_data = !IsNull(f[8]);
    calls.push_back(std::move(call));
  }

  void Deregister(std::string_view args) {
    std::vector<std::string_view> f = Fields(args);
    if (f.size() != 1) return Unreadable();
    EventLogCall call{"DeregisterEventSource"};
    call.handle = Handle(f[0]);
    calls.push_back(std::move(call));
  }

  // One string of the last ReportEventA.
  void Text(std::string_view args) {
    std::optional<Quoted> text = ReadQuoted(&args, true);
    // A string must follow its report with no other call between. After an unreadable report its
    // strings are unreadable too, rather than joined to an earlier one.
    if (!text || calls.empty() || calls.back().function != "ReportEventA") return Unreadable();
    calls.back().texts.push_back(text->units);
    // One shortened string marks the whole call, and a later complete one does not clear the mark.
    calls.back().cut = calls.back().cut || text->cut;
  }

  std::string_view line_;  // the whole line being read
  std::map<std::string, size_t> handles_;
};

void PrintUnits(const std::u16string& units, std::ostream* os) {
  *os << '"';
  for (char16_t u : units) {
    if (u >= 0x20 && u < 0x7F && u != '"' && u != '\\') {
      *os << static_cast<char>(u);
    } else {
      // A backslash, the u, four digits and the terminator take 7 bytes; a 16-bit unit never needs
      // more digits.
      char escaped[8];
      snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(u));
      *os << escaped;
    }
  }
  *os << '"';
}

}  // namespace

void PrintTo(const EventLogCall& call, std::ostream* os) {
  *os << call.function;
  // The name already holds the whole line, and no other field was filled.
  if (call.function.starts_with("unreadable")) return;
  *os << "(";
  if (call.function == "RegisterEventSourceA") {
    *os << call.server << ", ";
    PrintUnits(std::u16string(call.source.begin(), call.source.end()), os);
  } else if (call.function == "ReportEventA") {
    *os << call.handle << ", type " << call.type << ", category " << call.category << ", id "
        << call.event_id << (call.user_sid ? ", a user" : ", no user") << ", " << call.strings
        << " strings, " << call.data_size << " bytes of data" << (call.raw_data ? " (given)" : "")
        << ", texts {";
    for (size_t i = 0; i < call.texts.size(); ++i) {
      if (i) *os << ", ";
      PrintUnits(call.texts[i], os);
    }
    *os << "}" << (call.cut ? "..." : "");
  } else {
    *os << call.handle;
  }
  *os << ")";
}

std::vector<EventLogCall> ParseEventLogTrace(std::string_view trace, uint32_t process_id) {
  Parser parser;
  while (!trace.empty()) {
    size_t end = trace.find('\n');
    std::string_view line = trace.substr(0, end);
    // Without this a trace with CR LF line ends would carry the CR into the text of unreadable
    // calls.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    parser.Line(line, process_id);
    // A last line without a line feed has been read by now; `end + 1` would wrap to 0 and loop
    // forever.
    if (end == std::string_view::npos) break;
    trace.remove_prefix(end + 1);
  }
  return std::move(parser.calls);
}

// The calls expected of a program that registers a source, writes one record with one string and
// deregisters. The handle is "#1" because Parser numbers the first it meets so; fields not set
// here keep EventLogCall's defaults.
std::vector<EventLogCall> OneRecordCalls(std::string source, uint32_t type, uint32_t event_id,
                                         std::u16string text) {
  EventLogCall registered{"RegisterEventSourceA"};
  registered.server = "(null)";
  registered.source = std::move(source);
  EventLogCall reported{"ReportEventA"};
  reported.handle = "#1";
  reported.type = type;
  reported.event_id = event_id;
  reported.strings = 1;
  reported.texts = {std::move(text)};
  EventLogCall deregistered{"DeregisterEventSource"};
  deregistered.handle = "#1";
  return {registered, reported, deregistered};
}

}  // namespace harness
