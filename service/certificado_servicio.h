// The certificate and private key of the secure service: where they live (Cert/
// beside the program), the self-signed pair that `--install` creates on a new
// installation, and the check that tells an administrator what to do when one
// of them is missing. The log's texts are Spanish, as the log is.
#pragma once

#include <sys/types.h>

#include <optional>
#include <stdexcept>
#include <string>

class TIniFile;

// The pass phrase of the private key unless the settings name another. Never logged.
inline constexpr const char* kClaveCertificadoDefecto = "pin.274.qadrowfel.bxo.tum";

// [DataSnap Server] "ClaveCertificado" of the service's settings (Quenvar.ini).
std::string FraseClaveCertificado(const TIniFile& ajustes);

struct TRutasCertificado {
  std::string certificado;  // PEM certificate (chain)
  std::string clave;        // PEM private key, encrypted with ClaveCertificado
};

// <rutaPrograma>Cert/tavenor_server.cer and .key; `rutaPrograma` ends with "/".
TRutasCertificado RutasCertificadoServicio(const std::string& rutaPrograma);

// A certificate or key that is not there: the administrator must act, a restart
// cannot mend it.
class ECertificadoAusente : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Raises ECertificadoAusente when the certificate or the key is not there, with a
// message that names the missing file and says how to get a pair.
void ComprobarCertificadoServicio(const TRutasCertificado& rutas);

struct TNuevoCertificado {
  std::string host;    // subject CN and subjectAltName; letters, digits, "-" and "."
  std::string frase;   // encrypts the key (AES-256); empty: the key is written in the clear
  int dias = 3650;     // validity from now
  // The service's user, owner of both files; none: the caller (root on --install).
  // Either way the files are mode 0600, so only that user and root read them.
  std::optional<uid_t> propietario;
};

struct TResultadoCertificado {
  bool creado = false;  // false: an existing pair was kept
  std::string huella;   // SHA-256 of the certificate (DER), "AB:CD:…"
};

// Creates a self-signed RSA-2048 certificate for `nuevo.host` and its key when
// neither file exists (the Cert folder too, mode 0755); keeps an existing pair
// untouched. Raises std::runtime_error when only one of the two exists (nothing
// is overwritten), for a host name it cannot put in a certificate, or when the
// files cannot be made (a half-written pair is removed).
TResultadoCertificado AsegurarCertificadoServicio(const TRutasCertificado& rutas, const TNuevoCertificado& nuevo);

// SHA-256 fingerprint of the first certificate of a PEM file, "AB:CD:…".
// Raises std::runtime_error when the file holds none.
std::string HuellaCertificado(const std::string& ficheroCertificado);

// This machine's host name (gethostname), "localhost" when it has none.
std::string NombreHostLocal();
