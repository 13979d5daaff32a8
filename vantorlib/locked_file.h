// A file in the home folder, open for appending and held under an advisory
// lock for as long as the object lives: the one way the library touches its
// files, so that processes writing at once never interleave.
#ifndef VANTOR_VANTORLIB_LOCKED_FILE_H_
#define VANTOR_VANTORLIB_LOCKED_FILE_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace vantorlib {

class LockedFile {
 public:
  // Opens (creating it, mode 0600) and locks exclusively.
  explicit LockedFile(const std::string& path);
  ~LockedFile();
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;

  // kOk once the file is open and locked, otherwise why not.
  int32_t status() const { return status_; }

  // The whole content.  A status.
  int32_t ReadAll(std::string* content) const;

  // Appends `bytes` in one write.  Should the write fall short, the file is
  // cut back to where it was, so that no torn record stays behind.
  int32_t Append(std::string_view bytes) const;

 private:
  int fd_ = -1;
  int32_t status_;
};

}  // namespace vantorlib

#endif  // VANTOR_VANTORLIB_LOCKED_FILE_H_
