// A reader of structured-storage (compound) files, the container of Crystal
// Reports ".rpt" files and of ".xls" workbooks: header, FAT with its DIFAT,
// directory, mini stream. Only streams of the root storage are read.
//
// Bounded: every sector number is checked against the file's size, a chain is
// never longer than the file has sectors (a loop is an error), and a stream's
// size must fit its chain. The file is read piecewise, never loaded whole.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/unique_fd.h"

// A file that cannot be opened, or is not (or no longer is) a structured storage.
class EStructuredStorage : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TAlmacenCompuesto {
 public:
  // Opens the file read-only and reads its header, FAT and directory. Raises
  // EStructuredStorage.
  explicit TAlmacenCompuesto(const std::string& path);

  // The bytes of the stream of that name (UTF-8, exact) directly in the root
  // storage; nullopt when there is none. Raises EStructuredStorage for a stream
  // whose chain does not hold it.
  std::optional<std::string> LeerFlujo(std::string_view nombre) const;

 private:
  struct TEntrada {
    std::string nombre;
    std::uint8_t tipo = 0;
    std::uint32_t izquierda = 0, derecha = 0, hijo = 0;
    std::uint32_t inicio = 0;
    std::uint64_t tamano = 0;
  };

  [[noreturn]] void Fallo(const std::string& por) const;
  std::string LeerSector(std::uint32_t sector) const;
  // The sectors of a chain, from `inicio` through `tabla`, at most `limite` long.
  std::vector<std::uint32_t> Cadena(std::uint32_t inicio, const std::vector<std::uint32_t>& tabla,
                                    std::uint64_t limite) const;
  std::string LeerCadena(std::uint32_t inicio, std::uint64_t tamano) const;
  void LeerFat(const std::string& cabecera);
  void LeerDirectorio(std::uint32_t inicio);
  void LeerMini(const std::string& cabecera);

  std::string FRuta;
  TUniqueFd FFd;
  std::uint64_t FTamanoFichero = 0;
  std::uint32_t FTamanoSector = 512;
  std::uint32_t FSectores = 0;  // whole sectors after the header
  std::uint32_t FCorteMini = 4096;
  std::vector<std::uint32_t> FFat;
  std::vector<std::uint32_t> FMiniFat;
  std::string FMiniFlujo;
  std::vector<TEntrada> FDirectorio;
};
