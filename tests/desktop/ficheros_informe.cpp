/*
 * Builds report files as byte strings in memory, for tests to write out and read back.
 * EscribirCompuesto works out its chains of sectors before emitting a byte, then appends the
 * regions in the very order in which the chains were reserved; changing one order without the
 * other makes the table point at the wrong sectors. ConjuntoResumen produces a property set, which
 * FicheroCompuesto wraps as one stream of a compound file, while LibroOffice splices XML and hands
 * it to Zip. Integers go out low byte first through P16 and P32, whatever the host's byte order.
 */
#include "tests/desktop/ficheros_informe.h"

#include <Poco/DateTime.h>
#include <Poco/Path.h>
#include <Poco/Zip/Compress.h>

#include <sstream>

#include "platform/os/utf16le.h"
#include "platform/rtl/win1252.h"

namespace {

constexpr std::uint32_t kSector = 512, kMini = 64, kCorte = 4096;
constexpr std::uint32_t kLibre = 0xFFFFFFFF, kFin = 0xFFFFFFFE, kFat = 0xFFFFFFFD;

void P16(std::string& s, std::uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
void P32(std::string& s, std::uint32_t v) {
  P16(s, v & 0xFFFF);
  P16(s, v >> 16);
}
void Rellenar(std::string& s, std::size_t multiplo, char c = '\0') {
  while (s.size() % multiplo != 0) s += c;
}
std::uint32_t Sectores(std::size_t bytes, std::uint32_t tam) { return static_cast<std::uint32_t>((bytes + tam - 1) / tam); }

std::string Entrada(const std::string& nombre, std::uint8_t tipo, std::uint32_t derecha, std::uint32_t hijo,
                    std::uint32_t inicio, std::uint32_t tamano) {
  // The pieces add up to exactly 128 bytes, four entries to a sector. The name field holds 64
  // bytes with its terminator, so a name may have at most 31 UTF-16 units.
  std::string e;
  std::vector<std::uint8_t> ancho = Utf8ToUtf16Le(nombre);
  e.append(reinterpret_cast<const char*>(ancho.data()), ancho.size());
  e.resize(64, '\0');
  P16(e, static_cast<std::uint32_t>(ancho.size() + 2));
  e += static_cast<char>(tipo);
  e += '\1';  // black
  P32(e, kLibre);
  P32(e, derecha);
  P32(e, hijo);
  e.append(16 + 4 + 16, '\0');  // class, state, times
  P32(e, inicio);
  P32(e, tamano);
  P32(e, 0);
  return e;
}

}  // namespace

std::string EscribirCompuesto(const std::vector<TFlujoCompuesto>& flujos) {
  // The mini stream and its FAT.
  std::string mini;
  std::vector<std::uint32_t> miniFat, inicios(flujos.size(), kFin);
  for (std::size_t i = 0; i < flujos.size(); ++i) {
    const std::string& d = flujos[i].datos;
    if (d.size() >= kCorte || d.empty()) continue;
    // mini is padded after each stream, so the division is exact. Streams of 100 and 10 bytes
    // start at mini sectors 0 and 2, and miniFat becomes 1, kFin, kFin.
    inicios[i] = static_cast<std::uint32_t>(mini.size() / kMini);
    const std::uint32_t n = Sectores(d.size(), kMini);
    for (std::uint32_t k = 0; k < n; ++k) miniFat.push_back(k + 1 < n ? inicios[i] + k + 1 : kFin);
    mini += d;
    Rellenar(mini, kMini);
  }
  const std::uint32_t dir = Sectores((flujos.size() + 1) * 128, kSector);
  const std::uint32_t miniFatSec = Sectores(miniFat.size() * 4, kSector);
  const std::uint32_t miniSec = Sectores(mini.size(), kSector);
  std::uint32_t grandes = 0;
  for (const auto& f : flujos)
    if (f.datos.size() >= kCorte) grandes += Sectores(f.datos.size(), kSector);
  const std::uint32_t datos = dir + miniFatSec + miniSec + grandes;
  // The FAT must also describe its own sectors, so its size is found by trial: 127 other sectors
  // fit in one FAT sector of 128 entries, 128 of them need two.
  std::uint32_t fat = 1;
  while (fat * (kSector / 4) < datos + fat) ++fat;

  std::vector<std::uint32_t> tabla(fat * (kSector / 4), kLibre);
  std::uint32_t siguiente = 0;
  auto cadena = [&](std::uint32_t n) {
    if (n == 0) return kFin;
    const std::uint32_t inicio = siguiente;
    for (std::uint32_t k = 0; k < n; ++k) tabla[siguiente + k] = k + 1 < n ? siguiente + k + 1 : kFin;
    siguiente += n;
    return inicio;
  };
  for (std::uint32_t k = 0; k < fat; ++k) tabla[siguiente++] = kFat;
  const std::uint32_t inicioDir = cadena(dir);
  const std::uint32_t inicioMiniFat = cadena(miniFatSec);
  const std::uint32_t inicioMini = cadena(miniSec);
  std::string cuerpo;
  // Chains are reserved in input order, as the last loop writes the data. A single stream of 5000
  // bytes gives FAT 0, directory 1 and stream sectors 2 to 11.
  for (std::size_t i = 0; i < flujos.size(); ++i)
    if (flujos[i].datos.size() >= kCorte) inicios[i] = cadena(Sectores(flujos[i].datos.size(), kSector));

  std::string h("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  h.append(16, '\0');
  P16(h, 0x3E);
  P16(h, 3);
  P16(h, 0xFFFE);
  P16(h, 9);
  P16(h, 6);
  h.append(6, '\0');
  P32(h, 0);  // directory sectors (version 3)
  P32(h, fat);
  P32(h, inicioDir);
  P32(h, 0);
  P32(h, kCorte);
  P32(h, miniFatSec ? inicioMiniFat : kFin);
  P32(h, miniFatSec);
  P32(h, kFin);
  P32(h, 0);
  // The 109 slots fill the header up to byte 512. The FAT occupies the first sectors, so slot k
  // simply names sector k.
  for (std::uint32_t k = 0; k < 109; ++k) P32(h, k < fat ? k : kLibre);

  std::string out = h;
  for (std::uint32_t v : tabla) P32(out, v);
  // Root, then each stream as the right sibling of the one before.
  std::string d = Entrada("Root Entry", 5, kLibre, flujos.empty() ? kLibre : 1, mini.empty() ? kFin : inicioMini,
                          static_cast<std::uint32_t>(mini.size()));
  for (std::size_t i = 0; i < flujos.size(); ++i)
    d += Entrada(flujos[i].nombre, 2, i + 1 < flujos.size() ? static_cast<std::uint32_t>(i + 2) : kLibre, kLibre,
                 inicios[i], static_cast<std::uint32_t>(flujos[i].datos.size()));
  while (d.size() < std::size_t{dir} * kSector) d += Entrada("", 0, kLibre, kLibre, kFin, 0);
  out += d;
  std::string mf;
  for (std::uint32_t v : miniFat) P32(mf, v);
  // Filler bytes of 0xFF read as kLibre; zeros would look like links to mini sector 0.
  if (!mf.empty()) Rellenar(mf, kSector, '\xFF');
  out += mf;
  out += mini;
  Rellenar(out, kSector);
  for (const auto& f : flujos)
    if (f.datos.size() >= kCorte) {
      out += f.datos;
      Rellenar(out, kSector);
    }
  return out;
}

std::string ConjuntoResumen(const std::map<std::uint32_t, std::string>& textos, std::uint16_t codePage) {
  std::string valores, indice;
  const std::uint32_t cuantas = static_cast<std::uint32_t>(textos.size() + 1);
  const std::uint32_t cabecera = 8 + 8 * cuantas;
  // Offsets count from the start of the section, so anotar has to run before its value is
  // appended. With one text the index ends at 24, the code page sits there and the text at 32.
  auto anotar = [&](std::uint32_t id) {
    P32(indice, id);
    P32(indice, static_cast<std::uint32_t>(cabecera + valores.size()));
  };
  anotar(1);
  P32(valores, 2);  // VT_I2
  P16(valores, codePage);
  P16(valores, 0);
  for (const auto& [id, texto] : textos) {
    anotar(id);
    P32(valores, 30);  // VT_LPSTR
    // The length includes the terminator but not the padding, which keeps the next offset a
    // multiple of 4.
    P32(valores, static_cast<std::uint32_t>(texto.size() + 1));
    valores += texto;
    valores += '\0';
    Rellenar(valores, 4);
  }
  std::string seccion;
  P32(seccion, static_cast<std::uint32_t>(cabecera + valores.size()));
  P32(seccion, cuantas);
  seccion += indice + valores;

  std::string s;
  P16(s, 0xFFFE);
  P16(s, 0);
  P32(s, 0x00020006);
  s.append(16, '\0');
  P32(s, 1);
  s += std::string("\xE0\x85\x9F\xF2\xF9\x4F\x68\x10\xAB\x91\x08\x00\x2B\x27\xB3\xD9", 16);
  P32(s, 48);
  return s + seccion;
}

std::string FicheroCompuesto(const TResumenPrueba& r) {
  // The ids follow the property set, not the field order of TResumenPrueba: keywords is 5 and
  // comments 6.
  const std::map<std::uint32_t, std::string> textos = {{2, Utf8ToWin1252(r.title)},
                                                        {3, Utf8ToWin1252(r.subject)},
                                                        {4, Utf8ToWin1252(r.author)},
                                                        {5, Utf8ToWin1252(r.keywords)},
                                                        {6, Utf8ToWin1252(r.comments)}};
  return EscribirCompuesto({{"\x05SummaryInformation", ConjuntoResumen(textos)}, {"Contents", std::string(700, 'c')}});
}

std::string Zip(const std::map<std::string, std::string>& entradas) {
  std::ostringstream salida;
  Poco::Zip::Compress zip(salida, true);
  for (const auto& [nombre, datos] : entradas) {
    std::istringstream entrada(datos);
    // A fixed date makes equal entries give equal bytes from run to run.
    zip.addFile(entrada, Poco::DateTime(2026, 1, 2), Poco::Path(nombre, Poco::Path::PATH_UNIX),
                Poco::Zip::ZipCommon::CM_DEFLATE, Poco::Zip::ZipCommon::CL_NORMAL);
  }
  // The central directory is written here, so the string is taken only afterwards.
  zip.close();
  return salida.str();
}

std::string LibroOffice(const TResumenPrueba& r) {
  // The texts go in unescaped, so markup characters in them have to come already escaped.
  const std::string core =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
      "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
      "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>" + r.title + "</dc:title><dc:subject>" + r.subject +
      "</dc:subject><dc:creator>" + r.author + "</dc:creator><cp:keywords>" + r.keywords +
      "</cp:keywords><dc:description>" + r.comments + "</dc:description></cp:coreProperties>";
  return Zip({{"[Content_Types].xml", "<Types/>"}, {"docProps/core.xml", core}, {"xl/workbook.xml", "<workbook/>"}});
}
