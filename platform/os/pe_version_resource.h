// Finds the version resource (RT_VERSION) of a Windows PE image, PE32 or PE32+,
// without the Windows API: DOS and PE headers, the resource data directory, the
// three-level resource directory (type, name, language; the first name and the
// first language are taken) and the data entry. Every offset, count and size read
// from the image is checked against the image, so a truncated or hostile file
// gives nullopt, never an over-read.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The raw bytes of the version resource (at most 65535, the largest a version
// tree can describe), or nullopt when `image` is not a PE image or has no
// version resource.
std::optional<std::vector<std::uint8_t>> FindPeVersionResource(std::span<const std::uint8_t> image);

// The same for a file, read piecewise (the file is not loaded whole). A missing
// or unreadable file gives nullopt.
std::optional<std::vector<std::uint8_t>> ReadPeVersionResource(const std::string& path);
