// The version record compiled into our programs (from the project version), which
// stands in for the version resource of the running executable.
#pragma once

#include "platform/os/version_record.h"

// File and product version = the project version; one string table under the
// single translation 0C0A04E4 with CompanyName, FileDescription, FileVersion,
// InternalName, LegalCopyright, OriginalFileName, ProductName, ProductVersion and
// DBMinVersion (the lowest company-database version the service accepts).
const TVersionRecord& ProgramVersionRecord();
