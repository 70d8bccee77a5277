#include "core/console.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

namespace bmp {
namespace {

// Reads what the terminal shows within `wait`.
std::string read_terminal(int master, std::chrono::milliseconds wait) {
  std::string seen;
  auto until = std::chrono::steady_clock::now() + wait;
  while (std::chrono::steady_clock::now() < until) {
    struct pollfd fd = {master, POLLIN, 0};
    if (poll(&fd, 1, 10) > 0) {
      char buffer[256];
      ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      seen.append(buffer, static_cast<size_t>(n));
    }
  }
  return seen;
}

TEST(Console, ProgressShowsOnATerminalWhileTheRunGoesOn) {
  int master = -1;
  pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(child, 0);
  if (child == 0) {
    Console console;
    console.print("X_size = 1\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    console.progress("[%04d]\r", 0);
    // Still running: what was printed must already be on the terminal.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    _exit(0);
  }
  std::string seen = read_terminal(master, std::chrono::milliseconds(1000));
  EXPECT_NE(seen.find("X_size = 1"), std::string::npos) << seen;
  EXPECT_NE(seen.find("[0000]\r"), std::string::npos) << seen;
  int status = 0;
  waitpid(child, &status, 0);
  close(master);
}

// What a child shows when `print` runs with a Console whose standard output
// (and standard error) is a terminal in raw mode (bytes as written) or a
// pipe; the Console ends with the child.
std::string shown_by(bool terminal, const std::function<void(Console&)>& print) {
  int reader = -1;
  pid_t child = -1;
  if (terminal) {
    termios raw{};
    cfmakeraw(&raw);
    child = forkpty(&reader, nullptr, &raw, nullptr);
  } else {
    int ends[2];
    if (pipe(ends) != 0) return "no pipe";
    child = fork();
    if (child == 0) {
      dup2(ends[1], STDOUT_FILENO);
      dup2(ends[1], STDERR_FILENO);
    }
    close(ends[1]);
    reader = ends[0];
  }
  if (child == 0) {
    {
      Console console;
      print(console);
    }
    std::fflush(nullptr);
    _exit(0);
  }
  if (child < 0) return "no child";
  std::string seen;
  char buffer[256];
  for (ssize_t n; (n = read(reader, buffer, sizeof buffer)) > 0;) {
    seen.append(buffer, static_cast<size_t>(n));
  }
  int status = 0;
  waitpid(child, &status, 0);
  close(reader);
  return seen;
}

// A run that ends on a progress mark leaves the shell's prompt on the mark
// (the prompt would overwrite "[0499]" after its return, or follow "***"):
// on a terminal the mark gets a newline. Pipes and files get the bytes as
// printed.
TEST(Console, ATerminalGetsANewlineAfterALastProgressMark) {
  struct Case {
    const char* title;
    std::function<void(Console&)> print;
    std::string printed;
    bool newline_on_terminal;
  };
  std::string rows = "X_size = 1\n";
  for (int row = 0; row < 500; ++row) {
    char mark[8];
    std::snprintf(mark, sizeof mark, "[%04d]\r", row);
    rows += mark;
  }
  const Case cases[] = {
      {"row counter last",
       [](Console& c) {
         c.print("X_size = 1\n");
         for (int row = 0; row < 500; ++row) c.progress("[%04d]\r", row);
       },
       rows, true},
      {"stars last",
       [](Console& c) {
         c.progress("*");
         c.progress("*");
       },
       "**", true},
      {"a line after the marks",
       [](Console& c) {
         c.progress("[%04d]\r", 7);
         c.print("Can't write out.bmp !\n");
       },
       "[0007]\rCan't write out.bmp !\n", false},
      {"a failure message after the marks",
       [](Console& c) {
         c.progress("[%04d]\r", 7);
         c.write_raw("Truncated file a.bmp !\n");
       },
       "[0007]\rTruncated file a.bmp !\n", false},
      {"a message on standard error after the marks",
       [](Console& c) {
         c.progress("*");
         c.error("Can't open temp0000.bmp !\n");
       },
       "*Can't open temp0000.bmp !\n", false},
      {"an empty text after the marks",
       [](Console& c) {
         c.progress("*");
         c.print("%s", "");
         c.write("");
       },
       "*", true},
      {"no progress at all", [](Console& c) { c.print("DIRECTORY = 0\n"); }, "DIRECTORY = 0\n",
       false},
      {"nothing printed", [](Console&) {}, "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shown_by(false, c.print), c.printed) << c.title << ", through a pipe";
    EXPECT_EQ(shown_by(true, c.print), c.printed + (c.newline_on_terminal ? "\n" : ""))
        << c.title << ", on a terminal";
  }
}

}  // namespace
}  // namespace bmp
