// The library's statuses: Windows system error codes, the same numbers on
// every system, so that a script reads one set of codes everywhere.
#ifndef VANTOR_VANTORLIB_COMMON_STATUS_H_
#define VANTOR_VANTORLIB_COMMON_STATUS_H_

#include <cstdint>

namespace vantorlib {

constexpr int32_t kOk = 0;
constexpr int32_t kPathNotFound = 3;         // ERROR_PATH_NOT_FOUND
constexpr int32_t kTooManyOpenFiles = 4;     // ERROR_TOO_MANY_OPEN_FILES
constexpr int32_t kAccessDenied = 5;         // ERROR_ACCESS_DENIED
constexpr int32_t kNotEnoughMemory = 8;      // ERROR_NOT_ENOUGH_MEMORY
constexpr int32_t kBadEnvironment = 10;      // ERROR_BAD_ENVIRONMENT
constexpr int32_t kGeneralFailure = 31;      // ERROR_GEN_FAILURE
constexpr int32_t kInvalidParameter = 87;    // ERROR_INVALID_PARAMETER
constexpr int32_t kDiskFull = 112;           // ERROR_DISK_FULL
constexpr int32_t kNameTooLong = 206;        // ERROR_FILENAME_EXCED_RANGE
constexpr int32_t kFileTooLarge = 223;       // ERROR_FILE_TOO_LARGE
constexpr int32_t kServiceNotActive = 1062;  // ERROR_SERVICE_NOT_ACTIVE
constexpr int32_t kTimeout = 1460;           // ERROR_TIMEOUT
constexpr int32_t kMessageTooLarge = 4336;   // ERROR_MESSAGE_EXCEEDS_MAX_SIZE

#ifndef _WIN32
// The Windows code nearest to an errno value; never 0.
int32_t StatusFromErrno(int error);
#endif

}  // namespace vantorlib

#endif  // VANTOR_VANTORLIB_COMMON_STATUS_H_
