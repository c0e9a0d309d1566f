// A version resource (VS_VERSIONINFO tree) held in memory and queried by sub-block
// path, the way the Windows version API does. Every length and offset in the tree
// is checked against the block, so any byte content is safe to parse and query.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/version_record.h"

// Layout constants shared with the writer: every node starts with wLength,
// wValueLength and wType (16 bits each), then its UTF-16LE key with a zero
// terminator; value and children start on 32-bit boundaries of the block.
namespace version_block {
inline constexpr std::size_t kHeaderSize = 6;
inline constexpr std::uint16_t kTypeBinary = 0;
inline constexpr std::uint16_t kTypeText = 1;
inline constexpr std::size_t kMaxNodeLength = 0xFFFF;
inline constexpr std::string_view kRootKey = "VS_VERSION_INFO";
inline constexpr std::string_view kStringFileInfoKey = "StringFileInfo";
inline constexpr std::string_view kVarFileInfoKey = "VarFileInfo";
inline constexpr std::string_view kTranslationKey = "Translation";
constexpr std::size_t Align4(std::size_t offset) { return (offset + 3) & ~std::size_t{3}; }
}  // namespace version_block

// The value of one node. `bytes` points into the block and lives as long as it.
struct TVersionValue {
  std::span<const std::uint8_t> bytes;
  bool isText = false;  // wType 1: UTF-16LE text
};

class TVersionBlock {
 public:
  // Takes the raw resource bytes. nullopt unless the root node is VS_VERSION_INFO
  // and carries a VS_FIXEDFILEINFO with its signature.
  static std::optional<TVersionBlock> Parse(std::vector<std::uint8_t> bytes);

  const TFixedFileInfo& FixedInfo() const { return fixed_; }

  // The VarFileInfo\Translation pairs in stored order; empty when there are none.
  std::vector<TVersionTranslation> Translations() const;

  // The value at a sub-block path: "\" is the root (the fixed file information),
  // "\VarFileInfo\Translation", "\StringFileInfo\0C0A04E4\CompanyName". Keys match
  // regardless of ASCII case; empty path components are skipped. nullopt when a
  // key is missing.
  std::optional<TVersionValue> Query(std::string_view subBlock) const;

  // The value at `subBlock` read as UTF-16LE text up to its first zero, as UTF-8.
  std::optional<std::string> QueryText(std::string_view subBlock) const;

  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

 private:
  explicit TVersionBlock(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

  std::vector<std::uint8_t> bytes_;
  TFixedFileInfo fixed_;
};
