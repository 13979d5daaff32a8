/*
 * Gathers the process number, time, host name and random identifier that a record carries.
 * StampRecord picks the time format by kind, stores the texts in the caller's StampTexts and
 * points the record's views at them. NewRecordId works apart from that, turning 16 random bytes
 * into hex digits. Nothing is cached between calls, so a forked child gets its own process number
 * and fresh random bits.
 */
#include "vantorlib/common/record_stamp.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "vantorlib/common/descriptor.h"
#include "vantorlib/common/status.h"

namespace vantorlib {

namespace {

// The calendar of <chrono> rather than gmtime_r, which would first read the
// time zone's file for nothing: UTC is all that is written.
std::string CurrentUtcTime() {
  using namespace std::chrono;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  sys_seconds seconds_now{seconds{now.tv_sec}};
  // Rounds down to midnight; the remainder is the time of day. 90000 seconds give day 1 and 3600
  // seconds, so 1970-01-02T01:00:00.
  sys_days day = floor<days>(seconds_now);
  year_month_day date{day};
  hh_mm_ss time{seconds_now - day};
  char text[64];
  snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
           static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
           static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
           static_cast<int>(time.seconds().count()), static_cast<int>(now.tv_nsec / 1000000));
  return text;
}

std::string LocalSyslogTime() {
  static constexpr char kMonths[12][4] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  time_t now = time(nullptr);
  tm local{};
  // localtime_r need not look at TZ itself, so this makes a changed zone count.
  tzset();
  if (!localtime_r(&now, &local)) return "Jan  1 00:00:00";
  char text[32];
  snprintf(text, sizeof text, "%s %2d %02d:%02d:%02d", kMonths[local.tm_mon % 12], local.tm_mday,
           local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

std::string HostName() {
  char name[256] = {};
  // One byte less than the zeroed buffer, so the name stays terminated even if it is cut short.
  if (gethostname(name, sizeof name - 1) != 0) return "";
  return name;
}

// Fills `bytes` from getrandom, or from /dev/urandom where the kernel lacks
// it (seccomp filters in some containers answer ENOSYS).
bool RandomBytes(unsigned char* bytes, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = getrandom(bytes + done, size - done, 0);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      // Any other failure leaves `done` short of `size`, which leads to the device below.
      break;
    }
  }
  if (done == size) return true;
  Descriptor fd(open("/dev/urandom", O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW));
  if (fd.get() < 0) return false;
  // A file mounted over it gives the same bytes to every record.
  struct stat st;
  if (fstat(fd.get(), &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  // Starts over, overwriting whatever getrandom had already filled in.
  done = 0;
  while (done < size) {
    ssize_t n = read(fd.get(), bytes + done, size - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (!(n < 0 && errno == EINTR)) {
      // End of file or a real error; the count below then reports failure.
      break;
    }
  }
  return done == size;
}

}  // namespace

void StampRecord(StampKind kind, StampTexts* texts, Record* record) {
  record->pid = getpid();
  switch (kind) {
    // Leaves the record's time and host views as the caller had them.
    case StampKind::kProcess: return;
    case StampKind::kLocalTime: texts->time = LocalSyslogTime(); break;
    case StampKind::kUtcTimeAndHost:
      texts->time = CurrentUtcTime();
      texts->host = HostName();
      break;
  }
  // Set only after both texts are final, since assigning to a string can move its characters. For
  // kLocalTime the host is whatever `texts` already held.
  record->time = texts->time;
  record->host = texts->host;
}

Status NewRecordId(std::string* id) {
  unsigned char bytes[16];
  // Checked before `id` is cleared, so a failure leaves the caller's string unchanged.
  if (!RandomBytes(bytes, sizeof bytes)) return kGeneralFailure;
  static constexpr char kHex[] = "0123456789abcdef";
  id->clear();
  for (unsigned char b : bytes) {
    // High half first: the byte 0xa7 becomes "a7".
    id->push_back(kHex[b >> 4]);
    id->push_back(kHex[b & 0xf]);
  }
  return kOk;
}

}  // namespace vantorlib
