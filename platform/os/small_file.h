// Whole-file reads and replacing writes for the small text files of the service's
// platform layer: /proc entries, pid and state files, the systemd unit; the replacing
// write also serves the picture thumbnails, which a reader may fetch meanwhile.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The whole content of `path`, read to the end (files under /proc report a size of
// 0, so the size is not trusted). nullopt when it cannot be opened or read; then
// *error, when given, receives the errno.
std::optional<std::string> ReadSmallFile(const std::filesystem::path& path, int* error = nullptr);

// Replaces `path` with `text` in one step: writes a temporary file in the same
// folder, gives it exactly `mode` and renames it over `path`, so a
// reader sees the old content or the new one, never a part. The folder must exist.
// Raises std::system_error naming the path on failure; the temporary file is
// removed then.
void ReplaceSmallFile(const std::filesystem::path& path, std::string_view text, unsigned mode = 0644);
