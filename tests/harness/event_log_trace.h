// What a Windows program asked of the event log, read from Wine's debug
// trace of it (WINEDEBUG=+pid,+eventlog,fixme+advapi).  Wine shows the
// arguments of RegisterEventSourceA, ReportEventA and DeregisterEventSource
// and, through ReportEventW, each string as it arrived in UTF-16 after the
// conversion from the ANSI code page.  The trace goes to the Unix standard
// error of the process that started the program; the Wine wrapper keeps
// that in a file when asked to (VANTOR_CAPTURE_WINE_STDERR=1).
#ifndef VANTOR_TESTS_HARNESS_EVENT_LOG_TRACE_H_
#define VANTOR_TESTS_HARNESS_EVENT_LOG_TRACE_H_

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace harness {

// One call as the trace shows it.  Handles are numbered in the order they
// first appear ("#1", "#2", ...), "null" for none, so that a call can be
// compared without knowing the value Wine hands out.
struct EventLogCall {
  // "RegisterEventSourceA", "ReportEventA" or "DeregisterEventSource"
  std::string function = {};
  std::string server = {};  // RegisterEventSourceA: "(null)" for this machine, or as quoted
  std::string source = {};  // RegisterEventSourceA: the name's bytes
  std::string handle = {};  // ReportEventA, DeregisterEventSource
  uint32_t type = 0, category = 0, event_id = 0, strings = 0, data_size = 0;
  bool user_sid = false, raw_data = false;  // ReportEventA: a pointer other than null
  std::vector<std::u16string> texts = {};   // ReportEventA: its strings, in UTF-16
  bool cut = false;  // a string longer than the trace shows; only its start is in `texts`

  bool operator==(const EventLogCall&) const = default;
};
void PrintTo(const EventLogCall& call, std::ostream* os);

// The calls of the process `process_id` in `trace`, in order.  A line the
// trace format does not explain is left out; a call whose arguments cannot
// be read is kept with `function` "unreadable: " and the line.
std::vector<EventLogCall> ParseEventLogTrace(std::string_view trace, uint32_t process_id);

// What writing one record through the event log looks like: the source
// registered on this machine, one ReportEventA with category 0, no user,
// no data and exactly one string, then the handle given back.
std::vector<EventLogCall> OneRecordCalls(std::string source, uint32_t type, uint32_t event_id,
                                         std::u16string text);

#ifdef _WIN32
// The trace of the programs started while one of these lives.  It sets
// WINEDEBUG for them and notes where the captured trace ends.
class EventLogTrace {
 public:
  EventLogTrace();
  ~EventLogTrace();
  EventLogTrace(const EventLogTrace&) = delete;
  EventLogTrace& operator=(const EventLogTrace&) = delete;

  // Why no trace can be read in this run; empty when it can.
  const std::string& unavailable() const { return unavailable_; }

  // The calls of the process `process_id` since this object was made.
  std::vector<EventLogCall> CallsOf(uint32_t process_id) const;

 private:
  std::string file_;
  uint64_t start_ = 0;
  std::string unavailable_;
  std::string saved_winedebug_;
  bool had_winedebug_ = false;
};

// `ansi` as ReportEventA hands it on: converted from the ANSI code page.
std::u16string FromAnsiCodePage(const std::string& ansi);

// Registering a source writes the prefix's registry: one of these removes
// the source's key again when it goes.
class RegisteredSource {
 public:
  explicit RegisteredSource(std::string name) : name_(std::move(name)) {}
  ~RegisteredSource();
  RegisteredSource(const RegisteredSource&) = delete;
  RegisteredSource& operator=(const RegisteredSource&) = delete;

 private:
  std::string name_;
};
#endif

}  // namespace harness

#endif  // VANTOR_TESTS_HARNESS_EVENT_LOG_TRACE_H_
