// What the update check adds to the four-part version record: the later-than
// comparison and the product colour.
#pragma once

#include <cstdint>

#include "service/version.h"

// True when `first` is later than `second`, comparing major, minor, release and
// build in turn. (The numeric key of ComoNumero misorders parts wider than its
// digits, 7.1.0.1000 against 7.1.1.0, and overflows for 22.0.0.1000.)
bool EsPosterior(const TVersion& first, const TVersion& second);

// The colour of the current product as a Windows colour value (low byte red):
// this system names no product of its own, so always 6266376, that is red 8,
// green 158, blue 95.
std::uint32_t ColorPrograma();
