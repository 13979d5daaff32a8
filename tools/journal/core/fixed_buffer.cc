#include "tools/journal/core/fixed_buffer.h"

namespace journal {

void FixedBuffer::StoreWithNul(std::u16string_view text) {
  std::u16string stored(text);
  stored.push_back(u'\0');
  stored.resize(chars_.size(), u' ');
  chars_ = std::move(stored);
}

}  // namespace journal
