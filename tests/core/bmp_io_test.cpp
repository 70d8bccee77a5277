/*
 * Tests the row and header arithmetic of core/bmp_io, and the header reader that the tools share.
 * Padding, row lengths, file sizes and pixel offsets are checked for 24-bit and 4-byte files
 * against worked numbers. Header writers run through an OutputFile and are compared byte by byte
 * with headers built here. The size checks must throw ToolFailure past 32 bits or below zero.
 * read_header sends bytes through an InputFile and a Console with standard output captured, so
 * each test can compare the size line and the refusal message under the chosen HeaderCheck
 * options.
 */
#include "core/bmp_io.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/failure.hpp"
#include "tests/support/bmp_builder.hpp"
#include "tests/support/cli.hpp"

namespace bmp {
namespace {

using test::Bytes;

// Padding is width mod 4 (3 × 5 = 15 bytes pads to 16), and a row is 3 × width plus that padding.
TEST(RowLayout, PaddingAndRowLengthsForWidthsOneToFive) {
  const int32_t padding[] = {1, 2, 3, 0, 1};
  const int64_t lengths[] = {4, 8, 12, 12, 16};
  for (int32_t width = 1; width <= 5; ++width) {
    EXPECT_EQ(row_padding(width), padding[width - 1]) << width;
    EXPECT_EQ(row_bytes24(width), lengths[width - 1]) << width;
  }
  // 2 × 2 gives 54 + 2 × 8 = 70. 4-byte files have a 122-byte header and unpadded rows: 122 + 4 ×
  // 3 × 2 = 146.
  EXPECT_EQ(bmp24_file_size(2, 2), 70);
  EXPECT_EQ(bmp32_file_size(3, 2), 146);
}

TEST(RowLayout, PixelOffsets) {
  // 24-bit, width 3: rows of 12 bytes.
  EXPECT_EQ(pixel_offset(0, 0, 3), 54);
  // The arguments are row, column and width: row 2 starts 24 bytes in, and column 1 adds 3.
  EXPECT_EQ(pixel_offset(2, 1, 3), 54 + 24 + 3);
  // 4-byte, 3 x 2: the second stored row begins at byte 134.
  EXPECT_EQ(pixel_offset32(1, 0, 3), 134);
  // Four bytes per pixel, so column 2 is 8 bytes past 134.
  EXPECT_EQ(pixel_offset32(1, 2, 3), 142);
}

// Writes only a header through an OutputFile and reads the file back. The inner block ends `out`
// after commit and before the read.
Bytes written_header(void (*writer)(OutputFile&, int32_t, int32_t), int32_t w, int32_t h) {
  test::Scratch scratch;
  std::string path = scratch.path("h.bmp");
  {
    auto out = OutputFile::create(path, "h.bmp");
    writer(*out, w, h);
    out->commit();
  }
  return test::read_file(path);
}

TEST(HeaderWriters, TwentyFourBitHeaderFieldByField) {
  // Every byte not set below must be zero, including the compression field at 30 and all the
  // fields after it.
  Bytes expected(54, 0);
  expected[0] = 'B';
  expected[1] = 'M';
  test::put_le32(expected, 2, 54 + 3 * 12);  // 3 x 3: rows of 9 + 3 bytes
  test::put_le32(expected, 10, 54);
  test::put_le32(expected, 14, 40);
  test::put_le32(expected, 18, 3);
  test::put_le32(expected, 22, 3);
  test::put_le16(expected, 26, 1);
  test::put_le16(expected, 28, 24);
  EXPECT_EQ(written_header(write_bmp24_header, 3, 3), expected);
}

TEST(HeaderWriters, FourByteHeaderIs122BytesWithAllReservedWordsZero) {
  Bytes expected(122, 0);
  expected[0] = 'B';
  expected[1] = 'M';
  test::put_le32(expected, 2, 146);
  test::put_le32(expected, 10, 122);
  // The information-header size still says 40 although pixels start at 122, and bytes 54 to 121
  // stay zero.
  test::put_le32(expected, 14, 40);
  test::put_le32(expected, 18, 3);
  test::put_le32(expected, 22, 2);
  test::put_le16(expected, 26, 1);
  test::put_le16(expected, 28, 32);
  EXPECT_EQ(written_header(write_bmp32_header, 3, 2), expected);
}

TEST(SizeChecks, RefuseNegativeAndOversizedImages) {
  EXPECT_NO_THROW(check_bmp24_size(0, 0, "f"));
  EXPECT_NO_THROW(check_bmp24_size(20000, 20000, "f"));  // 1.2 GB still fits
  // 54 + h * (3w + w % 4) must fit 32 bits.
  EXPECT_THROW(check_bmp24_size(40000, 40000, "f"), ToolFailure);
  EXPECT_THROW(check_bmp24_size(0x7fffffff, 0, "f"), ToolFailure);  // the row alone is too long
  EXPECT_THROW(check_bmp24_size(-1, 1, "f"), ToolFailure);
  EXPECT_THROW(check_bmp24_size(1, -1, "f"), ToolFailure);
  // 122 + 4 × 32767² = 4294705278 fits below 2^32, while 4 × 32768² is 2^32 itself.
  EXPECT_NO_THROW(check_bmp32_size(32767, 32767, "f"));
  EXPECT_THROW(check_bmp32_size(32768, 32768, "f"), ToolFailure);
  // The message carries the path argument given to the check.
  try {
    check_bmp24_size(1, -5, "top.bmp");
  } catch (const ToolFailure& failure) {
    EXPECT_STREQ(failure.what(), "Negative size in top.bmp !\n");
  }
}

// Reads a header from bytes through a file, returning the layout and what was printed.
struct Read {
  ImageLayout layout;
  // Everything written to standard output while the header was read.
  std::string printed;
};

// Capture starts after the file is opened. The Console lives in its own block, so it is gone
// before the captured text is taken. If read_bmp_header throws, the capture stays open for the
// caller to end.
Read read_header(const Bytes& bytes, HeaderCheck check = {}) {
  test::Scratch scratch;
  std::string path = scratch.path("in.bmp");
  test::write_file(path, bytes);
  auto file = InputFile::open(path, "in.bmp");
  testing::internal::CaptureStdout();
  Read read;
  {
    Console console;
    read.layout = read_bmp_header(*file, console, check);
  }
  read.printed = testing::internal::GetCapturedStdout();
  return read;
}

TEST(HeaderReader, TakesPixelsFromTheOffsetFieldWhenItLiesInTheFile) {
  test::Image image = test::solid_image(2, 2, {1, 2, 3});
  Bytes file = test::encode_bmp24(image);
  Read plain = read_header(file);
  EXPECT_EQ(plain.layout.data_offset, 54);
  EXPECT_EQ(plain.printed, "X_size = 2 Y_size = 2 1670万色\n");

  // A 124-byte information header: pixels at 138.
  Bytes larger(file.begin(), file.begin() + 54);
  larger.resize(138, 0);
  larger.insert(larger.end(), file.begin() + 54, file.end());
  test::put_le32(larger, 10, 138);
  test::put_le32(larger, 14, 124);
  EXPECT_EQ(read_header(larger).layout.data_offset, 138);

  // An offset below 54 or beyond the end is not believed: pixels at 54.
  test::put_le32(file, 10, 0);
  EXPECT_EQ(read_header(file).layout.data_offset, 54);
  // 100000 lies far past the end of the 70-byte file.
  test::put_le32(file, 10, 100000);
  EXPECT_EQ(read_header(file).layout.data_offset, 54);
}

TEST(HeaderReader, FourByteFilesReadFrom122WhateverTheirCompressionField) {
  test::Image4 image = test::make_image4(3, 2, [](int c, int r) {
    return test::Pixel4{uint8_t(c), uint8_t(r), 0, 0};
  });
  Bytes file = test::encode_bmp4(image);
  test::put_le32(file, 30, 3);  // standard 32-bit files say "bit fields"
  Read read = read_header(file, {.line = SizeLine::alpha, .bit_count = 32});
  EXPECT_EQ(read.layout.data_offset, 122);
  // 4 × 3 bytes per row, with no padding.
  EXPECT_EQ(read.layout.row_bytes, 12);
  EXPECT_EQ(read.printed, "X_size = 3 Y_size = 2 1670万色(α付き)\n");
}

TEST(HeaderReader, SizeLineVariants) {
  Bytes file = test::encode_bmp24(test::solid_image(4, 1, {}));
  EXPECT_EQ(read_header(file, {.line = SizeLine::infile, .index = 2}).printed,
            "Infile2 X_size = 4 Y_size = 1 1670万色\n");
  EXPECT_EQ(read_header(file, {.line = SizeLine::indexed, .index = 7}).printed,
            "Infile[7] X_size = 4 Y_size = 1 1670万色\n");
  EXPECT_EQ(read_header(file, {.line = SizeLine::none}).printed, "");
}

// Returns the refusal message, or "accepted" if none is thrown. On a throw it ends the capture
// that read_header left open.
std::string refusal(const Bytes& bytes, HeaderCheck check = {}) {
  try {
    read_header(bytes, check);
  } catch (const ToolFailure& failure) {
    testing::internal::GetCapturedStdout();
    return failure.what();
  }
  return "accepted";
}

TEST(HeaderReader, BitCountMessagesFollowTheSizeLineVariant) {
  Bytes file = test::encode_bmp24(test::solid_image(1, 1, {}));
  test::put_le16(file, 28, 8);
  EXPECT_EQ(refusal(file), "このファイルは1670万色タイプではありません\n");
  EXPECT_EQ(refusal(file, {.line = SizeLine::infile, .index = 1}),
            "このファイルは1670万色タイプではありません。(Infile1)\n");
  EXPECT_EQ(refusal(file, {.line = SizeLine::indexed, .index = 3}),
            "このファイルは1670万色タイプではありません。(Infile[3])\n");
  // Only the low 8 bits are compared where a tool says so: 24 + 256 passes.
  test::put_le16(file, 28, 24 + 256);
  EXPECT_EQ(refusal(file), "このファイルは1670万色タイプではありません\n");
  // 280 has 24 as its low byte.
  EXPECT_EQ(refusal(file, {.low_byte_only = true}), "accepted");
}

TEST(HeaderReader, MagicIsTestedOnlyWhereTheToolAsks) {
  Bytes file = test::encode_bmp24(test::solid_image(1, 1, {}));
  // The signature BM becomes BX.
  file[1] = 'X';
  EXPECT_EQ(refusal(file), "Wrong Format !\n");
  EXPECT_EQ(refusal(file, {.magic = false}), "accepted");
}

}  // namespace
}  // namespace bmp
