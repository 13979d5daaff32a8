// The two forms of a record that the library sends to syslog, apart from
// the settings that choose one and the encoder that writes it, so that
// neither has to include the other.
#ifndef VANTOR_VANTORLIB_COMMON_SYSLOG_FORMAT_H_
#define VANTOR_VANTORLIB_COMMON_SYSLOG_FORMAT_H_

namespace vantorlib {

enum class SyslogFormat {
  kLocal,    // the traditional local form; unset, empty or "local"
  kRfc5424,  // "rfc5424"
  kUnknown,  // any other value: the environment is wrong (kBadEnvironment)
};

}  // namespace vantorlib

#endif  // VANTOR_VANTORLIB_COMMON_SYSLOG_FORMAT_H_
