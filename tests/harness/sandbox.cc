/*
 * Builds a throwaway folder around a copy of one tool, runs the tool there and reads back what the
 * test library logged. Settings reach the library through environment variables of the test
 * process, which the programs it starts are expected to inherit, so they must be set before a run.
 * Those variables are shared by the whole process: of two sandboxes alive at once, the later one's
 * log path and settings hold for both. The log is parsed afresh at each request and compared with
 * expected entries built by the small factory functions.
 */
#include "tests/harness/sandbox.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#ifdef _WIN32
#include <windows.h>
#endif

namespace harness {

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
constexpr char kExe[] = ".exe";
constexpr char kLibraryFile[] = "VANTORLIB.DLL";
#else
constexpr char kExe[] = "";
constexpr char kLibraryFile[] = "libvantorlib.so";
#endif

void SetVariable(const char* name, const std::string& value) {
#ifdef _WIN32
  SetEnvironmentVariableA(name, value.c_str());
#else
  setenv(name, value.c_str(), 1);
#endif
}

void UnsetVariable(const char* name) {
#ifdef _WIN32
  SetEnvironmentVariableA(name, nullptr);
#else
  unsetenv(name);
#endif
}

// The default covers the complete library, wherever it is placed; the constructor handles the
// absent and bundled choices before calling this.
const char* VariantFolder(TestLibrary library) {
  switch (library) {
    case TestLibrary::kWithoutCreate: return "no_create";
    case TestLibrary::kWithoutWrite: return "no_write";
    default: return "full";
  }
}

// Reads a length, one separator and exactly that many bytes, so "6:Backup" gives "Backup".
// Counting lets the text hold spaces, colons or line ends without ending the field early.
std::string TakeCounted(std::istream& in) {
  size_t length = 0;
  in >> length;
  in.get();  // the colon
  std::string text(length, '\0');
  in.read(text.data(), static_cast<std::streamsize>(length));
  return text;
}

}  // namespace

void PrintTo(const Call& call, std::ostream* os) {
  *os << call.what;
  if (call.what == "create") *os << "(\"" << call.source << "\")";
  if (call.what == "write")
    *os << "(\"" << call.source << "\", " << call.number << ", " << call.type << ", \"" << call.text
        << "\")";
}

Call Loaded() { return Call{"load", "", 0, 0, ""}; }
Call Created(std::string source) { return Call{"create", std::move(source), 0, 0, ""}; }
Call Written(std::string source, int32_t number, int32_t type, std::string text) {
  return Call{"write", std::move(source), number, type, std::move(text)};
}

Sandbox::Sandbox(const std::string& tool, TestLibrary library) {
  folder_ = MakeTemporaryFolder();
  fs::path root = folder_;
#ifdef _WIN32
  fs::path bin = root, lib = root;
#else
  fs::path bin = root / "bin", lib = root / "lib";
  fs::create_directories(lib);
  // Only the lib folder beside the tool's own may lead to a library.
  UnsetVariable("LD_LIBRARY_PATH");
#endif
  fs::create_directories(bin);
  fs::path work = root / "work";
  fs::create_directories(work);
  working_directory_ = work.string();
  tool_path_ = (bin / (tool + kExe)).string();
  fs::copy_file(fs::path(VANTOR_BIN_DIR) / (tool + kExe), tool_path_);
  if (library != TestLibrary::kNone) {
    fs::path from = library == TestLibrary::kBundled
                        ? fs::path(VANTOR_BUNDLED_LIBRARY)
                        : fs::path(VANTOR_TESTLIB_DIR) / VariantFolder(library) / kLibraryFile;
    fs::path to = library == TestLibrary::kInWorkingDirectoryOnly ? work : lib;
    fs::copy_file(from, to / kLibraryFile);
  }
  log_path_ = (root / "calls.log").string();
  SetVariable("VANTOR_TEST_LOG", log_path_);
  // Sets every knob back to its neutral value, because what an earlier sandbox in this process
  // chose is still in the environment.
  SetStatuses(0, 0);
  SetDelays(0, 0);
  SetCreateTakesMemory(false);
}

Sandbox::~Sandbox() {
  UnsetVariable("VANTOR_TEST_LOG");
  // With an error code the removal reports failure instead of throwing, which would end the test
  // program from a destructor.
  std::error_code ignored;
  fs::remove_all(folder_, ignored);
}

void Sandbox::SetStatuses(int32_t create, int32_t write) {
  SetVariable("VANTOR_TEST_CREATE_STATUS", std::to_string(create));
  SetVariable("VANTOR_TEST_WRITE_STATUS", std::to_string(write));
}

void Sandbox::SetDelays(int create_ms, int write_ms) {
  SetVariable("VANTOR_TEST_CREATE_DELAY_MS", std::to_string(create_ms));
  SetVariable("VANTOR_TEST_WRITE_DELAY_MS", std::to_string(write_ms));
}

void Sandbox::SetCreateTakesMemory(bool takes) {
  SetVariable("VANTOR_TEST_CREATE_TAKES_MEMORY", takes ? "1" : "0");
}

RunOptions Sandbox::Prepared(RunOptions options) const {
  if (options.working_directory.empty()) options.working_directory = working_directory_;
  return options;
}

ProcessResult Sandbox::Run(const std::string& tail, RunOptions options) const {
  return RunProgram(tool_path_, tail, Prepared(std::move(options)));
}

ProcessResult Sandbox::RunCommandLine(const std::string& command_line, RunOptions options) const {
  // The qualifier is needed: inside the class the plain name finds this member, not the free
  // function.
  return harness::RunCommandLine(tool_path_, command_line, Prepared(std::move(options)));
}

// A log that cannot be opened gives an empty list. With spaces as separators, "write 6:Backup 3 2
// 16:Disk nearly full" becomes source "Backup", number 3, type 2 and the 16-byte text; a "load"
// entry has no fields.
std::vector<Call> Sandbox::Calls() const {
  std::ifstream in(log_path_, std::ios::binary);
  std::vector<Call> calls;
  std::string what;
  while (in >> what) {
    Call call{what, "", 0, 0, ""};
    if (what == "create") {
      in.get();
      call.source = TakeCounted(in);
    } else if (what == "write") {
      in.get();
      call.source = TakeCounted(in);
      in >> call.number >> call.type;
      in.get();
      call.text = TakeCounted(in);
    }
    calls.push_back(std::move(call));
  }
  return calls;
}

}  // namespace harness
