// TRutasPermitidas: the one gate between a path that a client sends or the ERP
// stores and the files the service reads or writes for it. Only regular files
// below the given root folders pass:
//
//   TRutasPermitidas rutas(mapa, {"/srv/holvane/imagenes"});
//   rutas.Resolver("D:\\Holvane\\Imagenes\\a.png", TOrigenRuta::Cliente);
//
// In order: an empty text, one with a control character or longer than
// kMaxTextoRuta bytes is refused; "\" and "/" both separate names; a path that
// begins with a drive ("D:") or "\\" is the ERP's and is mapped by `mapa` (one
// that no line maps is refused); what is then not absolute is refused (there is
// no current folder); a "." or ".." name is refused as sent, even where the path
// would stay inside; the path must lie below a root, by its text and again with
// its links resolved. All but the last test run before the disk is touched, so a
// refusal never tells whether a file outside the roots exists.
//
// Below a root, a name of a path the ERP stored (typed on Windows) that is missing
// under its exact name is matched without regard to case when exactly one entry
// matches. The file found must be a regular file.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/rutas_windows.h"
#include "platform/os/unique_fd.h"

inline constexpr std::size_t kMaxTextoRuta = 4096;

enum class TOrigenRuta {
  Cliente,  // names are found exactly
  ERP,      // a stored path: a missing name may match another case
};

struct TRutaResuelta {
  enum class TEstado {
    Permitida,    // `ruta` is a regular file below a root
    NoPermitida,  // refused
    NoExiste,     // below a root, but nothing there
  };
  TEstado estado = TEstado::NoPermitida;
  std::filesystem::path ruta;  // Permitida: the file, links resolved
};

class TRutasPermitidas {
 public:
  // Roots that do not exist hold nothing; each is resolved here.
  TRutasPermitidas(TMapaRutasWindows mapa, const std::vector<std::filesystem::path>& raices);

  TRutaResuelta Resolver(std::string_view ruta, TOrigenRuta origen) const;
  // Resolver, then the file opened (TFicheroAbierto): `fichero` is set exactly
  // when `estado` is Permitida; a file gone before it opened is NoExiste.
  struct TFicheroPermitido;
  TFicheroPermitido Abrir(std::string_view ruta, TOrigenRuta origen) const;

 private:
  struct TRaiz {
    std::filesystem::path escrita;   // as given, lexically normal
    std::filesystem::path resuelta;  // links resolved
  };
  TMapaRutasWindows FMapa;
  std::vector<TRaiz> FRaices;
};

// A text that may name a path at all: not empty, no control character, at most
// kMaxTextoRuta bytes.
bool TextoRutaValido(std::string_view ruta);
// A path below a folder that a client names (an article code, a file in its
// folder): a valid text with no "." or ".." name and no drive.
bool RutaRelativaValida(std::string_view ruta);
// A name that names no path: no "\" or "/" and no drive before it.
bool NombreSinRuta(std::string_view nombre);

// A regular file opened for reading; a final link is not followed, so what was
// checked is what is read.
class TFicheroAbierto {
 public:
  // nullopt when `ruta` cannot be opened or is not a regular file.
  static std::optional<TFicheroAbierto> Abrir(const std::filesystem::path& ruta);
  TFicheroAbierto(TFicheroAbierto&& otro) noexcept
      : FFd(otro.FFd.release()), FRuta(std::move(otro.FRuta)), FTamano(otro.FTamano), FModificado(otro.FModificado) {}

  std::uint64_t Tamano() const { return FTamano; }
  // Last write, seconds since the epoch with their fraction.
  std::timespec Modificado() const { return FModificado; }
  // The content, up to the size it had when opened; raises std::system_error
  // naming the file.
  std::string Leer() const;
  // At most `cuantos` bytes from `desde`, within that size.
  std::string LeerParte(std::uint64_t desde, std::size_t cuantos) const;

 private:
  TFicheroAbierto(int fd, std::filesystem::path ruta) : FFd(fd), FRuta(std::move(ruta)) {}
  TUniqueFd FFd;
  std::filesystem::path FRuta;
  std::uint64_t FTamano = 0;
  std::timespec FModificado{};
};

struct TRutasPermitidas::TFicheroPermitido {
  TRutaResuelta::TEstado estado = TRutaResuelta::TEstado::NoPermitida;
  std::filesystem::path ruta;
  std::optional<TFicheroAbierto> fichero;
};
