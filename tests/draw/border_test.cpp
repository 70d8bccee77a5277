// border, run as its own process: frames checked against the plain per-pixel
// weight of the rule, values worked out by hand, and its header handling.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tests/draw/gradient_model.hpp"
#include "tests/support/bmp_builder.hpp"
#include "tests/support/cli.hpp"

namespace bmp::test {
namespace {

namespace fs = std::filesystem;

// The exact text expected for any argument count the tool does not accept.
const std::string usage = banner("BORDER UTILITY(BMP FILE VERSION)\n") +
                          "USAGE: COMMAND Infile Outfile 幅 ROUND RED GREEN BLUE (flag)\n"
                          "\n"
                          "--- FLAG ---\n"
                          "0 --- S-line\n"
                          "1 --- SIN\n"
                          "2 --- Liner\n"
                          "WARNING for BMP FILE ONLY\n";

// Each channel mixes x and y and wraps in uint8_t, so neighbouring pixels differ and a wrong
// weight or a misplaced pixel shows up.
Image picture(int width, int height) {
  return make_image(width, height, [](int x, int y) {
    return Pixel{uint8_t(x * 37 + y * 11), uint8_t(200 - x * 9 - y * 13), uint8_t(x * y * 7 + 5)};
  });
}

// The fields follow the argument order after the two file names: 幅, ROUND, RED, GREEN, BLUE, flag.
struct Frame {
  int width, round, red, green, blue, flag;
};

// The weight of column c, stored row r: corner squares first, then the
// bottom, left, top and right bands.
double frame_alpha(const Frame& f, int w, int h, int c, int r) {
  const double pi = 3.141592654, I = f.width;
  // fall turns a distance x into the band into a weight from 0 to 255. Flag 0 is half a sine wave,
  // running from 0 at x = 0 to 255 at x = 幅. Flag 1 is a quarter wave that also reaches 255 at x =
  // 幅. Every other flag is a straight line: with 幅 10, x = 1 gives 25.5.
  auto fall = [&](double x) {
    if (f.flag == 0) return (std::sin((180 / I * x + 270) * pi / 180) + 1) * 127.5;
    if (f.flag == 1) return (std::sin((90 / I * x + 270) * pi / 180) + 1) * 255;
    return 1.0 / I * x * 255;
  };
  // P is the radius of each corner square around its centre, summed in long long so large
  // arguments cannot overflow int.
  const long long P = (long long)f.width + f.round;
  // Beyond P from the corner centre the weight is full colour, between ROUND and P it falls with d
  // - ROUND, and within ROUND it is 0. For example, pixel (0, 0) with P = 10 is 14.1 from (10,
  // 10), so it weighs 255.
  auto corner = [&](double cx, double cy) {
    const double d = std::sqrt((c - cx) * (c - cx) + (r - cy) * (r - cy));
    if (d > P) return 255.0;
    if (d >= f.round) return fall(d - f.round);
    return 0.0;
  };
  // Corners are tested before the bands, so a pixel lying in both takes the corner weight.
  if (c <= P && r <= P) return corner(P, P);
  if (c >= w - P - 1 && r <= P) return corner(w - P - 1, P);
  if (c <= P && r >= h - P - 1) return corner(P, h - P - 1);
  if (c >= w - P - 1 && r >= h - P - 1) return corner(w - P - 1, h - P - 1);
  if (r <= f.width) return fall(f.width - r);
  if (c <= f.width) return fall(f.width - c);
  // The far bands measure from h - 幅 - 1, so the outermost row h - 1 gets fall(幅), the same weight
  // as row 0.
  if (r >= h - f.width) return fall(r - (h - f.width - 1));
  if (c >= w - f.width) return fall(c - (w - f.width - 1));
  return 0;
}

// Each channel moves toward the frame colour by a / 255 and is truncated by the cast. Blue pairs
// with p.b because pixels are stored blue first.
Image expected_border(const Image& in, const Frame& f) {
  Image out = in;
  for (int r = 0; r < in.height; ++r) {
    for (int c = 0; c < in.width; ++c) {
      const double a = frame_alpha(f, in.width, in.height, c, r);
      Pixel& p = out.at(c, r);
      auto mix = [&](uint8_t v, int colour) {
        return uint8_t(static_cast<long long>(((255 - a) * v + a * colour) / 255));
      };
      p = {mix(p.b, f.blue), mix(p.g, f.green), mix(p.r, f.red)};
    }
  }
  return out;
}

// All eight arguments, in usage order, with the flag always given.
std::vector<std::string> border_args(const Scratch& s, const Frame& f) {
  return {s.path("in.bmp"),        s.path("out.bmp"),     std::to_string(f.width),
          std::to_string(f.round), std::to_string(f.red), std::to_string(f.green),
          std::to_string(f.blue),  std::to_string(f.flag)};
}

std::string size_line(int w, int h) {
  return "Infile1 X_size = " + std::to_string(w) + " Y_size = " + std::to_string(h) + " 1670万色\n";
}

// A successful run prints the size line twice, then one progress line per row, then the padded
// size line and a blank line.
std::string done(int w, int h) {
  char line[64];
  std::snprintf(line, sizeof line, "This size is %4d * %4d\n\n", w, h);
  return size_line(w, h) + size_line(w, h) + progress_lines(h) + line;
}

TEST(Border, OtherArgumentCountsPrintTheUsageAndALoneArgumentIsRefused) {
  // Counts 7 and 8 are omitted because the flag is optional, as the seven-argument runs below
  // show. Count 1 gets its own message.
  for (int count : {0, 2, 6, 9}) {
    ToolResult got = run("border", std::vector<std::string>(static_cast<size_t>(count), "1"));
    EXPECT_EQ(got.status, 1) << count;
    EXPECT_EQ(got.out, usage) << count;
  }
  ToolResult lone = run("border", {"no-such-file.bmp"});
  EXPECT_EQ(lone.status, 1);
  EXPECT_EQ(lone.out, "\nWrong Paramater !\n");
}

TEST(Border, ALinearFrameWorkedByHand) {
  // 幅 10, ROUND 0, Liner: row 0 weight 255, row 9 weight 25.5, so white
  // under black becomes trunc(229.5 × 255 / 255) = 229; row 10 is left.
  Scratch s;
  write_file(s.path("in.bmp"), encode_bmp24(solid_image(100, 100, {255, 255, 255})));
  ToolResult got = run("border", border_args(s, {10, 0, 0, 0, 0, 2}));
  ASSERT_EQ(got.status, 0) << got.out;
  EXPECT_EQ(got.out, done(100, 100));
  Image out = decode_bmp24(read_file(s.path("out.bmp")));
  EXPECT_EQ(out.at(50, 0), (Pixel{0, 0, 0}));
  EXPECT_EQ(out.at(50, 9), (Pixel{229, 229, 229}));
  EXPECT_EQ(out.at(50, 10), (Pixel{255, 255, 255}));
  EXPECT_EQ(out.at(50, 50), (Pixel{255, 255, 255}));
  EXPECT_EQ(out.at(0, 0), (Pixel{0, 0, 0}));  // beyond P from the corner centre
  // flag 7 is Liner too.
  ASSERT_EQ(run("border", border_args(s, {10, 0, 0, 0, 0, 7})).status, 0);
  EXPECT_EQ(first_difference(decode_bmp24(read_file(s.path("out.bmp"))), out), "");
}

TEST(Border, RandomFramesFollowThePlainWeight) {
  std::mt19937 random(3);
  for (int n = 0; n < 40; ++n) {
    // The fixed seed gives the same 40 frames on every run.
    const int w = 20 + int(random() % 30), h = 20 + int(random() % 30);
    // 幅 ranges from -2 to 6 and ROUND from -3 to 5, so negative values are exercised. A zero width
    // is replaced with 4 because it is refused.
    Frame f{int(random() % 9) - 2, int(random() % 9) - 3, int(random() % 300),
            int(random() % 256),   int(random() % 256),   int(random() % 4)};
    if (f.width == 0) f.width = 4;
    // Negating ROUND shrinks P whenever 2P would exceed the smaller side, which keeps each frame
    // within the size the tool accepts.
    if (2 * (f.width + f.round) > std::min(w, h)) f.round = -f.round;
    Scratch s;
    Image in = picture(w, h);
    write_file(s.path("in.bmp"), encode_bmp24(in, 0x33));
    ToolResult got = run("border", border_args(s, f));
    ASSERT_EQ(got.status, 0) << got.out;
    EXPECT_EQ(first_difference(decode_bmp24(read_file(s.path("out.bmp"))), expected_border(in, f)),
              "")
        << n << ": " << f.width << " " << f.round << " on " << w << " x " << h;
  }
}

TEST(Border, LargeImagesMatchThePlainWeight) {
  Scratch s;
  // The width of 401 makes each row 1203 bytes plus one padding byte.
  Image in = picture(401, 300);
  write_file(s.path("in.bmp"), encode_bmp24(in));
  for (const Frame& f : {Frame{30, 20, 255, 0, 0, 0}, Frame{40, -25, 0, 90, 200, 1}}) {
    ASSERT_EQ(run("border", border_args(s, f)).status, 0);
    EXPECT_EQ(first_difference(decode_bmp24(read_file(s.path("out.bmp"))), expected_border(in, f)),
              "")
        << f.width;
  }
}

TEST(Border, SizesAndHeadersItRefuses) {
  Scratch s;
  // P = 8: an image exactly 2P wide is accepted, one pixel narrower is not,
  // after both size lines.
  write_file(s.path("in.bmp"), encode_bmp24(picture(16, 20)));
  EXPECT_EQ(run("border", border_args(s, {5, 3, 1, 2, 3, 0})).status, 0);
  write_file(s.path("in.bmp"), encode_bmp24(picture(15, 20)));
  ToolResult over = run("border", border_args(s, {5, 3, 1, 2, 3, 0}));
  EXPECT_EQ(over.status, 1);
  EXPECT_EQ(over.out, size_line(15, 20) + size_line(15, 20) + "Over Size !\n");
  // Removing the output leaves the existence check below reflecting only the zero-width run.
  fs::remove(s.path("out.bmp"));

  ToolResult zero = run("border", border_args(s, {0, 3, 1, 2, 3, 0}));
  EXPECT_EQ(zero.status, 1);
  // This message is the whole output, with no size lines, and no file is written.
  EXPECT_EQ(zero.out, "Frame width of 0 !\n");
  EXPECT_FALSE(fs::exists(s.path("out.bmp")));

  // No magic test, and only the low 8 bits of the bit count: 24 + 256 passes.
  Bytes odd = encode_bmp24(picture(16, 16));
  odd[0] = 'X';
  // The bit count sits at byte 28. 24 + 256 = 280, whose low byte is 24, so it passes.
  put_le16(odd, 28, 24 + 256);
  write_file(s.path("odd.bmp"), odd);
  ToolResult accepted =
      run("border", {s.path("odd.bmp"), s.path("out.bmp"), "4", "2", "0", "0", "0"});
  EXPECT_EQ(accepted.status, 0) << accepted.out;
  EXPECT_EQ(accepted.out, done(16, 16));

  // A bit count of 32 fails with the Infile1 type message.
  put_le16(odd, 28, 32);
  write_file(s.path("odd.bmp"), odd);
  ToolResult wrong = run("border", {s.path("odd.bmp"), s.path("out.bmp"), "4", "2", "0", "0", "0"});
  EXPECT_EQ(wrong.status, 1);
  EXPECT_EQ(wrong.out, "このファイルは1670万色タイプではありません。(Infile1)\n");
}

}  // namespace
}  // namespace bmp::test
