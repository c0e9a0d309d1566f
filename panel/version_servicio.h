// The installed service's file version, read from its program without running it
// (the version section of our ELF programs, or a PE version resource).
#pragma once

#include <string>

class TServiceControl;

// "major.minor.release.build" of the file version of the service's program
// (TServiceControl::ProgramaServicio, double quotes already removed); the empty
// text when the program is unknown or missing or carries no version.
std::string LeerVersionServicio(const TServiceControl& control);

// The same for a given program file.
std::string VersionFichero(const std::string& programa);
