// The window's fixed-length text buffers: storing a text sets every
// character, so the buffer reads the text, one NUL, then blanks to its end;
// of a text as long as the buffer or longer, its first characters only.
// A character is what a person sees as one (grapheme.h): a flag, an emoji
// sequence, an Indic conjunct or a letter with its accents is one, however
// many code points and UTF-16 units it takes, and is never cut; one of
// more than kUnitsPerCharacter units counts for more (grapheme.h), so that
// a buffer's length bounds what it holds.
#ifndef VANTOR_TOOLS_JOURNAL_CORE_FIXED_BUFFER_H_
#define VANTOR_TOOLS_JOURNAL_CORE_FIXED_BUFFER_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace journal {

// The characters of `text`, as a person sees them, as counted (grapheme.h).
size_t CharacterCount(std::u16string_view text);

class FixedBuffer {
 public:
  explicit FixedBuffer(size_t length) : length_(length), chars_(length, u' ') {}

  // Stores `text` followed by one NUL.
  void StoreWithNul(std::u16string_view text);

  // All of the buffer's characters, as UTF-16.
  const std::u16string& chars() const { return chars_; }

 private:
  size_t length_;
  std::u16string chars_;
};

inline constexpr size_t kSourceBufferLength = 64;
inline constexpr size_t kDescBufferLength = 1024;

}  // namespace journal

#endif  // VANTOR_TOOLS_JOURNAL_CORE_FIXED_BUFFER_H_
