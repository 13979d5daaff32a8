// One datagram to a log service's Unix socket (journald's, /dev/log),
// with what the kernel said about it as a status: a record is written only
// once the service's socket has taken all of it.
#ifndef VANTOR_VANTORLIB_COMMON_LOG_SOCKET_H_
#define VANTOR_VANTORLIB_COMMON_LOG_SOCKET_H_

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "vantorlib/common/status.h"

namespace vantorlib {

// How long a full socket may keep a writer waiting before kTimeout, in all:
// signals that interrupt the wait do not start it again.
inline constexpr std::chrono::milliseconds kSendTimeout{10'000};

// Sends `bytes` as one datagram to the socket at `path`, passing the file
// descriptor `pass` along with it when it is not -1.  Fails with
// kServiceNotActive when no service listens there, kMessageTooLarge when
// the datagram cannot be that large, kTimeout when the socket stayed full
// for `limit`.
Status SendDatagram(const std::string& path, std::string_view bytes, int pass = -1,
                    std::chrono::milliseconds limit = kSendTimeout);

}  // namespace vantorlib

#endif  // VANTOR_VANTORLIB_COMMON_LOG_SOCKET_H_
