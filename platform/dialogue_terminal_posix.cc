#include "platform/dialogue_terminal.h"

#include <errno.h>
#include <signal.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>

namespace platform {

namespace {

// What the continue handler shows, and where.  The handler may run at any
// moment of the dialogue, so it reads these once, atomically.
std::atomic<const char*> waiting_prompt{nullptr};
std::atomic<int> prompt_terminal{-1};
struct sigaction previous_continue;

bool InForeground(int terminal) { return tcgetpgrp(terminal) == getpgrp(); }

void ShowPromptAgain(int) {
  int saved_errno = errno;
  const char* prompt = waiting_prompt.load();
  int terminal = prompt_terminal.load();
  // Continued with bg, the program is no longer the terminal's to write on:
  // the prompt shows when it comes back with fg.
  if (prompt && terminal >= 0 && InForeground(terminal)) {
    size_t left = strlen(prompt);
    while (left > 0) {
      ssize_t n = write(terminal, prompt, left);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      prompt += n;
      left -= static_cast<size_t>(n);
    }
  }
  errno = saved_errno;
}

}  // namespace

DialogueTerminal::DialogueTerminal(FILE* in, FILE* out) {
  if (isatty(fileno(in))) in_ = fileno(in);
  int out_fd = fileno(out);
  if (!isatty(out_fd)) return;
  prompt_terminal = out_fd;
  struct sigaction action {};
  action.sa_handler = ShowPromptAgain;
  sigemptyset(&action.sa_mask);
  // The read that waits for the answer goes on waiting: it must not end as
  // though the input had ended.
  action.sa_flags = SA_RESTART;
  watching_ = sigaction(SIGCONT, &action, &previous_continue) == 0;
}

DialogueTerminal::~DialogueTerminal() {
  if (watching_) {
    sigaction(SIGCONT, &previous_continue, nullptr);
    waiting_prompt = nullptr;
    prompt_terminal = -1;
  }
  if (in_ >= 0 && InForeground(in_)) tcflush(in_, TCIFLUSH);
}

void DialogueTerminal::Awaiting(const char* prompt) {
  if (watching_) waiting_prompt = prompt;
}

void DialogueTerminal::Answered() { waiting_prompt = nullptr; }

}  // namespace platform
