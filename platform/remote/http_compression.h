// Standard HTTP compression of answers, offered only to a request that asks for it
// (the mobile clients send "Accept-Encoding: identity" and get plain bodies).
#pragma once

#include <string>
#include <string_view>

enum class ContentCoding { Identity, Gzip, Deflate };

// The coding to answer with for an Accept-Encoding header: gzip when acceptable,
// else deflate, else identity. A q-value of 0 refuses a coding; "*" stands for any
// coding not named. An empty or absent header gives identity.
ContentCoding ChooseCoding(std::string_view accept_encoding);

// "gzip" / "deflate" (zlib stream, as HTTP's "deflate" means); empty for identity.
const char* CodingName(ContentCoding coding);

// `body` compressed with `coding` (identity returns it as it is).
std::string Compress(std::string_view body, ContentCoding coding);
