#include "tools/add-origin/add_origin.h"

#include "contract/vantorlib.h"
#include "tools/common/binding.h"
#include "tools/common/messages.h"

namespace {
constexpr char kSyntax[] = "Syntax error:AddOrigin \"SOURCENAME\"\n";
}  // namespace

int32_t RunAddOrigin(std::vector<std::string> args, platform::LibraryLoader& loader, FILE* out) {
  if (args.size() != 2) {
    fputs(kSyntax, out);
    return 1;
  }

  Binding library(loader, out);
  if (!library.Load()) return 1;
  // Only this export: a library that cannot write records still registers
  // sources.
  auto create = library.Resolve<CreateNewEventSourceFn>(VANTOR_CREATE_SOURCE_EXPORT);
  if (!create) return 1;
  // The name goes over as it was split, unchecked: what the library makes
  // of an empty or over-long name is its own status to report.
  int32_t status = create(args[1].data());
  if (status != 0) fprintf(out, messages::kCallFailed, static_cast<int>(status));
  library.Release();
  return status;
}
