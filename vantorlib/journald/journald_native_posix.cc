#include <fcntl.h>
#include <sys/mman.h>

#include <cerrno>

#include "vantorlib/common/descriptor.h"
#include "vantorlib/common/log_socket.h"
#include "vantorlib/common/status.h"
#include "vantorlib/common/write_all.h"
#include "vantorlib/journald/journald_native.h"

namespace vantorlib {

namespace {

// The record in a memory file sealed against any change, which is the one
// kind of descriptor the journal reads a record from.
Status SendSealed(const std::string& socket, std::string_view encoded) {
  Descriptor fd(memfd_create("vantor-record", MFD_CLOEXEC | MFD_ALLOW_SEALING));
  if (fd.get() < 0) return StatusFromErrno(errno);
  int error = WriteAll(fd.get(), encoded.data(), encoded.size());
  Status status = error == 0 ? kOk : StatusFromErrno(error);
  if (status == kOk &&
      fcntl(fd.get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0)
    status = StatusFromErrno(errno);
  if (status == kOk) status = SendDatagram(socket, "", fd.get());
  return status;
}

}  // namespace

Status SendToJournald(const std::string& socket, std::string_view encoded) {
  Status status = SendDatagram(socket, encoded);
  if (status == kMessageTooLarge || status == kNotEnoughMemory)
    status = SendSealed(socket, encoded);
  return status;
}

}  // namespace vantorlib
