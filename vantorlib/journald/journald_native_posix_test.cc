// The senders against a socket of the test's own, standing in for a log
// service: what arrives, the sealed memory file, and each refusal.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "vantorlib/common/log_socket.h"
#include "vantorlib/common/status.h"
#include "vantorlib/journald/journald_native.h"

namespace {

namespace fs = std::filesystem;
using namespace vantorlib;

// Larger than any datagram the default send buffer lets through.
size_t BeyondOneDatagram() {
  size_t buffer = 212992;
  if (FILE* f = fopen("/proc/sys/net/core/wmem_default", "r")) {
    if (fscanf(f, "%zu", &buffer) != 1) buffer = 212992;
    fclose(f);
  }
  // With the 212992 used when /proc gives no number, this comes to 430080 bytes.
  return 2 * buffer + 4096;
}

// Gives each test a temporary folder with a bound datagram socket in it. A test sends to path_ as
// the library's caller would and plays the service through Receive or by leaving the queue full.
class ListenerTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the name over the X's, so this has to be a writable array.
    char pattern[] = "/tmp/vantorlib-socket-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    path_ = folder_ + "/socket";
    listener_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener_, 0);
    int room = 16 * 1024 * 1024;
    // Going past the system's limit takes a privilege, so the result is ignored and an ordinary
    // user's run keeps the default size.
    setsockopt(listener_, SOL_SOCKET, SO_RCVBUFFORCE, &room, sizeof room);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // One byte short of the array, which started as zeros, so the path stays NUL-terminated.
    path_.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  }
  void TearDown() override {
    // A test that has closed the listener itself sets it to -1. Closing does not remove the
    // socket's file; that goes with the folder.
    if (listener_ >= 0) close(listener_);
    fs::remove_all(folder_);
  }

  // One datagram and the descriptor that came with it, or -1.
  std::string Receive(int* passed) {
    std::string buffer(1 << 20, '\0');
    iovec data{buffer.data(), buffer.size()};
    // Room for one descriptor, aligned because the macros below read it as a cmsghdr.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    // The sender has returned by now, so its datagram is already queued; without waiting, a
    // missing one fails the test rather than hanging it.
    ssize_t got = recvmsg(listener_, &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
    EXPECT_GE(got, 0);
    EXPECT_EQ(message.msg_flags & MSG_TRUNC, 0);
    *passed = -1;
    // A descriptor received this way is a new one in this process, and the caller has to close it.
    if (cmsghdr* header = CMSG_FIRSTHDR(&message);
        header && header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_RIGHTS)
      memcpy(passed, CMSG_DATA(header), sizeof *passed);
    buffer.resize(got < 0 ? 0 : static_cast<size_t>(got));
    return buffer;
  }

  // Fills the listener's queue without waiting, as a stalled service lets
  // it fill.
  void FillQueue() {
    // Non-blocking, so that a send with no room left returns an error and ends the loop.
    int filler = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    ASSERT_GE(filler, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path_.copy(address.sun_path, sizeof address.sun_path - 1);
    const std::string chunk(4096, 'f');
    while (sendto(filler, chunk.data(), chunk.size(), 0, reinterpret_cast<sockaddr*>(&address),
                  sizeof address) >= 0) {
    }
    // Shows that the loop ended for want of room and not through a wrong address or another error.
    EXPECT_EQ(errno, EAGAIN);
    close(filler);
  }

  std::string folder_, path_;
  int listener_ = -1;
};

TEST_F(ListenerTest, SmallRecordIsOneDatagram) {
  // Covers both forms in one record: the line feed puts a length before MESSAGE, while PRIORITY
  // stays a plain line.
  const std::string record = EncodeJournaldFields({{"MESSAGE", "a\nb"}, {"PRIORITY", "4"}});
  ASSERT_EQ(SendToJournald(path_, record), kOk);
  // Starts at 0 so that the -1 checked below can only come from Receive.
  int passed = 0;
  EXPECT_EQ(Receive(&passed), record);
  EXPECT_EQ(passed, -1);
}

TEST_F(ListenerTest, RecordTooLargeForADatagramComesInASealedMemoryFile) {
  // The fields are views; the long temporary string lives until the end of this full expression,
  // which is long enough for the encoder to copy it.
  const std::string record =
      EncodeJournaldFields({{"MESSAGE", std::string(BeyondOneDatagram(), 'x')}});
  ASSERT_EQ(SendToJournald(path_, record), kOk);
  int passed = -1;
  // The datagram has no bytes of its own here; the record is all in the file behind the
  // descriptor.
  EXPECT_TRUE(Receive(&passed).empty());
  ASSERT_GE(passed, 0);
  int seals = fcntl(passed, F_GET_SEALS);
  EXPECT_EQ(seals & (F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL),
            F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
  // One byte more than the record, so that a file that is too long shows up in the count. pread
  // starts from 0 whatever offset the writing left behind.
  std::string content(record.size() + 1, '\0');
  EXPECT_EQ(pread(passed, content.data(), content.size(), 0), ssize_t(record.size()));
  content.resize(record.size());
  // Not EXPECT_EQ, which would print both long strings on a failure.
  EXPECT_TRUE(content == record);
  close(passed);
}

TEST_F(ListenerTest, SyslogRecordTooLargeIsRefusedNotCut) {
  // Calls SendDatagram directly, without the fall-back to a memory file that SendToJournald adds.
  EXPECT_EQ(SendDatagram(path_, std::string(BeyondOneDatagram(), 'x')), kMessageTooLarge);
}

TEST_F(ListenerTest, NoServiceIsServiceNotActive) {
  close(listener_);
  // Keeps TearDown from closing the same number a second time.
  listener_ = -1;
  // The socket's file stays behind with nothing listening, as after a crash.
  EXPECT_EQ(SendToJournald(path_, "MESSAGE=x\n"), kServiceNotActive);
  EXPECT_EQ(SendDatagram(folder_ + "/missing", "x"), kServiceNotActive);
  EXPECT_EQ(SendDatagram(folder_, "x"), kServiceNotActive) << "a folder, not a socket";
}

TEST_F(ListenerTest, SocketThatStaysFullTimesOut) {
  FillQueue();
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(SendDatagram(path_, "x"), kTimeout);
  // The second of slack is for a wait that ends slightly early; the test is that the sender waited
  // at all and did not give up at once.
  EXPECT_GE(std::chrono::steady_clock::now() - start, kSendTimeout - std::chrono::seconds(1));
}

// A timer's signals, as a daemon's every half second, interrupt the wait;
// after `kSignalsAtMost` of them the timer stops, so that a wait that began
// afresh after each one still ends and fails here rather than hanging.
constexpr int kSignalsAtMost = 12;
// The type the language lets a signal handler write while the interrupted code reads it.
volatile sig_atomic_t signals_seen = 0;

void OnTimer(int) {
  signals_seen = signals_seen + 1;
  if (signals_seen >= kSignalsAtMost) {
    itimerval off{};
    setitimer(ITIMER_REAL, &off, nullptr);
  }
}

TEST_F(ListenerTest, SignalsDoNotLengthenTheWaitForAFullSocket) {
  FillQueue();
  struct sigaction action {
  }, previous{};
  action.sa_handler = OnTimer;  // no SA_RESTART: each signal interrupts sendmsg
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(sigaction(SIGALRM, &action, &previous), 0);
  // Cleared before the timer starts, so no signal is lost from the count.
  signals_seen = 0;
  // The first pair is the interval, the second the delay before the first signal. A wait begun
  // afresh at each of the 12 signals would last about 12 * 0.5 + 2 = 8 seconds, well past the 3
  // allowed below.
  itimerval every_half_second{{0, 500000}, {0, 500000}};
  ASSERT_EQ(setitimer(ITIMER_REAL, &every_half_second, nullptr), 0);
  const auto limit = std::chrono::seconds(2);
  auto start = std::chrono::steady_clock::now();
  int32_t status = SendDatagram(path_, "x", -1, limit);
  auto waited = std::chrono::steady_clock::now() - start;
  // The timer stops before the old handler returns, because a SIGALRM under the default action
  // would end the test process.
  itimerval off{};
  setitimer(ITIMER_REAL, &off, nullptr);
  sigaction(SIGALRM, &previous, nullptr);
  EXPECT_EQ(status, kTimeout);
  // Without interruptions the time limits below would prove nothing.
  EXPECT_GE(signals_seen, 2) << "the timer never interrupted the wait";
  EXPECT_GE(waited, limit - std::chrono::milliseconds(50));
  EXPECT_LT(waited, limit + std::chrono::seconds(1))
      << std::chrono::duration_cast<std::chrono::milliseconds>(waited).count() << " ms";
}

TEST_F(ListenerTest, SocketPathTooLongForTheKernel) {
  // The path has 201 characters, and sun_path holds 108 bytes on Linux.
  EXPECT_EQ(SendDatagram("/" + std::string(200, 'x'), "x"), kNameTooLong);
}

}  // namespace
