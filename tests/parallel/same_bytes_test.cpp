// The tools that share their rows among threads write the same bytes with
// one worker as with several. Each tool runs in this process, through its
// entry function, once per worker count; the counts are set whatever the
// cores, so the comparison holds on a machine of one core too.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "defocus/mist_even.hpp"
#include "defocus/mist_horz.hpp"
#include "defocus/mist_mask.hpp"
#include "defocus/mist_slope.hpp"
#include "defocus/mist_turn.hpp"
#include "defocus/mist_vert.hpp"
#include "draw/border.hpp"
#include "draw/disc.hpp"
#include "draw/quilt.hpp"
#include "draw/ramp.hpp"
#include "draw/ramp_over.hpp"
#include "draw/ripple_over.hpp"
#include "draw/ripple_plain.hpp"
#include "draw/scatter.hpp"
#include "draw/vignette.hpp"
#include "geometry/annulus.hpp"
#include "geometry/joggle.hpp"
#include "geometry/quadflip.hpp"
#include "geometry/resample.hpp"
#include "geometry/twirl.hpp"
#include "geometry/twirl32.hpp"
#include "tests/support/bmp_builder.hpp"
#include "tests/support/cli.hpp"
#include "tests/support/setting.hpp"

namespace bmp::test {
namespace {

using ToolEntry = int (*)(std::span<const std::string_view>);

// Maps each tool name in the cases to its entry function. The function gets the whole argument
// list, with the tool's name first. entries.at throws for a name not listed here.
const std::map<std::string, ToolEntry> entries = {
    {"mist_even", run_mist_even},
    {"mist_vert", run_mist_vert},
    {"mist_horz", run_mist_horz},
    {"mist_turn", run_mist_turn},
    {"mist_slope", run_mist_slope},
    {"mist_mask", run_mist_mask},
    {"twirl", run_twirl},
    {"twirl32", run_twirl32},
    {"quadflip", run_quadflip},
    {"resample", run_resample},
    {"joggle", run_joggle},
    {"annulus", run_annulus},
    {"disc", run_disc},
    {"vignette", run_vignette},
    {"border", run_border},
    {"ripple_over", run_ripple_over},
    {"ripple_plain", run_ripple_plain},
    {"scatter", run_scatter},
    {"quilt", run_quilt},
    {"ramp", run_ramp},
    {"ramp_over", run_ramp_over},
};

struct Case {
  std::string tool;
  // run_case swaps these placeholders for paths in the scratch folder. Every other argument is
  // passed unchanged.
  std::vector<std::string> args;  // "IN", "IN4", "TALL", "BIG" and "OUT" stand for the files
};

// Large enough that every tool shares its rows out, small enough to be quick.
constexpr int width = 301;
// An odd width of 301 makes a 24-bit row 903 bytes, padded by one byte to 904, so the padding path
// is covered too.
constexpr int height = 203;

// The blurs share bands of a few hundred rows: TALL has several.
constexpr int tall_width = 64;
// 700 rows of 64 pixels cover several bands of a few hundred rows.
constexpr int tall_height = 700;

// The over-image tools pass their rows in runs of about 256 KiB: BIG has
// several.
constexpr int big_width = 1000;
// 1000 x 700 x 3 = 2100000 bytes is just over eight runs of 262144 bytes.
constexpr int big_height = 700;

// Every case has at least three arguments, because the failure message below prints c.args[2].
const std::vector<Case> cases = {
    {"mist_even", {"TALL", "OUT", "20"}},
    {"mist_even", {"TALL", "OUT", "40.5", "1"}},
    {"mist_vert", {"TALL", "OUT", "3", "40.25", "0", "20", "80", "1"}},
    {"mist_horz", {"TALL", "OUT", "2", "9.5", "1", "10", "90", "0"}},
    {"twirl", {"IN", "OUT", "30", "0", "1"}},
    {"twirl", {"IN", "OUT", "-73", "1", "10", "20", "30", "0"}},
    {"twirl", {"IN", "OUT", "200", "2", "1"}},
    {"twirl32", {"IN4", "OUT", "30", "0", "1"}},
    {"mist_turn", {"IN", "OUT", "30", "10", "10"}},
    {"mist_slope", {"IN", "OUT", "30", "10", "10"}},
    {"mist_mask", {"IN", "IN", "OUT", "10", "0"}},
    {"mist_slope", {"BIG", "OUT", "30", "10", "0"}},
    {"mist_slope", {"BIG", "OUT", "-120", "3.5", "0", "0", "20", "70", "1"}},
    {"mist_mask", {"BIG", "BIG", "OUT", "7.5", "0"}},
    {"quadflip", {"IN", "OUT", "1"}},
    {"quadflip", {"IN", "OUT", "5"}},
    {"quadflip", {"IN", "OUT", "7"}},
    {"resample", {"IN", "OUT", "900", "700"}},
    {"resample", {"IN", "OUT", "900", "700", "1"}},
    {"resample", {"IN", "OUT", "100", "70", "2"}},
    {"joggle", {"IN", "IN", "OUT", "10", "10", "1.5", "0"}},
    {"joggle", {"IN", "IN", "OUT", "10", "-7", "0.5", "2"}},
    {"annulus", {"IN", "OUT", "600", "600", "300", "100", "30", "2"}},
    {"disc", {"BIG", "OUT", "500", "350", "400", "300", "255", "0", "9", "40", "30", "30"}},
    {"disc", {"BIG", "OUT", "450", "300", "420", "330", "1", "2", "3", "60", "20", "10", "1"}},
    {"vignette", {"BIG", "OUT", "80", "60", "10", "20", "30"}},
    {"vignette", {"BIG", "OUT", "40", "60", "10", "20", "30", "25", "1"}},
    {"border", {"BIG", "OUT", "40", "25", "255", "255", "0"}},
    {"ripple_over", {"BIG", "OUT", "500", "350", "300", "10", "0", "1"}},
    {"ripple_over", {"BIG", "OUT", "300", "250", "400", "7", "30", "2", "0.7", "1"}},
    {"ripple_plain", {"OUT", "1000", "700", "500", "350", "300", "10", "0", "1", "1.0", "1"}},
    {"scatter", {"OUT", "900", "700", "5"}},
    {"scatter", {"OUT", "900", "700", "5", "200000"}},
    {"quilt", {"OUT", "900", "700", "255", "0", "0", "0", "0", "255", "13", "17"}},
    {"ramp", {"OUT", "900", "700", "255", "0", "0", "0", "0", "255", "30", "2"}},
    {"ramp_over",
     {"IN", "OUT", "200", "150", "20", "10", "255", "255", "0", "0", "0", "9", "45", "6", "10",
      "90", "30"}},
};

// Standard output goes to /dev/null while a tool runs here: its progress
// lines would fill the test's log.
class QuietOutput {
 public:
  QuietOutput() {
    // Flushing first sends any buffered text to the real standard output before it is redirected.
    std::fflush(stdout);
    // The duplicate keeps the original standard output so the destructor can restore it.
    saved_ = dup(STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    // After dup2, descriptor 1 refers to /dev/null itself, so the extra descriptor can be closed.
    close(null);
  }
  ~QuietOutput() {
    // The flush must come before the restore; otherwise the tool's buffered lines would reach the
    // real output after the redirection ends.
    std::fflush(stdout);
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
  }
  // Copying is deleted, because two copies would each restore and close the same saved descriptor.
  QuietOutput(const QuietOutput&) = delete;
  QuietOutput& operator=(const QuietOutput&) = delete;

 private:
  int saved_;
};

Bytes run_case(const Scratch& scratch, const Case& c, unsigned workers) {
  // Each worker count writes its own output file: out1.bmp, out3.bmp and out8.bmp.
  const std::string out = scratch.path("out" + std::to_string(workers) + ".bmp");
  const std::map<std::string, std::string> files = {{"IN", scratch.path("in.bmp")},
                                                    {"IN4", scratch.path("in4.bmp")},
                                                    {"TALL", scratch.path("tall.bmp")},
                                                    {"BIG", scratch.path("big.bmp")},
                                                    {"OUT", out}};
  std::vector<std::string> args{c.tool};
  // Only exact placeholder names are replaced. Numbers such as "30" pass through unchanged.
  for (const std::string& a : c.args) args.push_back(files.contains(a) ? files.at(a) : a);
  // The views point into args, which must outlive the call made with them.
  const std::vector<std::string_view> views(args.begin(), args.end());
  int status = -1;
  {
    const Workers set(workers);
    const QuietOutput quiet;
    // Inside the block both objects live for exactly this call. On leaving it, standard output is
    // restored before the Workers object ends, so the check below prints to the real output.
    status = entries.at(c.tool)(views);
  }
  EXPECT_EQ(status, 0) << c.tool << " with " << workers << " workers";
  return read_file(out);
}

TEST(SameBytesWithOneWorkerOrSeveral, EveryThreadedTool) {
  const Scratch scratch;
  // TMPDIR is set before any tool runs, so every tool sees the scratch folder's temporary
  // directory.
  setenv("TMPDIR", scratch.tmpdir().c_str(), 1);
  // The four inputs are written once and shared by all cases. The "IN" and "BIG" placeholders may
  // appear twice in one case, as the mask and joggle cases show.
  write_file(scratch.path("in.bmp"), encode_bmp24(make_image(width, height, [](int c, int r) {
               return Pixel{uint8_t(c * 7 + r), uint8_t(r * 3 ^ c), uint8_t(c * r)};
             })));
  write_file(scratch.path("in4.bmp"), encode_bmp4(make_image4(width, height, [](int c, int r) {
               return Pixel4{uint8_t(c + r), uint8_t(c * 5), uint8_t(r * 9), uint8_t(c ^ r)};
             })));
  write_file(scratch.path("tall.bmp"),
             encode_bmp24(make_image(tall_width, tall_height, [](int c, int r) {
               return Pixel{uint8_t(r * 5 + c), uint8_t(c * 11), uint8_t((r / 7) * 40 ^ c)};
             })));
  write_file(scratch.path("big.bmp"),
             encode_bmp24(make_image(big_width, big_height, [](int c, int r) {
               return Pixel{uint8_t(c * 3 + r * 5), uint8_t(c ^ r), uint8_t(r * 7 - c)};
             })));
  for (const Case& c : cases) {
    const Bytes one = run_case(scratch, c, 1);
    // Output longer than 54 bytes shows the one-worker run wrote more than a header.
    EXPECT_GT(one.size(), 54u) << c.tool;
    // An odd count shares rows unevenly; eight share them finely.
    for (unsigned workers : {3u, 8u}) {
      // The comparison uses == inside EXPECT_TRUE, so a mismatch reports the tool, its third
      // argument and the worker count rather than the bytes.
      EXPECT_TRUE(run_case(scratch, c, workers) == one)
          << c.tool << " " << c.args[2] << " with " << workers << " workers";
    }
  }
}

}  // namespace
}  // namespace bmp::test
