#include "platform/os/pe_version_writer.h"

#include <cerrno>
#include <fstream>
#include <system_error>

#include "platform/os/version_block_writer.h"

namespace {

constexpr std::uint32_t kFileAlignment = 0x200;
constexpr std::uint32_t kSectionAlignment = 0x1000;
constexpr std::uint32_t kPeOffset = 0x40;  // right after the DOS header, no stub
constexpr std::uint32_t kRsrcRva = kSectionAlignment;
constexpr std::uint16_t kRtVersion = 16;
constexpr std::uint16_t kVersionResourceName = 1;

std::uint32_t AlignUp(std::uint32_t value, std::uint32_t alignment) {
  return (value + alignment - 1) / alignment * alignment;
}

class TImageWriter {
 public:
  void U8(std::uint8_t v) { out_.push_back(v); }
  void U16(std::uint16_t v) {
    U8(static_cast<std::uint8_t>(v));
    U8(static_cast<std::uint8_t>(v >> 8));
  }
  void U32(std::uint32_t v) {
    U16(static_cast<std::uint16_t>(v));
    U16(static_cast<std::uint16_t>(v >> 16));
  }
  void U64(std::uint64_t v) {
    U32(static_cast<std::uint32_t>(v));
    U32(static_cast<std::uint32_t>(v >> 32));
  }
  void Bytes(const std::vector<std::uint8_t>& b) { out_.insert(out_.end(), b.begin(), b.end()); }
  void Name8(const char* name) {
    std::size_t i = 0;
    for (; name[i] != '\0' && i < 8; ++i) U8(static_cast<std::uint8_t>(name[i]));
    for (; i < 8; ++i) U8(0);
  }
  void PadTo(std::size_t size) { out_.resize(size, 0); }
  std::size_t Size() const { return out_.size(); }
  std::vector<std::uint8_t> Take() { return std::move(out_); }

  // A resource directory with a single ID entry.
  void ResourceDirectory(std::uint16_t id, std::uint32_t offsetToData) {
    U32(0);  // Characteristics
    U32(0);  // TimeDateStamp
    U16(0);  // MajorVersion
    U16(0);  // MinorVersion
    U16(0);  // NumberOfNamedEntries
    U16(1);  // NumberOfIdEntries
    U32(id);
    U32(offsetToData);
  }

 private:
  std::vector<std::uint8_t> out_;
};

// The .rsrc section: type, name and language directories, the data entry, then
// the version resource.
std::vector<std::uint8_t> BuildResourceSection(const TVersionRecord& record) {
  constexpr std::uint32_t kSubdirectory = 0x80000000;
  constexpr std::uint32_t kDirectorySize = 16 + 8;
  constexpr std::uint32_t kDataEntryOffset = 3 * kDirectorySize;
  constexpr std::uint32_t kDataOffset = kDataEntryOffset + 16;
  const std::vector<std::uint8_t> version = EncodeVersionBlock(record);
  const std::uint16_t language = record.translations.empty() ? 0 : record.translations.front().language;

  TImageWriter w;
  w.ResourceDirectory(kRtVersion, kSubdirectory | kDirectorySize);
  w.ResourceDirectory(kVersionResourceName, kSubdirectory | (2 * kDirectorySize));
  w.ResourceDirectory(language, kDataEntryOffset);
  w.U32(kRsrcRva + kDataOffset);  // OffsetToData (an RVA)
  w.U32(static_cast<std::uint32_t>(version.size()));
  w.U32(0);  // CodePage
  w.U32(0);  // Reserved
  w.Bytes(version);
  return w.Take();
}

}  // namespace

std::vector<std::uint8_t> BuildVersionExe(const TVersionRecord& record, TPeFormat format) {
  const bool plus = format == TPeFormat::Pe32Plus;
  const std::vector<std::uint8_t> rsrc = BuildResourceSection(record);
  const auto rsrcSize = static_cast<std::uint32_t>(rsrc.size());
  const std::uint32_t rsrcRawSize = AlignUp(rsrcSize, kFileAlignment);
  const std::uint16_t optionalHeaderSize = plus ? 240 : 224;
  const std::uint32_t headersSize =
      AlignUp(kPeOffset + 4 + 20 + optionalHeaderSize + 40, kFileAlignment);

  TImageWriter w;
  // DOS header: only the magic and the PE header's offset matter.
  w.U16(0x5A4D);
  w.PadTo(0x3C);
  w.U32(kPeOffset);

  // PE signature and COFF header.
  w.U32(0x00004550);
  w.U16(plus ? 0x8664 : 0x014C);  // Machine: x64 or i386
  w.U16(1);                        // NumberOfSections
  w.U32(0);                        // TimeDateStamp: 0 keeps the output reproducible
  w.U32(0);                        // PointerToSymbolTable
  w.U32(0);                        // NumberOfSymbols
  w.U16(optionalHeaderSize);
  // Characteristics: relocations stripped, executable, then 32-bit machine or
  // large-address aware.
  w.U16(plus ? 0x0023 : 0x0103);

  // Optional header.
  w.U16(plus ? 0x20B : 0x10B);
  w.U8(14);         // MajorLinkerVersion
  w.U8(0);          // MinorLinkerVersion
  w.U32(0);         // SizeOfCode
  w.U32(rsrcRawSize);  // SizeOfInitializedData
  w.U32(0);         // SizeOfUninitializedData
  w.U32(0);         // AddressOfEntryPoint: no code
  w.U32(kRsrcRva);  // BaseOfCode
  if (plus) {
    w.U64(0x140000000);  // ImageBase
  } else {
    w.U32(kRsrcRva);   // BaseOfData
    w.U32(0x400000);   // ImageBase
  }
  w.U32(kSectionAlignment);
  w.U32(kFileAlignment);
  w.U16(6);  // MajorOperatingSystemVersion
  w.U16(0);
  w.U16(0);  // MajorImageVersion
  w.U16(0);
  w.U16(6);  // MajorSubsystemVersion
  w.U16(0);
  w.U32(0);  // Win32VersionValue
  w.U32(kRsrcRva + AlignUp(rsrcSize, kSectionAlignment));  // SizeOfImage
  w.U32(headersSize);
  w.U32(0);  // CheckSum
  w.U16(2);  // Subsystem: Windows GUI
  w.U16(0);  // DllCharacteristics
  for (const std::uint64_t size : {0x100000ull, 0x1000ull, 0x100000ull, 0x1000ull}) {  // stack, heap
    if (plus)
      w.U64(size);
    else
      w.U32(static_cast<std::uint32_t>(size));
  }
  w.U32(0);   // LoaderFlags
  w.U32(16);  // NumberOfRvaAndSizes
  for (int i = 0; i < 16; ++i) {
    const bool resources = i == 2;
    w.U32(resources ? kRsrcRva : 0);
    w.U32(resources ? rsrcSize : 0);
  }

  // Section table.
  w.Name8(".rsrc");
  w.U32(rsrcSize);     // VirtualSize
  w.U32(kRsrcRva);     // VirtualAddress
  w.U32(rsrcRawSize);  // SizeOfRawData
  w.U32(headersSize);  // PointerToRawData
  w.U32(0);            // PointerToRelocations
  w.U32(0);            // PointerToLinenumbers
  w.U16(0);            // NumberOfRelocations
  w.U16(0);            // NumberOfLinenumbers
  w.U32(0x40000040);   // initialised data, readable

  w.PadTo(headersSize);
  w.Bytes(rsrc);
  w.PadTo(headersSize + rsrcRawSize);
  return w.Take();
}

void WriteVersionExe(const std::string& path, const TVersionRecord& record, TPeFormat format) {
  const std::vector<std::uint8_t> image = BuildVersionExe(record, format);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  if (out) out.close();
  if (!out) throw std::system_error(errno ? errno : EIO, std::generic_category(), "cannot write " + path);
}
