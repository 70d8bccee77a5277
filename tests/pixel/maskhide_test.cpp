// maskhide, run as its own process on images the tests build.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/pixel/pixel_cli.hpp"

namespace bmp::test {
namespace {

// The whole text the tool must print when the argument count is wrong; it is built once and
// compared byte for byte, so any change to its spacing or line ends breaks the count test.
const std::string usage = banner("MASKHIDE UTILITY (BMP FILE VERSION)\n") +
                          "\nUSAGE: COMMAND INFILE1 INFILE2 OUTFILE (FLAG)\n\n"
                          "0 or no ----- decode(mono)\n"
                          "1 ----- ----- decode(color)\n"
                          "2 ----------- encode\n"
                          "\nWARNING for BMP FILE ONLY\n";

// The mask laid on the carrier from the bottom-left; each pixel under a blue
// byte below 128 takes three draws from the generator seeded with 0.
Image hidden(const Image& carrier, const Image& mask) {
  // Draws are taken only for dark pixels, in stored order from the bottom row up and left to
  // right. Each dark pixel uses exactly three draws, so the draws follow the dark pixels in that
  // order, and light or uncovered pixels never advance the generator.
  Lcg rand{0};
  Image out = carrier;
  for (int r = 0; r < carrier.height; ++r) {
    for (int c = 0; c < carrier.width; ++c) {
      // The mask shares the carrier's coordinates, so carrier pixels beyond the mask's width or
      // height stay as they were. A blue byte of exactly 128 counts as light.
      if (c >= mask.width || r >= mask.height || mask.at(c, r).b >= 128) continue;
      int d[3];
      // next() gives 0 to 32767, and dividing by 8192 gives 0 to 3, so each change is -2, -1, 0 or
      // +1. A first draw of 38 gives 0 - 2 = -2.
      for (int& k : d) k = rand.next() / 8192 - 2;
      // A zero change is replaced by +1 for blue and red and by -1 for green, so every channel of
      // a dark pixel always changes.
      const int instead_of_zero[3] = {+1, -1, +1};
      Pixel& p = out.at(c, r);
      // The three draws go to blue, green and red in that order.
      uint8_t* bytes[3] = {&p.b, &p.g, &p.r};
      for (int k = 0; k < 3; ++k) {
        if (d[k] == 0) d[k] = instead_of_zero[k];
        // A change that would leave 0 to 255 is reversed as a step of 3. For example, 255 + 1 =
        // 256 writes 252, 0 - 2 = -2 writes 3, and 1 - 2 = -1 writes 4.
        const int v = *bytes[k], t = v + d[k];
        *bytes[k] = uint8_t(t > 255 ? v - 3 : t < 0 ? v + 3 : t);
      }
    }
  }
  return out;
}

// Blue c * 37 + r and green 255 - c * r both wrap modulo 256, and red alternates 255 and 0 like a
// checkerboard, so neighbouring pixels differ.
Image pattern(int width, int height) {
  return make_image(width, height, [](int c, int r) {
    return Pixel{uint8_t(c * 37 + r), uint8_t(255 - c * r), uint8_t((c + r) % 2 ? 0 : 255)};
  });
}

// Dark where (c + 2r) % 3 is 0, else white; blue 127 and 128 either side.
Image mask_of(int width, int height) {
  // A dark pixel has green and red at 255 and a light one has them at 0, so only the blue byte
  // says which side of 128 a pixel is on.
  return make_image(width, height, [](int c, int r) {
    return (c + 2 * r) % 3 == 0 ? Pixel{127, 255, 255} : Pixel{128, 0, 0};
  });
}

// The two inputs are written with different row-end fill bytes. An empty flag list runs the tool
// with three arguments only.
Outcome run_two(const Image& first, const Image& second, std::vector<std::string> flag) {
  Scratch s;
  write_file(s.path("IN.bmp"), encode_bmp24(first, 0x11));
  write_file(s.path("IN2.bmp"), encode_bmp24(second, 0x22));
  std::vector<std::string> args = {"IN", "IN2", "OUT"};
  args.insert(args.end(), flag.begin(), flag.end());
  return run_files(s, "maskhide", args);
}

// Three and four arguments are accepted because the flag is optional.
TEST(Maskhide, OtherArgumentCountsPrintTheUsage) {
  expect_refused_counts("maskhide", {0, 1, 2, 5}, usage);
}

TEST(Maskhide, TheFirstChangesOfTheGeneratorSeededWithZero) {
  // The first dark pixel changes by -2, -2, +1 (its third draw gives 0), the
  // second by -2, -1, -1 (its first draw is 2437).
  Outcome got = run_two(solid_image(3, 1, {100, 100, 100}), solid_image(2, 1, {0, 0, 0}), {"2"});
  ASSERT_EQ(got.result.status, 0);
  // One size line is printed for each input, then one progress line for each carrier row.
  EXPECT_EQ(got.result.out, size_line(3, 1) + size_line(2, 1) + progress(1));
  // The third pixel lies beyond the 2-pixel mask and keeps its bytes.
  EXPECT_EQ(got.image.pixels, (std::vector<Pixel>{{98, 98, 101}, {98, 99, 99}, {100, 100, 100}}));
}

TEST(Maskhide, HidingFollowsTheSerialDrawsForEveryMaskSize) {
  struct Case {
    int width, height, mask_width, mask_height;
  };
  // The cases cover a mask of equal size, a smaller one, a larger one, and zero width or height on
  // either image.
  const Case cases[] = {{5, 4, 5, 4}, {7, 6, 3, 2}, {4, 3, 9, 8}, {1, 5, 2, 1},
                        {0, 3, 2, 2}, {3, 0, 2, 2}, {6, 2, 0, 1}, {2, 3, 5, 0}};
  for (const Case& c : cases) {
    // Bytes 0, 1, 254 and 255 in the carrier: some changes turn back.
    Image carrier = make_image(c.width, c.height, [](int x, int y) {
      const uint8_t v[4] = {0, 1, 254, 255};
      // The indices cycle through 0, 1, 254 and 255, so some changes of -2 or +1 leave the range
      // and turn back.
      return Pixel{v[(x + y) % 4], v[(x + 2 * y) % 4], v[(3 * x + y) % 4]};
    });
    Image mask = mask_of(c.mask_width, c.mask_height);
    Outcome got = run_two(carrier, mask, {"2"});
    ASSERT_EQ(got.result.status, 0) << got.result.out;
    // A progress line is expected for every carrier row, even where the mask is shorter or empty.
    EXPECT_EQ(got.result.out, size_line(c.width, c.height) +
                                  size_line(c.mask_width, c.mask_height) + progress(c.height));
    // Whole encoded files are compared, so the image sizes are checked as well as the pixels,
    // including when there are no pixels.
    EXPECT_EQ(encode_bmp24(got.image), encode_bmp24(hidden(carrier, mask)))
        << c.width << "x" << c.height << " under " << c.mask_width << "x" << c.mask_height;
  }
}

TEST(Maskhide, FlagsRevealOrHide) {
  const Image carrier = pattern(6, 5);
  const Image mask = mask_of(6, 5);
  const Image encoded = hidden(carrier, mask);
  // Mono reveal reference: black where the mask's blue byte is below 128, white elsewhere.
  const Image mono = mapped(mask, [](Pixel p) {
    return p.b < 128 ? Pixel{0, 0, 0} : Pixel{255, 255, 255};
  });
  Image colour = encoded;
  // Colour reveal reference: the hidden pixel where the mask is dark, white elsewhere.
  for (size_t i = 0; i < colour.pixels.size(); ++i) {
    if (mask.pixels[i].b >= 128) colour.pixels[i] = {255, 255, 255};
  }
  struct Case {
    std::vector<std::string> flag;
    const Image* first;
    const Image* second;
    const Image* want;
  };
  // Any number other than 0 or 1 hides, so 7 and -1 act like 2. A missing flag or one that is no
  // number reveals in mono. The flag is cut to an integer, so 1.9 reveals in colour. Revealing
  // takes the hidden image first and the untouched carrier second.
  const Case cases[] = {
      {{"2"}, &carrier, &mask, &encoded},   {{"7"}, &carrier, &mask, &encoded},
      {{"-1"}, &carrier, &mask, &encoded},  {{}, &encoded, &carrier, &mono},
      {{"0"}, &encoded, &carrier, &mono},   {{"x"}, &encoded, &carrier, &mono},
      {{"1"}, &encoded, &carrier, &colour}, {{"1.9"}, &encoded, &carrier, &colour},
  };
  for (const Case& c : cases) {
    Outcome got = run_two(*c.first, *c.second, c.flag);
    ASSERT_EQ(got.result.status, 0) << got.result.out;
    EXPECT_EQ(got.image.pixels, c.want->pixels) << testing::PrintToString(c.flag);
  }
  // Two identical inputs differ nowhere, so the colour reveal is all white.
  Outcome self = run_two(carrier, carrier, {"1"});
  EXPECT_EQ(self.image.pixels, solid_image(6, 5, {255, 255, 255}).pixels);
}

TEST(Maskhide, LongRowsTakeTheMaskInPieces) {
  // Rows longer than a read block, under a narrower and a wider mask.
  const Image carrier = pattern(100003, 2);
  // The carrier is 100003 pixels wide. One mask ends inside a row, at 60001, and the other runs
  // past the row's end.
  for (int mask_width : {60001, 100010}) {
    const Image mask = mask_of(mask_width, 1);
    Outcome got = run_two(carrier, mask, {"2"});
    ASSERT_EQ(got.result.status, 0);
    EXPECT_EQ(got.image.pixels, hidden(carrier, mask).pixels) << mask_width;
    // Revealing against the untouched carrier recovers the mask pattern across the whole long row.
    Outcome back = run_two(got.image, carrier, {"0"});
    ASSERT_EQ(back.result.status, 0);
    // Columns 0 to 2 start the row, 60000 and 60001 lie on either side of the narrow mask's end,
    // and 100002 is the last column.
    for (int c : {0, 1, 2, 60000, 60001, 100002}) {
      // At row 0, mask_of is dark where c % 3 == 0. So columns 0, 60000 and 100002 are dark, but
      // 100002 only under the 100010-wide mask.
      const bool dark = c < mask_width && mask.at(c, 0).b < 128;
      const Pixel want = dark ? Pixel{0, 0, 0} : Pixel{255, 255, 255};
      EXPECT_EQ(back.image.at(c, 0), want) << c;
      // The mask is one row high, so carrier row 1 is never changed and reveals white.
      EXPECT_EQ(back.image.at(c, 1), (Pixel{255, 255, 255}));
    }
  }
}

TEST(Maskhide, RevealingImagesOfOtherSizesIsRefused) {
  // Each size differs from 3x3 in width, in height, or in both.
  for (auto [w, h] : std::vector<std::pair<int, int>>{{4, 3}, {3, 4}, {5, 5}}) {
    Scratch s;
    write_file(s.path("IN.bmp"), encode_bmp24(pattern(3, 3)));
    write_file(s.path("IN2.bmp"), encode_bmp24(pattern(w, h)));
    Outcome got = run_files(s, "maskhide", {"IN", "IN2", "OUT", "0"});
    EXPECT_EQ(got.result.status, 1);
    // Both size lines come before the refusal, so both files are read before their sizes are
    // compared.
    EXPECT_EQ(got.result.out, size_line(3, 3) + size_line(w, h) + "Images " + s.path("IN.bmp") +
                                  " and " + s.path("IN2.bmp") + " differ in size !\n");
    EXPECT_FALSE(got.written);
  }
}

TEST(Maskhide, TheSecondInputIsCheckedLikeTheFirst) {
  Scratch s;
  write_file(s.path("IN.bmp"), encode_bmp24(pattern(3, 3)));
  Bytes bad = encode_bmp24(pattern(3, 3));
  // This overwrites the second signature byte, which in a BMP file is 'M' after 'B'.
  bad[1] = 'Q';
  write_file(s.path("IN2.bmp"), bad);
  Outcome got = run_files(s, "maskhide", {"IN", "IN2", "OUT", "2"});
  EXPECT_EQ(got.result.status, 1);
  // Only IN's size line appears, so IN is fully checked before IN2 is read.
  EXPECT_EQ(got.result.out, size_line(3, 3) + "Wrong Format !\n");
  EXPECT_FALSE(got.written);
  // "none" is passed through unchanged, so the message names it as given.
  got = run_files(s, "maskhide", {"IN", "none", "OUT", "2"});
  EXPECT_EQ(got.result.out, "\ncan't open source file none\n");
}

}  // namespace
}  // namespace bmp::test
