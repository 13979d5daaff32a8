/*
 * Opens the library, looks up exports and closes it through the loader, printing a message when
 * opening or lookup fails.
 */
#include "tools/common/binding.h"

#include "contract/vantorlib.h"
#include "tools/common/messages.h"

bool Binding::Load() {
  library_ = loader_.Open(VANTOR_LIBRARY_FILE);
  if (!library_) fputs(messages::kLoadFailed, out_);
  return library_ != nullptr;
}

void* Binding::ResolveAddress(const char* name) {
  void* address = loader_.Find(library_, name);
  if (!address) fputs(messages::kExportMissing, out_);
  return address;
}

void Binding::Release() {
  if (library_) loader_.Close(library_);
  // Cleared so that the destructor, after an early release, closes nothing twice.
  library_ = nullptr;
}
