// For the fuzz targets that build texts from code points: the UTF-8 form
// of one, kept apart from any reader so that a target needing only this
// compiles only this.
#ifndef VANTOR_FUZZ_UTF8_H_
#define VANTOR_FUZZ_UTF8_H_

#include <cstdint>
#include <string>

namespace fuzz {

// Appends the UTF-8 form of a code point.
inline void AppendUtf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xc0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3f)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xe0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3f)));
  } else {
    out.push_back(static_cast<char>(0xf0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3f)));
  }
}

}  // namespace fuzz

#endif  // VANTOR_FUZZ_UTF8_H_
