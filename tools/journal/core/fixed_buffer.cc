#include "tools/journal/core/fixed_buffer.h"

#include "tools/journal/core/grapheme.h"

namespace journal {

size_t CharacterCount(std::u16string_view text) { return ClusterCount(text); }

void FixedBuffer::StoreWithNul(std::u16string_view text) {
  // The NUL is a control character: always a character of its own.
  std::u16string stored(text);
  stored.push_back(u'\0');
  size_t count = 0;
  stored.resize(FirstClusterUnits(stored, length_, &count));
  // Where the next character counts for more than the places left, the
  // text is cut before it, and the NUL, cut with it, ends what is kept.
  if (count < length_ && stored.size() <= text.size()) {
    stored.push_back(u'\0');
    ++count;
  }
  stored.append(length_ - count, u' ');
  chars_ = std::move(stored);
}

}  // namespace journal
