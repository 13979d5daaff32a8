// The terminal a question-and-answer dialogue runs at, for as long as the
// dialogue lasts.  Two promises to the operator hang on it.  Nothing typed
// or pasted as an answer outlives the program: a terminal hands a program
// one line at a time, and the C library reads at most a buffer of it, so
// whatever the dialogue did not read (the rest of a long line, answers
// pasted after a refusal) would otherwise be read by the shell that runs
// next, and run as commands.  That holds however the program ends: by
// returning, by a signal that ends it (another process's SIGTERM, a
// timeout's, a hang-up) or for want of memory.  And a prompt that was
// waiting when the program was stopped (Ctrl+Z) is shown again when it is
// continued (fg), since the shell has written over the line it stood on;
// a continue signal with no stop before it shows nothing.
#ifndef VANTOR_PLATFORM_DIALOGUE_TERMINAL_H_
#define VANTOR_PLATFORM_DIALOGUE_TERMINAL_H_

#include <cstdio>

namespace platform {

// One at a time.  Streams that are no terminal are left as they are.
class DialogueTerminal {
 public:
  // From here on, a signal that ends the program, or the end for want of
  // memory, discards what `in`'s terminal holds unread first.
  DialogueTerminal(FILE* in, FILE* out);
  // Discards what `in`'s terminal holds unread, unless the program is a
  // job in the background of the terminal's own session: that one must
  // not throw away what is typed for another (and would be stopped for
  // trying).  A program outside the terminal's session (started with
  // setsid, or by su) breaks no job control by discarding, and the shell
  // that waits for it would run what it left.
  ~DialogueTerminal();
  DialogueTerminal(const DialogueTerminal&) = delete;
  DialogueTerminal& operator=(const DialogueTerminal&) = delete;

  // Prints `prompt` on `out`, where it waits for its answer until Answered:
  // the text shown again, on `out`'s terminal, after a stop and continue in
  // the foreground.  A stop asked for while it is being printed (Ctrl+Z
  // typed the moment it shows) takes effect once it counts as waiting, so
  // that a prompt on the screen at the stop is always shown again.  It must
  // live until Answered.
  void Ask(const char* prompt);
  void Answered();

 private:
  FILE* out_;
  int in_ = -1;            // a terminal's descriptor, or -1
  bool watching_ = false;  // its signal handlers (on Windows, its console handler) installed
};

}  // namespace platform

#endif  // VANTOR_PLATFORM_DIALOGUE_TERMINAL_H_
