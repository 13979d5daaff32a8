/*
 * Sends one datagram to a Unix socket by path, with a file descriptor alongside if asked, over a
 * socket made for that one call. Errors in making the socket go through StatusFromErrno, errors in
 * sending through SendStatus, which first picks out those with a meaning of their own here.
 */
#include "vantorlib/log_socket.h"

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "vantorlib/status.h"

namespace vantorlib {

namespace {

int32_t SendStatus(int error) {
  switch (error) {
    // No socket at the path, nobody receiving on it, or something there of another kind: all count
    // as the service not running.
    case ENOENT:
    case ECONNREFUSED:
    case ENOTSOCK:
    case EPROTOTYPE:
    case ENOTDIR:
      return kServiceNotActive;
    // The socket blocks, so this means that the send timeout ran out.
    case EAGAIN:
      return kTimeout;
    case EMSGSIZE:
      return kMessageTooLarge;
    case ENOBUFS:
      return kNotEnoughMemory;
    default:
      return StatusFromErrno(error);
  }
}

}  // namespace

int32_t SendDatagram(const std::string& path, std::string_view bytes, int pass) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // A path that exactly fills sun_path is refused too, which leaves room for the closing NUL that
  // address{} has put there.
  if (path.size() >= sizeof address.sun_path) return kNameTooLong;
  memcpy(address.sun_path, path.data(), path.size());

  int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return StatusFromErrno(errno);
  // Blocking, so that a busy service slows writers down rather than losing
  // their records, but not for ever.
  timeval limit{kSendTimeoutSeconds, 0};
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);

  iovec data{const_cast<char*>(bytes.data()), bytes.size()};
  msghdr message{};
  message.msg_name = &address;
  message.msg_namelen = sizeof address;
  message.msg_iov = &data;
  message.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  // -1 stands for no descriptor; otherwise its number travels as SCM_RIGHTS and the receiver gets
  // a duplicate.
  if (pass != -1) {
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int));
    memcpy(CMSG_DATA(header), &pass, sizeof pass);
  }
  ssize_t sent;
  do {
    sent = sendmsg(fd, &message, MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  // Kept now because close may overwrite errno.
  int error = errno;
  close(fd);
  if (sent < 0) return SendStatus(error);
  // A datagram goes whole or not at all; anything else is a fault.
  return static_cast<size_t>(sent) == bytes.size() ? kOk : kGeneralFailure;
}

}  // namespace vantorlib
