/*
 * Fills the product and update records from name=value lists and turns an update's address into an
 * installer on disk. Descargar ties the helpers together: NombreInstalador gives the final name,
 * CodificarUrl the request address, TTemporal holds the incoming bytes, and VerificarFirma must
 * accept them before the rename. Progress, status rows and cancellation all pass through the
 * caller's TDescarga, whose atomic flag is polled at each block received.
 */
#include "panel/actualizacion.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include "platform/rtl/text_helpers.h"
#include "platform/net/http_client.h"
#include "platform/os/special_folders.h"
#include "platform/rtl/datetime_text.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/number_text.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kFirmaMaxima = 64u * 1024u;
constexpr const char* kErrorDescarga = "Error descargando actualización:";

// The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 accents, would be
// negative there and count as control characters.
bool TieneControl(const std::string& texto) {
  for (const char c : texto)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  return false;
}

// The temporary file of a transfer, removed unless it was kept.
class TTemporal {
 public:
  // The temporary file lies in the destination's own folder, so the later rename stays within one
  // file system. mkostemp writes the real name over the X's in `ruta_`, which the destructor and
  // Guardar then use.
  explicit TTemporal(const std::string& carpeta) : ruta_(carpeta + "/.descarga-XXXXXX") {
    fd_ = ::mkostemp(ruta_.data(), O_CLOEXEC);
    if (fd_ < 0) throw std::system_error(errno, std::generic_category(), carpeta);
  }
  ~TTemporal() {
    Cerrar();
    if (!guardado_) ::unlink(ruta_.c_str());
  }
  int Fd() const { return fd_; }
  const std::string& Ruta() const { return ruta_; }
  void Cerrar() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  // Replaces `destino` in one step.
  void Guardar(const std::string& destino) {
    // The bytes are flushed to disk before the rename, so that a crash cannot leave the final name
    // on a file whose contents were never written.
    if (::fsync(fd_) != 0) throw std::system_error(errno, std::generic_category(), ruta_);
    Cerrar();
    ::chmod(ruta_.c_str(), 0644);
    if (::rename(ruta_.c_str(), destino.c_str()) != 0) throw std::system_error(errno, std::generic_category(), destino);
    // From here the temporary name no longer exists, and the destructor must not unlink it.
    guardado_ = true;
  }

 private:
  std::string ruta_;
  int fd_ = -1;
  bool guardado_ = false;
};

// write may accept only part of a block, so the loop advances by what was taken until nothing is
// left. A call interrupted by a signal is retried; a result of 0 counts as failure, which keeps
// the loop from spinning.
bool EscribirTodo(int fd, const char* datos, std::size_t tam) {
  while (tam > 0) {
    const ssize_t n = ::write(fd, datos, tam);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    datos += n;
    tam -= static_cast<std::size_t>(n);
  }
  return true;
}

// The address as it can go on a request line: blanks, control and non-ASCII
// bytes and the characters URLs never hold as they stand are percent-encoded;
// what is already encoded stays.
std::string CodificarUrl(const std::string& url) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : url) {
    // "a b" becomes "a%20b", while "%20" passes unchanged because "%" is not in the set. A zero
    // byte is caught by the first test; strchr would match it too, as the terminator.
    if (c <= 0x20 || c >= 0x7F || std::strchr("\"<>\\^`{|}", c) != nullptr) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// The order of the two calls matters: kind -1 continues the row above it.
void Fallo(const TDescarga& d, const std::string& motivo) {
  d.estado(kErrorDescarga, 1);
  d.estado(motivo, -1);
}

}  // namespace

TListaValores::TListaValores(const std::string& textoComas) {
  for (const std::string& item : SplitCommaText(textoComas)) {
    const auto igual = item.find('=');
    if (igual == std::string::npos)
      FItems.emplace_back(item, "");
    else
      FItems.emplace_back(item.substr(0, igual), item.substr(igual + 1));
  }
}

// Names are compared exactly, case included, and the first of two equal names wins.
std::string TListaValores::Valor(const std::string& nombre) const {
  for (const auto& [clave, valor] : FItems)
    if (clave == nombre) return valor;
  return {};
}

TActualizacion::TActualizacion() : fecha(Now()) {}

// The fields are assigned one after another. A bad "fecha" raises before anything changes, but a
// bad "build" leaves the date, the addresses and the other version parts already replaced.
void TActualizacion::CargarDeLista(const TListaValores& lista) {
  fecha = StrToDateTime(lista.Valor("fecha"));
  urlActualizacion = lista.Valor("urlActualizacion");
  urlInstruccionesActualizacion = lista.Valor("urlInstruccionesActualizacion");
  urlInstalacion = lista.Valor("urlInstalacion");
  urlInstruccionesInstalacion = lista.Valor("urlInstruccionesInstalacion");
  major = StrToInt(lista.Valor("major"));
  minor = StrToInt(lista.Valor("minor"));
  release = StrToInt(lista.Valor("release"));
  build = StrToInt(lista.Valor("build"));
}

void TPrograma::CargarDeLista(const TListaValores& lista) {
  codigo = static_cast<std::int16_t>(StrToInt(lista.Valor("codigo")));
  nombre = lista.Valor("nombre");
  descripcion = lista.Valor("descripcion");
}

// Errors from both creations are dropped, so the returned path may not exist. Descargar creates
// its folder again with the raising overload and reports the failure there.
std::string CarpetaActualizaciones(const TVistaPaths& paths, const std::string& codigoProducto) {
  const std::string sub = "Varenko Lomvera/VKupdates/" + codigoProducto;
  std::error_code ec;
  fs::create_directories(paths.CommonAppFolder(sub), ec);
  const std::string carpeta = paths.AppFolder(sub);
  fs::create_directories(carpeta, ec);
  return carpeta;
}

std::optional<std::string> NombreInstalador(const std::string& url, const TVersion& version) {
  const auto separador = url.find_last_of("/\\");
  const std::string nombre = separador == std::string::npos ? url : url.substr(separador + 1);
  if (nombre.empty() || nombre == "." || nombre == ".." || TieneControl(nombre)) return std::nullopt;
  const auto punto = nombre.rfind('.');
  const std::string extension = punto == std::string::npos ? std::string() : nombre.substr(punto);
  std::string base = nombre;
  // The test for an empty extension is what lets the loop end: an empty string is found at
  // position 0 each time and erasing it removes nothing. "a.exe.exe" has extension ".exe" and base
  // "a".
  if (!extension.empty())
    for (auto at = base.find(extension); at != std::string::npos; at = base.find(extension)) base.erase(at, extension.size());
  return base + " " + version.ComoTexto() + extension;
}

// Loads the key, then feeds the file to the digest in blocks, so its size does not matter to
// memory use. The smart pointers release the files and OpenSSL objects on every early return.
bool VerificarFirma(const std::string& fichero, const std::string& firma, const std::string& clavePem) {
  std::unique_ptr<FILE, int (*)(FILE*)> pem(std::fopen(clavePem.c_str(), "rb"), std::fclose);
  if (!pem) return false;
  std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> clave(PEM_read_PUBKEY(pem.get(), nullptr, nullptr, nullptr),
                                                       EVP_PKEY_free);
  if (!clave) return false;
  std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, clave.get()) != 1) return false;
  std::unique_ptr<FILE, int (*)(FILE*)> datos(std::fopen(fichero.c_str(), "rb"), std::fclose);
  if (!datos) return false;
  char bloque[65536];
  for (;;) {
    const std::size_t n = std::fread(bloque, 1, sizeof bloque, datos.get());
    if (n > 0 && EVP_DigestVerifyUpdate(ctx.get(), bloque, n) != 1) return false;
    // A short block means either the end of the file or a read error; the ferror test below tells
    // them apart. A file of exactly 65536 bytes ends on a second read of 0 bytes.
    if (n < sizeof bloque) break;
  }
  if (std::ferror(datos.get())) return false;
  // OpenSSL answers 1 for a match, 0 for a mismatch and may answer a negative value for an error,
  // so the result is compared with 1 and not used as a boolean.
  return EVP_DigestVerifyFinal(ctx.get(), reinterpret_cast<const unsigned char*>(firma.data()), firma.size()) == 1;
}

bool Descargar(const TActualizacion& actualizacion, TDescarga& d, std::string& salida) {
  try {
    const std::string& url = actualizacion.urlInstalacion;
    if (d.clavePublica.empty()) {
      d.estado("No se ha configurado la clave pública de las actualizaciones", 1);
      return false;
    }
    if (url.rfind("https://", 0) != 0) {
      Fallo(d, "Solo se descargan actualizaciones por https: " + UrlForMessages(url));
      return false;
    }
    const auto nombre = NombreInstalador(url, actualizacion.Version());
    if (!nombre) {
      Fallo(d, "Nombre de fichero no válido: " + UrlForMessages(url));
      return false;
    }
    fs::create_directories(d.carpeta);
    const fs::path carpeta = fs::path(d.carpeta).lexically_normal();
    const fs::path destino = (carpeta / *nombre).lexically_normal();
    // A second check on the name: joined to the folder and normalised, it must still lie directly
    // in that folder. The comparison works on the text of the paths and does not resolve symbolic
    // links.
    if (destino.parent_path() != carpeta) {
      Fallo(d, "Nombre de fichero no válido: " + *nombre);
      return false;
    }

    // Clears a cancellation left from an earlier download; only a request made after this point
    // counts.
    d.cancelada = false;
    // Every return or exception before Guardar destroys this object and so deletes the partial
    // file.
    TTemporal temporal(carpeta.string());
    std::int64_t esperados = -1, recibidos = 0;
    THttpRequest peticion;
    peticion.Url = CodificarUrl(url);
    peticion.OnHead = [&](const THttpResponse& cabecera) {
      // Any status but 200, a redirection included, ends as an error instead of its body being
      // taken for the installer.
      if (cabecera.Status != 200)
        throw ENetError(TNetErrorKind::Protocol, "HTTP " + std::to_string(cabecera.Status) + " " + cabecera.Reason);
      esperados = StrToInt64Def(cabecera.Header("Content-Length"), -1);
      if (d.progreso) d.progreso(0, esperados);
    };
    peticion.BodySink = [&](const char* datos, std::size_t tam) {
      if (d.cancelada) return false;
      if (!EscribirTodo(temporal.Fd(), datos, tam)) throw std::system_error(errno, std::generic_category(), temporal.Ruta());
      recibidos += static_cast<std::int64_t>(tam);
      if (d.progreso) d.progreso(recibidos, esperados);
      return true;
    };
    const THttpClient http(*d.red);
    try {
      http.Send(peticion);
    } catch (const std::exception&) {
      // Once the flag is set, whatever Send raised is put down to the cancellation and answered
      // below; otherwise the outer catch reports it.
      if (!d.cancelada) throw;
    }
    // Tested after a normal return too, so a cancellation that comes after the last block is still
    // honoured.
    if (d.cancelada) {
      d.estado("Descarga cancelada", 1);
      return false;
    }
    // Speaks of the transfer alone: a failure row can still follow if the signature is refused.
    d.estado("Descarga completa", 0);

    // A copy of the settings, so the small size limit applies to the signature request and the
    // caller's own settings stay as they were.
    TNetSettings redFirma = *d.red;
    redFirma.MaxResponseBytes = kFirmaMaxima;
    const THttpResponse firma = THttpClient(redFirma).Get(CodificarUrl(url) + ".sig");
    // The file is verified under its temporary name while the descriptor is still open.
    // EscribirTodo uses no user-space buffer, so a fresh read by path sees every byte.
    if (firma.Status != 200 || !VerificarFirma(temporal.Ruta(), firma.Body, d.clavePublica)) {
      Fallo(d, "Firma de la actualización no válida");
      return false;
    }
    temporal.Guardar(destino.string());
    // Set only after the rename succeeded; on any failure the caller's string is untouched.
    salida = destino.string();
    return true;
  } catch (const std::exception& e) {
    Fallo(d, e.what());
    return false;
  }
}

std::string TextoVelocidad(std::int64_t bytesPorSegundo) {
  double valor = static_cast<double>(bytesPorSegundo);
  const char* unidad = " bytes/s";
  // The two limits differ: exactly 1048576 gives "1024,00  KB/s" and 1048577 gives "1,00  MB/s",
  // while exactly 1024 is already "1,00  KB/s".
  if (bytesPorSegundo > 1048576) {
    valor /= 1048576.0;
    unidad = " MB/s";
  } else if (bytesPorSegundo >= 1024) {
    valor /= 1024.0;
    unidad = " KB/s";
  }
  std::string texto = FormatFloat("0.00", valor);
  for (char& c : texto)
    if (c == '.') c = ',';
  // The unit already begins with a blank, hence the two blanks in the result.
  return texto + " " + unidad;
}
