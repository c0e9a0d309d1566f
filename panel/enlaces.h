// Which addresses the panel hands to the desktop opener from text it did not
// write (release notes, the support link, the notes' address): http and https
// only, so a "file:", "javascript:" or bare-path address opens nothing.
#pragma once

#include <string>

bool EsEnlaceWeb(const std::string& direccion);
