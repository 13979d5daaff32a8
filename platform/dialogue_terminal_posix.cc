#include "platform/dialogue_terminal.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>

#include "platform/out_of_memory.h"

namespace platform {

namespace {

// What the handlers act on.  A handler may run at any moment of the
// dialogue, so it reads these once, atomically, and calls nothing but what
// a signal handler may call.
std::atomic<int> input_terminal{-1};
std::atomic<const char*> waiting_prompt{nullptr};
std::atomic<int> prompt_terminal{-1};
// Set when the program is about to stop, and cleared once the prompt has
// been shown again: only a continue after a real stop shows it, so that a
// continue signal sent to a running program (kill -CONT) shows nothing.
std::atomic<bool> stopped{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free &&
              std::atomic<const char*>::is_always_lock_free);

// The signals that end a program by default, whoever sends them; each is
// caught only where the program was given it with its default action.
constexpr int kEndingSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};
// The ones that stop it.  SIGSTOP cannot be caught, so a program stopped
// by it alone does not show its prompt again.
constexpr int kStopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};
constexpr size_t kEnding = sizeof kEndingSignals / sizeof *kEndingSignals;
constexpr size_t kStop = sizeof kStopSignals / sizeof *kStopSignals;

struct Previous {
  bool replaced = false;
  struct sigaction action {};
};
Previous previous_ending[kEnding];
Previous previous_stop[kStop];
Previous previous_continue;

bool InForeground(int terminal) { return tcgetpgrp(terminal) == getpgrp(); }

// Whether writing to the terminal stops the program before anything is
// written: a job in the background of the terminal's own session (outside
// it, ENOTTY, there are no jobs) under stty tostop, with SIGTTOU neither
// blocked by `mask` nor ignored.
bool WritingStops(int terminal, const sigset_t& mask) {
  pid_t foreground = tcgetpgrp(terminal);
  if (foreground < 0 || foreground == getpgrp() || sigismember(&mask, SIGTTOU)) return false;
  struct sigaction output_stop;
  if (sigaction(SIGTTOU, nullptr, &output_stop) != 0 || output_stop.sa_handler == SIG_IGN)
    return false;
  termios modes;
  return tcgetattr(terminal, &modes) == 0 && (modes.c_lflag & TOSTOP);
}

// A job of the terminal's own session that is in the background must leave
// the terminal's input to the job in the foreground.  From outside the
// session the terminal is not the program's controlling one (ENOTTY), and
// there is no job control to break: the shell that started the program
// waits for it, and would read what it left.
bool MayDiscard(int terminal) {
  pid_t foreground = tcgetpgrp(terminal);
  if (foreground >= 0) return foreground == getpgrp();
  return errno == ENOTTY;
}

void DiscardUnread() {
  int saved_errno = errno;
  int terminal = input_terminal.load();
  if (terminal >= 0 && MayDiscard(terminal)) tcflush(terminal, TCIFLUSH);
  errno = saved_errno;
}

// Takes `signal`'s default action now, from inside its handler: the
// signal, blocked while its handler runs, is raised and let through.
void TakeDefaultAction(int signal) {
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  raise(signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
}

// Ends the program as the signal would have, so that whoever waits for it
// still sees death by that signal, but with the terminal's input gone.
void DiscardAndEnd(int signal) {
  DiscardUnread();
  TakeDefaultAction(signal);
  _exit(128 + signal);  // not reached: each of these ends the program
}

void StopForReal(int signal) {
  int saved_errno = errno;
  stopped = true;
  struct sigaction own;
  sigaction(signal, nullptr, &own);
  TakeDefaultAction(signal);  // stopped here until continued
  sigaction(signal, &own, nullptr);
  errno = saved_errno;
}

void ShowPromptAgain(int) {
  int saved_errno = errno;
  const char* prompt = waiting_prompt.load();
  int terminal = prompt_terminal.load();
  // Continued with bg, the program is no longer the terminal's to write on:
  // the prompt shows when it comes back with fg.
  if (stopped.load() && terminal >= 0 && InForeground(terminal)) {
    stopped = false;
    size_t left = prompt ? strlen(prompt) : 0;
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

// Installs `handler` for `signal` where the program has it with the default
// action; one the program was told to ignore stays ignored.
void CatchIfDefault(int signal, void (*handler)(int), const sigset_t& mask, Previous& previous) {
  struct sigaction current;
  if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL ||
      (current.sa_flags & SA_SIGINFO))
    return;
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_mask = mask;
  // The read that waits for the answer goes on waiting: it must not end as
  // though the input had ended.
  action.sa_flags = SA_RESTART;
  previous.replaced = sigaction(signal, &action, &previous.action) == 0;
}

void Restore(int signal, Previous& previous) {
  if (previous.replaced) sigaction(signal, &previous.action, nullptr);
  previous.replaced = false;
}

}  // namespace

DialogueTerminal::DialogueTerminal(FILE* in, FILE* out) : out_(out) {
  if (isatty(fileno(in))) {
    in_ = fileno(in);
    input_terminal = in_;
    before_out_of_memory_exit = DiscardUnread;
    // One ending at a time.
    sigset_t ending;
    sigemptyset(&ending);
    for (int signal : kEndingSignals) sigaddset(&ending, signal);
    for (size_t i = 0; i < kEnding; ++i)
      CatchIfDefault(kEndingSignals[i], DiscardAndEnd, ending, previous_ending[i]);
  }
  int out_fd = fileno(out);
  if (!isatty(out_fd)) return;
  prompt_terminal = out_fd;
  stopped = false;
  sigset_t none;
  sigemptyset(&none);
  for (size_t i = 0; i < kStop; ++i)
    CatchIfDefault(kStopSignals[i], StopForReal, none, previous_stop[i]);
  // A continue signal ignored is still caught: it is ignored by default.
  struct sigaction action {};
  action.sa_handler = ShowPromptAgain;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  previous_continue.replaced = sigaction(SIGCONT, &action, &previous_continue.action) == 0;
  watching_ = true;
}

DialogueTerminal::~DialogueTerminal() {
  if (watching_) {
    Restore(SIGCONT, previous_continue);
    for (size_t i = 0; i < kStop; ++i) Restore(kStopSignals[i], previous_stop[i]);
    waiting_prompt = nullptr;
    prompt_terminal = -1;
    stopped = false;
  }
  if (in_ < 0) return;
  // Discarded before the ending signals are given back their actions, so
  // that no moment is left in which one ends the program with the input
  // still there.
  DiscardUnread();
  before_out_of_memory_exit = nullptr;
  for (size_t i = 0; i < kEnding; ++i) Restore(kEndingSignals[i], previous_ending[i]);
  input_terminal = -1;
}

void DialogueTerminal::Ask(const char* prompt) {
  if (!watching_) {
    fputs(prompt, out_);
    return;
  }
  // Held, not lost: a stop between the prompt reaching the terminal and its
  // being marked as waiting would leave it unshown after fg.  SIGTTOU stays
  // open, so that a job in the background that may not write is stopped
  // before the prompt shows, as it would be without this.
  fflush(out_);
  sigset_t held, before;
  sigemptyset(&held);
  sigaddset(&held, SIGTSTP);
  sigaddset(&held, SIGTTIN);
  sigprocmask(SIG_BLOCK, &held, &before);
  // A terminal that takes nothing (output suspended, a reader that stopped
  // reading) is waited for with the stops open, so that the program can be
  // stopped all the while; once it takes output, the short prompt goes in
  // at once.  A job that may not write there goes straight to the write,
  // where the terminal stops it before anything is written: the wait would
  // not stop it.
  pollfd terminal{fileno(out_), POLLOUT, 0};
  while (!WritingStops(terminal.fd, before) && ppoll(&terminal, 1, nullptr, &before) < 0 &&
         errno == EINTR) {
  }
  fputs(prompt, out_);
  fflush(out_);
  waiting_prompt = prompt;
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

void DialogueTerminal::Answered() { waiting_prompt = nullptr; }

}  // namespace platform
