// The document summaries of report files, as five "Name=value" lines in this
// order: Title, Subject, Author, Comments, KeyWords.
//  - Structured-storage files (".rpt", ".xls"): the standard summary-information
//    property set, 8-bit strings converted from the set's code page to UTF-8.
//  - Office packages (".xlsx", ".xlsm"): the elements of "docProps/core.xml",
//    found as text (see Office_GetSummary).
// Values are taken as stored, never trimmed.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/almacen_compuesto.h"

using TLineasResumen = std::vector<std::string>;

// The value of line `nombre` (letter case ignored): the text after its first
// "="; empty when there is no such line.
std::string ValorResumen(const TLineasResumen& lineas, std::string_view nombre);

// The summary-information property set of a structured-storage file.
struct TSummaryInformation {
  std::uint16_t codePage = 1252;
  // String properties by identifier (2 title, 3 subject, 4 author, 5 keywords,
  // 6 comments), in UTF-8.
  std::map<std::uint32_t, std::string> strings;
  std::string Text(std::uint32_t id) const;
};

// nullopt when the file holds no summary set. Raises EStructuredStorage for a
// file that is missing or not a structured storage, and for a damaged set.
std::optional<TSummaryInformation> CRPEGetSummaryInfo(const std::string& fileName);

// The five lines, or none for a file without a summary set. The list is cleared
// only once the file has opened: on EStructuredStorage it keeps its lines.
void CRPEGetSummary(const std::string& fileName, TLineasResumen& list);

// Office package errors: not a zip, no "docProps/core.xml", a core part above
// 1 MiB.
class EOfficeSummary : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Clears the list, then reads "docProps/core.xml" (at most 1 MiB) and takes
// each value as the text between the first opening tag (e.g. "<dc:title>") and
// the first closing tag ("</dc:title>"), tags found without regard to letter
// case, entities left as they are. An opening tag with attributes, or an
// empty-element tag, gives an empty value.
void Office_GetSummary(const std::string& fileName, TLineasResumen& list);
