#include "vantorlib/registry/source_index.h"

#include <fcntl.h>
#include <string.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <vector>

#include "vantorlib/common/descriptor.h"
#include "vantorlib/common/locked_file.h"
#include "vantorlib/common/status.h"
#include "vantorlib/registry/line_list.h"

namespace vantorlib {

namespace {

constexpr char kIndex[] = "sources.index";
// Written whole under the writers' lock, then renamed into place, so that
// a reader sees one index or the other, never half of one.
constexpr char kIndexBeingMade[] = "sources.index.new";

// The index, in 64-bit words of this machine's byte order (it is made
// again wherever it does not fit): a header that names the state of
// "sources" it was made from, then a table of `slots` (a power of two),
// each empty (0) or the offset of a whole line plus one in its low 40 bits
// and the top 24 bits of the line's hash above them, probed linearly from
// the slot of the hash's low bits.  Made with at most half the slots
// taken, it takes the lines that writers add until three quarters are.
//
// The hash is keyed with a random key of each index's own, so that names
// chosen to collide in one index spread in the next; and no lookup or
// insertion probes more than kMostProbes slots: past them the list answers,
// and its owner makes the index again under another key.
enum Header {
  kMagic,
  kDevice,
  kInode,
  kSize,
  kChangeSeconds,
  kChangeNanoseconds,
  kModifySeconds,
  kModifyNanoseconds,
  kOwner,
  kSlots,
  kWhole,  // the end of the last whole line: the rest is a writer's not done
  kLines,  // the slots taken
  kKey0,
  kKey1,
  // The index's own modification time as it was before the list was read
  // to make it, when the list's times above are older: then any change to
  // the list since would have given it newer ones.  Zero otherwise (a list
  // changed in the same tick of the file system's clock as the index was
  // made, or added to in place since): then an in-place change of the list
  // in that tick would leave its state as it was, so the index is trusted
  // for the names it holds only, which are read back, until its owner makes
  // it again a tick later.  Zero too after a power cut that kept the header
  // of an index added to in place and lost some of its slots.
  kCheckedSeconds,
  kCheckedNanoseconds,
  kHeaderWords,
};
constexpr uint64_t kMagicWord = 0x3258444943525356;  // "VSRCIDX2" read as little-endian
constexpr int kOffsetBits = 40;
constexpr uint64_t kOffsetMask = (uint64_t{1} << kOffsetBits) - 1;
constexpr uint64_t kMostSlots = uint64_t{1} << 36;
// Read at once while probing: one cache line, then larger pieces.
constexpr size_t kProbeGroup = 8;
constexpr size_t kProbeRun = 64;
// Far past the longest run of taken slots that random keys give a table
// three quarters full (150 to 270 slots, from 2^17 to 2^24 of them), and
// still a few reads.
constexpr uint64_t kMostProbes = 1024;
// Pieces a large list is read in: big enough that the system calls cost
// little beside the search, small enough to stay in the processor's cache.
constexpr size_t kScanPiece = 64 * 1024;

uint64_t Rotate(uint64_t x, int bits) { return (x << bits) | (x >> (64 - bits)); }

// SipHash-1-3 of `line` under the index's key.
uint64_t HashOf(const uint64_t* header, std::string_view line) {
  uint64_t v0 = header[kKey0] ^ 0x736f6d6570736575, v1 = header[kKey1] ^ 0x646f72616e646f6d;
  uint64_t v2 = header[kKey0] ^ 0x6c7967656e657261, v3 = header[kKey1] ^ 0x7465646279746573;
  auto round = [&] {
    v0 += v1;
    v1 = Rotate(v1, 13) ^ v0;
    v0 = Rotate(v0, 32);
    v2 += v3;
    v3 = Rotate(v3, 16) ^ v2;
    v0 += v3;
    v3 = Rotate(v3, 21) ^ v0;
    v2 += v1;
    v1 = Rotate(v1, 17) ^ v2;
    v2 = Rotate(v2, 32);
  };
  const unsigned char* at = reinterpret_cast<const unsigned char*>(line.data());
  size_t left = line.size();
  for (; left >= 8; left -= 8, at += 8) {
    uint64_t word = 0;
    for (int i = 7; i >= 0; --i) word = word << 8 | at[i];
    v3 ^= word;
    round();
    v0 ^= word;
  }
  uint64_t last = static_cast<uint64_t>(line.size()) << 56;
  for (size_t i = left; i > 0; --i) last |= static_cast<uint64_t>(at[i - 1]) << (8 * (i - 1));
  v3 ^= last;
  round();
  v0 ^= last;
  v2 ^= 0xff;
  round();
  round();
  round();
  return v0 ^ v1 ^ v2 ^ v3;
}

// Whether time `a` is older than `b`, both of one file system.
bool Older(uint64_t a_seconds, uint64_t a_nanoseconds, const struct timespec& b) {
  uint64_t b_seconds = static_cast<uint64_t>(b.tv_sec);
  return a_seconds < b_seconds ||
         (a_seconds == b_seconds && a_nanoseconds < static_cast<uint64_t>(b.tv_nsec));
}

void StateOf(const struct stat& sources, uint64_t* header) {
  header[kMagic] = kMagicWord;
  header[kDevice] = static_cast<uint64_t>(sources.st_dev);
  header[kInode] = static_cast<uint64_t>(sources.st_ino);
  header[kSize] = static_cast<uint64_t>(sources.st_size);
  header[kChangeSeconds] = static_cast<uint64_t>(sources.st_ctim.tv_sec);
  header[kChangeNanoseconds] = static_cast<uint64_t>(sources.st_ctim.tv_nsec);
  header[kModifySeconds] = static_cast<uint64_t>(sources.st_mtim.tv_sec);
  header[kModifyNanoseconds] = static_cast<uint64_t>(sources.st_mtim.tv_nsec);
  header[kOwner] = static_cast<uint64_t>(sources.st_uid);
}

// All `size` bytes at `offset`, or false.
bool ReadExactly(int fd, void* to, size_t size, uint64_t offset) {
  char* at = static_cast<char*>(to);
  while (size > 0) {
    ssize_t n = pread(fd, at, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += n;
    size -= static_cast<size_t>(n);
    offset += static_cast<uint64_t>(n);
  }
  return true;
}

enum class Line { kSame, kOther, kUnread };

// Whether "sources", of `size` bytes, holds `name` as the whole line that
// starts at `offset`.
Line LineAt(int sources_fd, uint64_t size, uint64_t offset, std::string_view name) {
  if (offset > size || name.size() + 1 > size - offset) return Line::kOther;
  // With the line feed before it, that the line starts there.
  uint64_t from = offset == 0 ? 0 : offset - 1;
  std::string bytes(static_cast<size_t>(offset - from) + name.size() + 1, '\0');
  // Unread, the list answers: it gives the reason, or has shrunk.
  if (!ReadExactly(sources_fd, bytes.data(), bytes.size(), from)) return Line::kUnread;
  std::string_view read(bytes);
  if (offset > 0) {
    if (read.front() != '\n') return Line::kOther;
    read.remove_prefix(1);
  }
  return read.back() == '\n' && read.substr(0, name.size()) == name ? Line::kSame : Line::kOther;
}

// Puts the line at `offset` with `hash` into the first free slot from its
// own in `table`; false when there is none within kMostProbes.
bool Insert(uint64_t* table, uint64_t slots, uint64_t hash, uint64_t offset) {
  uint64_t slot = hash & (slots - 1);
  for (uint64_t probed = 0; table[slot] != 0; slot = (slot + 1) & (slots - 1))
    if (++probed == kMostProbes) return false;
  table[slot] = (offset + 1) | (hash >> kOffsetBits << kOffsetBits);
  return true;
}

// Whether `header`, read from an index of `size` bytes, is one this
// library made, of the state `now` of "sources".
bool SoundHeader(const uint64_t* header, const uint64_t* now, uint64_t size) {
  uint64_t slots = header[kSlots];
  return memcmp(header, now, kSlots * sizeof(uint64_t)) == 0 && slots != 0 && slots <= kMostSlots &&
         (slots & (slots - 1)) == 0 && size == (kHeaderWords + slots) * sizeof(uint64_t) &&
         header[kWhole] <= header[kSize] && header[kLines] < slots;
}

// Whether an index, whose fstat is `index`, with `header` may say that a
// name is not listed: it was checked against the list after the list's
// last change, by the clock of the file system both are on.
bool Checked(const uint64_t* header, const struct stat& index, const struct stat& sources) {
  uint64_t seconds = header[kCheckedSeconds], nanoseconds = header[kCheckedNanoseconds];
  struct timespec checked = {static_cast<time_t>(seconds), static_cast<long>(nanoseconds)};
  return (seconds != 0 || nanoseconds != 0) && index.st_dev == sources.st_dev &&
         Older(header[kChangeSeconds], header[kChangeNanoseconds], checked) &&
         Older(header[kModifySeconds], header[kModifyNanoseconds], checked) &&
         !Older(static_cast<uint64_t>(index.st_mtim.tv_sec),
                static_cast<uint64_t>(index.st_mtim.tv_nsec), checked);
}

}  // namespace

IndexAnswer LookUpInIndex(int folder, int sources_fd, const struct stat& sources,
                          std::string_view name) {
  // Opened as the list is: never through a link, never waiting on a FIFO.
  Descriptor index(
      openat(folder, kIndex, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (index.get() < 0) return IndexAnswer::kNoIndex;
  struct stat info;
  if (fstat(index.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != sources.st_uid)
    return IndexAnswer::kNoIndex;
  uint64_t header[kHeaderWords], now[kHeaderWords];
  StateOf(sources, now);
  if (!ReadExactly(index.get(), header, sizeof header, 0) ||
      !SoundHeader(header, now, static_cast<uint64_t>(info.st_size)))
    return IndexAnswer::kNoIndex;
  const IndexAnswer absent =
      Checked(header, info, sources) ? IndexAnswer::kNotListed : IndexAnswer::kUnsure;
  uint64_t slots = header[kSlots];
  uint64_t hash = HashOf(header, name), tag = hash >> kOffsetBits;
  uint64_t slot = hash & (slots - 1);
  for (uint64_t probed = 0, count; probed < kMostProbes && probed < slots; probed += count) {
    uint64_t group[kProbeRun];
    count = probed == 0 ? kProbeGroup : kProbeRun;
    if (count > slots - slot) count = slots - slot;
    if (!ReadExactly(index.get(), group, count * sizeof(uint64_t),
                     (kHeaderWords + slot) * sizeof(uint64_t)))
      return IndexAnswer::kNoIndex;
    for (uint64_t i = 0; i < count; ++i) {
      if (group[i] == 0) return absent;
      if (group[i] >> kOffsetBits != tag) continue;
      switch (LineAt(sources_fd, static_cast<uint64_t>(sources.st_size),
                     (group[i] & kOffsetMask) - 1, name)) {
        case Line::kSame: return IndexAnswer::kListed;
        case Line::kOther: break;
        case Line::kUnread: return IndexAnswer::kNoIndex;
      }
    }
    slot = (slot + count) & (slots - 1);
  }
  // A run of taken slots longer than any this library makes: names chosen
  // to collide, or no index of its making.
  return IndexAnswer::kUnsure;
}

Status ScanForLine(int sources_fd, uint64_t size, std::string_view name, bool* listed) {
  *listed = false;
  // The first piece takes a short list whole, with a byte to spare that
  // shows its end in the same read.
  size_t piece = size < kScanPiece ? static_cast<size_t>(size) + 1 : kScanPiece;
  std::string buffer;
  size_t kept = 0;  // the start of a line not yet whole, moved to the front
  for (uint64_t offset = 0;;) {
    buffer.resize(kept + piece);
    ssize_t n = pread(sources_fd, buffer.data() + kept, piece, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return StatusFromErrno(errno);
    size_t have = kept + static_cast<size_t>(n);
    const char* data = buffer.data();
    if (const void* last = memrchr(data, '\n', have)) {
      size_t whole = static_cast<size_t>(static_cast<const char*>(last) - data) + 1;
      if (HasLine(std::string_view(data, whole), name)) {
        *listed = true;
        return kOk;
      }
      memmove(buffer.data(), data + whole, have - whole);
      kept = have - whole;
    } else {
      kept = have;
    }
    offset += static_cast<uint64_t>(n);
    // A regular file reads short only at its end.
    if (static_cast<size_t>(n) < piece) return kOk;
    piece = kScanPiece;
  }
}

namespace {

// The longest run of taken slots in `table`, around its end too.
uint64_t LongestRun(const uint64_t* table, uint64_t slots) {
  uint64_t empty = 0;
  while (empty < slots && table[empty] != 0) ++empty;
  if (empty == slots) return slots;
  uint64_t longest = 0, run = 0;
  for (uint64_t i = 1; i <= slots; ++i) {
    run = table[(empty + i) & (slots - 1)] != 0 ? run + 1 : 0;
    if (run > longest) longest = run;
  }
  return longest;
}

// The index of `content`, all of "sources", under a new random key, or
// nothing when no key gives one whose runs all stay within kMostProbes.
std::vector<uint64_t> TableOf(std::string_view content, size_t whole) {
  uint64_t lines = 0;
  for (const char* at = content.data();
       (at = static_cast<const char*>(memchr(at, '\n', content.data() + whole + 1 - at))); ++at)
    ++lines;
  uint64_t slots = 1024;
  while (slots < 2 * lines) slots <<= 1;
  if (slots > kMostSlots) return {};
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::vector<uint64_t> words(kHeaderWords + slots, 0);
    if (getrandom(&words[kKey0], 2 * sizeof(uint64_t), GRND_NONBLOCK) != 2 * sizeof(uint64_t))
      return {};
    words[kSlots] = slots;
    words[kWhole] = whole + 1;
    words[kLines] = lines;
    uint64_t* table = words.data() + kHeaderWords;
    bool fits = true;
    for (size_t start = 0; fits && start <= whole;) {
      size_t end = content.find('\n', start);
      fits = Insert(table, slots, HashOf(words.data(), content.substr(start, end - start)), start);
      start = end + 1;
    }
    if (fits && LongestRun(table, slots) < kMostProbes) return words;
  }
  return {};
}

void MakeIndex(int folder, int sources_fd, const struct stat& seen, unsigned mode,
               bool only_to_check) {
  // One left by a writer killed while making it is not appended to.
  unlinkat(folder, kIndexBeingMade, 0);
  LockedFile index(folder, kIndexBeingMade, LockedFile::Access::kAppendWithoutLock, mode);
  // Its time now, taken before the list is read: a list whose times are
  // older has not changed since.
  struct stat made, sources;
  bool put = false;
  if (index.status() == kOk && fstat(index.fd(), &made) == 0 &&
      (!only_to_check || (Older(static_cast<uint64_t>(seen.st_ctim.tv_sec),
                                static_cast<uint64_t>(seen.st_ctim.tv_nsec), made.st_mtim) &&
                          Older(static_cast<uint64_t>(seen.st_mtim.tv_sec),
                                static_cast<uint64_t>(seen.st_mtim.tv_nsec), made.st_mtim)))) {
    std::string content(static_cast<size_t>(seen.st_size) + 1, '\0');
    size_t have = 0;
    for (ssize_t n; have < content.size(); have += static_cast<size_t>(n)) {
      n = pread(sources_fd, content.data() + have, content.size() - have, static_cast<off_t>(have));
      if (n < 0 && errno == EINTR)
        n = 0;
      else if (n <= 0)
        break;
    }
    content.resize(have);
    size_t whole = content.rfind('\n');
    std::vector<uint64_t> words;
    if (fstat(sources_fd, &sources) == 0 && static_cast<uint64_t>(sources.st_size) == have &&
        whole != std::string::npos && whole < kOffsetMask &&
        !(words = TableOf(content, whole)).empty()) {
      StateOf(sources, words.data());
      bool checked = Older(words[kChangeSeconds], words[kChangeNanoseconds], made.st_mtim) &&
                     Older(words[kModifySeconds], words[kModifyNanoseconds], made.st_mtim);
      if (checked) {
        words[kCheckedSeconds] = static_cast<uint64_t>(made.st_mtim.tv_sec);
        words[kCheckedNanoseconds] = static_cast<uint64_t>(made.st_mtim.tv_nsec);
      }
      // One trusted to say what is not listed is on disk before it is in
      // place, or a power cut could leave its name with slots never written.
      put = index.KeepMode(mode) == kOk &&
            index.Append(std::string_view(reinterpret_cast<const char*>(words.data()),
                                          words.size() * sizeof(uint64_t))) == kOk &&
            (!checked || fdatasync(index.fd()) == 0);
    }
  }
  put = index.Close() == kOk && put;
  if (!put || renameat(folder, kIndexBeingMade, folder, kIndex) != 0)
    unlinkat(folder, kIndexBeingMade, 0);
}

bool AddLines(int folder, int sources_fd, const struct stat& before, const struct stat& after) {
  // Never through a link, never a FIFO, and only the caller's own.
  Descriptor index(openat(folder, kIndex, O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (index.get() < 0) return false;
  struct stat info;
  if (fstat(index.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid() ||
      info.st_uid != after.st_uid)
    return false;
  // A write at an offset past the file-size limit raises SIGXFSZ even
  // where it makes the file no larger; such an index is made again, by
  // writes that hold the signal back, and fails.
  struct rlimit limit;
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0 ||
      (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < static_cast<rlim_t>(info.st_size)))
    return false;
  uint64_t header[kHeaderWords], was[kHeaderWords];
  StateOf(before, was);
  if (!ReadExactly(index.get(), header, sizeof header, 0) ||
      !SoundHeader(header, was, static_cast<uint64_t>(info.st_size)) ||
      static_cast<uint64_t>(after.st_size) < header[kWhole] ||
      static_cast<uint64_t>(after.st_size) - header[kWhole] > kScanPiece)
    return false;
  // What was added since, a line or two, with the end of the last line
  // that was not yet whole.
  std::string added(static_cast<size_t>(static_cast<uint64_t>(after.st_size) - header[kWhole]),
                    '\0');
  if (!ReadExactly(sources_fd, added.data(), added.size(), header[kWhole])) return false;
  uint64_t slots = header[kSlots], lines = header[kLines];
  std::vector<std::pair<uint64_t, uint64_t>> taken;  // slot, value
  for (size_t start = 0, end; (end = added.find('\n', start)) != std::string::npos;
       start = end + 1) {
    if (4 * (lines + 1) > 3 * slots) return false;
    uint64_t hash = HashOf(header, std::string_view(added).substr(start, end - start));
    uint64_t offset = header[kWhole] + start, slot = hash & (slots - 1);
    for (uint64_t probed = 0;; ++probed) {
      if (probed == kMostProbes) return false;
      uint64_t value = 0;
      for (const auto& [at, in] : taken)
        if (at == slot) value = in;
      if (value == 0 &&
          !ReadExactly(index.get(), &value, sizeof value, (kHeaderWords + slot) * sizeof(uint64_t)))
        return false;
      if (value == 0) break;
      slot = (slot + 1) & (slots - 1);
    }
    if (offset >= kOffsetMask) return false;
    taken.emplace_back(slot, (offset + 1) | (hash >> kOffsetBits << kOffsetBits));
    ++lines;
    header[kWhole] = offset + (end - start) + 1;
  }
  // The slots first: a reader that sees the new header finds them, one
  // that sees the old one takes the index for another list's.  Not
  // checked again, the index no longer says what is not listed: the list
  // may have changed in place in this very tick, and a power cut may keep
  // the header without the slots.
  for (const auto& [slot, value] : taken) {
    if (pwrite(index.get(), &value, sizeof value,
               static_cast<off_t>((kHeaderWords + slot) * sizeof(uint64_t))) != sizeof value)
      return false;
  }
  uint64_t whole = header[kWhole];
  StateOf(after, header);
  header[kSlots] = slots;
  header[kWhole] = whole;
  header[kLines] = lines;
  header[kCheckedSeconds] = header[kCheckedNanoseconds] = 0;
  return pwrite(index.get(), header, sizeof header, 0) == sizeof header;
}

}  // namespace

// Without the memory to spare, there is no index: lookups read the list.

void WriteIndex(int folder, int sources_fd, const struct stat& sources, unsigned mode,
                bool only_to_check) {
  try {
    MakeIndex(folder, sources_fd, sources, mode, only_to_check);
  } catch (const std::bad_alloc&) {
  }
}

bool AddToIndex(int folder, int sources_fd, const struct stat& before, const struct stat& after) {
  try {
    return AddLines(folder, sources_fd, before, after);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace vantorlib
