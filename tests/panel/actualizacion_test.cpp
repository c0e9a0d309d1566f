// The update check's pieces: versions, the update service's client, the download.
#include "panel/actualizacion.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "panel/orvel_cliente.h"
#include "panel/version_producto.h"
#include "platform/net/http_client.h"
#include "platform/rtl/exceptions.h"
#include "tests/panel/orvel_falso.h"
#include "tests/platform/os/temp_dir.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Reads the bytes unchanged so they can be compared with what was served. A file that cannot be
// opened gives an empty string, which then fails the comparison with any non-empty content.
std::string Leer(const fs::path& fichero) {
  std::ifstream f(fichero, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

TEST(Versiones, EsPosteriorComparesPartByPart) {
  struct TCaso {
    TVersion primera, segunda;
    bool posterior;
  };
  const TCaso casos[] = {
      {{7, 2, 0, 0}, {7, 1, 0, 15}, true},
      {{7, 1, 0, 15}, {7, 1, 0, 15}, false},
      {{7, 1, 0, 9}, {7, 1, 0, 10}, false},
      {{7, 1, 1, 0}, {7, 1, 0, 1000}, true},
      {{22, 0, 0, 1000}, {21, 9, 9, 9}, true},
  };
  for (const TCaso& c : casos)
    EXPECT_EQ(EsPosterior(c.primera, c.segunda), c.posterior) << c.primera.ComoTexto() << " / " << c.segunda.ComoTexto();
  TVersion copia(0, 0, 0, 0);
  copia.Copiar(TVersion(7, 2, 3, 4));
  EXPECT_EQ(copia.ComoTexto(), "7.2.3.4");
  EXPECT_EQ(ColorPrograma(), 6266376u);
}

TEST(ClienteOrvel, SettingsFileAbsentPartialAndComplete) {
  TTempDir dir;
  const std::string programa = dir.Path("") + "/";
  TAjustesOrvel a = LeerAjustesOrvel(programa);
  EXPECT_EQ(a.URL, "");
  EXPECT_EQ(a.Port, "2112");
  EXPECT_EQ(a.ConnectTimeout, 2000);
  EXPECT_EQ(a.CommunicationTimeout, 3000);
  EXPECT_EQ(a.Cliente, 0);
  // The stream is a temporary, so the file is flushed and closed before the next line reads it.
  // With a host but no URL, the probe address is built from the host; the 8081 in it is not the
  // 2112 that Port defaults to. A timeout missing from the file keeps its default (2000) while the
  // one given replaces it (900 for 3000).
  std::ofstream(dir.Path("orvel.ini")) << "[Server]\r\nHostName=orvel.example\r\nCommunicationTimeout=900\r\n";
  a = LeerAjustesOrvel(programa);
  EXPECT_EQ(a.URL, "https://orvel.example:8081/datasnap/rest/TOrvel/IsAlive");
  EXPECT_EQ(a.ConnectTimeout, 2000);
  EXPECT_EQ(a.CommunicationTimeout, 900);
  std::ofstream(dir.Path("orvel.ini"), std::ios::trunc)
      << "[Server]\r\nHostName=h\r\nPort=1\r\nConnectTimeout=5\r\nCommunicationTimeout=6\r\nURL=https://u/x\r\n"
         "FicheroCA=/ca.pem\r\nClavePublica=/k.pem\r\nCliente=42\r\n";
  // An explicit URL wins over the one that HostName=h would give.
  a = LeerAjustesOrvel(programa);
  EXPECT_EQ(a.URL, "https://u/x");
  EXPECT_EQ(a.Port, "1");
  EXPECT_EQ(a.ConnectTimeout, 5);
  EXPECT_EQ(a.FicheroCA, "/ca.pem");
  EXPECT_EQ(a.ClavePublica, "/k.pem");
  EXPECT_EQ(a.Cliente, 42);

  // Without a host there is no request and no service.
  fs::remove(dir.Path("orvel.ini"));
  TClienteOrvel cliente(programa);
  EXPECT_FALSE(cliente.ServidorDisponible());
  EXPECT_THROW(cliente.AbrirConexion(), EOrvelError);
}

TEST(ClienteOrvel, ProbeAnswerStandsForFifteenMinutes) {
  TOrvelFalso orvel;
  TTempDir dir;
  orvel.Ajustes(dir.Path(""));
  // The client reads the time through this variable, so the test moves the clock by adding to it
  // instead of sleeping. It is declared before the client because the lambda refers to it.
  auto ahora = std::chrono::system_clock::time_point(std::chrono::hours(1000));
  TClienteOrvel cliente(dir.Path("") + "/", [&ahora] { return ahora; });
  const std::string sonda = "/datasnap/rest/TOrvel/IsAlive";

  orvel.SondasFallidas(2);  // two failures: false
  EXPECT_FALSE(cliente.ServidorDisponible());
  // One call probes a second time when the first attempt fails, hence two requests for a single
  // question.
  EXPECT_EQ(orvel.Cuantas(sonda), 2u);
  ahora += 14min;  // even after a false answer: no request
  EXPECT_FALSE(cliente.ServidorDisponible());
  EXPECT_EQ(orvel.Cuantas(sonda), 2u);
  ahora += 1min;   // 15 minutes: asks again; a failure then a success answers true
  orvel.SondasFallidas(1);
  EXPECT_TRUE(cliente.ServidorDisponible());
  // Two requests from the first question plus the failed and the successful one of this question.
  // The clock stands exactly 15 minutes after the first answer, so the limit itself already counts
  // as expired.
  EXPECT_EQ(orvel.Cuantas(sonda), 4u);
  ahora += 5min;
  EXPECT_TRUE(cliente.ServidorDisponible());
  EXPECT_EQ(orvel.Cuantas(sonda), 4u);

  // An untrusted certificate: false.
  std::ofstream(dir.Path("orvel.ini"), std::ios::trunc) << "[Server]\r\nURL=" << orvel.Base() << sonda << "\r\n";
  // The rewritten settings no longer name a CA file, so the fake service's certificate cannot be
  // verified. A new client is needed because the old one still holds its true answer. The count
  // stays at 4 since the connection fails before any HTTP request reaches the service.
  TClienteOrvel desconfiado(dir.Path("") + "/");
  EXPECT_FALSE(desconfiado.ServidorDisponible());
  EXPECT_EQ(orvel.Cuantas(sonda), 4u);
}

TEST(ClienteOrvel, CallsSendEncodedSegmentsAndReadTheirAnswers) {
  TOrvelFalso orvel;
  TTempDir dir;
  orvel.Ajustes(dir.Path(""));
  TClienteOrvel cliente(dir.Path("") + "/");
  cliente.AbrirConexion();
  cliente.InsertLOG("equipo 1", "Unknown OS", "sendUpdate::https://x/a b/setup.exe", 0);
  cliente.GetActualizaciones2("Quen var", 7);
  const auto peticiones = orvel.Peticiones();
  // Two calls, two requests: AbrirConexion adds none of its own to the list.
  ASSERT_EQ(peticiones.size(), 2u);
  // Each argument becomes one path segment. The slashes and colons of the address inside the third
  // argument are sent as %2F and %3A; left bare, the slashes would split it into several segments.
  EXPECT_EQ(peticiones[0].Uri,
            "/datasnap/rest/TOrvel/InsertLOG/equipo%201/Unknown%20OS/sendUpdate%3A%3Ahttps%3A%2F%2Fx%2Fa%20b%2Fsetup.exe/0/");
  EXPECT_EQ(peticiones[1].Uri, "/datasnap/rest/TOrvel/GetActualizaciones2/Quen%20var/7/");

  // Comma texts: quoted items, commas and doubled quotes inside values, long values, missing keys.
  const std::string largo(60 * 1024, 'v');
  // The quotes enclose the whole name=value item, not just the value, so the comma after the first
  // word of the name does not end the item, and each doubled quote stands for one.
  orvel.Responder("GetDatosAPP", "codigo=7,\"nombre=Tavenor, \"\"Server\"\"\",descripcion=" + largo);
  TPrograma programa;
  programa.CargarDeLista(TListaValores(cliente.GetDatosAPP("Quenvar")));
  EXPECT_EQ(programa.codigo, 7);
  EXPECT_EQ(programa.nombre, "Tavenor, \"Server\"");
  EXPECT_EQ(programa.descripcion, largo);
  EXPECT_EQ(TListaValores("a=1").Valor("b"), "");

  TActualizacion a;
  a.CargarDeLista(TListaValores("\"fecha=01/02/2026 9:05\",urlInstalacion=https://x/s.exe,major=7,minor=2,release=0,build=15"));
  EXPECT_EQ(a.Version().ComoTexto(), "7.2.0.15");
  EXPECT_EQ(a.urlInstalacion, "https://x/s.exe");
  // An empty date, a major that is no number and an absent major each raise EConvertError. Valor
  // answers "" for a missing key, so it is loading the update that must reject the gap.
  for (const char* malo : {"fecha=,major=7,minor=1,release=0,build=0", "fecha=01/02/2026,major=x,minor=1,release=0,build=0",
                           "fecha=01/02/2026,minor=1,release=0,build=0"})
    EXPECT_THROW(TActualizacion().CargarDeLista(TListaValores(malo)), EConvertError) << malo;

  // A 500 with an error body is a failed call with its message.
  orvel.Fallar("GetActualizaciones", 500, "{\"error\":\"TOrvel.GetActualizaciones: sin producto\"}");
  // The message is checked as well as the type, so the exception is caught by hand; FAIL is
  // reached only if the call returns. The text expected is the value of the body's "error" member,
  // not the whole body.
  try {
    cliente.GetActualizaciones("Quenvar");
    FAIL();
  } catch (const EOrvelError& e) {
    EXPECT_STREQ(e.what(), "TOrvel.GetActualizaciones: sin producto");
  }
}

TEST(Descarga, SavedNamesAndRefusedAddresses) {
  const TVersion v(7, 2, 0, 15);
  // The name is what follows the last slash or backslash, with the version put before the
  // extension, and a doubled .exe is reduced to one. Percent sequences are not decoded, so %2F
  // stays in the name and separates nothing. No value means that the address gives no usable name.
  // The literal with \x01 is split in two because the b after it would otherwise be read as
  // another hexadecimal digit.
  const std::pair<const char*, std::optional<std::string>> nombres[] = {
      {"https://x/setup.exe", "setup 7.2.0.15.exe"},
      {"https://x/setup.exe.exe", "setup 7.2.0.15.exe"},
      {"https://x/setup", "setup 7.2.0.15"},
      {"https://x/mi setup.exe", "mi setup 7.2.0.15.exe"},
      {"https://x/..\\..\\x.exe", "x 7.2.0.15.exe"},
      {"https://x/C:\\Windows\\x.exe", "x 7.2.0.15.exe"},
      {"https://x/..%2F..%2Fx.exe", "..%2F..%2Fx 7.2.0.15.exe"},
      {"https://x/%2Fetc%2Fpasswd", "%2Fetc%2Fpasswd 7.2.0.15"},
      {"https://x/a\x01" "b.exe", std::nullopt},
      {"https://x/", std::nullopt},
      {"https://x/.", std::nullopt},
      {"https://x/..", std::nullopt},
  };
  for (const auto& [url, nombre] : nombres) EXPECT_EQ(NombreInstalador(url, v), nombre) << url;

  // Units change at powers of 1024: 1000 stays in bytes, 1536 / 1024 gives 1,50 and 3145728 /
  // 1048576 gives 3,00. The decimal separator is a comma and two blanks precede the unit.
  EXPECT_EQ(TextoVelocidad(1000), "1000,00  bytes/s");
  EXPECT_EQ(TextoVelocidad(1536), "1,50  KB/s");
  EXPECT_EQ(TextoVelocidad(3145728), "3,00  MB/s");
}

// One download against the fake service.
struct TPruebaDescarga {
  TOrvelFalso orvel;
  TTempDir dir;
  TClaveFirma clave;
  TNetSettings red;
  // Status rows in the order the download reported them, each with the number that came with its
  // text.
  std::vector<std::pair<std::string, int>> filas;
  std::unique_ptr<TDescarga> descarga;

  TPruebaDescarga() {
    // The fake service's certificate is issued by its own CA, which the download must be given for
    // its https requests to verify.
    red.ExtraCAFile = orvel.CA();
    red.ConnectTimeout = 5s;
    red.ReadTimeout = 5s;
    Nueva();
  }
  // Starts a download with no rows, flags or callbacks left from the previous one; call it before
  // changing descarga, since it discards those changes. The folder, the key and the published
  // files stay, so installers kept earlier are still there. The callback and the settings pointer
  // refer to this object, which therefore must not be copied or moved.
  void Nueva() {
    filas.clear();
    descarga = std::make_unique<TDescarga>();
    descarga->carpeta = dir.Path("updates");
    descarga->clavePublica = clave.Publica();
    descarga->red = &red;
    descarga->estado = [this](const std::string& t, int k) { filas.emplace_back(t, k); };
  }
  TActualizacion Oferta(const std::string& ruta) {
    TActualizacion a;
    a.urlInstalacion = orvel.Base() + ruta;
    a.major = 7, a.minor = 2, a.release = 0, a.build = 15;
    return a;
  }
  // Publishes the content together with a matching signature at the same path plus .sig. The mode
  // shapes only the installer's reply; the signature covers the full content even when that reply
  // is cut short.
  void Servir(const std::string& ruta, const std::string& contenido, TScriptedReply modo = {}) {
    modo.Body = contenido;
    orvel.Fichero(ruta, modo);
    orvel.Fichero(ruta + ".sig", {200, {}, clave.Firmar(contenido)});
  }
  // Looks at the last two rows only. The size test comes first because size() - 2 is unsigned and
  // would wrap with fewer rows.
  bool ErrorDeFirma() const {
    return filas.size() >= 2 && filas[filas.size() - 2] == std::pair<std::string, int>{"Error descargando actualización:", 1} &&
           filas.back() == std::pair<std::string, int>{"Firma de la actualización no válida", -1};
  }
  // The folder may not exist before a first download, and iterating over it then would throw. The
  // order is whatever the directory gives, which suffices for comparing an unchanged folder with
  // itself.
  std::vector<std::string> Ficheros() const {
    std::vector<std::string> n;
    if (fs::exists(dir.Path("updates")))
      for (const auto& f : fs::directory_iterator(dir.Path("updates"))) n.push_back(f.path().filename().string());
    return n;
  }
};

TEST(Descarga, OnlyACompleteAndVerifiedInstallerIsKept) {
  TPruebaDescarga p;
  const std::string contenido(300 * 1024, 'i');
  std::string salida = "antes";

  // Complete, valid signature: kept under its name.
  p.Servir("/f/setup.exe", contenido);
  EXPECT_TRUE(Descargar(p.Oferta("/f/setup.exe"), *p.descarga, salida));
  const fs::path destino = fs::path(p.dir.Path("updates")) / "setup 7.2.0.15.exe";
  EXPECT_EQ(salida, destino.string());
  EXPECT_EQ(Leer(destino), contenido);
  EXPECT_EQ(p.filas.back(), (std::pair<std::string, int>{"Descarga completa", 0}));

  // A name with blanks is requested encoded and kept with its blanks.
  p.Servir("/f/mi%20setup.exe", contenido);
  p.Nueva();
  EXPECT_TRUE(Descargar(p.Oferta("/f/mi setup.exe"), *p.descarga, salida));
  EXPECT_TRUE(fs::exists(fs::path(p.dir.Path("updates")) / "mi setup 7.2.0.15.exe"));

  // For each case, preparar publishes the files and filas judges the rows once the download has
  // returned.
  struct TCaso {
    const char* nombre;
    std::function<void(TPruebaDescarga&)> preparar;
    std::string ruta;
    std::function<bool(const TPruebaDescarga&)> filas;
  };
  // Every case has a path of its own, as published replies outlive Nueva. A missing signature must
  // end in the same rows as a wrong one. The cut-off transfer fixes the heading and the number of
  // rows but leaves the second text open.
  const TCaso casos[] = {
      {"tampered", [&](TPruebaDescarga& q) {
         q.orvel.Fichero("/t/setup.exe", {200, {}, contenido + "x"});
         q.orvel.Fichero("/t/setup.exe.sig", {200, {}, q.clave.Firmar(contenido)});
       }, "/t/setup.exe", [](const TPruebaDescarga& q) { return q.ErrorDeFirma(); }},
      {"no signature", [&](TPruebaDescarga& q) { q.orvel.Fichero("/n/setup.exe", {200, {}, contenido}); }, "/n/setup.exe",
       [](const TPruebaDescarga& q) { return q.ErrorDeFirma(); }},
      {"wrong key", [&](TPruebaDescarga& q) {
         // The signature does belong to this content, but it was made with a key other than the
         // one the download is given.
         TClaveFirma otra("EC");
         q.orvel.Fichero("/w/setup.exe", {200, {}, contenido});
         q.orvel.Fichero("/w/setup.exe.sig", {200, {}, otra.Firmar(contenido)});
       }, "/w/setup.exe", [](const TPruebaDescarga& q) { return q.ErrorDeFirma(); }},
      {"cut off", [&](TPruebaDescarga& q) { q.Servir("/c/setup.exe", contenido, {200, {}, "", "text/plain", 0, 0ms, 1000}); },
       "/c/setup.exe",
       [](const TPruebaDescarga& q) { return q.filas.size() == 2 && q.filas[0].first == "Error descargando actualización:"; }},
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.nombre);
    p.Nueva();
    c.preparar(p);
    // The two installers kept above are still in the folder, so it is compared with its earlier
    // state rather than expected to be empty.
    const auto antes = p.Ficheros();
    std::string fuera;
    EXPECT_FALSE(Descargar(p.Oferta(c.ruta), *p.descarga, fuera));
    EXPECT_TRUE(c.filas(p));
    EXPECT_EQ(fuera, "");
    EXPECT_EQ(p.Ficheros(), antes);  // no file kept, no temporary left
  }

  // No key configured: the row, and no request for the installer.
  p.Nueva();
  p.descarga->clavePublica.clear();
  // Taken after all the transfers above; the refusals below are measured against this same count.
  const std::size_t peticiones = p.orvel.Peticiones().size();
  EXPECT_FALSE(Descargar(p.Oferta("/f/setup.exe"), *p.descarga, salida));
  EXPECT_EQ(p.filas, (std::vector<std::pair<std::string, int>>{{"No se ha configurado la clave pública de las actualizaciones", 1}}));
  EXPECT_EQ(p.orvel.Peticiones().size(), peticiones);

  // http:, file: and ftp: addresses are refused before any request.
  for (const char* url : {"http://127.0.0.1/x.exe", "file:///etc/passwd", "ftp://x/y.exe"}) {
    p.Nueva();
    TActualizacion a = p.Oferta("/");
    a.urlInstalacion = url;
    EXPECT_FALSE(Descargar(a, *p.descarga, salida)) << url;
    EXPECT_EQ(p.filas.front().first, "Error descargando actualización:");
  }
  // A name with control characters, an empty name, "." and "..": nothing written.
  for (const char* ruta : {"/a\x01" "b.exe", "/", "/.", "/.."}) {
    p.Nueva();
    const auto antes = p.Ficheros();
    EXPECT_FALSE(Descargar(p.Oferta(ruta), *p.descarga, salida)) << ruta;
    EXPECT_EQ(p.Ficheros(), antes);
  }
  // Still the count taken before the missing-key case, so neither the refused schemes nor the
  // refused names caused a request.
  EXPECT_EQ(p.orvel.Peticiones().size(), peticiones);

  // An existing file is replaced only after a complete, verified transfer.
  std::ofstream(destino, std::ios::trunc) << "viejo";
  p.Nueva();
  // Only the signature changes: the installer published at the start is still served whole, so it
  // is verification that fails and the old file must survive.
  p.orvel.Fichero("/f/setup.exe.sig", {200, {}, "mala"});
  EXPECT_FALSE(Descargar(p.Oferta("/f/setup.exe"), *p.descarga, salida));
  EXPECT_EQ(Leer(destino), "viejo");
  p.Servir("/f/setup.exe", contenido);
  p.Nueva();
  EXPECT_TRUE(Descargar(p.Oferta("/f/setup.exe"), *p.descarga, salida));
  EXPECT_EQ(Leer(destino), contenido);

  // A final name that cannot be written: "Descarga completa", then the error rows,
  // false, and the out text unchanged.
  fs::remove(destino);
  // A directory with something in it cannot be replaced by a file, so the last step fails after a
  // valid transfer. The file has to be removed first, or the directory could not be created in its
  // place.
  fs::create_directories(destino / "ocupado");
  p.Nueva();
  std::string intacta = "intacta";
  EXPECT_FALSE(Descargar(p.Oferta("/f/setup.exe"), *p.descarga, intacta));
  // The completion row comes before the failure, so that row alone does not prove an installer was
  // kept; the return value does. The third row's text is not compared.
  ASSERT_EQ(p.filas.size(), 3u);
  EXPECT_EQ(p.filas[0], (std::pair<std::string, int>{"Descarga completa", 0}));
  EXPECT_EQ(p.filas[1], (std::pair<std::string, int>{"Error descargando actualización:", 1}));
  EXPECT_EQ(intacta, "intacta");
}

TEST(Descarga, CancellingASlowTransferKeepsNothing) {
  TPruebaDescarga p;
  const std::string contenido(2 * 1024 * 1024, 's');
  p.Servir("/s/setup.exe", contenido, {200, {}, "", "text/plain", 16 * 1024, 20ms});
  std::int64_t recibidos = 0;
  // Cancelling is a flag the download has to notice while it runs. It is raised once more than
  // 65536 bytes have arrived, and the slow reply leaves time for it to take effect before the 2
  // MiB are complete.
  p.descarga->progreso = [&](std::int64_t r, std::int64_t) {
    recibidos = r;
    if (r > 64 * 1024) p.descarga->cancelada = true;
  };
  std::string salida;
  EXPECT_FALSE(Descargar(p.Oferta("/s/setup.exe"), *p.descarga, salida));
  // The exact list shows that cancelling is reported by one row of its own, without the error
  // heading.
  EXPECT_EQ(p.filas, (std::vector<std::pair<std::string, int>>{{"Descarga cancelada", 1}}));
  EXPECT_EQ(salida, "");
  EXPECT_TRUE(p.Ficheros().empty());
  EXPECT_LT(recibidos, static_cast<std::int64_t>(contenido.size()));
}

}  // namespace
