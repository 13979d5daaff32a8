// An open file descriptor that closes itself when it goes, so that no path
// out of a function that walks folders, sends to a socket or reads a file
// leaves one open.  Every descriptor the library opens and closes again is
// held by one of these; only LockedFile keeps its own, since a fork must
// find it noted.
#ifndef VANTOR_VANTORLIB_COMMON_DESCRIPTOR_H_
#define VANTOR_VANTORLIB_COMMON_DESCRIPTOR_H_

#include <unistd.h>

namespace vantorlib {

class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  Descriptor(Descriptor&& other) noexcept : fd_(other.Release()) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }

  // The descriptor, still owned; -1 when none.
  int get() const { return fd_; }

  // The descriptor, no longer owned.
  int Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

  // Closes the one held, if any, and owns `fd` instead.
  void Reset(int fd = -1) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

}  // namespace vantorlib

#endif  // VANTOR_VANTORLIB_COMMON_DESCRIPTOR_H_
