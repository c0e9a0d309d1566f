/*
 * Opens a structured storage (compound) file read-only and returns the contents of streams held
 * directly under its root. The constructor checks the header and then loads the FAT, the directory
 * and the mini stream with its own table, in that order, because each step needs the one before.
 * LeerFlujo searches the loaded directory and follows the stream's chain, through the FAT for
 * large streams and through the mini FAT for small ones. Sizes, sector numbers and chains are
 * checked against the file as they are used, and a mismatch ends in Fallo, which throws
 * EStructuredStorage with the path.
 */
#include "desktop/almacen_compuesto.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <span>

#include "platform/os/utf16le.h"

namespace {

// Values from kMaxSector up are not sector numbers; kFinCadena closes a chain and kLibre marks an
// unused entry.
constexpr std::uint32_t kLibre = 0xFFFFFFFF, kFinCadena = 0xFFFFFFFE, kMaxSector = 0xFFFFFFFA;
constexpr std::uint32_t kSinEntrada = 0xFFFFFFFF;
constexpr std::uint8_t kTipoFlujo = 2, kTipoRaiz = 5;
constexpr std::size_t kCabecera = 512, kEntrada = 128, kMiniSector = 64;
constexpr std::string_view kFirma = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

// Little-endian read. The casts to unsigned char keep bytes from 0x80 up from being sign-extended
// into the high half. There is no bounds check, so callers must pass offsets that lie inside the
// block.
std::uint16_t U16(std::string_view d, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(d[at]) | static_cast<unsigned char>(d[at + 1]) << 8);
}
std::uint32_t U32(std::string_view d, std::size_t at) {
  return U16(d, at) | static_cast<std::uint32_t>(U16(d, at + 2)) << 16;
}
std::uint64_t U64(std::string_view d, std::size_t at) {
  return U32(d, at) | static_cast<std::uint64_t>(U32(d, at + 4)) << 32;
}

}  // namespace

void TAlmacenCompuesto::Fallo(const std::string& por) const {
  throw EStructuredStorage(FRuta + ": " + por);
}

TAlmacenCompuesto::TAlmacenCompuesto(const std::string& path)
    : FRuta(path), FFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
  if (FFd.get() < 0) Fallo(std::string("cannot be opened: ") + std::strerror(errno));
  struct stat info {};
  if (::fstat(FFd.get(), &info) != 0 || !S_ISREG(info.st_mode)) Fallo("not a file");
  FTamanoFichero = static_cast<std::uint64_t>(info.st_size);
  if (FTamanoFichero < kCabecera) Fallo("not a structured storage file");
  std::string cabecera(kCabecera, '\0');
  if (::pread(FFd.get(), cabecera.data(), kCabecera, 0) != static_cast<ssize_t>(kCabecera) ||
      cabecera.substr(0, 8) != kFirma)
    Fallo("not a structured storage file");
  const std::uint16_t version = U16(cabecera, 26), desplazamiento = U16(cabecera, 30);
  if (U16(cabecera, 28) != 0xFFFE || !((version == 3 && desplazamiento == 9) || (version == 4 && desplazamiento == 12)) ||
      U16(cabecera, 32) != 6)
    Fallo("unsupported structured storage header");
  FTamanoSector = 1u << desplazamiento;
  // Version 4 keeps its 4096-byte header sector; sectors count from the first one after it.
  const std::uint64_t datos = FTamanoFichero > FTamanoSector ? FTamanoFichero - FTamanoSector : 0;
  // A partial sector at the end is not counted: 2000 bytes with 512-byte sectors give (2000 - 512)
  // / 512 = 2. The later range checks rest on this number.
  FSectores = static_cast<std::uint32_t>(std::min<std::uint64_t>(datos / FTamanoSector, kMaxSector));
  FCorteMini = U32(cabecera, 56);
  LeerFat(cabecera);
  LeerDirectorio(U32(cabecera, 48));
  LeerMini(cabecera);
}

std::string TAlmacenCompuesto::LeerSector(std::uint32_t sector) const {
  if (sector >= FSectores) Fallo("sector beyond the end of the file");
  std::string bytes(FTamanoSector, '\0');
  // The + 1 skips the header: sector 0 starts at byte 512 with 512-byte sectors, and at 4096 with
  // 4096-byte ones.
  const off_t at = static_cast<off_t>((std::uint64_t{sector} + 1) * FTamanoSector);
  if (::pread(FFd.get(), bytes.data(), FTamanoSector, at) != static_cast<ssize_t>(FTamanoSector))
    Fallo("cannot read a sector");
  return bytes;
}

// Lists the sectors from `inicio` to the end mark; starting at the mark gives an empty chain. The
// range test must precede the look-up in `visto`, and it also rejects free entries, whose value
// lies beyond the table. The loop test guarantees an end on a circular chain.
std::vector<std::uint32_t> TAlmacenCompuesto::Cadena(std::uint32_t inicio, const std::vector<std::uint32_t>& tabla,
                                                     std::uint64_t limite) const {
  std::vector<std::uint32_t> cadena;
  std::vector<bool> visto(tabla.size());
  for (std::uint32_t s = inicio; s != kFinCadena;) {
    if (s >= tabla.size()) Fallo("sector chain beyond its table");
    if (visto[s]) Fallo("sector chain loops");
    if (cadena.size() >= limite) Fallo("sector chain longer than the file");
    visto[s] = true;
    cadena.push_back(s);
    s = tabla[s];
  }
  return cadena;
}

void TAlmacenCompuesto::LeerFat(const std::string& cabecera) {
  const std::uint32_t porSector = FTamanoSector / 4;
  const std::uint32_t sectoresFat = U32(cabecera, 44);
  // Bounds the loops and the memory reserved below before the count from the header is used.
  if (sectoresFat > FSectores) Fallo("FAT larger than the file");
  std::vector<std::uint32_t> sectores;
  // The header has room for 109 FAT sector numbers: 76 + 109 * 4 = 512, its full length.
  for (std::size_t i = 0; i < 109 && sectores.size() < sectoresFat; ++i) sectores.push_back(U32(cabecera, 76 + i * 4));
  // Further FAT sectors are listed by the DIFAT chain.
  std::uint32_t difat = U32(cabecera, 68);
  for (std::uint32_t pasos = 0; sectores.size() < sectoresFat; ++pasos) {
    // An end or free mark here means the list ran out before all FAT sectors were named. Counting
    // the steps stops a DIFAT chain that loops.
    if (difat >= kMaxSector || pasos >= FSectores) Fallo("DIFAT shorter than the FAT");
    const std::string bloque = LeerSector(difat);
    // The last entry of a DIFAT sector is the number of the next one, so a 512-byte sector lists
    // 127 FAT sectors, not 128.
    for (std::uint32_t i = 0; i + 1 < porSector && sectores.size() < sectoresFat; ++i) sectores.push_back(U32(bloque, i * 4));
    difat = U32(bloque, (porSector - 1) * 4);
  }
  FFat.reserve(std::size_t{sectoresFat} * porSector);
  for (std::uint32_t s : sectores) {
    const std::string bloque = LeerSector(s);
    for (std::uint32_t i = 0; i < porSector; ++i) FFat.push_back(U32(bloque, i * 4));
  }
  // Entries for sectors the file does not hold are cut off.
  if (FFat.size() > FSectores) FFat.resize(FSectores);
}

std::string TAlmacenCompuesto::LeerCadena(std::uint32_t inicio, std::uint64_t tamano) const {
  const std::vector<std::uint32_t> cadena = Cadena(inicio, FFat, FSectores);
  // Checked before reserving, so a false size in the directory fails here instead of asking for
  // that much memory.
  if (tamano > std::uint64_t{cadena.size()} * FTamanoSector) Fallo("stream larger than its sectors");
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(tamano));
  for (std::uint32_t s : cadena) {
    if (bytes.size() >= tamano) break;
    bytes += LeerSector(s);
  }
  // Drops the padding of the last sector: a 1000-byte stream is read as two 512-byte sectors and
  // cut from 1024 to 1000.
  bytes.resize(static_cast<std::size_t>(tamano));
  return bytes;
}

void TAlmacenCompuesto::LeerDirectorio(std::uint32_t inicio) {
  const std::vector<std::uint32_t> cadena = Cadena(inicio, FFat, FSectores);
  for (std::uint32_t s : cadena) {
    const std::string bloque = LeerSector(s);
    for (std::size_t at = 0; at + kEntrada <= bloque.size(); at += kEntrada) {
      const std::string_view e(bloque.data() + at, kEntrada);
      TEntrada entrada;
      // The stored length is in bytes and includes the two of the closing null, taken off below: a
      // ten-letter name is stored as 22 and read as 20. It is capped at the 64 bytes of the name
      // field.
      const std::uint16_t largo = std::min<std::uint16_t>(U16(e, 64), 64);
      const auto* nombre = reinterpret_cast<const std::uint8_t*>(e.data());
      entrada.nombre = Utf16LeToUtf8(std::span(nombre, largo >= 2 ? largo - 2u : 0u));
      entrada.tipo = static_cast<std::uint8_t>(e[66]);
      entrada.izquierda = U32(e, 68);
      entrada.derecha = U32(e, 72);
      entrada.hijo = U32(e, 76);
      entrada.inicio = U32(e, 116);
      entrada.tamano = U64(e, 120);
      FDirectorio.push_back(std::move(entrada));
    }
  }
  if (FDirectorio.empty() || FDirectorio[0].tipo != kTipoRaiz) Fallo("no root storage");
}

void TAlmacenCompuesto::LeerMini(const std::string& cabecera) {
  const TEntrada& raiz = FDirectorio[0];
  // An empty root stream means there are no mini sectors, and both mini tables stay empty.
  if (raiz.tamano == 0) return;
  FMiniFlujo = LeerCadena(raiz.inicio, raiz.tamano);
  const std::uint32_t primero = U32(cabecera, 60);
  if (primero == kFinCadena || primero == kLibre) return;
  for (std::uint32_t s : Cadena(primero, FFat, FSectores)) {
    const std::string bloque = LeerSector(s);
    for (std::uint32_t i = 0; i < FTamanoSector / 4; ++i) FMiniFat.push_back(U32(bloque, i * 4));
  }
  const std::size_t miniSectores = FMiniFlujo.size() / kMiniSector;
  // Cuts entries without a whole mini sector behind them, so that LeerFlujo never copies from
  // beyond FMiniFlujo. A 200-byte mini stream keeps three entries.
  if (FMiniFat.size() > miniSectores) FMiniFat.resize(miniSectores);
}

// Returns nullopt when no stream has that exact name, whereas a damaged file throws. Children of
// inner storages are not followed, so a stream inside one is not found.
std::optional<std::string> TAlmacenCompuesto::LeerFlujo(std::string_view nombre) const {
  // The root's children form a tree of siblings; every entry is visited once.
  std::vector<bool> visto(FDirectorio.size());
  std::vector<std::uint32_t> pendientes{FDirectorio[0].hijo};
  const TEntrada* hallada = nullptr;
  while (!pendientes.empty() && hallada == nullptr) {
    const std::uint32_t i = pendientes.back();
    pendientes.pop_back();
    if (i == kSinEntrada) continue;
    // An entry reached twice means the sibling links form a loop or join, and following them might
    // never end.
    if (i >= FDirectorio.size() || visto[i]) Fallo("damaged directory");
    visto[i] = true;
    const TEntrada& e = FDirectorio[i];
    if (e.tipo == kTipoFlujo && e.nombre == nombre) hallada = &e;
    pendientes.push_back(e.izquierda);
    pendientes.push_back(e.derecha);
  }
  if (hallada == nullptr) return std::nullopt;
  // The cut-off from the header decides which table `inicio` refers to: a size equal to it already
  // uses ordinary sectors, a smaller one mini sectors.
  if (hallada->tamano >= FCorteMini) return LeerCadena(hallada->inicio, hallada->tamano);
  const std::vector<std::uint32_t> cadena = Cadena(hallada->inicio, FMiniFat, FMiniFat.size());
  if (hallada->tamano > std::uint64_t{cadena.size()} * kMiniSector) Fallo("stream larger than its sectors");
  std::string bytes;
  for (std::uint32_t s : cadena) bytes.append(FMiniFlujo, std::size_t{s} * kMiniSector, kMiniSector);
  // Mini sectors are copied whole, so a 100-byte stream arrives as 128 bytes and is cut here.
  bytes.resize(static_cast<std::size_t>(hallada->tamano));
  return bytes;
}
