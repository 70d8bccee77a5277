// stack_plain, run as its own process: images of one width one above the
// other, the first on top; also the checks every stacking tool shares.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/composite/stack_reference.hpp"

namespace bmp::test {
namespace {

// Unlike stack_fill, this tool takes no colour or Flag arguments, so its usage line ends at
// Outfile.
const std::string usage = banner("PICTURE 縦COPY UTILITY (BMP FILE VERSION)\n") +
                          "\n"
                          "USAGE: Command Infile * * * * * * * * Infile Outfile\n"
                          "\n"
                          "WARNING for BMP FILE ONLY\n";

TEST(StackPlain, CountsOutsideTwoToFifteenInputsPrintTheUsage) {
  // count − 1 arguments are passed. 3 gives one input and Outfile, 18 gives sixteen inputs and
  // Outfile, and 1 and 2 are shorter still.
  for (int count : {1, 2, 3, 18}) {
    ToolResult got =
        run("stack_plain", std::vector<std::string>(static_cast<size_t>(count - 1), "x"));
    EXPECT_EQ(got.status, 1) << count;
    EXPECT_EQ(got.out, usage) << count;
  }
}

TEST(StackPlain, TwoImagesFiveWide) {
  std::vector<Image> images{numbered_image(0, 5, 2), numbered_image(1, 5, 3)};
  Combined got = combine("stack_plain", images);
  ASSERT_EQ(got.result.status, 0) << got.result.out;
  // The last input first, its counter from 0, then the first input.
  EXPECT_EQ(got.result.out, size_lines(images) + report_lines(5, 5) + progress(3) + progress(2));
  // Rows of 15 pixel bytes and 5 mod 4 = 1 zero byte: 54 + 5 × 16.
  ASSERT_EQ(got.out.size(), 134u);
  // The size field at byte 2 must equal the real length, 134.
  EXPECT_EQ(le32(got.out, 2), 134u);
  // Each row's sixteenth byte is padding. combine fills input row ends with 0xee, so a zero here
  // shows the padding is written fresh, not copied.
  for (size_t row = 0; row < 5; ++row) EXPECT_EQ(got.out[54 + 16 * row + 15], 0) << row;
  Image out = decode_bmp24(got.out);
  // Row 4 is the top of the five output rows, and row 1 is the top of the two-row first input.
  EXPECT_EQ(out.at(2, 4), images[0].at(2, 1)) << "the first input forms the top rows";
  EXPECT_EQ(out.at(2, 0), images[1].at(2, 0));
  // All widths match, so no fill is used and the model's empty fill colour has no effect.
  EXPECT_EQ(out.pixels, stack_model(images, {}, 0).pixels);
}

TEST(StackPlain, FifteenInputs) {
  std::vector<Image> images;
  // Fifteen is the largest accepted count; heights cycle through 1 to 4.
  for (int i = 0; i < 15; ++i) images.push_back(numbered_image(i, 6, 1 + i % 4));
  Combined got = combine("stack_plain", images);
  ASSERT_EQ(got.result.status, 0) << got.result.out;
  EXPECT_EQ(got.out, encode_bmp24(stack_model(images, {}, 0)));
}

TEST(StackPlain, RowsLongerThanAReadBlock) {
  // Each row is 270003 pixel bytes plus 90001 mod 4 = 1 padding byte.
  std::vector<Image> images{numbered_image(0, 90001, 1), numbered_image(1, 90001, 2)};
  EXPECT_EQ(combine("stack_plain", images).out, encode_bmp24(stack_model(images, {}, 0)));
}

TEST(StackPlain, ZeroSizedInputs) {
  // Zero-width inputs still add their heights: 2 + 3 gives a 0 × 5 output, which is only a 54-byte
  // header.
  std::vector<Image> high{Image{0, 2, {}}, Image{0, 3, {}}};
  Combined got = combine("stack_plain", high);
  ASSERT_EQ(got.result.status, 0) << got.result.out;
  EXPECT_EQ(got.out, encode_bmp24(Image{0, 5, {}}));
  // A 4 × 0 input adds no rows, so the result equals the other input alone.
  std::vector<Image> flat{Image{4, 0, {}}, numbered_image(1, 4, 2)};
  EXPECT_EQ(combine("stack_plain", flat).out, encode_bmp24(numbered_image(1, 4, 2)));
}

TEST(StackPlain, AWidthThatDiffersIsRefusedAfterEverySizeLine) {
  std::vector<Image> images{numbered_image(0, 4, 2), numbered_image(1, 4, 2),
                            numbered_image(2, 5, 2)};
  Combined got = combine("stack_plain", images);
  EXPECT_EQ(got.result.status, 1);
  // All three size lines print before the refusal, which names the first mismatched input,
  // Infile[2].
  EXPECT_EQ(got.result.out, size_lines(images) + "大きさが違います。Infile[2]\n");
  EXPECT_TRUE(got.out.empty());
}

TEST(StackPlain, InputChecks) {
  struct Case {
    const char* title;
    size_t at;  // the byte of input 1 changed
    uint32_t value;
    std::string message;  // IN: input 1's path
  };
  const std::string not_full = "このファイルは1670万色タイプではありません。(Infile[1])\n";
  // Each case damages one header field of input 1: the bit count at byte 28, the compression at
  // 30, or the height at 22.
  const Case cases[] = {
      {"bit count 32", 28, 32, not_full},
      {"compressed", 30, 1, "Compressed file IN !\n"},
      {"top-down", 22, static_cast<uint32_t>(-2), "Negative size in IN !\n"},
      {"taller than the file", 22, 9, "Truncated file IN !\n"},
  };
  for (const Case& c : cases) {
    Scratch s;
    write_file(s.path("a.bmp"), encode_bmp24(numbered_image(0, 3, 2)));
    Bytes second = encode_bmp24(numbered_image(1, 3, 2));
    // The bit count is a 16-bit field; compression and height are 32-bit.
    if (c.at == 28) {
      put_le16(second, c.at, static_cast<uint16_t>(c.value));
    } else {
      put_le32(second, c.at, c.value);
    }
    write_file(s.path("b.bmp"), second);
    ToolResult got = run("stack_plain", {s.path("a.bmp"), s.path("b.bmp"), s.path("out.bmp")});
    std::string message = c.message;
    // The messages name input 1 by its path.
    if (auto at = message.find("IN"); at != std::string::npos)
      message.replace(at, 2, s.path("b.bmp"));
    EXPECT_EQ(got.status, 1) << c.title;
    // Only input 0's size line comes before the refusal, because input 1 is refused before its own
    // size line prints.
    EXPECT_EQ(got.out, "Infile[0] X_size = 3 Y_size = 2 1670万色\n" + message) << c.title;
    // A refused input leaves no output file.
    EXPECT_FALSE(std::filesystem::exists(s.path("out.bmp"))) << c.title;
  }
}

TEST(StackPlain, NoSignatureIsTested) {
  Scratch s;
  Image image = numbered_image(0, 2, 2);
  Bytes unsigned_file = encode_bmp24(image);
  // The first two bytes no longer spell BM, yet the run must succeed. The same file serves as both
  // inputs.
  unsigned_file[0] = 'X';
  unsigned_file[1] = 'Y';
  write_file(s.path("a.bmp"), unsigned_file);
  ToolResult got = run("stack_plain", {s.path("a.bmp"), s.path("a.bmp"), s.path("out.bmp")});
  ASSERT_EQ(got.status, 0) << got.out;
  EXPECT_EQ(read_file(s.path("out.bmp")), encode_bmp24(stack_model({image, image}, {}, 0)));
}

TEST(StackPlain, OutfileMayNameAnInput) {
  Scratch s;
  std::vector<Image> images{numbered_image(0, 3, 2), numbered_image(1, 3, 1)};
  write_file(s.path("a.bmp"), encode_bmp24(images[0]));
  write_file(s.path("b.bmp"), encode_bmp24(images[1]));
  // Outfile is the same path as the first input.
  ToolResult got = run("stack_plain", {s.path("a.bmp"), s.path("b.bmp"), s.path("a.bmp")});
  ASSERT_EQ(got.status, 0) << got.out;
  // a.bmp ends up holding the stack of both inputs' original pixels.
  EXPECT_EQ(read_file(s.path("a.bmp")), encode_bmp24(stack_model(images, {}, 0)));
}

TEST(StackPlain, TheDriveNumberComesFromTheSecondArgument) {
  Scratch s;
  DriveLetterPath second("b.bmp");
  write_file(s.path("a.bmp"), encode_bmp24(numbered_image(0, 2, 1)));
  write_file(second.path(), encode_bmp24(numbered_image(1, 2, 1)));
  ToolResult got = run("stack_plain", {s.path("a.bmp"), second.path(), s.path("out.bmp")});
  ASSERT_EQ(got.status, 0) << got.out;
  // With the second argument a DriveLetterPath, the DIRECTORY line reads 3, where scratch paths
  // give the 0 that report_lines expects.
  EXPECT_NE(got.out.find("DIRECTORY = 3\n"), std::string::npos) << got.out;
}

}  // namespace
}  // namespace bmp::test
