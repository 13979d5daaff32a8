// The systemd journal's native protocol: a record's fields as one datagram
// to the journal's socket, or, when the record is too large for one, in a
// sealed memory file whose descriptor the datagram carries.
#ifndef VANTOR_VANTORLIB_JOURNALD_JOURNALD_NATIVE_H_
#define VANTOR_VANTORLIB_JOURNALD_JOURNALD_NATIVE_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vantorlib/common/status.h"

namespace vantorlib {

using JournaldField = std::pair<std::string_view, std::string_view>;  // name, value

// "NAME=value\n" for each field, or, for a value with a line feed in it,
// "NAME\n", its length as 64 bits little-endian, the value and "\n".
// Names are the caller's constants: upper-case letters, digits and "_".
std::string EncodeJournaldFields(const std::vector<JournaldField>& fields);

// Hands an encoded record to the journal listening at `socket`: as one
// datagram, or in a sealed memory file where it is too large for one.
Status SendToJournald(const std::string& socket, std::string_view encoded);

}  // namespace vantorlib

#endif  // VANTOR_VANTORLIB_JOURNALD_JOURNALD_NATIVE_H_
