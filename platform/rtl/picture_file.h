// Picture files: read by their first bytes, written in the format their name's
// extension gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/rtl/picture_image.h"

// The picture in a file's bytes, recognised by its signature: PNG (the full
// eight bytes), JPEG (FF D8 FF), GIF ("GIF87a", "GIF89a"; the first frame) and
// BMP ("BM"). Raises EInvalidGraphic for anything else and for bytes the chosen
// decoder rejects; the decoders' size bounds apply. Unlike PictureFromStream,
// which reads what the ERP stores in its blobs, this knows GIF and nothing else
// beyond the four.
TRgbaImage ReadPictureFile(std::string_view bytes);

// The size a picture file declares in its header, read through `read(offset,
// count)`, which gives at most `count` bytes from `offset` (fewer at the file's
// end): so much of a file as its header takes, never the whole. The kinds
// ReadPictureFile knows, recognised as it recognises them (JPEG: the frame of its
// first SOF marker; GIF: its logical screen). Raises EInvalidGraphic for any
// other file and for a header that is cut or broken.
struct TPictureSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};
TPictureSize ReadPictureFileSize(const std::function<std::string(std::uint64_t, std::size_t)>& read);

using TPictureEncoder = std::string (*)(TRgbaView);

// The kind of a picture file: the extension of its name (after the last "." that
// follows the last "/"), upper-cased; "" without one.
std::string PictureKind(std::string_view path);
// The writer for a kind: "PNG"; "JPG", "JPE", "JPEG"; "GIF"; "BMP", "DIB".
// nullptr for any other kind.
TPictureEncoder EncoderForKind(std::string_view kind);
