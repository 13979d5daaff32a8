// The folders the library keeps its files in, the home folder and the
// machine-wide registry's: reached from the root one component at a time,
// through no link of another user's, trusted only when no one but their
// owner may write into them, and made only inside a folder that no other
// user owns.
#ifndef VANTOR_VANTORLIB_COMMON_FOLDER_H_
#define VANTOR_VANTORLIB_COMMON_FOLDER_H_

#include <cstdint>
#include <string>

#include "vantorlib/common/descriptor.h"
#include "vantorlib/common/status.h"

namespace vantorlib {

// Who may own a folder that is trusted.
enum class FolderOwner {
  kCaller,        // the caller's effective user alone
  kCallerOrRoot,  // that user or root, as for a folder every user reads
};

// Opens the folder `path` into `*opened`, never through a link in place of
// it nor through another user's link on the way, once it passes the
// check: owned as `owner` says, writable by neither its group nor others,
// since whoever else may write there could plant a link to a file of the
// caller's.  Fails with kAccessDenied for a folder
// that fails the check, a link or another user's link on the way,
// kPathNotFound for one that is missing or a file.
Status OpenTrustedFolder(const std::string& path, FolderOwner owner, Descriptor* opened);

// Makes the folder `path` with exactly `mode`, and with `parents` any
// missing folder above it with mode 0700.  A folder is made only inside
// one that belongs to the caller or to root, and through no link of
// another user's; otherwise the status is kAccessDenied and nothing is
// made.  Folders that exist are left exactly as they are.
Status MakeFolder(const std::string& path, unsigned mode, bool parents);

}  // namespace vantorlib

#endif  // VANTOR_VANTORLIB_COMMON_FOLDER_H_
