// The terminal a question-and-answer dialogue runs at, for as long as the
// dialogue lasts.  Two promises to the operator hang on it.  Nothing typed
// or pasted as an answer outlives the program: a terminal hands a program
// one line at a time, and the C library reads at most a buffer of it, so
// whatever the dialogue did not read (the rest of a long line, answers
// pasted after a refusal) would otherwise be read by the shell that runs
// next, and run as commands.  And a prompt that was waiting when the
// program was stopped (Ctrl+Z) is shown again when it is continued (fg),
// since the shell has written over the line it stood on.
#ifndef VANTOR_PLATFORM_DIALOGUE_TERMINAL_H_
#define VANTOR_PLATFORM_DIALOGUE_TERMINAL_H_

#include <cstdio>

namespace platform {

// One at a time.  Streams that are no terminal are left as they are.
class DialogueTerminal {
 public:
  DialogueTerminal(FILE* in, FILE* out);
  // Discards what `in`'s terminal holds unread, when the program is the one
  // the terminal serves (its foreground); a program in the background must
  // not throw away what is typed for another.
  ~DialogueTerminal();
  DialogueTerminal(const DialogueTerminal&) = delete;
  DialogueTerminal& operator=(const DialogueTerminal&) = delete;

  // `prompt`, already printed in full, waits for its answer until Answered:
  // the text shown again, on `out`'s terminal, after a stop and continue in
  // the foreground.  It must live until Answered.
  void Awaiting(const char* prompt);
  void Answered();

 private:
  int in_ = -1;            // a terminal's descriptor, or -1
  bool watching_ = false;  // a handler of the continue signal is installed
};

}  // namespace platform

#endif  // VANTOR_PLATFORM_DIALOGUE_TERMINAL_H_
