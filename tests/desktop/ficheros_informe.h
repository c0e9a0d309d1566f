// Report files made by the tests: structured-storage files (a small compound-file
// writer, version 3, with a summary-information set or without one) and Office
// packages (zips written with Poco).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct TFlujoCompuesto {
  std::string nombre;  // UTF-8
  std::string datos;
};

// A compound file with these streams in its root storage. Streams below 4096
// bytes live in the mini stream, larger ones in sectors of their own.
std::string EscribirCompuesto(const std::vector<TFlujoCompuesto>& flujos);

// A summary-information property set: the code page (property 1), then each
// text as an 8-bit string property, bytes as given.
std::string ConjuntoResumen(const std::map<std::uint32_t, std::string>& textos, std::uint16_t codePage = 1252);

struct TResumenPrueba {
  std::string title, subject, author, comments, keywords;
};
// A ".rpt" or ".xls" file: a compound file with the summary (UTF-8 texts stored
// in Windows-1252) and a "Contents" stream.
std::string FicheroCompuesto(const TResumenPrueba& resumen);
// An ".xlsx" file whose docProps/core.xml holds the summary's elements.
std::string LibroOffice(const TResumenPrueba& resumen);
// A zip with these entries (deflated).
std::string Zip(const std::map<std::string, std::string>& entradas);
