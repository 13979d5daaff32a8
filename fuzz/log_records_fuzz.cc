// The bundled library's records for the machine's log on arbitrary bytes,
// read back as journald and a syslog parser read them: the journal's
// native-protocol fields must decode to exactly the source and text given,
// and the RFC 5424 message must keep its header fields to printable ASCII
// without blanks, its structured data must unescape to the source's exact
// bytes, and the text must follow whole.
//
// Input: four header bytes (pid as 2 bytes little-endian, a byte whose bit
// 0 is "registered" and whose next bits pick the message number, a byte
// that picks the event type), then host and source cut at NUL bytes; the
// rest, NULs and all, is the message.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "contract/vantorlib.h"
#include "fuzz/check.h"
#include "vantorlib/journald/journald_record.h"
#include "vantorlib/syslog/syslog_record.h"

const char fuzz::kTarget[] = "machine log";

namespace {

using fuzz::Check;
using fuzz::g_input;

std::string_view Cut(std::string_view& rest) {
  size_t end = rest.find('\0');
  std::string_view field = rest.substr(0, end);
  rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  return field;
}

// The native protocol as journald reads it; each name once.
std::map<std::string, std::string> DecodeJournal(std::string_view data) {
  std::map<std::string, std::string> fields;
  while (!data.empty()) {
    size_t end = data.find_first_of("=\n");
    Check(end != std::string_view::npos && end > 0, "a field without a name");
    std::string name(data.substr(0, end));
    Check(name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_") == std::string::npos &&
              name[0] != '_' && !(name[0] >= '0' && name[0] <= '9') && name.size() <= 64,
          "a field name journald refuses");
    std::string value;
    if (data[end] == '=') {
      size_t line_end = data.find('\n', end);
      Check(line_end != std::string_view::npos, "a field without its line feed");
      value = data.substr(end + 1, line_end - end - 1);
      data.remove_prefix(line_end + 1);
    } else {
      Check(data.size() >= end + 9, "a length cut short");
      uint64_t size = 0;
      for (int byte = 0; byte < 8; ++byte)
        size |= uint64_t(static_cast<unsigned char>(data[end + 1 + byte])) << (8 * byte);
      Check(data.size() >= end + 9 + size + 1, "a value cut short");
      value = data.substr(end + 9, size);
      Check(data[end + 9 + size] == '\n', "a value without its line feed");
      data.remove_prefix(end + 9 + size + 1);
    }
    Check(fields.emplace(name, value).second, "a field named twice");
  }
  return fields;
}

void CheckSyslog(std::string_view m, std::string_view source, std::string_view message,
                 int severity, int32_t number, bool registered, std::string_view type,
                 std::string_view record_id) {
  std::string prefix = "<" + std::to_string(8 + severity) + ">1 ";
  Check(m.substr(0, prefix.size()) == prefix, "priority or version wrong");
  m.remove_prefix(prefix.size());
  std::string_view header[5];
  for (std::string_view& field : header) {
    size_t end = m.find(' ');
    Check(end != std::string_view::npos && end > 0, "a header field missing");
    field = m.substr(0, end);
    for (char c : field) Check(c > ' ' && c < 0x7f, "a header byte that syslog refuses");
    m.remove_prefix(end + 1);
  }
  Check(header[2].size() <= 48, "APP-NAME longer than 48");
  Check(header[4] == std::to_string(number), "MSGID is not the message number");
  std::string_view open = "[vantor@32473 source=\"";
  Check(m.substr(0, open.size()) == open, "structured data missing");
  m.remove_prefix(open.size());
  std::string unescaped;
  for (;;) {
    Check(!m.empty(), "structured data cut short");
    char c = m[0];
    m.remove_prefix(1);
    if (c == '"') break;
    if (c == '\\') {
      Check(!m.empty() && (m[0] == '"' || m[0] == '\\' || m[0] == ']'), "a stray escape");
      c = m[0];
      m.remove_prefix(1);
    } else {
      Check(c != ']', "an unescaped ] ends the structured data early");
    }
    unescaped.push_back(c);
  }
  Check(unescaped == source, "the source does not unescape to its bytes");
  std::string rest = " type=\"" + std::string(type) + "\" registered=\"" +
                     (registered ? "true" : "false") + "\" record-id=\"" + std::string(record_id) +
                     "\"] ";
  Check(m.substr(0, rest.size()) == rest, "type, registered or record-id wrong");
  m.remove_prefix(rest.size());
  Check(m == message, "the text does not follow whole");
}

// The local form: the priority, the time as given, a tag that no byte of
// the source can end early or stretch past 48 bytes, the pid and the text.
void CheckLocalSyslog(std::string_view m, std::string_view time, int64_t pid,
                      std::string_view message, int severity) {
  std::string prefix = "<" + std::to_string(8 + severity) + ">" + std::string(time) + " ";
  Check(m.substr(0, prefix.size()) == prefix, "priority or time wrong");
  m.remove_prefix(prefix.size());
  size_t open = m.find('[');
  Check(open != std::string_view::npos && open > 0 && open <= 48, "tag missing or too long");
  for (char c : m.substr(0, open))
    Check(c > ' ' && c < 0x7f && c != ':' && c != ']', "a tag byte that ends the tag");
  m.remove_prefix(open);
  std::string rest = "[" + std::to_string(pid) + "]: ";
  Check(m.substr(0, rest.size()) == rest, "pid wrong");
  m.remove_prefix(rest.size());
  Check(m == message, "the text does not follow whole");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  g_input = std::string_view(reinterpret_cast<const char*>(data), size);
  if (size < 4) return 0;
  int64_t pid = data[0] | (data[1] << 8);
  bool registered = data[2] & 1;
  int32_t number = VANTOR_MESSAGE_MIN + (data[2] >> 1) % 5;
  const int32_t types[] = {VANTOR_TYPE_ERROR, VANTOR_TYPE_WARNING, VANTOR_TYPE_INFORMATION};
  const int severities[] = {3, 4, 6};
  const char* words[] = {"error", "warning", "information"};
  int which = data[3] % 3;
  std::string_view rest = g_input.substr(4);
  std::string_view host = Cut(rest), source = Cut(rest), message = rest;
  const std::string time = "2026-12-22T10:48:07.009Z";
  const std::string id = "0123456789abcdef0123456789abcdef";
  vantorlib::Record record{time, host, pid, source, registered, number, types[which], message, id};

  auto fields = DecodeJournal(vantorlib::EncodeJournaldRecord(record));
  Check(fields["MESSAGE"] == message, "MESSAGE is not the text");
  Check(fields["SYSLOG_IDENTIFIER"] == source && fields["VANTOR_SOURCE"] == source,
        "the source is not its bytes");
  Check(fields["PRIORITY"] == std::to_string(severities[which]), "PRIORITY wrong");
  Check(fields["SYSLOG_PID"] == std::to_string(pid), "SYSLOG_PID wrong");
  Check(fields["MESSAGE_ID"] == vantorlib::MessageId(number), "MESSAGE_ID wrong");
  Check(fields["VANTOR_MESSAGE_NUMBER"] == std::to_string(number), "number wrong");
  Check(fields["VANTOR_TYPE"] == words[which], "type wrong");
  Check(fields["VANTOR_REGISTERED"] == (registered ? "true" : "false"), "registered wrong");
  Check(fields["VANTOR_RECORD_ID"] == id, "VANTOR_RECORD_ID wrong");

  CheckSyslog(vantorlib::EncodeSyslogRecord(record, vantorlib::SyslogFormat::kRfc5424), source,
              message, severities[which], number, registered, words[which], id);
  const std::string local_time = "Dec 24 07:15:41";
  vantorlib::Record local{local_time, "",           pid,     source, registered,
                          number,     types[which], message, id};
  CheckLocalSyslog(vantorlib::EncodeSyslogRecord(local, vantorlib::SyslogFormat::kLocal),
                   local_time, pid, message, severities[which]);
  return 0;
}
