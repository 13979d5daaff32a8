// The library's statuses: Windows system error codes, the same numbers on
// every system, so that a script reads one set of codes everywhere.  Inside
// the library a status is a type of its own, which the compiler will not
// let a caller drop unseen: a failure passed over is a record lost without
// a word.  The entry points hand its plain number on.
#ifndef VANTOR_VANTORLIB_COMMON_STATUS_H_
#define VANTOR_VANTORLIB_COMMON_STATUS_H_

#include <cstdint>

namespace vantorlib {

// kOk, or why not: one of the codes below, or on Windows any code the
// system gave.  Made only from a code on purpose, read as its number
// anywhere; it costs what an int32_t costs.
class [[nodiscard]] Status {
 public:
  explicit constexpr Status(int32_t code) : code_(code) {}
  constexpr operator int32_t() const { return code_; }

 private:
  int32_t code_;
};

inline constexpr Status kOk{0};
inline constexpr Status kPathNotFound{3};         // ERROR_PATH_NOT_FOUND
inline constexpr Status kTooManyOpenFiles{4};     // ERROR_TOO_MANY_OPEN_FILES
inline constexpr Status kAccessDenied{5};         // ERROR_ACCESS_DENIED
inline constexpr Status kNotEnoughMemory{8};      // ERROR_NOT_ENOUGH_MEMORY
inline constexpr Status kBadEnvironment{10};      // ERROR_BAD_ENVIRONMENT
inline constexpr Status kGeneralFailure{31};      // ERROR_GEN_FAILURE
inline constexpr Status kInvalidParameter{87};    // ERROR_INVALID_PARAMETER
inline constexpr Status kDiskFull{112};           // ERROR_DISK_FULL
inline constexpr Status kNameTooLong{206};        // ERROR_FILENAME_EXCED_RANGE
inline constexpr Status kFileTooLarge{223};       // ERROR_FILE_TOO_LARGE
inline constexpr Status kServiceNotActive{1062};  // ERROR_SERVICE_NOT_ACTIVE
inline constexpr Status kTimeout{1460};           // ERROR_TIMEOUT
inline constexpr Status kMessageTooLarge{4336};   // ERROR_MESSAGE_EXCEEDS_MAX_SIZE

#ifndef _WIN32
// The Windows code nearest to an errno value; never kOk.
Status StatusFromErrno(int error);
#endif

}  // namespace vantorlib

#endif  // VANTOR_VANTORLIB_COMMON_STATUS_H_
