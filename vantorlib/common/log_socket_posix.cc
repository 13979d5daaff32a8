#include "vantorlib/common/log_socket.h"

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <time.h>

#include <cerrno>
#include <cstring>

#include "vantorlib/common/descriptor.h"
#include "vantorlib/common/status.h"

namespace vantorlib {

namespace {

Status SendStatus(int error) {
  switch (error) {
    case ENOENT:
    case ECONNREFUSED:
    case ENOTSOCK:
    case EPROTOTYPE:
    case ENOTDIR: return kServiceNotActive;
    case EAGAIN: return kTimeout;
    case EMSGSIZE: return kMessageTooLarge;
    case ENOBUFS: return kNotEnoughMemory;
    default: return StatusFromErrno(error);
  }
}

int64_t MonotonicMicroseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1000000 + now.tv_nsec / 1000;
}

}  // namespace

Status SendDatagram(const std::string& path, std::string_view bytes, int pass,
                    std::chrono::milliseconds limit) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return kNameTooLong;
  memcpy(address.sun_path, path.data(), path.size());

  Descriptor fd(socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (fd.get() < 0) return StatusFromErrno(errno);
  // Blocking, so that a busy service slows writers down rather than losing
  // their records, but not for ever: one deadline for the whole wait, as a
  // caller with a timer would otherwise never see its end.
  const int64_t deadline = MonotonicMicroseconds() + int64_t{limit.count()} * 1000;

  iovec data{const_cast<char*>(bytes.data()), bytes.size()};
  msghdr message{};
  message.msg_name = &address;
  message.msg_namelen = sizeof address;
  message.msg_iov = &data;
  message.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  if (pass != -1) {
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int));
    memcpy(CMSG_DATA(header), &pass, sizeof pass);
  }
  ssize_t sent = -1;
  int error = EAGAIN;
  for (int64_t left; (left = deadline - MonotonicMicroseconds()) > 0;) {
    // Never zero, which would mean no limit at all.
    timeval wait{static_cast<time_t>(left / 1000000), static_cast<suseconds_t>(left % 1000000)};
    setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    sent = sendmsg(fd.get(), &message, MSG_NOSIGNAL);
    error = errno;
    if (sent >= 0 || error != EINTR) break;
    error = EAGAIN;
  }
  if (sent < 0) return SendStatus(error);
  // A datagram goes whole or not at all; anything else is a fault.
  return static_cast<size_t>(sent) == bytes.size() ? kOk : kGeneralFailure;
}

}  // namespace vantorlib
