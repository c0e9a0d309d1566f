/*
 * Checks how a content coding is chosen from a request's header text, and that what Compress packs
 * comes back byte for byte through Inflate.
 */
#include "platform/remote/http_compression.h"

#include <gtest/gtest.h>

#include "remote_test_support.h"

namespace {

// The weights decide before the order: "gzip;q=0.2, deflate;q=0.8" gives Deflate, and q=0 rules a
// coding out. With equal weights or "*" Gzip wins, and an unknown name such as "br" falls back to
// Identity.
TEST(ChooseCoding, OnlyWhatTheRequestAsksFor) {
  const struct {
    const char* header;
    ContentCoding coding;
  } cases[] = {
      {"", ContentCoding::Identity},
      {"identity", ContentCoding::Identity},
      {"gzip", ContentCoding::Gzip},
      {"GZIP", ContentCoding::Gzip},
      {"gzip, deflate", ContentCoding::Gzip},
      {"deflate", ContentCoding::Deflate},
      {"gzip;q=0, deflate", ContentCoding::Deflate},
      {"gzip;q=0.2, deflate;q=0.8", ContentCoding::Deflate},
      {"gzip; q=0, deflate; q=0", ContentCoding::Identity},
      {"*", ContentCoding::Gzip},
      {"*;q=0, identity", ContentCoding::Identity},
      {"br", ContentCoding::Identity},
  };
  for (const auto& c : cases) EXPECT_EQ(ChooseCoding(c.header), c.coding) << c.header;
}

TEST(Compress, RoundTrips) {
  std::string body;
  // Repetitive text, so that both codings must make it strictly smaller.
  for (int i = 0; i < 500; ++i) body += "{\"CODE\":\"A" + std::to_string(i) + "\"},";
  for (const ContentCoding coding : {ContentCoding::Gzip, ContentCoding::Deflate}) {
    const std::string packed = Compress(body, coding);
    EXPECT_LT(packed.size(), body.size());
    EXPECT_EQ(Inflate(packed), body);
  }
  EXPECT_EQ(Compress(body, ContentCoding::Identity), body);
  EXPECT_EQ(static_cast<unsigned char>(Compress(body, ContentCoding::Gzip)[0]), 0x1f);  // gzip magic
}

}  // namespace
