/*
 * Drives HttpRequestParser with raw bytes and checks the events it returns, the request it builds
 * and the errors it reports. Most tests go through FeedAll, which cuts the input into pieces and
 * offers again whatever the parser left unused. A request with a body first yields Head, and the
 * next Feed has to start at the first unused byte to reach Done. The last two tests call Feed
 * themselves, to look at the parser between Head and Done.
 */
#include "platform/remote/http_request.h"

#include <gtest/gtest.h>

namespace {

using Event = HttpRequestParser::Event;

// Bytes allowed for the request line, the headers and the body, in that order; the expected
// messages below repeat these numbers.
const HttpLimits kLimits{100, 200, 50};

struct Outcome {
  Event event = Event::NeedMore;
  std::size_t used = 0;
  bool head = false;  // a Head event came before
};

// Feeds `bytes` in pieces of `step` bytes (0: all at once), as the network
// delivers them, up to Done, Error or Abandon.
Outcome FeedAll(HttpRequestParser& parser, const std::string& bytes, std::size_t step) {
  Outcome outcome;
  std::size_t at = 0;
  // Head may arrive with the last byte of the input. The second condition then gives the parser
  // one more call, with an empty piece, so that it can go on to its next event.
  while (at < bytes.size() || outcome.event == Event::Head) {
    const std::size_t end = step == 0 ? bytes.size() : std::min(bytes.size(), at + step);
    std::size_t used = 0;
    outcome.event = parser.Feed(std::string_view(bytes).substr(at, end - at), used);
    // Advances by what the parser took, not by the piece: it stops early at Head and at Done, and
    // the rest is offered again. NeedMore has to use at least a byte, or this loop would offer the
    // same piece for ever.
    at += used;
    if (outcome.event == Event::Head) {
      outcome.head = true;
      continue;
    }
    if (outcome.event != Event::NeedMore) break;
  }
  outcome.used = at;
  return outcome;
}

// Each request runs whole, byte by byte and in sevens, so that line ends, chunk sizes and bodies
// are also cut in the middle. In Pipelined the second request's 19 bytes stay unused, even when a
// piece of seven spans both requests.
TEST(HttpRequestParser, ReadsRequestsWhicheverWayTheBytesArrive) {
  const struct {
    const char* name;
    std::string bytes;
    std::string body;
    std::size_t left;  // bytes of a next request not used
  } cases[] = {
      {"NoBody", "GET /a/b/ HTTP/1.1\r\nPragma: dssession=1\r\n\r\n", "", 0},
      {"BlankLinesBefore", "\r\n\r\nGET / HTTP/1.1\r\n\r\n", "", 0},
      {"LengthBody", "POST /p HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello", "hello", 0},
      {"SameLengthTwice", "POST /p HTTP/1.1\r\nContent-Length: 2\r\ncontent-length: 2\r\n\r\nhi", "hi", 0},
      {"Chunked", "POST /p HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3;x=1\r\nabc\r\n2\r\nde\r\n0\r\nT: 1\r\n\r\n",
       "abcde", 0},
      {"Pipelined", "GET /1 HTTP/1.1\r\n\r\nGET /2 HTTP/1.1\r\n\r\n", "", 19},
      {"FoldedHeader", "GET / HTTP/1.1\r\nPragma: a,\r\n  b\r\n\r\n", "", 0},
  };
  for (const auto& c : cases)
    for (std::size_t step : {std::size_t{0}, std::size_t{1}, std::size_t{7}}) {
      SCOPED_TRACE(std::string(c.name) + " step " + std::to_string(step));
      HttpRequestParser parser(kLimits);
      const Outcome outcome = FeedAll(parser, c.bytes, step);
      EXPECT_EQ(outcome.event, Event::Done);
      EXPECT_EQ(c.bytes.size() - outcome.used, c.left);
      EXPECT_EQ(parser.Request().body, c.body);
      // In this table Head is reported just for the requests that have a body; the others go
      // straight to Done.
      EXPECT_EQ(outcome.head, !c.body.empty());
    }
  // The line break and the blanks that open the continuation line become one space, and the header
  // is found whatever the case of its name.
  HttpRequestParser folded(kLimits);
  FeedAll(folded, "GET / HTTP/1.1\r\nPragma: a,\r\n  b\r\n\r\n", 0);
  EXPECT_EQ(folded.Request().HeaderOr("pragma"), "a, b");
}

// Limits apply to sums as well as to single items: ManyHeaders has no long line, but its lines add
// up to 24 + 4 * 45 = 204 bytes, over 200. In ChunksTooLarge the sizes are hexadecimal, 32 + 32 =
// 64 over 50, and the second size line is refused before its data comes. Abandon leaves status 0
// and no message, unlike Error.
TEST(HttpRequestParser, RefusesWhatBreaksALimitOrReadsTwoWays) {
  const struct {
    const char* name;
    // NulInValue contains a zero byte, so it is built with its length, 41; taken as a C string it
    // would end at that byte.
    std::string bytes;
    Event event;
    int status;
    std::string message;
  } cases[] = {
      {"LongLineAfterItsHeaders", "GET /" + std::string(200, 'a') + " HTTP/1.1\r\nPragma: dssession=7\r\n\r\n",
       Event::Error, 414, "The request line is longer than 100 bytes"},
      {"LineBeyondAnyLimit", "GET /" + std::string(100 * 16 + (1 << 20) + 10, 'a'), Event::Abandon, 0, ""},
      {"LongHeader", "GET / HTTP/1.1\r\nX: " + std::string(300, 'a') + "\r\n\r\n", Event::Error, 431,
       "The request headers are longer than 200 bytes"},
      {"ManyHeaders", "GET / HTTP/1.1\r\n" + std::string(10, 'x').append(": 1234567890\r\n") +
                          "A: 1234567890123456789012345678901234567890\r\nB: 1234567890123456789012345678901234567890\r\n"
                          "C: 1234567890123456789012345678901234567890\r\nD: 1234567890123456789012345678901234567890\r\n\r\n",
       Event::Error, 431, "The request headers are longer than 200 bytes"},
      {"MalformedLine", "NONSENSE\r\n\r\n", Event::Error, 400, "Malformed HTTP request line"},
      {"NoMethod", " /a HTTP/1.1\r\n\r\n", Event::Error, 400, "Malformed HTTP request line"},
      {"ControlInTarget", "GET /a\x02" "b HTTP/1.1\r\n\r\n", Event::Error, 400, "Malformed HTTP request line"},
      {"BlankInHeaderName", "GET / HTTP/1.1\r\nContent Length: 1\r\n\r\n", Event::Error, 400, "Malformed HTTP header"},
      {"MalformedHeader", "GET / HTTP/1.1\r\nno colon\r\n\r\n", Event::Error, 400, "Malformed HTTP header"},
      {"BareCrInValue", "GET / HTTP/1.1\r\nX: a\rContent-Length: 5\r\n\r\n", Event::Error, 400,
       "Malformed HTTP header"},
      {"NulInValue", std::string("GET / HTTP/1.1\r\nPragma: dssession=7\0x\r\n\r\n", 41), Event::Error, 400,
       "Malformed HTTP header"},
      {"BareCrInFoldedValue", "GET / HTTP/1.1\r\nX: a\r\n b\rc\r\n\r\n", Event::Error, 400,
       "Malformed HTTP header"},
      {"BodyTooLarge", "POST / HTTP/1.1\r\nContent-Length: 51\r\n\r\n", Event::Error, 413,
       "The request body is larger than 50 bytes"},
      {"ChunksTooLarge", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n20\r\n" + std::string(32, 'a') +
                             "\r\n20\r\n",
       Event::Error, 413, "The request body is larger than 50 bytes"},
      {"BadChunkSize", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", Event::Error, 400,
       "Invalid chunked body"},
      {"TwoLengths", "POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n", Event::Error, 400,
       "Conflicting Content-Length values"},
      {"LengthAndChunked", "POST / HTTP/1.1\r\nContent-Length: 1\r\nTransfer-Encoding: chunked\r\n\r\n", Event::Error,
       400, "Content-Length and Transfer-Encoding together"},
      {"OtherCoding", "POST / HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n", Event::Error, 400,
       "Unsupported Transfer-Encoding"},
      {"SignedLength", "POST / HTTP/1.1\r\nContent-Length: +1\r\n\r\n", Event::Error, 400, "Invalid Content-Length"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HttpRequestParser parser(kLimits);
    const Outcome outcome = FeedAll(parser, c.bytes, 0);
    EXPECT_EQ(outcome.event, c.event);
    EXPECT_EQ(parser.ErrorStatus(), c.status);
    EXPECT_EQ(parser.ErrorMessage(), c.message);
  }
  // The long line's headers were read: its answer carries the session.
  HttpRequestParser parser(kLimits);
  FeedAll(parser, "GET /" + std::string(200, 'a') + " HTTP/1.1\r\nPragma: dssession=7\r\n\r\n", 1);
  EXPECT_EQ(parser.Request().HeaderOr("Pragma"), "dssession=7");
}

// Head leaves the body unused and its length already known, so a caller can answer "Expect:
// 100-continue" before the client sends the body. Request().body stays empty until Done.
TEST(HttpRequestParser, TheHeadComesFirstWithTheDeclaredLength) {
  HttpRequestParser parser(kLimits);
  std::size_t used = 0;
  const std::string bytes = "POST / HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 4\r\n\r\nbody";
  EXPECT_EQ(parser.Feed(bytes, used), Event::Head);
  EXPECT_EQ(bytes.substr(used), "body");
  EXPECT_EQ(parser.DeclaredLength(), 4u);
  EXPECT_TRUE(parser.ExpectsContinue());
  EXPECT_EQ(parser.Request().body, "");
  std::size_t rest = 0;
  EXPECT_EQ(parser.Feed(std::string_view(bytes).substr(used), rest), Event::Done);
  EXPECT_EQ(parser.Request().body, "body");
}

// A declared body's buffer grows with what has arrived: sent slowly (a few
// hundred bytes at a time), it holds the pages written, never its declared
// length; complete, it is the request's body, whole and in order.
TEST(HttpRequestParser, ABodysBufferGrowsWithWhatHasArrived) {
  HttpRequestParser parser(HttpLimits{});
  constexpr std::size_t kDeclared = 10'000'000;
  const std::string head = "POST / HTTP/1.1\r\nContent-Length: " + std::to_string(kDeclared) + "\r\n\r\n";
  std::size_t used = 0;
  ASSERT_EQ(parser.Feed(head, used), Event::Head);
  // What the parser holds for the head alone; it is subtracted below so that the bounds measure
  // the body's buffer.
  const std::size_t headHeld = parser.HeldBytes();
  const std::string piece(700, 'x');
  std::size_t arrived = 0;
  // Ends after 286 pieces, with 200,200 bytes arrived. At each step the buffer may exceed what
  // arrived by a 4096-byte page and 256 bytes at most: after the first piece, between 700 and 5052
  // bytes.
  while (arrived < 200'000) {
    ASSERT_EQ(parser.Feed(piece, used), Event::NeedMore);
    ASSERT_EQ(used, piece.size());
    arrived += piece.size();
    ASSERT_GE(parser.HeldBytes() - headHeld, arrived) << arrived;
    ASSERT_LE(parser.HeldBytes() - headHeld, arrived + 4096 + 256) << arrived;
  }
  EXPECT_EQ(parser.Request().body, "");
  // The remaining 9,799,800 bytes come in one call and use another letter, so the place where 'x'
  // turns into 'y' shows that nothing was lost, repeated or moved when the buffer grew.
  ASSERT_EQ(parser.Feed(std::string(kDeclared - arrived, 'y'), used), Event::Done);
  EXPECT_EQ(parser.Request().body.size(), kDeclared);
  EXPECT_EQ(parser.Request().body.find_first_not_of('x'), arrived);
  EXPECT_EQ(parser.Request().body.find_first_not_of('y', arrived), std::string::npos);
}

}  // namespace
