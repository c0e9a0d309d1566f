// Encodes a version record as a VS_VERSIONINFO tree, laid out as the Windows
// resource compiler does: UTF-16LE keys and texts with their terminators, text
// lengths counted in 16-bit units including the terminator, 32-bit alignment.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/os/version_record.h"

// The resource bytes: VS_VERSION_INFO with the fixed information, then a
// StringFileInfo block when `record.stringTables` is not empty (one StringTable per
// table, keyed by its translation's text), then a VarFileInfo\Translation block
// when `record.translations` is not empty. Raises std::length_error when a node
// would exceed the format's 65535-byte limit.
std::vector<std::uint8_t> EncodeVersionBlock(const TVersionRecord& record);
