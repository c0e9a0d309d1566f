// UUE (Unix-to-Unix encoding) of a byte string alone, without the "begin" and
// "end" lines: the form in which the settings file stores passwords.
//
// Each line carries up to 45 bytes: a length character chr(32 + n), then four
// characters chr(32 + six bits) for every three bytes (the last group filled
// with zero bits). The six-bit value 0 is written as the fill character: blank
// (what the control panel writes) or grave accent "`". Lines are joined by CRLF.
#pragma once

#include <string>
#include <string_view>

// `fill` is ' ' or '`'. Empty bytes give an empty text.
std::string EncodeUUE(std::string_view bytes, char fill = ' ');

// Reads a character as (c - 32) & 63, so both fills decode to 0. Lines may end in
// CRLF or LF; empty lines are skipped. A line shorter than its length character
// asks for is read as if its trailing blank fill had been trimmed (ini readers
// drop trailing blanks): the missing characters count as 0. Raises EConvertError
// for a character outside 32..96, or a line with more characters than its
// length character allows.
std::string DecodeUUE(std::string_view text);
