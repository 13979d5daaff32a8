#include "tools/journal/win32/tests/support/input.h"

#include <vector>

namespace journal_win32_test {

// ---------------------------------------------------------------------------
// A person's keyboard and mouse.

namespace {

void Send(std::vector<INPUT> inputs) {
  SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

INPUT Key(WORD vk, bool up) {
  INPUT in = {};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = vk;
  in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  return in;
}

}  // namespace

void Press(WORD vk, WORD modifier) {
  std::vector<INPUT> inputs;
  if (modifier) inputs.push_back(Key(modifier, false));
  inputs.push_back(Key(vk, false));
  inputs.push_back(Key(vk, true));
  if (modifier) inputs.push_back(Key(modifier, true));
  Send(inputs);
}

// Types `text`; a line feed is the Enter key.
void Type(std::u16string_view text) {
  std::vector<INPUT> inputs;
  for (char16_t c : text) {
    if (c == u'\n') {
      inputs.push_back(Key(VK_RETURN, false));
      inputs.push_back(Key(VK_RETURN, true));
      continue;
    }
    INPUT in = {};
    in.type = INPUT_KEYBOARD;
    in.ki.wScan = c;
    in.ki.dwFlags = KEYEVENTF_UNICODE;
    inputs.push_back(in);
    in.ki.dwFlags = KEYEVENTF_UNICODE | KEYEVENTF_KEYUP;
    inputs.push_back(in);
  }
  Send(inputs);
}

// A left click in the middle of a window.
void Click(HWND window) {
  RECT r;
  GetWindowRect(window, &r);
  int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
  SetCursorPos(x, y);
  // The place travels with the click: a pointer only warped there may not
  // have arrived when the button goes down, and the click would land where
  // the last one did.
  int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  INPUT in[3] = {};
  for (INPUT& input : in) input.type = INPUT_MOUSE;
  in[0].mi.dx = MulDiv(x, 65535, width - 1);
  in[0].mi.dy = MulDiv(y, 65535, height - 1);
  in[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  in[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  in[2].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(3, in, sizeof(INPUT));
}

}  // namespace journal_win32_test
