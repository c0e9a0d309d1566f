// The JSON text of the server's answers, byte for byte as the clients know it:
// compact; every character outside ASCII written as \uXXXX with upper-case hex
// (surrogate pairs above U+FFFF), so the body is pure ASCII whatever charset a
// client assumes; "/" written as "\/"; control characters as \b \t \n \f \r or
// \u00XX; integers without a fraction and floats in their shortest round-trip form
// with "." (NaN and infinities, which JSON lacks, become null).
#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

// Ill-formed UTF-8 inside a string is written as U+FFFD.
std::string WriteJson(const nlohmann::ordered_json& value);
void AppendJson(std::string& out, const nlohmann::ordered_json& value);
