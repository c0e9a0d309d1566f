/*
 * Creates a self-signed RSA certificate with its key as two PEM files, checks that the pair is
 * present and computes its SHA-256 fingerprint. AsegurarCertificadoServicio keeps a complete pair,
 * refuses half a pair, and otherwise generates the key, has CrearCertificado build and sign the
 * certificate, and turns both into PEM text in memory before it touches the disk.
 * ComprobarCertificadoServicio creates nothing and raises ECertificadoAusente instead. OpenSSL
 * failures are raised through Fallo with the library's own error text, and the TPtr owners free
 * the OpenSSL objects when that happens.
 */
#include "service/certificado_servicio.h"

#include <fcntl.h>
#include <unistd.h>

#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "platform/rtl/ini_file.h"

namespace fs = std::filesystem;

namespace {

// The release function is a template argument, so each alias below ties an OpenSSL type to its own
// free function. unique_ptr does not call the deleter on null, so a failed allocation can be held
// first and tested afterwards.
template <typename T, void (*Liberar)(T*)>
struct TLiberador {
  void operator()(T* p) const { Liberar(p); }
};
template <typename T, void (*Liberar)(T*)>
using TPtr = std::unique_ptr<T, TLiberador<T, Liberar>>;

using TClave = TPtr<EVP_PKEY, EVP_PKEY_free>;
using TX509 = TPtr<X509, X509_free>;
using TBio = TPtr<BIO, BIO_free_all>;
using TBignum = TPtr<BIGNUM, BN_free>;
using TExtension = TPtr<X509_EXTENSION, X509_EXTENSION_free>;

std::string ErrorOpenSsl() {
  std::string texto;
  // ERR_get_error removes the oldest error of the calling thread's queue and returns it. Reading
  // until 0 gives the errors in the order they arose and leaves none behind for a later message.
  for (unsigned long e = ERR_get_error(); e != 0; e = ERR_get_error()) {
    char linea[256];
    ERR_error_string_n(e, linea, sizeof linea);
    if (!texto.empty()) texto += "; ";
    texto += linea;
  }
  return texto.empty() ? "error de OpenSSL" : texto;
}

[[noreturn]] void Fallo(const std::string& que) { throw std::runtime_error(que + ": " + ErrorOpenSsl()); }

// The host name goes into an extension's configuration text: only what a DNS
// name may hold, so that it cannot add entries of its own.
bool HostValido(const std::string& host) {
  // 253 characters is the longest DNS name in text form. "srv-1.local" passes; "a,DNS:b" fails at
  // the comma, which would otherwise start a second entry in the subject alternative name.
  if (host.empty() || host.size() > 253 || host.front() == '.' || host.front() == '-') return false;
  for (const char c : host) {
    const bool valido = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
    if (!valido) return false;
  }
  return true;
}

void AnadirExtension(X509* certificado, int nid, const std::string& valor) {
  X509V3_CTX contexto;
  X509V3_set_ctx_nodb(&contexto);
  // The certificate is passed as both issuer and subject because it signs itself. The subject key
  // identifier "hash" is computed from its public key, so the key must be set before that
  // extension is added.
  X509V3_set_ctx(&contexto, certificado, certificado, nullptr, nullptr, 0);
  const TExtension extension(X509V3_EXT_conf_nid(nullptr, &contexto, nid, valor.c_str()));
  // X509_add_ext stores a copy, so `extension` still owns and frees its object; -1 appends at the
  // end.
  if (!extension || X509_add_ext(certificado, extension.get(), -1) != 1) Fallo("No se puede crear la extensión " + valor);
}

TX509 CrearCertificado(EVP_PKEY* clave, const TNuevoCertificado& nuevo) {
  TX509 certificado(X509_new());
  // The version field counts from zero: 2 means X.509 version 3, the one that allows extensions.
  if (!certificado || X509_set_version(certificado.get(), 2) != 1) Fallo("No se puede crear el certificado");
  // A random positive serial: no two installations' certificates share one.
  const TBignum serie(BN_new());
  // At most 127 random bits fit in 16 bytes with the sign bit clear, within the 20 bytes allowed
  // for a serial.
  if (!serie || BN_rand(serie.get(), 127, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) != 1 ||
      !BN_to_ASN1_INTEGER(serie.get(), X509_get_serialNumber(certificado.get())))
    Fallo("No se puede numerar el certificado");
  // Validity starts now and lasts `dias` days: 365 gives 31,536,000 seconds. The cast precedes the
  // product, which would overflow a 32-bit int from 24,856 days.
  if (!X509_gmtime_adj(X509_getm_notBefore(certificado.get()), 0) ||
      !X509_gmtime_adj(X509_getm_notAfter(certificado.get()), static_cast<long>(nuevo.dias) * 86400))
    Fallo("No se puede fechar el certificado");
  // This pointer belongs to the certificate and must not be freed. The CN is added in place, and
  // the same name then becomes the issuer, which makes the certificate self-signed.
  X509_NAME* nombre = X509_get_subject_name(certificado.get());
  const auto* cn = reinterpret_cast<const unsigned char*>(nuevo.host.c_str());
  if (X509_NAME_add_entry_by_txt(nombre, "CN", MBSTRING_ASC, cn, -1, -1, 0) != 1 ||
      X509_set_issuer_name(certificado.get(), nombre) != 1 || X509_set_pubkey(certificado.get(), clave) != 1)
    Fallo("No se puede nombrar el certificado");
  AnadirExtension(certificado.get(), NID_basic_constraints, "critical,CA:FALSE");
  AnadirExtension(certificado.get(), NID_key_usage, "critical,digitalSignature,keyEncipherment");
  AnadirExtension(certificado.get(), NID_ext_key_usage, "serverAuth");
  AnadirExtension(certificado.get(), NID_subject_key_identifier, "hash");
  // TLS clients match the host name against this extension, so the CN alone would not be enough.
  // The host must have passed HostValido before it is joined into this text.
  AnadirExtension(certificado.get(), NID_subject_alt_name, "DNS:" + nuevo.host);
  // Signing comes last because the signature covers every field and extension set above; a later
  // change would invalidate it. X509_sign returns the signature's length, hence the test against 0
  // and not 1.
  if (X509_sign(certificado.get(), clave, EVP_sha256()) <= 0) Fallo("No se puede firmar el certificado");
  return certificado;
}

std::string Pem(const std::function<int(BIO*)>& escribir, const char* que) {
  const TBio bio(BIO_new(BIO_s_mem()));
  if (!bio || escribir(bio.get()) != 1) Fallo(std::string("No se puede escribir ") + que);
  char* datos = nullptr;
  // `datos` points into the BIO's own buffer, so the text is copied into the string before `bio`
  // is freed.
  const long tamano = BIO_get_mem_data(bio.get(), &datos);
  return std::string(datos, static_cast<std::size_t>(tamano));
}

// Creates `fichero` (never replacing one), mode 0600, owned by `propietario`.
void EscribirNuevo(const std::string& fichero, std::string_view texto, std::optional<uid_t> propietario) {
  // O_EXCL makes the open fail if the file appeared after the caller's existence check. The mode
  // is given at creation, so the key never exists with wider permissions.
  const int fd = ::open(fichero.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("No se puede crear " + fichero + ": " + std::strerror(errno));
  int error = 0;
  while (error == 0 && !texto.empty()) {
    const ssize_t escritos = ::write(fd, texto.data(), texto.size());
    if (escritos > 0)
      texto.remove_prefix(static_cast<std::size_t>(escritos));
    else if (escritos == 0 || errno != EINTR)
      error = escritos == 0 ? EIO : errno;
  }
  // The group value -1 leaves the group unchanged. Without `propietario` the file stays with the
  // user running the process.
  if (error == 0 && propietario && ::fchown(fd, *propietario, static_cast<gid_t>(-1)) != 0) error = errno;
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  // A close error is kept only when nothing failed earlier, so the message names the first cause.
  // `error` holds that cause because the unlink below may change errno.
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) {
    ::unlink(fichero.c_str());
    throw std::runtime_error("No se puede escribir " + fichero + ": " + std::strerror(error));
  }
}

std::string Huella(X509* certificado) {
  // A SHA-256 digest has 32 bytes, so the text has 95 characters: 64 digits and 31 colons. Byte
  // 0xA7 gives "A" from its high half and "7" from its low half.
  unsigned char resumen[EVP_MAX_MD_SIZE];
  unsigned int longitud = 0;
  if (X509_digest(certificado, EVP_sha256(), resumen, &longitud) != 1) Fallo("No se puede calcular la huella");
  static const char kHex[] = "0123456789ABCDEF";
  std::string texto;
  for (unsigned int i = 0; i < longitud; ++i) {
    if (i) texto += ':';
    texto += kHex[resumen[i] >> 4];
    texto += kHex[resumen[i] & 15];
  }
  return texto;
}

std::string Carpeta(const std::string& fichero) { return fs::path(fichero).parent_path().string(); }

}  // namespace

std::string FraseClaveCertificado(const TIniFile& ajustes) {
  return ajustes.ReadString("DataSnap Server", "ClaveCertificado", kClaveCertificadoDefecto);
}

// The names are joined directly, so `rutaPrograma` must end with a slash: "/opt/srv/" gives
// "/opt/srv/Cert/tavenor_server.cer".
TRutasCertificado RutasCertificadoServicio(const std::string& rutaPrograma) {
  return {rutaPrograma + "Cert/tavenor_server.cer", rutaPrograma + "Cert/tavenor_server.key"};
}

void ComprobarCertificadoServicio(const TRutasCertificado& rutas) {
  std::error_code error;
  const bool hayCertificado = fs::exists(rutas.certificado, error);
  const bool hayClave = fs::exists(rutas.clave, error);
  if (hayCertificado && hayClave) return;
  // Only presence is tested, not content. When both files are absent the message names the
  // certificate.
  const std::string falta = hayCertificado ? "la clave del certificado " + rutas.clave : "el certificado " + rutas.certificado;
  throw ECertificadoAusente("Falta " + falta + ". Ejecute TavenorServerSvc --install para crear un certificado "
                           "autofirmado, o copie el suyo y su clave en " + Carpeta(rutas.certificado) +
                           " (véase el README).");
}

TResultadoCertificado AsegurarCertificadoServicio(const TRutasCertificado& rutas, const TNuevoCertificado& nuevo) {
  std::error_code error;
  const bool hayCertificado = fs::exists(rutas.certificado, error);
  const bool hayClave = fs::exists(rutas.clave, error);
  // The false tells the caller that nothing was created. `nuevo` is not looked at in this case, so
  // an unsuitable host name does not matter for an existing pair.
  if (hayCertificado && hayClave) return {false, HuellaCertificado(rutas.certificado)};
  if (hayCertificado || hayClave)
    throw std::runtime_error("Existe " + (hayCertificado ? rutas.certificado : rutas.clave) + " pero falta " +
                             (hayCertificado ? rutas.clave : rutas.certificado) +
                             ": no se crea un par nuevo para no sustituir el existente.");
  if (!HostValido(nuevo.host))
    throw std::runtime_error("El nombre de equipo '" + nuevo.host + "' no sirve para un certificado");

  // Drops errors left on this thread by earlier OpenSSL calls, which Fallo would otherwise report
  // as the cause of a failure here.
  ERR_clear_error();
  const TClave clave(EVP_RSA_gen(2048));
  if (!clave) Fallo("No se puede generar la clave");
  const TX509 certificado = CrearCertificado(clave.get(), nuevo);
  const std::string pemClave = Pem(
      [&](BIO* bio) {
        auto* frase = reinterpret_cast<unsigned char*>(const_cast<char*>(nuevo.frase.data()));
        // An empty phrase passes no cipher, so the key is written unencrypted; any other phrase
        // encrypts it with AES-256-CBC.
        return PEM_write_bio_PrivateKey(bio, clave.get(), nuevo.frase.empty() ? nullptr : EVP_aes_256_cbc(), frase,
                                        static_cast<int>(nuevo.frase.size()), nullptr, nullptr);
      },
      "la clave");
  const std::string pemCertificado = Pem([&](BIO* bio) { return PEM_write_bio_X509(bio, certificado.get()); },
                                         "el certificado");

  const fs::path carpeta = Carpeta(rutas.certificado);
  // The result is true only when a folder was created, so an existing folder keeps its
  // permissions; a new one gets 0755. A failure to create it or to set the mode reaches the test
  // of `error` below.
  if (fs::create_directories(carpeta, error))
    fs::permissions(carpeta, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec, error);
  if (error) throw std::runtime_error("No se puede crear la carpeta " + carpeta.string() + ": " + error.message());
  // The key goes first. If the certificate then fails, the key just written is removed, because a
  // key left alone would make the next call stop at the half-pair check.
  EscribirNuevo(rutas.clave, pemClave, nuevo.propietario);
  try {
    EscribirNuevo(rutas.certificado, pemCertificado, nuevo.propietario);
  } catch (...) {
    ::unlink(rutas.clave.c_str());
    throw;
  }
  return {true, Huella(certificado.get())};
}

std::string HuellaCertificado(const std::string& ficheroCertificado) {
  ERR_clear_error();
  const TBio bio(BIO_new_file(ficheroCertificado.c_str(), "r"));
  if (!bio) Fallo("No se puede leer " + ficheroCertificado);
  // Reads the first certificate in the file, so for a file holding a chain the fingerprint is that
  // of the first one.
  const TX509 certificado(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
  if (!certificado) Fallo(ficheroCertificado + " no contiene un certificado");
  return Huella(certificado.get());
}

std::string NombreHostLocal() {
  // The buffer starts zeroed and gethostname is given one byte less, so the name ends in a null
  // even when it is cut.
  char nombre[256] = {};
  if (::gethostname(nombre, sizeof nombre - 1) != 0 || nombre[0] == '\0') return "localhost";
  return nombre;
}
