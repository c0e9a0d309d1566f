// Writes a minimal Windows PE executable whose only section, .rsrc, holds one
// version resource (RT_VERSION, name 1, language of the first translation or
// neutral). It has no code: it exists to carry a version resource that the
// Windows version API, and our reader, can read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/os/version_record.h"

enum class TPeFormat { Pe32, Pe32Plus };

// The image bytes. Raises std::length_error when the record does not fit a
// version resource (see EncodeVersionBlock).
std::vector<std::uint8_t> BuildVersionExe(const TVersionRecord& record, TPeFormat format = TPeFormat::Pe32);

// Writes BuildVersionExe's bytes to `path`, replacing the file. Raises
// std::system_error when the file cannot be written.
void WriteVersionExe(const std::string& path, const TVersionRecord& record, TPeFormat format = TPeFormat::Pe32);
