// A body's chunks, apart from the heaps: its bytes in order, what it holds
// (resident as the system reports it), and every chunk given back at its end
// with its pages (all but a bounded few first pages).
#include "platform/remote/body_buffer.h"

#include <gtest/gtest.h>

#include "platform/remote/http_request.h"
#include "platform/remote/request_budget.h"

namespace {

constexpr std::size_t kChunk = BodyChunks::kChunk;
constexpr std::size_t kPage = 4096;

std::size_t Pages(std::size_t bytes) { return (bytes + kPage - 1) / kPage * kPage; }

std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
  return bytes;
}

TEST(BodyBuffer, KeepsTheBytesInOrderAcrossChunksHoldingThePagesWritten) {
  const struct {
    std::size_t size;
    std::size_t piece;
  } cases[] = {
      {1, 1},
      {700, 700},
      {kChunk - 1, 700},
      {kChunk, kChunk},
      {kChunk + 1, 4096},
      {3 * kChunk + 123, 1},
      {3 * kChunk + 123, kChunk + 17},
      {600'000, 600'000},
  };
  BodyChunks pool;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " in pieces of " + std::to_string(c.piece));
    const std::string bytes = Pattern(c.size);
    BodyBuffer buffer(pool);
    for (std::size_t at = 0; at < bytes.size(); at += c.piece)
      buffer.Append(std::string_view(bytes).substr(at, c.piece));
    EXPECT_EQ(buffer.Size(), c.size);
    const std::size_t chunks = (c.size + kChunk - 1) / kChunk;
    EXPECT_EQ(pool.InUse(), chunks);
    // Only the pages written are resident (beside the first pages of chunks
    // given back before), and they are what it says it holds.
    EXPECT_EQ(pool.Resident(), Pages(c.size) + pool.Warm() * kPage);
    EXPECT_GE(buffer.Held(), Pages(c.size));
    EXPECT_LE(buffer.Held(), Pages(c.size) + 256);
    std::string body = "what was there";
    buffer.MoveTo(body);
    EXPECT_TRUE(body == bytes);
    EXPECT_EQ(buffer.Size(), 0u);
    EXPECT_EQ(pool.InUse(), 0u);
    EXPECT_GE(pool.Warm(), chunks);
    EXPECT_EQ(pool.Resident(), pool.Warm() * kPage);
  }
}

TEST(BodyBuffer, ChunksGoBackWithTheirPagesWhenTheBufferEnds) {
  BodyChunks pool;
  const std::string bytes = Pattern(2 * kChunk + kChunk / 2);
  {
    BodyBuffer first(pool);
    first.Append(bytes);
    EXPECT_EQ(pool.InUse(), 3u);
    BodyBuffer moved(std::move(first));
    EXPECT_EQ(first.Held(), 0u);
    BodyBuffer assigned(pool);
    assigned.Append("replaced");
    assigned = std::move(moved);
    EXPECT_EQ(pool.InUse(), 3u);
    EXPECT_EQ(pool.Warm(), 1u);  // the replaced one's
    EXPECT_EQ(pool.Resident(), Pages(bytes.size()) + kPage);
  }
  // Only their first pages stay, for the next bodies to write into.
  EXPECT_EQ(pool.InUse(), 0u);
  EXPECT_EQ(pool.Warm(), 4u);
  EXPECT_EQ(pool.Resident(), 4 * kPage);
  BodyBuffer again(pool);
  again.Append("x");
  EXPECT_EQ(pool.Resident(), 4 * kPage);
  again.Clear();
  EXPECT_EQ(pool.Resident(), 4 * kPage);
  // Beyond kWarmChunks given back, every page goes.
  std::vector<BodyBuffer> many;
  for (std::size_t i = 0; i < BodyChunks::kWarmChunks + 10; ++i) {
    many.emplace_back(pool);
    many.back().Append(std::string(kPage + 1, 'x'));
  }
  EXPECT_EQ(pool.Resident(), (BodyChunks::kWarmChunks + 10) * 2 * kPage);
  many.clear();
  EXPECT_EQ(pool.InUse(), 0u);
  EXPECT_EQ(pool.Warm(), BodyChunks::kWarmChunks);
  EXPECT_EQ(pool.Resident(), BodyChunks::kWarmChunks * kPage);
}

// A pool told to defer keeps the pages of chunks given back, charged to the
// budget, until they are returned together: when asked, when the oldest has
// waited its time, or at once when they pass the bound.
TEST(BodyBuffer, PagesGivenBackWaitChargedAndGoTogether) {
  using namespace std::chrono_literals;
  constexpr std::size_t kBodies = 45;
  constexpr std::size_t kBody = 2 * kChunk + 5 * kPage;
  constexpr std::size_t kWaiting = kBody - 3 * kPage;  // each chunk keeps its first page
  const struct {
    std::string name;
    std::size_t bound;
    std::chrono::milliseconds hold;
    bool ask;                // ReturnDeferred after the bodies end
    std::size_t left;        // bodies whose pages still wait after the last ended
  } cases[] = {
      {"asked", 64 << 20, 1h, true, 0},
      {"not yet due", 64 << 20, 1h, false, kBodies},
      {"due", 64 << 20, 0ms, false, 0},
      // Every 10th body passes the bound: the ten go, the last five wait.
      {"past the bound", 10 * kWaiting, 1h, false, kBodies % 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BodyChunks pool;
    auto budget = std::make_shared<RequestBudget>(1 << 30);
    pool.Defer(budget, c.bound, c.hold);
    {
      std::vector<BodyBuffer> bodies;
      for (std::size_t i = 0; i < kBodies; ++i) {
        bodies.emplace_back(pool);
        bodies.back().Append(Pattern(kBody));
      }
    }
    if (c.ask) pool.ReturnDeferred();
    pool.ReturnDue();
    EXPECT_EQ(pool.InUse(), 0u);
    EXPECT_EQ(pool.Deferred(), c.left * kWaiting);
    EXPECT_EQ(budget->InUse(), c.left * kWaiting);
    EXPECT_EQ(pool.Resident(), kBodies * 3 * kPage + c.left * kWaiting);
    // Whatever waited goes when asked, and its chunks are taken again.
    pool.ReturnDeferred();
    EXPECT_EQ(budget->InUse(), 0u);
    EXPECT_EQ(pool.Warm(), kBodies * 3);
    EXPECT_EQ(pool.Resident(), kBodies * 3 * kPage);
    BodyBuffer again(pool);
    again.Append(Pattern(kBody));
    EXPECT_EQ(pool.Warm(), kBodies * 3 - 3);
    EXPECT_EQ(pool.Resident(), kBodies * 3 * kPage + kWaiting);
  }
  // Undeferred, what waits goes back uncharged from its budget, and the next
  // ones go at once again.
  BodyChunks pool;
  auto budget = std::make_shared<RequestBudget>(1 << 30);
  pool.Defer(budget, 64 << 20, 1h);
  for (const bool deferred : {true, false}) {
    {
      BodyBuffer one(pool);
      one.Append(Pattern(kBody));
    }
    EXPECT_EQ(budget->InUse(), deferred ? kWaiting : 0u);
    pool.Defer(nullptr, 0, 0ms);
    EXPECT_EQ(budget->InUse(), 0u);
    EXPECT_EQ(pool.Deferred(), 0u);
    EXPECT_EQ(pool.Resident(), 3 * kPage);
  }
}

// A parser's body is in the chunks until it is complete; whether it completes,
// is refused or is left (the connection closed), the chunks go back.
TEST(BodyBuffer, AParsersBodyGivesItsChunksBackWhateverItsEnd) {
  using Event = HttpRequestParser::Event;
  const std::string body = Pattern(150'000);
  const std::string declared = "POST / HTTP/1.1\r\nContent-Length: 150000\r\n\r\n" + body;
  std::string chunked = "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n";
  for (std::size_t at = 0; at < body.size(); at += 70'000) {
    const std::string piece = body.substr(at, 70'000);
    char size[16];
    std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
    chunked += size + piece + "\r\n";
  }
  const struct {
    std::string name;
    std::string bytes;
    Event end;
  } cases[] = {
      {"declared, complete", declared, Event::Done},
      {"chunked, complete", chunked + "0\r\n\r\n", Event::Done},
      {"chunked, refused after its data", chunked + "zz\r\n", Event::Error},
      {"declared, left halfway", declared.substr(0, 100'000), Event::NeedMore},
  };
  BodyChunks pool;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      HttpRequestParser parser(HttpLimits{}, pool);
      Event event = Event::NeedMore;
      std::size_t at = 0;
      while (at < c.bytes.size() && (event == Event::NeedMore || event == Event::Head)) {
        std::size_t used = 0;
        event = parser.Feed(std::string_view(c.bytes).substr(at, 1500), used);
        at += used;
        if (event == Event::NeedMore || event == Event::Head) {
          EXPECT_LE(pool.Resident(), Pages(at) + kPage + pool.Warm() * kPage) << at;  // what arrived, and no more
        }
      }
      EXPECT_EQ(event, c.end);
      if (c.end == Event::Done) {
        EXPECT_TRUE(parser.Request().body == body);
        EXPECT_EQ(pool.InUse(), 0u);
      } else {
        EXPECT_GT(pool.InUse(), 0u);
      }
    }
    EXPECT_EQ(pool.InUse(), 0u);
    EXPECT_EQ(pool.Resident(), pool.Warm() * kPage);
  }
}

}  // namespace
