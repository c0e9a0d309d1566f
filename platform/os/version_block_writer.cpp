/*
 * Turns a version record into one byte vector by walking it depth first. EncodeVersionBlock opens
 * nested nodes on a single TWriter, and each node's children are appended by a callback that runs
 * inside the parent's Node call, so a parent can measure itself once its last child is in. The
 * nodes share one output buffer, which Take moves out at the end, leaving the writer spent.
 */
#include "platform/os/version_block_writer.h"

#include <functional>
#include <stdexcept>
#include <string_view>

#include "platform/os/utf16le.h"
#include "platform/os/version_block.h"

using namespace version_block;

namespace {

class TWriter {
 public:
  // Appends one node: header, key, value, then whatever `children` appends, each
  // child starting on a 32-bit boundary. `valueLength` is wValueLength as stored.
  void Node(std::string_view key, std::uint16_t type, const std::vector<std::uint8_t>& value,
            std::size_t valueLength, const std::function<void()>& children = {}) {
    // This padding goes in before `begin` is taken, so it counts towards the enclosing node's
    // length but not towards this node's own.
    Pad();
    const std::size_t begin = out_.size();
    // The length is unknown until the children are written. These two bytes are filled in by index
    // at the end, since appending may move the buffer.
    Put16(0);
    Put16(Checked(valueLength));
    Put16(type);
    PutText(key);
    Pad();
    out_.insert(out_.end(), value.begin(), value.end());
    if (children) children();
    const std::size_t length = out_.size() - begin;
    const std::uint16_t stored = Checked(length);
    out_[begin] = static_cast<std::uint8_t>(stored & 0xFF);
    out_[begin + 1] = static_cast<std::uint8_t>(stored >> 8);
  }

  void TextNode(std::string_view key, std::string_view text) {
    std::vector<std::uint8_t> value = Utf8ToUtf16Le(text);
    // The terminator counts: "1.0" becomes 8 bytes, stored as a value length of 4 units.
    value.push_back(0);
    value.push_back(0);
    Node(key, kTypeText, value, value.size() / 2);
  }

  std::vector<std::uint8_t> Take() { return std::move(out_); }

 private:
  static std::uint16_t Checked(std::size_t n) {
    if (n > kMaxNodeLength) throw std::length_error("version resource node larger than 65535 bytes");
    return static_cast<std::uint16_t>(n);
  }
  void Put16(std::uint16_t v) {
    out_.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out_.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  void PutText(std::string_view text) {
    const auto units = Utf8ToUtf16Le(text);
    out_.insert(out_.end(), units.begin(), units.end());
    Put16(0);
  }
  void Pad() { out_.resize(Align4(out_.size()), 0); }

  std::vector<std::uint8_t> out_;
};

void Append32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

}  // namespace

std::vector<std::uint8_t> EncodeVersionBlock(const TVersionRecord& record) {
  std::vector<std::uint8_t> fixed;
  for (const std::uint32_t word : record.fixed.ToWords()) Append32(fixed, word);

  TWriter w;
  w.Node(kRootKey, kTypeBinary, fixed, fixed.size(), [&] {
    if (!record.stringTables.empty()) {
      w.Node(kStringFileInfoKey, kTypeText, {}, 0, [&] {
        for (const auto& table : record.stringTables) {
          w.Node(table.translation.Text(), kTypeText, {}, 0, [&] {
            for (const auto& [name, value] : table.entries) w.TextNode(name, value);
          });
        }
      });
    }
    if (!record.translations.empty()) {
      std::vector<std::uint8_t> pairs;
      for (const auto& t : record.translations) Append32(pairs, t.Raw());
      // A binary value's length is in bytes: two translations give 8.
      w.Node(kVarFileInfoKey, kTypeText, {}, 0,
             [&] { w.Node(kTranslationKey, kTypeBinary, pairs, pairs.size()); });
    }
  });
  return w.Take();
}
