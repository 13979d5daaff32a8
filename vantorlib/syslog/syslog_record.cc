#include "vantorlib/syslog/syslog_record.h"

#include <string_view>

#include "vantorlib/common/syslog_priority.h"

namespace vantorlib {

namespace {

// Printable ASCII without the blank, as syslog's header fields allow, cut
// to `limit`; "-", syslog's nil value, for nothing at all.
std::string HeaderField(std::string_view bytes, size_t limit) {
  std::string out;
  for (char c : bytes.substr(0, limit)) out.push_back(c > ' ' && c < 0x7f ? c : '_');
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

// An SD-ID of one's own is a name, "@" and an enterprise number of IANA's
// (RFC 5424, 7.2.2); 32473 is the one IANA keeps for documentation (RFC
// 5612), as the project has none registered.  Receivers' filters match the
// whole ID, so it stays as it is.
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
                    HeaderField(record.host, 255) + " " + HeaderField(record.source, 48) + " " +
                    std::to_string(record.pid) + " " + std::to_string(record.message_number) +
                    " [vantor@32473 source=\"" + ParamValue(record.source) + "\" type=\"" +
                    std::string(EventTypeName(record.event_type)) + "\" registered=\"" +
                    (record.registered ? "true" : "false") + "\" record-id=\"" +
                    ParamValue(record.record_id) + "\"] ";
  out.append(record.message);
  return out;
}

}  // namespace vantorlib
