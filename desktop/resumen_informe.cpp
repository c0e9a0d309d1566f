/*
 * Extracts title, subject, author, comments and keywords from a document as "name=value" lines.
 * The CRPE functions take the summary stream of a compound file and have LeerConjunto parse it,
 * checking every offset against the data before reading there. Office_GetSummary instead unpacks
 * one XML part from a zip archive and searches it as text. Both list builders walk kLineas, so
 * their lines have the same names and order, and ValorResumen can look up either result.
 */
#include "desktop/resumen_informe.h"

#include <Poco/Exception.h>
#include <Poco/Zip/ZipArchive.h>
#include <Poco/Zip/ZipStream.h>
#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <fstream>
#include <span>

#include "platform/os/utf16le.h"
#include "platform/rtl/text_helpers.h"
#include "platform/rtl/utf8.h"
#include "platform/rtl/win1252.h"

namespace {

// One summary line, with the key that finds its value in each of the two formats.
struct TLinea {
  const char* nombre;
  std::uint32_t id;         // in the summary-information set
  const char* elemento;     // in docProps/core.xml
};
// The order here is the order of the output lines, which is why id 6 stands before id 5.
constexpr std::array<TLinea, 5> kLineas = {{{"Title", 2, "dc:title"},
                                             {"Subject", 3, "dc:subject"},
                                             {"Author", 4, "dc:creator"},
                                             {"Comments", 6, "dc:description"},
                                             {"KeyWords", 5, "cp:keywords"}}};

constexpr std::string_view kFlujoResumen = "\x05SummaryInformation";
// Holds a zero byte: the length is given.
constexpr std::string_view kFmtidResumen{"\xE0\x85\x9F\xF2\xF9\x4F\x68\x10\xAB\x91\x08\x00\x2B\x27\xB3\xD9", 16};
// Type tags of the stored values that the parser understands; other types are passed over.
constexpr std::uint16_t kVtI2 = 2, kVtLpstr = 30, kVtLpwstr = 31;
// Limit for the unpacked text, which can be far larger than its compressed form.
constexpr std::size_t kMaximoCore = 1024 * 1024;

// Little-endian, so the bytes 34 12 (hex) read as 0x1234. There is no range check here or in U32:
// the caller must have made sure that the bytes exist.
std::uint16_t U16(std::string_view d, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(d[at]) | static_cast<unsigned char>(d[at + 1]) << 8);
}
std::uint32_t U32(std::string_view d, std::size_t at) {
  return U16(d, at) | static_cast<std::uint32_t>(U16(d, at + 2)) << 16;
}

// An 8-bit string of the set's code page in UTF-8. Windows-1252 (and a set
// without a code page) through the program's own table; UTF-8 as it is; other
// pages through iconv, Windows-1252 when iconv does not know the page.
std::string DesdePaginaCodigos(std::string_view bytes, std::uint16_t pagina) {
  if (pagina == 65001) return SanitizeUtf8(bytes);
  if (pagina == 1252 || pagina == 0) return Win1252ToUtf8(bytes);
  iconv_t cd = ::iconv_open("UTF-8", ("CP" + std::to_string(pagina)).c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return Win1252ToUtf8(bytes);
  // A character takes at most four bytes in UTF-8, so four per input byte leave room for the
  // conversion.
  std::string out(bytes.size() * 4 + 4, '\0');
  char* entrada = const_cast<char*>(bytes.data());
  std::size_t quedan = bytes.size(), libre = out.size();
  char* salida = out.data();
  while (quedan > 0) {
    if (::iconv(cd, &entrada, &quedan, &salida, &libre) != static_cast<std::size_t>(-1)) break;
    // iconv has moved its pointers up to the offending byte, so after one byte is replaced the
    // loop carries on from there. Other errors end the conversion with what has been produced so
    // far.
    if (errno != EILSEQ && errno != EINVAL) break;
    // A byte the page does not define: "?" in its place.
    ++entrada;
    --quedan;
    if (libre > 0) {
      *salida++ = '?';
      --libre;
    }
  }
  ::iconv_close(cd);
  out.resize(out.size() - libre);
  return out;
}

// Never returns, so code after a failed check can rely on the condition that was tested.
[[noreturn]] void SetDanado(const std::string& fichero) {
  throw EStructuredStorage(fichero + ": damaged summary information");
}

TSummaryInformation LeerConjunto(std::string_view flujo, const std::string& fichero) {
  // Header (28 bytes), then FMTID and offset of each section.
  if (flujo.size() < 48 || U16(flujo, 0) != 0xFFFE || U32(flujo, 24) < 1 || flujo.substr(28, 16) != kFmtidResumen)
    SetDanado(fichero);
  // Offsets are widened to 64 bits so that the sums in the checks cannot wrap around.
  const std::uint64_t seccion = U32(flujo, 44);
  if (seccion + 8 > flujo.size()) SetDanado(fichero);
  const std::uint64_t tamano = U32(flujo, seccion);
  const std::uint64_t cuantas = U32(flujo, seccion + 4);
  // The test for 8 comes first because the subtraction would otherwise wrap. Each table entry
  // takes 8 bytes after the 8-byte section head, so a section of 48 bytes can list at most 5.
  if (tamano < 8 || seccion + tamano > flujo.size() || cuantas > (tamano - 8) / 8) SetDanado(fichero);
  // Offsets in the property table count from the start of the section, so all further reads use
  // this view.
  const std::string_view datos = flujo.substr(seccion, tamano);

  TSummaryInformation set;
  // 8-bit strings wait here undecoded, since the entry with the code page may come after them. The
  // views point into `flujo`, which has to stay alive until they are converted.
  std::map<std::uint32_t, std::string_view> crudas;
  std::map<std::uint32_t, std::string> anchas;
  for (std::uint64_t i = 0; i < cuantas; ++i) {
    const std::uint32_t id = U32(datos, 8 + i * 8);
    const std::uint64_t at = U32(datos, 12 + i * 8);
    if (at + 4 > datos.size()) SetDanado(fichero);
    const std::uint16_t tipo = U16(datos, at);
    if (tipo == kVtI2 && id == 1) {
      if (at + 6 > datos.size()) SetDanado(fichero);
      set.codePage = U16(datos, at + 4);
    } else if (tipo == kVtLpstr || tipo == kVtLpwstr) {
      if (at + 8 > datos.size()) SetDanado(fichero);
      // The stored length counts characters for wide strings and bytes for the others: 5 means 10
      // bytes when wide. Computed in 64 bits, as doubling could overflow 32.
      const std::uint64_t largo = std::uint64_t{U32(datos, at + 4)} * (tipo == kVtLpwstr ? 2u : 1u);
      // The check above guarantees that at + 8 is within the data, so this subtraction cannot go
      // below zero.
      if (largo > datos.size() - at - 8) SetDanado(fichero);
      const std::string_view texto = datos.substr(at + 8, largo);
      if (tipo == kVtLpwstr)
        anchas[id] = Utf16LeToUtf8(std::span(reinterpret_cast<const std::uint8_t*>(texto.data()), texto.size()));
      else crudas[id] = texto;
    }
  }
  // Strings end at their first NUL, as the class library reads them.
  auto hastaNul = [](std::string s) {
    // Without a NUL, find gives the largest possible value and the minimum keeps the whole string.
    s.resize(std::min(s.find('\0'), s.size()));
    return s;
  };
  for (const auto& [id, texto] : crudas) set.strings[id] = hastaNul(DesdePaginaCodigos(texto, set.codePage));
  // Runs second, so a wide string replaces an 8-bit one with the same id.
  for (auto& [id, texto] : anchas) set.strings[id] = hastaNul(std::move(texto));
  return set;
}

// The position of `aguja` in `pajar`, ASCII letters compared without case.
std::size_t BuscarSinCaso(std::string_view pajar, std::string_view aguja) {
  const auto it = std::search(pajar.begin(), pajar.end(), aguja.begin(), aguja.end(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
  return it == pajar.end() ? std::string_view::npos : static_cast<std::size_t>(it - pajar.begin());
}

std::string LeerCore(const std::string& fichero) {
  std::ifstream entrada(fichero, std::ios::binary);
  if (!entrada) throw EOfficeSummary(fichero + ": cannot be opened");
  try {
    const Poco::Zip::ZipArchive archivo(entrada);
    const auto cabecera = archivo.findHeader("docProps/core.xml");
    if (cabecera == archivo.headerEnd()) throw EOfficeSummary(fichero + ": no docProps/core.xml");
    // Reads through the same file stream that the archive directory was read from, so `entrada`
    // must outlive it.
    Poco::Zip::ZipInputStream datos(entrada, cabecera->second);
    std::string core;
    char bloque[16384];
    // The last block usually comes up short and sets the fail state; gcount still reports its
    // bytes. The following read then yields none and ends the loop.
    while (datos.read(bloque, sizeof bloque) || datos.gcount() > 0) {
      core.append(bloque, static_cast<std::size_t>(datos.gcount()));
      // Tested after every block, so an oversized part is abandoned early instead of being
      // unpacked whole.
      if (core.size() > kMaximoCore) throw EOfficeSummary(fichero + ": docProps/core.xml larger than 1 MiB");
    }
    return core;
  } catch (const Poco::Exception& e) {
    throw EOfficeSummary(fichero + ": " + e.displayText());
  } catch (const std::ios_base::failure& e) {
    throw EOfficeSummary(fichero + ": " + e.what());
  }
}

}  // namespace

std::string ValorResumen(const TLineasResumen& lineas, std::string_view nombre) {
  for (const std::string& linea : lineas) {
    // Splits at the first "=", so a value may contain others: "Title=a=b" gives "a=b". A missing
    // name and an empty value both return an empty string.
    const std::size_t igual = linea.find('=');
    if (igual != std::string::npos && SameTextAscii(std::string_view(linea).substr(0, igual), nombre))
      return linea.substr(igual + 1);
  }
  return {};
}

std::string TSummaryInformation::Text(std::uint32_t id) const {
  const auto it = strings.find(id);
  return it == strings.end() ? std::string() : it->second;
}

std::optional<TSummaryInformation> CRPEGetSummaryInfo(const std::string& fileName) {
  const TAlmacenCompuesto almacen(fileName);
  // A file without the stream gives no value, whereas a stream that fails the checks raises an
  // exception.
  const std::optional<std::string> flujo = almacen.LeerFlujo(kFlujoResumen);
  if (!flujo) return std::nullopt;
  return LeerConjunto(*flujo, fileName);
}

void CRPEGetSummary(const std::string& fileName, TLineasResumen& list) {
  // The storage is opened before the list is cleared, so if that throws, the caller's list keeps
  // its old lines.
  const TAlmacenCompuesto almacen(fileName);
  list.clear();
  const std::optional<std::string> flujo = almacen.LeerFlujo(kFlujoResumen);
  if (!flujo) return;
  const TSummaryInformation set = LeerConjunto(*flujo, fileName);
  // A property missing from the set still gets its line, with nothing after the "=", so a set that
  // was read always gives the full list.
  for (const TLinea& l : kLineas) list.push_back(std::string(l.nombre) + "=" + set.Text(l.id));
}

void Office_GetSummary(const std::string& fileName, TLineasResumen& list) {
  // Cleared before reading, so a failure leaves the list empty.
  list.clear();
  const std::string core = SanitizeUtf8(LeerCore(fileName));
  for (const TLinea& l : kLineas) {
    std::string_view valor = core;
    // The text is cut at the closing tag first and the opening tag is then sought in what remains.
    // In "<dc:title>Ventas</dc:title>" this leaves "<dc:title>Ventas" and then "Ventas".
    const std::size_t cierre = BuscarSinCaso(valor, std::string("</") + l.elemento + ">");
    if (cierre != std::string_view::npos) valor = valor.substr(0, cierre);
    const std::string apertura = std::string("<") + l.elemento + ">";
    const std::size_t inicio = BuscarSinCaso(valor, apertura);
    // The opening tag must match in full; when it is not found the line is added with an empty
    // value.
    valor = inicio == std::string_view::npos ? std::string_view() : valor.substr(inicio + apertura.size());
    list.push_back(std::string(l.nombre) + "=" + std::string(valor));
  }
}
