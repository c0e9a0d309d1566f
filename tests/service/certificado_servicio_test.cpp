// The secure service's pair on a new installation: made once, self-signed for the
// host, the key encrypted with the pass phrase and both files closed to others;
// never made over an existing file.
#include "service/certificado_servicio.h"

#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "tests/support/skip.h"

namespace fs = std::filesystem;

namespace {

std::string Leer(const std::string& fichero) {
  std::ifstream f(fichero, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

struct TPem {
  X509* certificado = nullptr;
  EVP_PKEY* clave = nullptr;
  ~TPem() {
    X509_free(certificado);
    EVP_PKEY_free(clave);
  }
};

X509* LeerCertificado(const std::string& pem) {
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  X509* x = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  return x;
}

// The key read with `frase` (nullptr: none), or nullptr when it does not open.
EVP_PKEY* LeerClave(const std::string& pem, const char* frase) {
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  EVP_PKEY* clave = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, const_cast<char*>(frase ? frase : ""));
  BIO_free(bio);
  return clave;
}

std::string Modo(const std::string& fichero) {
  struct stat st {};
  ::stat(fichero.c_str(), &st);
  char texto[8];
  std::snprintf(texto, sizeof texto, "%04o", st.st_mode & 07777);
  return texto;
}

class CertificadoServicio : public ::testing::Test {
 protected:
  CertificadoServicio() { fs::create_directories(raiz_); }
  ~CertificadoServicio() override { fs::remove_all(raiz_); }

  const fs::path raiz_ = fs::temp_directory_path() / ("certificado_" + std::to_string(::getpid()));
  const std::string prog_ = (raiz_ / "prog").string();
  TRutasCertificado rutas_ = RutasCertificadoServicio(prog_ + "/");
  TNuevoCertificado nuevo_{"tavenor-prueba.example.net", "frase de prueba", 3650, std::nullopt};
};

TEST_F(CertificadoServicio, MakesASelfSignedPairForTheHostWithTheKeyEncrypted) {
  EXPECT_EQ(rutas_.certificado, prog_ + "/Cert/tavenor_server.cer");
  EXPECT_EQ(rutas_.clave, prog_ + "/Cert/tavenor_server.key");
  const TResultadoCertificado r = AsegurarCertificadoServicio(rutas_, nuevo_);
  EXPECT_TRUE(r.creado);
  EXPECT_EQ(Modo(rutas_.certificado), "0600");
  EXPECT_EQ(Modo(rutas_.clave), "0600");

  const std::string pemClave = Leer(rutas_.clave);
  EXPECT_TRUE(pemClave.starts_with("-----BEGIN ENCRYPTED PRIVATE KEY-----")) << pemClave.substr(0, 40);
  EXPECT_EQ(LeerClave(pemClave, "otra frase"), nullptr);
  TPem pem;
  pem.clave = LeerClave(pemClave, "frase de prueba");
  ASSERT_NE(pem.clave, nullptr);
  pem.certificado = LeerCertificado(Leer(rutas_.certificado));
  ASSERT_NE(pem.certificado, nullptr);

  EXPECT_EQ(X509_check_private_key(pem.certificado, pem.clave), 1);
  EXPECT_EQ(X509_verify(pem.certificado, pem.clave), 1);  // self-signed
  EXPECT_EQ(X509_check_host(pem.certificado, "tavenor-prueba.example.net", 0, 0, nullptr), 1);
  EXPECT_EQ(X509_check_host(pem.certificado, "otro.example.net", 0, 0, nullptr), 0);
  EXPECT_EQ(X509_check_purpose(pem.certificado, X509_PURPOSE_SSL_SERVER, 0), 1);
  EXPECT_EQ(EVP_PKEY_get_bits(pem.clave), 2048);
  EXPECT_EQ(X509_cmp_current_time(X509_get0_notBefore(pem.certificado)), -1);
  EXPECT_EQ(X509_cmp_time(X509_get0_notAfter(pem.certificado), nullptr), 1);

  // The fingerprint: SHA-256 of the DER form, as "openssl x509 -fingerprint" shows it.
  unsigned char* der = nullptr;
  const int longitud = i2d_X509(pem.certificado, &der);
  unsigned char resumen[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(der, static_cast<std::size_t>(longitud), resumen, &n, EVP_sha256(), nullptr);
  OPENSSL_free(der);
  std::string esperada;
  for (unsigned int i = 0; i < n; ++i) {
    char hex[4];
    std::snprintf(hex, sizeof hex, i ? ":%02X" : "%02X", resumen[i]);
    esperada += hex;
  }
  EXPECT_EQ(r.huella, esperada);
  EXPECT_EQ(HuellaCertificado(rutas_.certificado), esperada);
}

TEST_F(CertificadoServicio, KeepsAnExistingPairAndNeverCompletesAHalfOne) {
  const TResultadoCertificado primero = AsegurarCertificadoServicio(rutas_, nuevo_);
  const std::string certificado = Leer(rutas_.certificado);
  const std::string clave = Leer(rutas_.clave);
  nuevo_.host = "otro.example.net";
  const TResultadoCertificado segundo = AsegurarCertificadoServicio(rutas_, nuevo_);
  EXPECT_FALSE(segundo.creado);
  EXPECT_EQ(segundo.huella, primero.huella);
  EXPECT_EQ(Leer(rutas_.certificado), certificado);
  EXPECT_EQ(Leer(rutas_.clave), clave);

  // One of the two alone: neither replaced nor completed.
  for (const std::string& falta : {rutas_.clave, rutas_.certificado}) {
    const std::string& queda = falta == rutas_.clave ? rutas_.certificado : rutas_.clave;
    fs::rename(falta, falta + ".aparte");
    EXPECT_THROW(AsegurarCertificadoServicio(rutas_, nuevo_), std::runtime_error) << falta;
    EXPECT_FALSE(fs::exists(falta));
    EXPECT_EQ(Leer(queda), queda == rutas_.clave ? clave : certificado);
    fs::rename(falta + ".aparte", falta);
  }
}

TEST_F(CertificadoServicio, WithoutAPassPhraseTheKeyIsInTheClear) {
  nuevo_.frase.clear();
  AsegurarCertificadoServicio(rutas_, nuevo_);
  const std::string pemClave = Leer(rutas_.clave);
  EXPECT_TRUE(pemClave.starts_with("-----BEGIN PRIVATE KEY-----")) << pemClave.substr(0, 40);
  EVP_PKEY* clave = LeerClave(pemClave, nullptr);
  EXPECT_NE(clave, nullptr);
  EVP_PKEY_free(clave);
}

TEST_F(CertificadoServicio, RefusesAHostNameThatIsNotOne) {
  for (const char* host : {"", "a,DNS:evil.example", "con blanco", "-guion", "ñandu"}) {
    nuevo_.host = host;
    EXPECT_THROW(AsegurarCertificadoServicio(rutas_, nuevo_), std::runtime_error) << host;
    EXPECT_FALSE(fs::exists(rutas_.clave)) << host;
    EXPECT_FALSE(fs::exists(rutas_.certificado)) << host;
  }
}

TEST_F(CertificadoServicio, GivesTheFilesToTheServicesUser) {
  if (::geteuid() != 0) TAVENOR_SKIP("needs root to give files away");
  nuevo_.propietario = 65534;  // nobody
  AsegurarCertificadoServicio(rutas_, nuevo_);
  for (const std::string& fichero : {rutas_.certificado, rutas_.clave}) {
    struct stat st {};
    ASSERT_EQ(::stat(fichero.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u) << fichero;
    EXPECT_EQ(st.st_mode & 07777, 0600u) << fichero;
  }
}

TEST_F(CertificadoServicio, TheCheckNamesTheMissingFileAndWhatToDo) {
  const auto mensaje = [&]() -> std::string {
    try {
      ComprobarCertificadoServicio(rutas_);
    } catch (const std::runtime_error& e) {
      return e.what();
    }
    return "";
  };
  const std::string ayuda = ". Ejecute TavenorServerSvc --install para crear un certificado autofirmado, o copie el "
                            "suyo y su clave en " + prog_ + "/Cert (véase el README).";
  EXPECT_EQ(mensaje(), "Falta el certificado " + rutas_.certificado + ayuda);
  AsegurarCertificadoServicio(rutas_, nuevo_);
  EXPECT_EQ(mensaje(), "");
  fs::remove(rutas_.clave);
  EXPECT_EQ(mensaje(), "Falta la clave del certificado " + rutas_.clave + ayuda);
}

}  // namespace
