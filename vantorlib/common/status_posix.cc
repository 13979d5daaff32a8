/*
 * Folds errno values into the library's fewer statuses with one switch: several causes share a
 * code, and a value without a case, 0 included, becomes kGeneralFailure.
 */
#include <cerrno>

#include "vantorlib/common/status.h"

namespace vantorlib {

Status StatusFromErrno(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
    case EROFS: return kAccessDenied;
    case ENOENT:
    case ENOTDIR: return kPathNotFound;
    case EMFILE:
    case ENFILE: return kTooManyOpenFiles;
    case ENOMEM: return kNotEnoughMemory;
    case ENOSPC:
    case EDQUOT: return kDiskFull;
    case ENAMETOOLONG: return kNameTooLong;
    case EFBIG: return kFileTooLarge;
    default: return kGeneralFailure;
  }
}

}  // namespace vantorlib
