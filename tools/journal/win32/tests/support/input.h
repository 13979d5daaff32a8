// A person's keyboard and mouse, sent to whichever window has the focus or
// lies under the pointer, as the system's own input.
#ifndef VANTOR_TOOLS_JOURNAL_WIN32_TESTS_SUPPORT_INPUT_H_
#define VANTOR_TOOLS_JOURNAL_WIN32_TESTS_SUPPORT_INPUT_H_

#include <windows.h>

#include <string_view>

namespace journal_win32_test {

// A key pressed and let go, with `modifier` held down if given.
void Press(WORD vk, WORD modifier = 0);

// Types `text`; a line feed is the Enter key.
void Type(std::u16string_view text);

// A left click in the middle of a window.
void Click(HWND window);

}  // namespace journal_win32_test

#endif  // VANTOR_TOOLS_JOURNAL_WIN32_TESTS_SUPPORT_INPUT_H_
