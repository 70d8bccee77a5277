/*
 * Starts a built tool as a child process with pipes on its three standard streams, feeds it the
 * given input and gathers its output, then reports how it ended. run builds argv and the child's
 * environment and forks, and drain_pipes services all three pipes together until each is closed,
 * so neither process stalls on a full pipe before waitpid. run_in and small_file_system supply
 * environments for a call, and Scratch owns the temporary folder those runs use.
 */
#include "tests/support/cli.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace bmp::test {

std::string tool_path(const std::string& tool) { return std::string(BMP_TOOL_DIR) + "/" + tool; }

namespace {

// Each descriptor becomes -1 once closed, and the poll set is rebuilt every pass from the ones
// still open, so the loop ends only when stdout, stderr and stdin are all closed.
void drain_pipes(int out_fd, int err_fd, int in_fd, const std::string& input, ToolResult& result) {
  size_t written = 0;
  // With no input, stdin closes at once so the tool reads end of file immediately.
  if (input.empty()) {
    close(in_fd);
    in_fd = -1;
  }
  struct pollfd fds[3];
  while (out_fd >= 0 || err_fd >= 0 || in_fd >= 0) {
    int n = 0;
    int out_at = -1, err_at = -1, in_at = -1;
    if (out_fd >= 0) fds[out_at = n++] = {out_fd, POLLIN, 0};
    if (err_fd >= 0) fds[err_at = n++] = {err_fd, POLLIN, 0};
    if (in_fd >= 0) fds[in_at = n++] = {in_fd, POLLOUT, 0};
    // A failed poll, such as one interrupted by a signal, is simply retried.
    if (poll(fds, n, -1) < 0) continue;
    char buffer[65536];
    auto pump = [&](int at, int& fd, std::string& into) {
      if (at < 0 || fds[at].revents == 0) return;
      ssize_t got = read(fd, buffer, sizeof buffer);
      // End of file or a read error closes that stream for good.
      if (got <= 0) {
        close(fd);
        fd = -1;
      } else {
        into.append(buffer, static_cast<size_t>(got));
      }
    };
    pump(out_at, out_fd, result.out);
    pump(err_at, err_fd, result.err);
    if (in_at >= 0 && fds[in_at].revents != 0) {
      ssize_t put = write(in_fd, input.data() + written, input.size() - written);
      if (put > 0) written += static_cast<size_t>(put);
      // A failed write, or all input delivered, closes stdin so the tool sees end of input.
      if (put <= 0 || written == input.size()) {
        close(in_fd);
        in_fd = -1;
      }
    }
  }
}

}  // namespace

ToolResult run(const ToolCall& call) {
  int out_pipe[2], err_pipe[2], in_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0 || pipe(in_pipe) != 0) {
    throw std::runtime_error("pipe");
  }
  std::string path = tool_path(call.tool);
  // argv[0] is the bare tool name, while execv receives the full path.
  std::vector<std::string> argv_storage{call.tool};
  argv_storage.insert(argv_storage.end(), call.args.begin(), call.args.end());
  std::vector<char*> argv;
  for (auto& a : argv_storage) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = fork();
  if (pid == 0) {
    dup2(in_pipe[0], 0);
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    // After dup2 the child keeps only 0, 1 and 2, so its own copy of the stdin write end cannot
    // keep its reads from ever ending.
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) {
      close(fd);
    }
    for (const auto& [name, value] : call.env) {
      // An empty value unsets the variable instead of setting it to empty.
      if (value.empty()) {
        unsetenv(name.c_str());
      } else {
        setenv(name.c_str(), value.c_str(), 1);
      }
    }
    execv(path.c_str(), argv.data());
    // 127 is reported when the tool cannot be executed.
    _exit(127);
  }
  // The parent drops the child's ends so its reads reach end of file when the tool exits.
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  ToolResult result;
  drain_pipes(out_pipe[0], err_pipe[0], in_pipe[1], call.input, result);
  int status = 0;
  waitpid(pid, &status, 0);
  // Death by a signal maps to 128 plus its number, as shells do: SIGKILL (9) gives 137.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

ToolResult run(const std::string& tool, const std::vector<std::string>& args,
               const std::string& input) {
  return run(ToolCall{tool, args, input, {}});
}

std::map<std::string, std::string> small_file_system(const std::filesystem::path& folder,
                                                     long long bytes) {
  // The sanitizers' runtime would refuse to start after a preloaded library.
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  // Existing options are kept: "detect_leaks=0" becomes "detect_leaks=0:verify_asan_link_order=0".
  std::string options =
      sanitizer != nullptr && *sanitizer != '\0' ? sanitizer + std::string(":") : "";
  return {{"LD_PRELOAD", BMP_SMALL_FILE_SYSTEM},
          {"BMP_SMALL_FOLDER", std::filesystem::canonical(folder).string()},
          {"BMP_SMALL_FOLDER_BYTES", std::to_string(bytes)},
          {"ASAN_OPTIONS", options + "verify_asan_link_order=0"}};
}

Scratch::Scratch() {
  std::string pattern = (std::filesystem::temp_directory_path() / "bmp-test.XXXXXX").string();
  // mkdtemp fills in the XXXXXX of pattern in place.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
  folder_ = pattern;
  std::filesystem::create_directory(folder_ / "tmp");
}

Scratch::~Scratch() {
  std::error_code ec;
  // The error_code overload keeps the destructor from throwing.
  std::filesystem::remove_all(folder_, ec);
}

std::vector<std::string> Scratch::tmp_entries() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_ / "tmp")) {
    // Names are relative to tmp, so file b in subfolder a is listed as "a/b", after "a" itself.
    names.push_back(entry.path().lexically_relative(folder_ / "tmp").string());
  }
  return names;
}

ToolResult run_in(const Scratch& scratch, const std::string& tool,
                  const std::vector<std::string>& args, const std::string& input) {
  return run(ToolCall{tool, args, input, {{"TMPDIR", scratch.tmpdir()}}});
}

std::string banner(const std::string& title) {
  return title +
         "Ver. 3.02\nLinux edition, C++20 build\nCopyright (C) 2026 the bmp tools developers\n";
}

}  // namespace bmp::test
