#include "vantorlib/syslog/syslog_record.h"

#include <vector>

#include "contract/vantorlib.h"
#include "vantorlib/journald/journald_native.h"

namespace vantorlib {

namespace {

constexpr int kUserFacility = 1;

// Printable ASCII without the blank, as syslog's header fields allow, cut
// to `limit`; "-", syslog's nil value, for nothing at all.
std::string HeaderField(std::string_view bytes, size_t limit) {
  std::string out;
  for (char c : bytes.substr(0, limit))
    out.push_back(c > ' ' && c < 0x7f ? c : '_');
  return out.empty() ? "-" : out;
}

// A tag of the local form: what HeaderField keeps, less the bytes that
// would end the tag early.
std::string Tag(std::string_view bytes) {
  std::string out = HeaderField(bytes, 48);
  for (char& c : out)
    if (c == ':' || c == '[' || c == ']') c = '_';
  return out;
}

// A structured-data value: '"', '\' and ']' are escaped.
std::string ParamValue(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    if (c == '"' || c == '\\' || c == ']') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

}  // namespace

std::string_view MessageId(int32_t message_number) {
  static constexpr std::string_view kIds[] = {
      "31c3cc84626ed4892a7140a2ff6eaa93", "72ace3bd9870e6fbdbbf3f0c0a899eb4",
      "9bd97859d50e6d273ed03fb89f8fc9b0", "1801386c1e7658973fb9551f1f775275",
      "14d8e95b5b5ce14d61059501b6c02c17"};
  if (message_number < VANTOR_MESSAGE_MIN || message_number > VANTOR_MESSAGE_MAX) return "";
  return kIds[message_number - VANTOR_MESSAGE_MIN];
}

int SeverityOf(int32_t event_type) {
  switch (event_type) {
    case VANTOR_TYPE_ERROR: return 3;
    case VANTOR_TYPE_WARNING: return 4;
    default: return 6;
  }
}

std::string EncodeJournalRecord(const Record& record) {
  std::string priority = std::to_string(SeverityOf(record.event_type));
  std::string facility = std::to_string(kUserFacility);
  std::string pid = std::to_string(record.pid);
  std::string number = std::to_string(record.message_number);
  return EncodeJournalFields({
      {"MESSAGE", record.message},
      {"PRIORITY", priority},
      {"SYSLOG_FACILITY", facility},
      {"SYSLOG_IDENTIFIER", record.source},
      {"SYSLOG_PID", pid},
      {"MESSAGE_ID", MessageId(record.message_number)},
      {"VANTOR_SOURCE", record.source},
      {"VANTOR_MESSAGE_NUMBER", number},
      {"VANTOR_TYPE", EventTypeName(record.event_type)},
      {"VANTOR_REGISTERED", record.registered ? "true" : "false"},
  });
}

std::string EncodeSyslogRecord(const Record& record, SyslogFormat format) {
  std::string priority =
      "<" + std::to_string(kUserFacility * 8 + SeverityOf(record.event_type)) + ">";
  if (format == SyslogFormat::kLocal) {
    std::string out = priority + std::string(record.time) + " " + Tag(record.source) + "[" +
                      std::to_string(record.pid) + "]: ";
    out.append(record.message);
    return out;
  }
  std::string out = priority + "1 " + std::string(record.time) + " " +
                    HeaderField(record.host, 255) +
                    " " + HeaderField(record.source, 48) + " " + std::to_string(record.pid) +
                    " " + std::to_string(record.message_number) + " [vantor@32473 source=\"" +
                    ParamValue(record.source) + "\" type=\"" +
                    std::string(EventTypeName(record.event_type)) + "\" registered=\"" +
                    (record.registered ? "true" : "false") + "\"] ";
  out.append(record.message);
  return out;
}

}  // namespace vantorlib
