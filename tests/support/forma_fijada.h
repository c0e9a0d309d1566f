// The form of a pinned answer file, so that a diff of two answers reads: each
// line of a text that is a JSON answer (its first character '{' or '[') written
// one element per line, one space of indentation a level, a space after each
// key's colon; every other line as it is. Only line breaks and blanks are added,
// never outside the answer's strings removed or inside them changed, so two
// answers that differ in a byte have different forms.
#pragma once

#include <string>
#include <string_view>

std::string FormaFijada(std::string_view texto);
