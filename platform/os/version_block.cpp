/*
 * Walks the tree of nodes in a version resource and returns the values found by path. Parse checks
 * the root and reads the fixed information once; the queries walk the bytes again on each call and
 * keep no index. ParseNode turns an offset into checked bounds, FindChild steps through siblings
 * with it, and FindPath goes down one component at a time. The values handed out are views into
 * the block's own bytes.
 */
#include "platform/os/version_block.h"

#include <algorithm>

#include "platform/os/utf16le.h"

using namespace version_block;

namespace {

using TBytes = std::span<const std::uint8_t>;

// The caller makes sure that at + 1 lies inside the span; nothing is checked here.
std::uint16_t U16(TBytes b, std::size_t at) { return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8)); }
std::uint32_t U32(TBytes b, std::size_t at) { return U16(b, at) | (std::uint32_t{U16(b, at + 2)} << 16); }

// One node located in the block: [begin, end) is the whole node as wLength gives it.
struct TNode {
  std::size_t begin = 0, end = 0;
  std::size_t keyBegin = 0, keyEnd = 0;  // key units without the terminator
  std::size_t valueBegin = 0, valueEnd = 0;
  std::size_t childrenBegin = 0;
  bool isText = false;
};

// The node at `offset`, which must lie entirely before `limit`.
std::optional<TNode> ParseNode(TBytes b, std::size_t offset, std::size_t limit) {
  // The order matters: offset > limit is ruled out before the subtraction, which would otherwise
  // wrap around to a huge unsigned number.
  if (limit > b.size() || offset > limit || limit - offset < kHeaderSize) return std::nullopt;
  const std::size_t length = U16(b, offset);
  if (length < kHeaderSize || length > limit - offset) return std::nullopt;
  TNode n;
  n.begin = offset;
  n.end = offset + length;
  const std::size_t valueLength = U16(b, offset + 2);
  n.isText = U16(b, offset + 4) == kTypeText;

  n.keyBegin = offset + kHeaderSize;
  std::size_t p = n.keyBegin;
  while (p + 2 <= n.end && U16(b, p) != 0) p += 2;
  if (p + 2 > n.end) return std::nullopt;  // key without terminator
  n.keyEnd = p;

  // Alignment counts from the start of the block. In a root at offset 0, the 15 units of
  // VS_VERSION_INFO take bytes 6 to 35 and the terminator 36 and 37, so the value starts at
  // Align4(38) = 40.
  n.valueBegin = std::min(Align4(p + 2), n.end);
  // The stored length counts 16-bit units for text and bytes for binary values.
  const std::size_t valueBytes = n.isText ? valueLength * 2 : valueLength;
  // A value length that reaches past the node is cut at the node's end instead of failing the
  // parse.
  n.valueEnd = n.valueBegin + std::min(valueBytes, n.end - n.valueBegin);
  n.childrenBegin = std::min(Align4(n.valueEnd), n.end);
  return n;
}

bool KeyEquals(TBytes b, const TNode& n, std::string_view name) {
  const std::string key = Utf16LeToUtf8(b.subspan(n.keyBegin, n.keyEnd - n.keyBegin));
  // This form of std::equal takes both ends, so keys of different length do not match.
  return std::equal(key.begin(), key.end(), name.begin(), name.end(), [](char x, char y) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

std::optional<TNode> FindChild(TBytes b, const TNode& parent, std::string_view name) {
  std::size_t offset = parent.childrenBegin;
  while (offset < parent.end) {
    const auto child = ParseNode(b, offset, parent.end);
    // Only a node's own length tells where its next sibling starts, so a malformed one ends the
    // search.
    if (!child) return std::nullopt;
    if (KeyEquals(b, *child, name)) return child;
    // A parsed node is at least kHeaderSize long, so the offset grows on each pass and the loop
    // ends. The alignment may carry it past parent.end, which ends the loop too.
    offset = Align4(child->end);
  }
  return std::nullopt;
}

std::optional<TNode> FindPath(TBytes b, std::string_view subBlock) {
  auto node = ParseNode(b, 0, b.size());
  while (node && !subBlock.empty()) {
    const std::size_t sep = subBlock.find('\\');
    const std::string_view name = subBlock.substr(0, sep);
    subBlock = sep == std::string_view::npos ? std::string_view{} : subBlock.substr(sep + 1);
    // For "\VarFileInfo\Translation" the first component is empty and leaves the root in place;
    // the next two each go down one level.
    if (!name.empty()) node = FindChild(b, *node, name);
  }
  return node;
}

}  // namespace

std::optional<TVersionBlock> TVersionBlock::Parse(std::vector<std::uint8_t> bytes) {
  TVersionBlock block(std::move(bytes));
  const TBytes b = block.bytes_;
  const auto root = ParseNode(b, 0, b.size());
  if (!root || !KeyEquals(b, *root, kRootKey)) return std::nullopt;
  // Must come before the words are read, since U32 does not check its range.
  if (root->valueEnd - root->valueBegin < TFixedFileInfo::kSize) return std::nullopt;
  std::array<std::uint32_t, 13> words{};
  for (std::size_t i = 0; i < words.size(); ++i) words[i] = U32(b, root->valueBegin + 4 * i);
  block.fixed_ = TFixedFileInfo::FromWords(words);
  if (block.fixed_.signature != TFixedFileInfo::kSignature) return std::nullopt;
  return block;
}

std::vector<TVersionTranslation> TVersionBlock::Translations() const {
  std::vector<TVersionTranslation> result;
  const std::string path = "\\" + std::string(kVarFileInfoKey) + "\\" + std::string(kTranslationKey);
  if (const auto value = Query(path)) {
    // A remainder of fewer than four bytes is ignored: a 10-byte value gives two pairs.
    for (std::size_t at = 0; at + 4 <= value->bytes.size(); at += 4)
      result.push_back(TVersionTranslation::FromRaw(U32(value->bytes, at)));
  }
  return result;
}

std::optional<TVersionValue> TVersionBlock::Query(std::string_view subBlock) const {
  const TBytes b = bytes_;
  const auto node = FindPath(b, subBlock);
  if (!node) return std::nullopt;
  return TVersionValue{b.subspan(node->valueBegin, node->valueEnd - node->valueBegin), node->isText};
}

std::optional<std::string> TVersionBlock::QueryText(std::string_view subBlock) const {
  const auto value = Query(subBlock);
  if (!value) return std::nullopt;
  // Counts units up to the first zero; when there is none, the count stops at the last whole unit
  // of the value.
  std::size_t units = 0;
  while (2 * units + 2 <= value->bytes.size() && U16(value->bytes, 2 * units) != 0) ++units;
  return Utf16LeToUtf8(value->bytes.first(2 * units));
}
