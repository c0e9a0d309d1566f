/*
 * Checks the Base64 encoder and two decoders, one that skips blanks and line breaks and a strict
 * one that refuses them. Known answers fix the alphabet and the padding, and a round trip covers
 * every byte value. Both decoders must throw EConvertError on malformed text.
 */
#include "platform/rtl/base64.h"

#include <gtest/gtest.h>

#include "platform/rtl/exceptions.h"

TEST(Base64, KnownAnswers) {
  // Cases with NUL bytes pass a length, since a plain literal would end at the first NUL. The
  // bytes FB FF BF split into the six-bit values 62, 63, 62, 63, which gives "+/+/".
  struct Case { std::string bytes, text; } cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {std::string("\0\0\0", 3), "AAAA"},
      {"\xFB\xFF\xBF", "+/+/"},
      {std::string("\xFF\0", 2), "/wA="},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EncodeBase64(c.bytes), c.text);
    EXPECT_EQ(DecodeBase64(c.text), c.bytes) << c.text;
  }
}

TEST(Base64, EveryByteRoundTripsOnOneLine) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  // The lengths 256, 255 and 254 leave 1, 0 and 2 bytes after the last full group of three, so the
  // text ends in two, no and one padding characters.
  for (std::size_t len : {all.size(), all.size() - 1, all.size() - 2}) {
    const std::string text = EncodeBase64(all.substr(0, len));
    EXPECT_EQ(text.find_first_of("\r\n "), std::string::npos);
    EXPECT_EQ(DecodeBase64(text), all.substr(0, len));
  }
}

TEST(Base64, IgnoresLineBreaksAndBlanksUnlessStrict) {
  struct Case { const char* text; const char* bytes; } cases[] = {
      {"Zm9v\r\nYmFy\r\n", "foobar"},
      {" Zm9\tvY g==\n", "foob"},
      {"Zm9v YmFy", "foobar"},
      {"Zm9vYmFy\n", "foobar"},
      {" \r\n", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecodeBase64(c.text), c.bytes) << c.text;
    EXPECT_THROW(DecodeBase64Strict(c.text), EConvertError) << c.text;
  }
  EXPECT_EQ(DecodeBase64Strict("Zm9vYg=="), "foob");
  EXPECT_EQ(DecodeBase64Strict(""), "");
}

TEST(Base64, RejectsMalformedText) {
  const char* bad[] = {
      "Zm9",        // length not a multiple of 4
      "Zm9vY",      //
      "Zm9v Y g=",  // 7 significant characters
      "Zm9-",       // URL-safe alphabet is not MIME
      "Zm9v\x80YmE",
      "Zg==Zm9v",   // padding before the end
      "Z===",       // too much padding
      "====",
      "Zm=v",       // data after padding
  };
  for (const char* text : bad) {
    EXPECT_THROW(DecodeBase64(text), EConvertError) << text;
    EXPECT_THROW(DecodeBase64Strict(text), EConvertError) << text;
  }
}
