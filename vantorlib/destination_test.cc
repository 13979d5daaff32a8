/*
 * Tests the ChooseDestination that takes Surroundings, so no row depends on the sockets or
 * environment of the machine running it. Each row gives the surroundings and the status, kind and
 * socket expected from them.
 */
#include "vantorlib/destination.h"

#include <gtest/gtest.h>

#include <ostream>

#include "tests/harness/case_name.h"
#include "vantorlib/common/status.h"

namespace {

using vantorlib::ChooseDestination;
using vantorlib::Destination;
using vantorlib::Surroundings;

struct Case {
  const char* what;
  // Holds a view of the setting, which stays valid because the rows use string literals.
  Surroundings around;
  int32_t status;
  // Rows with status 10 expect kFile and an empty socket, the value a refused setting leaves
  // behind.
  Destination::Kind kind;
  const char* socket;
};

// These name the positional flags in the rows, which follow the field order of Surroundings:
// setting, home, journald, syslog. Reordering those fields would silently change what the rows
// mean.
constexpr bool kHome = true, kJournal = true, kSyslog = true;

const Case kCases[] = {
    {"the journal first",
     {"", false, kJournal, kSyslog},
     0,
     Destination::kJournald,
     "/run/systemd/journal/socket"},
    {"syslog without the journal",
     {"", false, false, kSyslog},
     0,
     Destination::kSyslog,
     "/dev/log"},
    {"the file with neither", {"", false, false, false}, 0, Destination::kFile, ""},
    {"own home folder means the file", {"", kHome, kJournal, kSyslog}, 0, Destination::kFile, ""},
    {"setting before the home folder",
     {"journal", kHome, false, false},
     0,
     Destination::kJournald,
     "/run/systemd/journal/socket"},
    {"setting chooses syslog over the journal",
     {"syslog", false, kJournal, kSyslog},
     0,
     Destination::kSyslog,
     "/dev/log"},
    {"setting chooses the file", {"file", false, kJournal, kSyslog}, 0, Destination::kFile, ""},
    {"journal at a socket of its own",
     {"journal:/tmp/j/socket", false, false, false},
     0,
     Destination::kJournald,
     "/tmp/j/socket"},
    {"syslog at a socket of its own",
     {"syslog:/tmp/s/log", kHome, false, false},
     0,
     Destination::kSyslog,
     "/tmp/s/log"},
    {"unknown name", {"journald", false, kJournal, false}, 10, Destination::kFile, ""},
    {"names are lower case", {"Journal", false, kJournal, false}, 10, Destination::kFile, ""},
    {"empty socket", {"journal:", false, kJournal, false}, 10, Destination::kFile, ""},
    {"relative socket", {"syslog:dev/log", false, false, kSyslog}, 10, Destination::kFile, ""},
    {"the file has no socket", {"file:/tmp/x", false, false, false}, 10, Destination::kFile, ""},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class DestinationTest : public testing::TestWithParam<Case> {};

TEST_P(DestinationTest, Chosen) {
  const Case& c = GetParam();
  // Starts from a value that no row expects, so a call that failed to reset its result would be
  // caught, above all in the refused rows.
  Destination chosen{Destination::kSyslog, "left over"};
  EXPECT_EQ(ChooseDestination(c.around, &chosen), c.status);
  EXPECT_EQ(chosen.kind, c.kind);
  // The std::string is compared with the C string by content, not by pointer.
  EXPECT_EQ(chosen.socket, c.socket);
}

// Row descriptions go through DescriptionName to become test names, so two rows should not share
// one.
INSTANTIATE_TEST_SUITE_P(Table, DestinationTest, testing::ValuesIn(kCases),
                         harness::DescriptionName<Case>);

}  // namespace
