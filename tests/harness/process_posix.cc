/*
 * Runs a program to its end with fork and execv, and gathers its output, error text and exit code.
 * Input comes from a file in a fresh temporary folder or through a pipe that a thread feeds;
 * output goes to a file, to a pipe the parent drains, or to a pipe with no reader. The child sets
 * up its own descriptors, folder and limit, and reports the failures it checks for as exit
 * statuses from 124 to 127.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/command_line.h"
#include "tests/harness/process.h"

namespace harness {

namespace {

std::string ReadAll(int fd) {
  std::string data;
  char buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) data.append(buf, n);
  return data;
}

}  // namespace

ProcessResult RunCommandLine(const std::string& program, const std::string& command_line,
                             const RunOptions& options) {
  // A program that leaves input unread closes the pipe under the feeder.
  signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> words = platform::SplitCommandLine(command_line);
  // The pointers lead into words, which must stay unchanged until execv has copied them.
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  std::string dir = MakeTemporaryFolder();
  std::string in_path = dir + "/in", err_path = dir + "/err";
  std::string out_path = options.output_file.empty() ? dir + "/out" : options.output_file;
  { std::ofstream(in_path, std::ios::binary) << options.input; }
  int in_pipe[2] = {-1, -1}, out_pipe[2] = {-1, -1};
  if (options.input_from_pipe && pipe(in_pipe) != 0) abort();
  if ((options.output_to_pipe || options.output_to_closed_pipe) && pipe(out_pipe) != 0) abort();
  if (options.output_to_closed_pipe) {
    close(out_pipe[0]);
    out_pipe[0] = -1;
  }

  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    int in = options.input_from_pipe ? in_pipe[0] : open(in_path.c_str(), O_RDONLY);
    int append = options.output_size_limit >= 0 ? O_APPEND : 0;
    int out = out_pipe[1] >= 0
                  ? out_pipe[1]
                  : open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | append, 0600);
    if (out < 0) _exit(125);
    // The file is filled up to the limit: with a limit of 10 it holds ten dots, and the program's
    // first byte is already too many. This comes before setrlimit, and O_APPEND keeps later writes
    // at the end.
    if (append != 0 && out_pipe[1] < 0) {
      std::string full(static_cast<size_t>(options.output_size_limit), '.');
      if (write(out, full.data(), full.size()) != static_cast<ssize_t>(full.size())) _exit(125);
    }
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1]})
      if (fd > 2) close(fd);
    // The files above are opened first, so a relative output_file is resolved against the test's
    // own directory, not this one.
    if (!options.working_directory.empty() && chdir(options.working_directory.c_str()) != 0)
      _exit(126);
    if (options.output_size_limit >= 0) {
      rlimit limit{static_cast<rlim_t>(options.output_size_limit),
                   static_cast<rlim_t>(options.output_size_limit)};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(124);
    }
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  ProcessResult result;
  std::thread feeder;
  if (options.input_from_pipe) {
    close(in_pipe[0]);
    // Feeding from a thread lets the parent drain the output meanwhile; otherwise both sides could
    // block on full pipes. Closing the write end is what gives the program its end of input.
    feeder = std::thread([&] {
      size_t done = 0;
      while (done < options.input.size()) {
        ssize_t n = write(in_pipe[1], options.input.data() + done, options.input.size() - done);
        if (n <= 0) break;
        done += n;
      }
      close(in_pipe[1]);
    });
  }
  if (options.output_to_closed_pipe) close(out_pipe[1]);
  if (options.output_to_pipe) {
    // Reading ends once every write end is closed, this copy included.
    close(out_pipe[1]);
    result.out = ReadAll(out_pipe[0]);
    close(out_pipe[0]);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (feeder.joinable()) feeder.join();
  if (!options.output_to_pipe && !options.output_to_closed_pipe && options.output_file.empty())
    result.out = ReadWholeFile(out_path);
  result.err = ReadWholeFile(err_path);
  // Death by a signal becomes 128 plus its number, so signal 6 gives 134.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.process_id = static_cast<uint32_t>(pid);
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  return result;
}

}  // namespace harness
