// The version block of our own programs. As ELF files they carry no Windows
// version resource, so each program holds the same bytes (a VS_VERSIONINFO tree,
// as EncodeVersionBlock writes it) in the ELF section ".tavenor_version", where a
// reader finds them without running the program.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

inline constexpr const char* kVersionSectionName = ".tavenor_version";

// The section's bytes (at most 65535), or nullopt when `path` is not a readable
// 64-bit little-endian ELF file holding that section. Every offset and size read
// from the file is checked against the file, so a truncated or hostile file gives
// nullopt, never an over-read.
std::optional<std::vector<std::uint8_t>> ReadElfVersionSection(const std::string& path);
