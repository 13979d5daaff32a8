#include "vantorlib/journald/journald_record.h"

#include "contract/vantorlib.h"
#include "vantorlib/common/syslog_priority.h"
#include "vantorlib/journald/journald_native.h"

namespace vantorlib {

std::string_view MessageId(int32_t message_number) {
  // The keys of the catalog's entries (vantor.catalog), and what a
  // MESSAGE_ID= match in journalctl or a saved filter looks for: fixed
  // once and never to be changed, or an installed catalog would explain
  // nothing and the records written before and after would no longer be
  // found as one message.
  static constexpr std::string_view kIds[] = {
      "31c3cc84626ed4892a7140a2ff6eaa93", "72ace3bd9870e6fbdbbf3f0c0a899eb4",
      "9bd97859d50e6d273ed03fb89f8fc9b0", "1801386c1e7658973fb9551f1f775275",
      "14d8e95b5b5ce14d61059501b6c02c17"};
  // Must come before the lookup: number 3 reads kIds[2], while 0 or 6 would index outside the
  // table.
  if (message_number < VANTOR_MESSAGE_MIN || message_number > VANTOR_MESSAGE_MAX) return "";
  return kIds[message_number - VANTOR_MESSAGE_MIN];
}

std::string EncodeJournaldRecord(const Record& record) {
  std::string priority = std::to_string(SeverityOf(record.event_type));
  std::string facility = std::to_string(kUserFacility);
  std::string pid = std::to_string(record.pid);
  std::string number = std::to_string(record.message_number);
  return EncodeJournaldFields({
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
      {"VANTOR_RECORD_ID", record.record_id},
  });
}

}  // namespace vantorlib
