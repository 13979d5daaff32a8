#include "platform/dialogue_terminal.h"

#include <io.h>
#include <windows.h>

namespace platform {

namespace {

// The console behind a C stream's descriptor, or nothing.
HANDLE ConsoleOf(FILE* stream) {
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode;
  if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) return nullptr;
  return handle;
}

}  // namespace

// A console has no stop and continue: only what is left unread needs care.
DialogueTerminal::DialogueTerminal(FILE* in, FILE*) { in_ = ConsoleOf(in) ? _fileno(in) : -1; }

DialogueTerminal::~DialogueTerminal() {
  if (in_ < 0) return;
  HANDLE console = reinterpret_cast<HANDLE>(_get_osfhandle(in_));
  if (console != INVALID_HANDLE_VALUE) FlushConsoleInputBuffer(console);
}

void DialogueTerminal::Awaiting(const char*) {}

void DialogueTerminal::Answered() {}

}  // namespace platform
