#include "platform/dialogue_terminal.h"

#include <io.h>
#include <windows.h>

#include <atomic>

#include "platform/out_of_memory.h"

namespace platform {

namespace {

// The console's input handle while a dialogue runs, for the paths that end
// the program before its destructor can run.
std::atomic<HANDLE> input_console{nullptr};

// The console behind a C stream's descriptor, or nothing.
HANDLE ConsoleOf(FILE* stream) {
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode;
  if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) return nullptr;
  return handle;
}

void DiscardUnread() {
  if (HANDLE console = input_console.load()) FlushConsoleInputBuffer(console);
}

// Ctrl+C, Ctrl+Break or the console closed: the input goes, then the
// system's own handler ends the program as it would have.
BOOL WINAPI DiscardOnEnding(DWORD) {
  DiscardUnread();
  return FALSE;
}

}  // namespace

// A console has no stop and continue: only what is left unread needs care.
DialogueTerminal::DialogueTerminal(FILE* in, FILE* out) : out_(out) {
  HANDLE console = ConsoleOf(in);
  if (!console) return;
  in_ = _fileno(in);
  input_console = console;
  before_out_of_memory_exit = DiscardUnread;
  watching_ = SetConsoleCtrlHandler(DiscardOnEnding, TRUE) != 0;
}

DialogueTerminal::~DialogueTerminal() {
  if (in_ < 0) return;
  DiscardUnread();
  before_out_of_memory_exit = nullptr;
  if (watching_) SetConsoleCtrlHandler(DiscardOnEnding, FALSE);
  input_console = nullptr;
}

void DialogueTerminal::Ask(const char* prompt) { fputs(prompt, out_); }

void DialogueTerminal::Answered() {}

}  // namespace platform
