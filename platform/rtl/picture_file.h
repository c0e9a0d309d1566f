// Picture files: read by their first bytes, written in the format their name's
// extension gives.
#pragma once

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

using TPictureEncoder = std::string (*)(TRgbaView);

// The kind of a picture file: the extension of its name (after the last "." that
// follows the last "/"), upper-cased; "" without one.
std::string PictureKind(std::string_view path);
// The writer for a kind: "PNG"; "JPG", "JPE", "JPEG"; "GIF"; "BMP", "DIB".
// nullptr for any other kind.
TPictureEncoder EncoderForKind(std::string_view kind);
