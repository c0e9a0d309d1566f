// Answer texts set aside once sent and written into again by the next large
// answer: which are kept, within what bound, and which one a text is given.
#include "platform/remote/heap.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr std::size_t kKB = 1 << 10;
constexpr std::size_t kMB = 1 << 20;

// A text of `capacity` bytes holding `content`.
std::string Text(std::size_t capacity, const char* content = "[{") {
  std::string text;
  text.reserve(capacity);
  text = content;
  return text;
}

class AnswerTexts : public ::testing::Test {
 protected:
  void SetUp() override { heap::FreeTextsAside(); }
  void TearDown() override { heap::FreeTextsAside(); }
};

TEST_F(AnswerTexts, OnlyTextsMappedOnTheirOwnAreKeptAndWithinTheBound) {
  const struct {
    const char* name;
    std::vector<std::size_t> capacities;  // set aside in this order
    std::size_t kept;                     // bytes aside after them, at least
    std::size_t at_most;
  } cases[] = {
      {"a text the heaps hold", {64 * kKB}, 0, 0},
      {"a text of its own mapping", {1 * kMB}, 1 * kMB, 1 * kMB + kKB},
      {"a text larger than all may keep", {heap::kKeptTexts + kMB}, 0, 0},
      {"texts past the bound are freed", {1536 * kKB, 1536 * kKB, 1536 * kKB}, 3 * kMB, 3 * kMB + kKB},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::size_t capacity : c.capacities) {
      std::string text = Text(capacity);
      heap::SetTextAside(text);
      EXPECT_TRUE(text.empty());
    }
    EXPECT_GE(heap::TextsAside(), c.kept);
    EXPECT_LE(heap::TextsAside(), c.at_most);
    EXPECT_LE(heap::TextsAside(), heap::kKeptTexts);
    heap::FreeTextsAside();
    EXPECT_EQ(heap::TextsAside(), 0u);
  }
}

TEST_F(AnswerTexts, ATextIsGivenTheSmallestKeptBlockThatHoldsItWithWhatItHeld) {
  std::string large = Text(2 * kMB), small = Text(1 * kMB);
  const char* const large_block = large.data();
  const char* const small_block = small.data();
  heap::SetTextAside(large);
  heap::SetTextAside(small);

  std::string tiny = "[";
  EXPECT_FALSE(heap::ReserveText(tiny, 4 * kKB));  // the heaps give it room
  EXPECT_GE(tiny.capacity(), 4 * kKB);

  std::string first = "[{\"a\":1}";
  EXPECT_TRUE(heap::ReserveText(first, 600 * kKB));
  EXPECT_EQ(first.data(), small_block);
  EXPECT_EQ(first, "[{\"a\":1}");

  std::string second = "[";
  EXPECT_FALSE(heap::ReserveText(second, 3 * kMB));  // none holds it: a block of its own
  EXPECT_GE(second.capacity(), 3 * kMB);

  EXPECT_FALSE(heap::ReserveText(second, 1536 * kKB));  // it holds that already: nothing taken
  std::string third = "[";
  EXPECT_TRUE(heap::ReserveText(third, 1536 * kKB));
  EXPECT_EQ(third.data(), large_block);
  EXPECT_EQ(heap::TextsAside(), 0u);
}

TEST_F(AnswerTexts, ReturningFreeMemoryFreesTheTextsAside) {
  std::string text = Text(1 * kMB);
  heap::SetTextAside(text);
  ASSERT_GT(heap::TextsAside(), 0u);
  heap::ReturnFreeMemory();
  EXPECT_EQ(heap::TextsAside(), 0u);
  std::string next = "[";
  EXPECT_FALSE(heap::ReserveText(next, 512 * kKB));
}

}  // namespace
