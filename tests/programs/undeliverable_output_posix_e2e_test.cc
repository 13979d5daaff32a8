// Every console tool with standard output that cannot be delivered: a full
// device, a pipe whose reader is gone, or a file past the file-size limit
// (ulimit -f), which a cron job's redirection may meet.  The status and the library's
// calls stay what they would have been, and nothing goes to standard error
// (no signal ends the tool, no message replaces the lost one).
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "tests/harness/case_name.h"
#include "tests/harness/process.h"
#include "tests/harness/sandbox.h"

namespace {

using harness::Call;
using harness::Created;
using harness::Loaded;
using harness::Written;

enum class Output { kFullDevice, kClosedPipe, kFileSizeLimit };

struct Case {
  const char* what;
  const char* tool;
  std::string tail;
  std::string input;
  Output output;
  int32_t create_status, write_status;
  uint32_t exit_code;
  std::vector<Call> calls;
};

const std::vector<Call> kRegistered = {Loaded(), Created("Backup")};
const std::vector<Call> kPosted = {Loaded(), Written("Backup", 3, 2, "x")};
const std::vector<Call> kSampled = {Loaded(), Created("Backup"), Written("Backup", 3, 2, "Full")};

const Case kCases[] = {
    {"AddOrigin to a full device", "AddOrigin", "Backup", "", Output::kFullDevice, 5, 0, 5,
     kRegistered},
    {"AddOrigin to a closed pipe", "AddOrigin", "Backup", "", Output::kClosedPipe, 5, 0, 5,
     kRegistered},
    {"PostRecord to a full device", "PostRecord", "Backup 3 W x", "", Output::kFullDevice, 0, 5, 5,
     kPosted},
    {"PostRecord to a closed pipe", "PostRecord", "Backup 3 W x", "", Output::kClosedPipe, 0, 5, 5,
     kPosted},
    // Sampler's status tells only success or failure.
    {"Sampler to a full device", "Sampler", "", "Backup 3 W Full\n", Output::kFullDevice, 0, 0, 0,
     kSampled},
    {"Sampler to a closed pipe", "Sampler", "", "Backup 3 W Full\n", Output::kClosedPipe, 0, 5, 1,
     kSampled},
    {"AddOrigin to a file past its size limit", "AddOrigin", "Backup", "", Output::kFileSizeLimit,
     5, 0, 5, kRegistered},
    {"PostRecord to a file past its size limit", "PostRecord", "Backup 3 W x", "",
     Output::kFileSizeLimit, 0, 5, 5, kPosted},
    {"Sampler to a file past its size limit", "Sampler", "", "Backup 3 W Full\n",
     Output::kFileSizeLimit, 0, 5, 1, kSampled},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class UndeliverableOutputTest : public testing::TestWithParam<Case> {};

TEST_P(UndeliverableOutputTest, ChangesNothing) {
  const Case& c = GetParam();
  harness::Sandbox box(c.tool, harness::TestLibrary::kFull);
  box.SetStatuses(c.create_status, c.write_status);
  harness::RunOptions options;
  options.input = c.input;
  if (c.output == Output::kFullDevice) {
    options.output_file = "/dev/full";
  } else if (c.output == Output::kFileSizeLimit) {
    // The limit leaves room for the test library's log of calls.
    options.output_size_limit = 4096;
  } else {
    options.output_to_closed_pipe = true;
  }
  harness::ProcessResult run = box.Run(c.tail, options);
  EXPECT_EQ(run.exit_code, c.exit_code);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(box.Calls(), c.calls);
}

INSTANTIATE_TEST_SUITE_P(Table, UndeliverableOutputTest, testing::ValuesIn(kCases),
                         harness::DescriptionName<Case>);

}  // namespace
