// Pictures and files for the client, called as the clients call them: GetImagen as
// a GET with the path in the URL, the others as POSTs with every input in
// "_parameters" ("error" last, also left out). The company's pictures lie on
// "C:\Holvane\Imagenes" and its article folders on "C:\Holvane\Articulos", both
// mapped to local folders by [Rutas ERP] lines.
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "erp/ficheros_demo.h"
#include "methods/documentos_articulo.h"
#include "tests/methods/cliente_http.h"
#include "platform/rtl/base64.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/datetime_text.h"
#include "platform/rtl/ini_file.h"
#include "platform/rtl/picture_file.h"
#include "platform/rtl/picture_writers.h"
#include "tests/methods/exportaciones.h"
#include "tests/service/log_capture.h"

namespace fs = std::filesystem;

namespace {

using json = nlohmann::ordered_json;

// The set-up rows, the client bound to a company and the direct queries through Filas share this
// name, so a test reads back the same database the calls write to.
constexpr const char* kEmpresa = "FICHEROS";
// Serves twice: as the key of the mapping line written at set-up, and as the prefix of the paths
// the tests send. It has no trailing backslash, so callers add "\\" and the rest themselves.
constexpr const char* kImagenesERP = "C:\\Holvane\\Imagenes";

// The name is handed on with its extension, which callers keep equal to the extension of the file
// they write; the stem may differ, as with "x.jpg" for foto.jpg.
std::string Imagen(const std::string& nombre, std::uint32_t ancho, std::uint32_t alto) {
  return ImagenDemo(nombre, ancho, alto);
}

// Makes the missing parent folders, then replaces the file whole. Binary mode keeps the bytes as
// given, and the temporary stream closes at the end of the statement, so the next line of a test
// already finds the file complete.
void Escribir(const fs::path& ruta, const std::string& bytes) {
  fs::create_directories(ruta.parent_path());
  std::ofstream(ruta, std::ios::binary) << bytes;
}

// A local moment of the test, as a file's last write.
void Fechar(const fs::path& ruta, int dia, int hora, int minuto, int segundo) {
  std::tm tm{};
  // std::tm counts years from 1900 and months from 0, so 4 below is May, the month that Cliente
  // writes as "05".
  tm.tm_year = 2024 - 1900;
  tm.tm_mon = 4;
  tm.tm_mday = dia;
  tm.tm_hour = hora;
  tm.tm_min = minuto;
  tm.tm_sec = segundo;
  // A negative value lets mktime work out whether summer time applies on that day. A fixed 0 would
  // move the moment by an hour in a zone that has it in May, and the minute comparisons would
  // fail.
  tm.tm_isdst = -1;
  // utimensat takes the access time first and the write time second; both get the same whole
  // second.
  const timespec veces[2] = {{std::mktime(&tm), 0}, {std::mktime(&tm), 0}};
  // A link would be stamped itself, not its target. ASSERT in a helper leaves only the helper: the
  // failure is recorded, but the calling test goes on.
  ASSERT_EQ(::utimensat(AT_FDCWD, ruta.c_str(), veces, AT_SYMLINK_NOFOLLOW), 0) << ruta;
}

// The same moment as the clients send it.
std::string Cliente(int dia, int hora, int minuto, int segundo) {
  char texto[32];
  // Fields are padded to two digits: Cliente(10, 10, 30, 5) gives "2024-05-10 10:30:05.000", 23
  // characters, which fits the buffer.
  std::snprintf(texto, sizeof texto, "2024-05-%02d %02d:%02d:%02d.000", dia, hora, minuto, segundo);
  return texto;
}

// One environment, with its database, settings file and folders, is built once and shared by the
// tests of the suite, so what a test writes stays for the next one. The picture tests therefore
// keep to subfolders of their own ("tam", "minuto", "rechazo", "limite" and so on), and the saves
// to document numbers of their own. A test that adds to a shared folder or maps another root has
// to undo it, because other tests check exact listings. Only "MaxMBDoc" is put back before each
// test.
class MetodosFicherosTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Comes first: the folders, the settings and both clients below are taken from it.
    entorno_ = new TEntornoServicio("metodos_ficheros");
    entorno_->AnadirEmpresa(kEmpresa);
    // Kinds 8, 9 and 10 keep their documents in SALIDAALMACEN and their files in
    // FICHERO_SALIDAALMACEN, kind 24 in ORDEN_REPARACION and FICHERO_ORDENREPARACION. The file
    // rows differ on purpose: note 2/7 has one whose PATH names a file on disk while DOCUMENTO
    // holds other text, one with a NULL document and one with an empty document, and each of them
    // gets a different answer from GetFicheroJSON.
    entorno_->Ejecutar(kEmpresa,
                       {"INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) "
                        "VALUES ('Almacen', 'ArtDocsPath', 'C:\\Holvane\\Articulos')",
                        "INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_) VALUES (8, 1, 5)",
                        "INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_) VALUES (9, 1, 5)",
                        "INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_) VALUES (10, 2, 7)",
                        "INSERT INTO ORDEN_REPARACION (TIPO_, SERIE_, NUMERO_) VALUES (24, 1, 3)",
                        // Documents the saves attach files to.
                        "INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_) VALUES (10, 2, 8)",
                        "INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_) VALUES (10, 2, 20)",
                        "INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_) VALUES (10, 3, 44)",
                        "INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_) VALUES (10, 3, 46)",
                        "INSERT INTO ORDEN_REPARACION (TIPO_, SERIE_, NUMERO_) VALUES (24, 1, 45)",
                        "INSERT INTO ARTICULO (ARTICULO_, NOMBRE) VALUES ('ZMINI', 'Solo una miniatura')",
                        "INSERT INTO ARTICULO (ARTICULO_, NOMBRE) VALUES ('ZSALE', 'Solo un enlace fuera')",
                        "INSERT INTO FICHERO_SALIDAALMACEN (TIPO_, SERIE_, NUMERO_, DESCRIPCION, PATH, DOCUMENTO, FECHA) "
                        "VALUES (8, 1, 5, 'Presupuesto', 'pres.pdf', 'presupuesto guardado', '2024-05-10 00:00:00')",
                        "INSERT INTO FICHERO_SALIDAALMACEN (TIPO_, SERIE_, NUMERO_, DESCRIPCION, PATH, DOCUMENTO, FECHA) "
                        "VALUES (9, 1, 5, 'Uno', 'uno.pdf', 'uno', '2024-05-10 00:00:00')",
                        "INSERT INTO FICHERO_SALIDAALMACEN (TIPO_, SERIE_, NUMERO_, DESCRIPCION, PATH, DOCUMENTO, FECHA) "
                        "VALUES (9, 1, 5, 'Dos', 'dos.pdf', 'dos', '2024-05-10 00:00:00')",
                        "INSERT INTO FICHERO_SALIDAALMACEN (TIPO_, SERIE_, NUMERO_, DESCRIPCION, PATH, DOCUMENTO, FECHA) "
                        "VALUES (10, 2, 7, 'En disco', 'c:\\holvane\\imagenes\\Docs\\Albaran.PDF', 'viejo', "
                        "'2024-05-10 00:00:00')",
                        "INSERT INTO FICHERO_SALIDAALMACEN (TIPO_, SERIE_, NUMERO_, DESCRIPCION, PATH, DOCUMENTO, FECHA) "
                        "VALUES (10, 2, 7, 'Nulo', 'nulo.pdf', NULL, '2024-05-10 00:00:00')",
                        "INSERT INTO FICHERO_SALIDAALMACEN (TIPO_, SERIE_, NUMERO_, DESCRIPCION, PATH, DOCUMENTO, FECHA) "
                        "VALUES (10, 2, 7, 'Vacio', 'vacio.pdf', '', '2024-05-10 00:00:00')",
                        "INSERT INTO FICHERO_ORDENREPARACION (TIPO_, SERIE_, NUMERO_, DESCRIPCION, PATH, DOCUMENTO, FECHA) "
                        "VALUES (24, 1, 3, 'Orden', 'orden.pdf', 'orden guardada', '2024-05-10 00:00:00')"});
    raiz_ = entorno_->Raiz() / "holvane";
    // A sibling of the mapped folders that no mapping line covers. What lies here stands for files
    // the service must not reach through a path or a link.
    fuera_ = entorno_->Raiz() / "fuera";
    TIniFile& ini = entorno_->Datos().IniServicio();
    // The key is the folder as the clients name it, the value the local folder it stands for.
    ini.WriteString(kSeccionRutasERP, kImagenesERP, (raiz_ / "imagenes").string());
    ini.WriteString(kSeccionRutasERP, "C:\\Holvane\\Articulos", (raiz_ / "articulos").string());
    fs::create_directories(raiz_ / "imagenes");
    fs::create_directories(fuera_);
    // A sound picture, so that when it is refused the reason can only be where it lies, not what
    // it holds.
    Escribir(fuera_ / "secreto.png", Imagen("x.png", 4, 4));
    Escribir(fuera_ / "secreto.pdf", "secreto");
    // Apart from the other rows because its PATH depends on the run's folder. DOCUMENTO says
    // "guardado" and the file on disk "secreto", so the answer tells which of the two was read.
    entorno_->Ejecutar(kEmpresa, {"INSERT INTO FICHERO_SALIDAALMACEN (TIPO_, SERIE_, NUMERO_, DESCRIPCION, PATH, "
                                  "DOCUMENTO, FECHA) VALUES (10, 2, 7, 'Fuera', '" + (fuera_ / "secreto.pdf").string() +
                                  "', 'guardado', '2024-05-10 00:00:00')"});
    // Lower case on disk, while the row of note 2/7 says "Docs\\Albaran.PDF" and even writes the
    // mapped root in lower case: the file is found only if letter case is ignored along the whole
    // path.
    Escribir(Imagenes("docs/albaran.pdf"), "albaran en disco");
    // Folder A1 gets one entry of each sort: plain files, a thumbnail, a hidden file, a subfolder,
    // an empty file and, further down, a link that leaves the folder. Of these seven entries the
    // list shows three.
    Escribir(Articulos("A1/ficha.pdf"), "ficha");
    Escribir(Articulos("A1/foto.jpg"), Imagen("x.jpg", 40, 30));
    Escribir(Articulos("A1/th_tvor_foto.jpg"), Imagen("x.jpg", 40, 30));
    Escribir(Articulos("A1/.oculto"), "x");
    Escribir(Articulos("A1/sub/dentro.txt"), "dentro");
    Escribir(Articulos("A1/vacio.txt"), "");
    // The slash in article "AB/12" makes two folder levels, so an article's name may reach into a
    // subfolder.
    Escribir(Articulos("AB/12/plano.dwg"), "plano");
    // ZMINI has nothing but a thumbnail and ZSALE nothing but a link to the outside: both folders
    // exist and have an entry, yet count as having no files.
    Escribir(Articulos("ZMINI/th_tvor_a.jpg"), "x");
    fs::create_directories(Articulos("ZSALE"));
    fs::create_symlink(fuera_ / "secreto.pdf", Articulos("ZSALE/secreto.pdf"));
    fs::create_symlink(fuera_ / "secreto.pdf", Articulos("A1/enlace.pdf"));
    // This client calls in the name of the company; the other one is built without a company, and
    // GetImagen and GetImagenJSON are called through it.
    cliente_ = new TClienteExportaciones(*entorno_, kEmpresa);
    anonimo_ = new TClienteMetodos(entorno_->Datos());
  }
  static void TearDownTestSuite() {
    // The clients were built on the environment, so they go before it.
    delete anonimo_;
    delete cliente_;
    delete entorno_;
  }
  // Tests set this limit to 1, 2 or 20 MB; writing it again before each one keeps those values
  // from reaching the next test, whatever the order they run in.
  void SetUp() override { entorno_->Datos().IniServicio().WriteInteger("DataSnap Server", "MaxMBDoc", 5); }

  // GetImagenJSON of `ruta` with the client's date `fecha`; `conError` sends the
  // var "error" as the clients do.
  static TExportado ImagenJSON(const std::string& ruta, const std::string& fecha = "2000-01-01 00:00:00.000",
                               bool conError = true) {
    // Path first, then the date of the client's copy. The default date is older than any file
    // here, so a call without a date asks for the picture in any case.
    json parametros = json::array({ruta, fecha});
    if (conError) parametros.push_back("lo que el cliente tenga");
    const TRespuestaMetodo r = anonimo_->Post("GetImagenJSON", {{"_parameters", parametros}});
    TExportado e;
    e.estado = r.estado;
    e.cuerpo = r.cuerpo;
    // A call that fails answers an object with "error" in place of "result", so the two entries
    // are read only on a 200: first the returned "error" text, then the value itself. Otherwise
    // the caller has the status and the raw body.
    if (r.estado == 200) {
      e.error = r.Resultado(0).get<std::string>();
      e.lista = r.Resultado(1);
    }
    return e;
  }
  // The picture a "fichero" carries, decoded.
  static TRgbaImage Enviada(const json& respuesta) {
    // at() throws when the answer carries no "fichero", which fails the test at this point instead
    // of decoding nothing.
    return ReadPictureFile(DecodeBase64(respuesta.at("fichero").get<std::string>()));
  }

  // Local place of a file under the mapped root, for writing and inspecting it; `rel` uses forward
  // slashes, unlike the paths sent to the service.
  static fs::path Imagenes(const std::string& rel) { return raiz_ / "imagenes" / rel; }
  static fs::path Articulos(const std::string& rel) { return raiz_ / "articulos" / rel; }

  // Static because SetUpTestSuite is static and runs before any test object exists.
  static TEntornoServicio* entorno_;
  static TClienteExportaciones* cliente_;
  static TClienteMetodos* anonimo_;
  static fs::path raiz_, fuera_;
};

TEntornoServicio* MetodosFicherosTest::entorno_ = nullptr;
TClienteExportaciones* MetodosFicherosTest::cliente_ = nullptr;
TClienteMetodos* MetodosFicherosTest::anonimo_ = nullptr;
fs::path MetodosFicherosTest::raiz_;
fs::path MetodosFicherosTest::fuera_;

// Sends each size in each of four formats and compares three things: the pixels received, the
// thumbnail left on disk and the log line.
TEST_F(MetodosFicherosTest, LargePicturesAreSentAsThumbnailsOfTheLongSide) {
  // The long side is brought down to 1024 and the other follows in proportion, cut to a whole
  // number, not rounded: 2000 * 1024 / 3000 is 682.67 and gives 682; 800 * 1024 / 1025 is 799.2
  // and gives 799. The first row has exactly 1024 and stays as it is.
  const struct {
    std::uint32_t ancho, alto, anchoEnviado, altoEnviado;
  } tamanos[] = {
      {1024, 800, 1024, 800}, {1025, 800, 1024, 799}, {3000, 2000, 1024, 682},
      {1000, 1500, 682, 1024}, {2048, 2048, 1024, 1024},
  };
  for (const char* extension : {"png", "jpg", "gif", "bmp"})
    for (const auto& t : tamanos) {
      const std::string nombre = "tam/" + std::to_string(t.ancho) + "x" + std::to_string(t.alto) + "." + extension;
      Escribir(Imagenes(nombre), Imagen(nombre, t.ancho, t.alto));
      SCOPED_TRACE(nombre);
      LogCapture log;
      const TExportado e = ImagenJSON(std::string(kImagenesERP) + "\\tam\\" + fs::path(nombre).filename().string());
      ASSERT_EQ(e.error, "");
      // The answer is an ordered object and "void" has to be its first key, with "fichero" after
      // it.
      ASSERT_EQ(e.lista.begin().key(), "void");
      const TRgbaImage enviada = Enviada(e.lista);
      EXPECT_EQ(enviada.width, t.anchoEnviado);
      EXPECT_EQ(enviada.height, t.altoEnviado);
      // A thumbnail lies beside its picture, under the same name with "th_tvor_" before it.
      const fs::path miniatura = Imagenes("tam/th_tvor_" + fs::path(nombre).filename().string());
      // One side over 1024 is enough, and 1024 itself is not over. A small picture must leave no
      // thumbnail behind.
      const bool grande = t.ancho > 1024 || t.alto > 1024;
      EXPECT_EQ(fs::exists(miniatura), grande);
      if (grande) {  // the thumbnail is in the picture's own format
        // The stored thumbnail and the bytes sent must be identical, so the client gets the very
        // file that a later call can use again.
        std::ifstream in(miniatura, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(EncodeBase64(bytes), e.lista["fichero"]);
      }
      // The call names neither user nor company, hence "Sistema" and "-". Only the last record is
      // looked at here.
      ASSERT_FALSE(log.Records().empty());
      EXPECT_EQ(log.Records().back().usuario, "Sistema");
      EXPECT_EQ(log.Records().back().bd, "-");
      EXPECT_EQ(log.Records().back().nivel, 3);
    }
}

// Fixes the write times of a small picture, a large one and its thumbnail, then varies the
// client's date around them. A small picture is compared by its own time, a large one by its
// thumbnail's.
TEST_F(MetodosFicherosTest, PicturesAreComparedToTheMinute) {
  const fs::path pequena = Imagenes("minuto/pequena.png"), grande = Imagenes("minuto/grande.jpg");
  Escribir(pequena, Imagen("x.png", 10, 10));
  Escribir(grande, Imagen("x.jpg", 1200, 900));
  Fechar(pequena, 10, 10, 30, 40);
  Fechar(grande, 10, 10, 0, 0);
  const std::string rutaPequena = std::string(kImagenesERP) + "\\minuto\\pequena.png";
  const std::string rutaGrande = std::string(kImagenesERP) + "\\minuto\\grande.jpg";
  ASSERT_TRUE(ImagenJSON(rutaGrande).lista.contains("fichero"));  // makes the thumbnail
  const fs::path miniatura = Imagenes("minuto/th_tvor_grande.jpg");
  // The call above has just written the thumbnail with the present time; it is set back to a known
  // minute, one hour after its picture.
  Fechar(miniatura, 10, 11, 0, 30);
  // Seconds are dropped on both sides. The small file is of 10:30:40: a client at 10:30:05 is in
  // the same minute and gets nothing, while one at 10:29:59 is a minute behind and gets it. For
  // the large one 10:59:59 is later than the picture (10:00) but earlier than the thumbnail
  // (11:00), and it is sent: the thumbnail's time decides.
  const struct {
    std::string ruta, fecha, error;
  } casos[] = {
      {rutaPequena, Cliente(10, 10, 30, 5), "Imagen no modificada"},  // the same minute
      {rutaPequena, Cliente(10, 10, 29, 59), ""},
      {rutaGrande, Cliente(10, 11, 0, 0), "Imagen no modificada"},  // at the thumbnail's minute
      {rutaGrande, Cliente(10, 10, 59, 59), ""},                    // before it: a fresh one
  };
  for (const auto& c : casos) {
    // Stamped again on each turn, because a call that sends a fresh thumbnail gives the file a new
    // time and would spoil the next case.
    Fechar(miniatura, 10, 11, 0, 30);
    const TExportado e = ImagenJSON(c.ruta, c.fecha);
    EXPECT_EQ(e.error, c.error) << c.ruta << " " << c.fecha;
    EXPECT_EQ(e.lista.contains("fichero"), c.error.empty()) << c.fecha;
  }
  // The picture changed after its thumbnail was made: sent, whatever the client's date.
  Fechar(miniatura, 10, 11, 0, 30);
  // The picture is now half an hour newer than its thumbnail. The client's date, 12:00, is later
  // than both, so by date alone nothing would be sent; the outdated thumbnail is what forces the
  // answer.
  Fechar(grande, 10, 11, 30, 0);
  LogCapture log;
  EXPECT_EQ(ImagenJSON(rutaGrande, Cliente(10, 12, 0, 0)).error, "");
  // The line names the thumbnail, not the picture, and in the client's notation, not as the local
  // path.
  EXPECT_EQ(log.Count("La imagen " + std::string(kImagenesERP) + "\\minuto\\th_tvor_grande.jpg se ha exportado"), 1);
}

// Tells two outcomes apart: an allowed path with no file is "La imagen no existe." at level 2,
// whereas a path that may not be served is "Ruta no permitida." at level 0.
TEST_F(MetodosFicherosTest, RefusedAndMissingPictures) {
  Escribir(Imagenes("rechazo/a.png"), Imagen("a.png", 4, 4));
  Escribir(Imagenes("rechazo/nota.txt"), "texto");
  // A folder with a picture's extension and a link to a real picture outside: by name alone both
  // would pass.
  fs::create_directories(Imagenes("rechazo/carpeta.png"));
  fs::create_symlink(fuera_ / "secreto.png", Imagenes("rechazo/enlace.png"));
  // Paths in local form are used as well as mapped ones; a local path inside a mapped folder is
  // accepted, as the call for a.png below shows.
  const std::string local = Imagenes("rechazo").string();
  // The path through "/../rechazo/a.png" leads back to a picture that is served when named
  // directly, so ".." is refused for itself, not for where it ends. The name of 5000 letters
  // checks that a name too long for a file system gives the plain refusal and not a failed call.
  const struct {
    std::string ruta, error;
    int nivel;
  } casos[] = {
      {std::string(kImagenesERP) + "\\rechazo\\falta.png", "La imagen no existe.", 2},
      {"..\\..\\Windows\\win.ini", "Ruta no permitida.", 0},
      {std::string(kImagenesERP) + "\\..\\..\\secret.png", "Ruta no permitida.", 0},
      {"/etc/passwd", "Ruta no permitida.", 0},
      {local + "/../rechazo/a.png", "Ruta no permitida.", 0},
      {"foto.png", "Ruta no permitida.", 0},
      {local + "/enlace.png", "Ruta no permitida.", 0},
      {local + "/carpeta.png", "Ruta no permitida.", 0},
      {local + "/nota.txt", "Ruta no permitida.", 0},  // not a picture
      {(fuera_ / "secreto.png").string(), "Ruta no permitida.", 0},
      {"D:\\Otra\\a.png", "Ruta no permitida.", 0},
      {local + "/" + std::string(5000, 'a') + ".png", "Ruta no permitida.", 0},
  };
  for (const auto& c : casos) {
    LogCapture log;
    const TExportado e = ImagenJSON(c.ruta);
    EXPECT_EQ(e.error, c.error) << c.ruta;
    // A refusal carries no picture and still has the "void" entry, so the client always receives
    // an object.
    EXPECT_EQ(e.lista, json({{"void", "void"}}));
    ASSERT_EQ(log.Records().size(), 1u);
    EXPECT_EQ(log.Records()[0].nivel, c.nivel);
    // The refused path is logged exactly as the client sent it, before any mapping.
    if (c.nivel == 0) {
      EXPECT_EQ(log.Records()[0].mensaje, "Ruta no permitida: " + c.ruta);
    }
  }
  // "error" left out, as an older client sends it.
  EXPECT_EQ(ImagenJSON(local + "/a.png", "2000-01-01 00:00:00.000", false).error, "");
  // A file that is no picture of its kind fails with the reader's text, at level 0.
  Escribir(Imagenes("rechazo/roto.png"), "no es un png");
  LogCapture log;
  const TExportado roto = ImagenJSON(local + "/roto.png");
  // The text comes from the picture reader, so the test asks only that there is one.
  EXPECT_FALSE(roto.error.empty());
  EXPECT_EQ(log.Records().at(0).nivel, 0);
}

// Two files one byte apart fix the limit, then the limit is changed between calls on the same
// running environment to show that no earlier value is kept.
TEST_F(MetodosFicherosTest, TheSizeLimitIsReadAtEachCall) {
  entorno_->Datos().IniServicio().WriteInteger("DataSnap Server", "MaxMBDoc", 1);
  const std::string bmp = Imagen("x.bmp", 20, 20);
  // The picture is filled up with zeros to exactly 1,000,000 bytes: a megabyte counts as a million
  // bytes here, not 1,048,576. At 20 x 20 pixels it needs no thumbnail, so the file itself is what
  // gets measured and sent.
  Escribir(Imagenes("limite/justo.bmp"), bmp + std::string(1000000 - bmp.size(), '\0'));
  Escribir(Imagenes("limite/mas.bmp"), bmp + std::string(1000001 - bmp.size(), '\0'));
  const std::string local = Imagenes("limite").string();
  const TExportado justo = ImagenJSON(local + "/justo.bmp");
  EXPECT_EQ(justo.error, "");
  // The filling comes back too, which shows that the file is sent as it lies and not written anew.
  EXPECT_EQ(DecodeBase64(justo.lista.at("fichero").get<std::string>()).size(), 1000000u);
  LogCapture log;
  const TExportado mas = ImagenJSON(local + "/mas.bmp");
  EXPECT_EQ(mas.error, "Imagen tamano superado");
  EXPECT_FALSE(mas.lista.contains("fichero"));
  EXPECT_EQ(log.Records().at(0).mensaje,
            "La imagen " + local + "/mas.bmp supera el tamaño máximo de 1 MB. No exportada.");
  // The file refused a moment ago passes with the new limit, with nothing restarted in between.
  entorno_->Datos().IniServicio().WriteInteger("DataSnap Server", "MaxMBDoc", 2);
  EXPECT_EQ(ImagenJSON(local + "/mas.bmp").error, "");
}

// This method has no "error" to return: a missing or refused picture is also a 200 of the same
// content type, with an empty body. The reason is found only in the log.
TEST_F(MetodosFicherosTest, GetImagenAnswersTheFileItself) {
  const std::string png = Imagen("x.png", 3, 3);
  Escribir(Imagenes("flujo/a.png"), png);
  // The lines keep the path as it was sent: the mapped form for the first case, the local form for
  // the last.
  const struct {
    std::string ruta, cuerpo, linea;
  } casos[] = {
      {std::string(kImagenesERP) + "\\flujo\\a.png", png, "Exportada imagen C:\\Holvane\\Imagenes\\flujo\\a.png"},
      {std::string(kImagenesERP) + "\\flujo\\falta.png", "", "La imagen no existe."},
      {"..\\..\\Windows\\win.ini", "", "Ruta no permitida: ..\\..\\Windows\\win.ini"},
      {(fuera_ / "secreto.png").string(), "", "Ruta no permitida: " + (fuera_ / "secreto.png").string()},
  };
  for (const auto& c : casos) {
    LogCapture log;
    const TRespuestaMetodo r = anonimo_->Get("GetImagen", {c.ruta});
    EXPECT_EQ(r.estado, 200) << c.ruta;
    EXPECT_EQ(r.tipo, "application/octet-stream");
    EXPECT_EQ(r.bruto, c.cuerpo) << c.ruta;
    ASSERT_EQ(log.Records().size(), 1u);
    EXPECT_EQ(log.Records()[0].mensaje, c.linea);
    EXPECT_EQ(log.Records()[0].usuario, "Sistema");
  }
}

// Over a real connection: the path percent-encoded in the URL, the picture's
// bytes the whole body.
TEST_F(MetodosFicherosTest, GetImagenOverHttpIsTheRawFile) {
  // The space and the "ñ" in the name are there for the URL: they reach the service only if the
  // escapes are decoded back to the same UTF-8 bytes the file was written under.
  const std::string jpeg = Imagen("x.jpg", 30, 20);
  Escribir(Imagenes("http/foto con ñ.jpg"), jpeg);
  // Declared before the client, so it is destroyed after it and the client never outlives its
  // server.
  TServicioHttp servicio(entorno_->Datos());
  TClienteHttp cliente(servicio.Puerto());
  const TRespuestaHttpMetodo r = cliente.Get("GetImagen", std::string(kImagenesERP) + "\\http\\foto con ñ.jpg");
  EXPECT_EQ(r.estado, 200);
  EXPECT_EQ(r.tipo, "application/octet-stream");
  EXPECT_EQ(r.cuerpo, jpeg);
  // Refusals look the same over the wire: status 200 and nothing in the body.
  const TRespuestaHttpMetodo nada = cliente.Get("GetImagen", "/etc/passwd");
  EXPECT_EQ(nada.estado, 200);
  EXPECT_EQ(nada.cuerpo, "");
}

// The demo's files (tavenor-erpdb files) as the demo's settings map them: every
// picture is served, the large ones as thumbnails of 1024 pixels, and the article
// folder lists its visible files.
TEST_F(MetodosFicherosTest, TheDemoFilesAreServed) {
  const fs::path demo = entorno_->Raiz() / "demo";
  CreateDemoFiles(demo);
  TIniFile& ini = entorno_->Datos().IniServicio();
  // Maps a third root for this test alone, beside the two of the set-up.
  ini.WriteString(kSeccionRutasERP, "C:\\Demo\\Imagenes", (demo / "Imagenes").string());
  for (const auto& entrada : fs::directory_iterator(demo / "Imagenes")) {
    if (!entrada.is_regular_file()) continue;
    const std::string nombre = entrada.path().filename().string();
    SCOPED_TRACE(nombre);
    // Asks for each file found in the local folder by its name under the mapped root, so a demo
    // picture added later is covered without touching the test.
    const TExportado e = ImagenJSON("C:\\Demo\\Imagenes\\" + nombre);
    ASSERT_EQ(e.error, "");
    const TRgbaImage enviada = Enviada(e.lista);
    EXPECT_LE(std::max(enviada.width, enviada.height), 1024u);
  }
  // The mapping is taken out again so that the other tests run with the roots of the set-up only.
  ini.DeleteKey(kSeccionRutasERP, "C:\\Demo\\Imagenes");
  // The folder also holds th_tvor_foto.jpg, as the next check shows; the list leaves it out and
  // comes sorted by name.
  EXPECT_EQ(TRaizCarpetas(demo / "Articulos").Ficheros("A00001"),
            (std::vector<std::string>{"ficha_tecnica.pdf", "foto.jpg"}));
  // The demo's thumbnail is older than its picture, the state in which
  // PicturesAreComparedToTheMinute expects the picture to be sent whatever the client's date.
  EXPECT_LT(fs::last_write_time(demo / "Articulos/A00001/th_tvor_foto.jpg"),
            fs::last_write_time(demo / "Articulos/A00001/foto.jpg"));
}

// Two sends of one large picture at once: each gets a whole thumbnail, and the
// file left behind is whole.
TEST_F(MetodosFicherosTest, ConcurrentSendsNeverSeeATornThumbnail) {
  Escribir(Imagenes("carrera/grande.png"), Imagen("x.png", 2400, 1800));
  const std::string ruta = std::string(kImagenesERP) + "\\carrera\\grande.png";
  // The first round starts without a thumbnail on disk, the later ones with one already there, so
  // both making and replacing it are run in parallel.
  for (int vuelta = 0; vuelta < 3; ++vuelta) {
    // The async policy gives each call a thread of its own; with the default policy it could wait
    // until get() and the two would run one after the other.
    auto a = std::async(std::launch::async, [&] { return ImagenJSON(ruta); });
    auto b = std::async(std::launch::async, [&] { return ImagenJSON(ruta); });
    // Both results are collected before the file is read below, so no call is still writing it.
    for (const TExportado& e : {a.get(), b.get()}) {
      ASSERT_EQ(e.error, "");
      EXPECT_EQ(Enviada(e.lista).width, 1024u);
    }
    std::ifstream in(Imagenes("carrera/th_tvor_grande.png"), std::ios::binary);
    // Reading it as a picture proves the file complete. 1800 * 1024 / 2400 gives the height of
    // 768.
    EXPECT_EQ(ReadPictureFile(std::string((std::istreambuf_iterator<char>(in)), {})).height, 768u);
  }
  for (const auto& e : fs::directory_iterator(Imagenes("carrera")))  // no temporary file stays
    EXPECT_TRUE(e.path().filename() == "grande.png" || e.path().filename() == "th_tvor_grande.png") << e.path();
}

// Builds the object key by key in the order given. Going through pairs avoids nlohmann's guess
// between array and object for nested braces. A key given twice keeps the last value, and values
// may be text or numbers.
json Datos(std::initializer_list<std::pair<const char*, json>> claves) {
  json datos = json::object();
  for (const auto& [clave, valor] : claves) datos[clave] = valor;
  return datos;
}

// Runs each way of naming a folder or a document through GetListaFicherosJSON, comparing the list,
// the returned error and the first log line.
TEST_F(MetodosFicherosTest, ListsOfArticleFoldersAndDocuments) {
  const std::string carpetas = "C:\\Holvane\\Articulos\\";
  // An article's files come sorted by name, a document's in the order of their rows ("uno.pdf"
  // before "dos.pdf"). When both an article and a document are given, the article wins. "." and
  // ".." count as articles without files, while "../x" is refused. A document with a missing part,
  // or null in place of the data, gives an empty list with neither error nor log line. Kind,
  // series and number are taken as text or as numbers.
  const struct {
    json datos;
    json lista;
    std::string error, linea;
  } casos[] = {
      {Datos({{"FIELD_ARTICULO", "A1"}}), json::array({{{"fichero", "ficha.pdf"}}, {{"fichero", "foto.jpg"}}, {{"fichero", "vacio.txt"}}}),
       "", "Encontrados 3 ficheros del artículo A1"},
      {Datos({{"FIELD_ARTICULO", "."}}), json::array(), "", "Encontrados 0 ficheros del artículo ."},
      {Datos({{"FIELD_ARTICULO", ".."}}), json::array(), "", "Encontrados 0 ficheros del artículo .."},
      {Datos({{"FIELD_ARTICULO", "../x"}}), json::array(), "Ruta no permitida.", "Ruta no permitida: ../x"},
      {Datos({{"FIELD_ARTICULO", "AB/12"}}), json::array({{{"fichero", "plano.dwg"}}}), "",
       "Encontrados 1 ficheros del artículo AB/12"},
      {Datos({{"FIELD_ARTICULO", "NOEXISTE"}}), json::array(), "", "La carpeta " + carpetas + "NOEXISTE no existe."},
      {Datos({{"FIELD_ARTICULO", "ZMINI"}}), json::array(), "", "Encontrados 0 ficheros del artículo ZMINI"},
      {Datos({{"FIELD_ARTICULO", "ZSALE"}}), json::array(), "", "Encontrados 0 ficheros del artículo ZSALE"},
      {Datos({{"FIELD_ARTICULO", "AB/12"}, {"FIELD_TIPO", "8"}, {"FIELD_SERIE", "1"}, {"FIELD_DOCUMENTO", "5"}}),
       json::array({{{"fichero", "plano.dwg"}}}), "", "Encontrados 1 ficheros del artículo AB/12"},
      {Datos({{"FIELD_TIPO", "8"}, {"FIELD_SERIE", "1"}, {"FIELD_DOCUMENTO", "5"}}),
       json::array({{{"fichero", "pres.pdf"}}}), "", "Encontrados 1 ficheros del presupuesto número 1/5"},
      {Datos({{"FIELD_TIPO", 9}, {"FIELD_SERIE", 1}, {"FIELD_DOCUMENTO", 5}}),
       json::array({{{"fichero", "uno.pdf"}}, {{"fichero", "dos.pdf"}}}), "", "Encontrados 2 ficheros del pedido número 1/5"},
      {Datos({{"FIELD_TIPO", "24"}, {"FIELD_SERIE", "1"}, {"FIELD_DOCUMENTO", "3"}}),
       json::array({{{"fichero", "orden.pdf"}}}), "", "Encontrados 1 ficheros del orden de reparación número 1/3"},
      {Datos({{"FIELD_TIPO", "10"}, {"FIELD_SERIE", "9"}, {"FIELD_DOCUMENTO", "9"}}), json::array(), "",
       "Encontrados 0 ficheros del albarán número 9/9"},
      {Datos({{"FIELD_TIPO", "11"}, {"FIELD_SERIE", "1"}, {"FIELD_DOCUMENTO", "1"}}), json::array(),
       "El tipo de documento no es correcto", "Error buscando ficheros: El tipo de documento no es correcto"},
      {Datos({{"FIELD_TIPO", "8"}, {"FIELD_SERIE", "1"}}), json::array(), "", ""},
      {json(), json::array(), "", ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.datos.dump());
    LogCapture log;
    const TExportado e = cliente_->Llamar("GetListaFicherosJSON", json::array({c.datos, "x"}));
    EXPECT_EQ(e.error, c.error);
    EXPECT_EQ(e.lista, c.lista);
    const std::vector<TLogRecord> lineas = log.Records();
    if (c.linea.empty()) {
      EXPECT_TRUE(lineas.empty());
    } else {
      // Only the first line is checked; its user is the client's own, "ana", whereas a get of a
      // file logs under "Sistema".
      ASSERT_FALSE(lineas.empty());
      EXPECT_EQ(lineas.front().mensaje, c.linea);
      EXPECT_EQ(lineas.front().usuario, "ana");
    }
  }
  // A kind that is not an integer fails the call before the session, without a line.
  LogCapture log;
  // Here "error" is left out as well. The conversion error reaches the client as a status 500
  // whose body has "error" alone.
  const TExportado e = cliente_->Llamar("GetListaFicherosJSON", json::array({Datos({{"FIELD_TIPO", "x"}})}));
  EXPECT_EQ(e.estado, 500);
  EXPECT_EQ(e.cuerpo, json({{"error", "'x' is not a valid integer value"}}));
  EXPECT_TRUE(log.Records().empty());
}

// The article export's flag and the list agree on what a folder holds.
TEST_F(MetodosFicherosTest, TheArticleFlagAgreesWithTheList) {
  // The range from ZMINI to ZSALE takes in just the two articles whose folders exist but hold
  // nothing to list. A flag that only looked for the folder, or for any entry in it, would say
  // otherwise.
  const TExportado e =
      cliente_->Llamar("GetArticulosAlmacenJSON_V3", json::array({DatosArticulos("ZMINI", "ZSALE", "", "", 0, 1)}));
  ASSERT_EQ(e.lista.size(), 2u);
  for (const json& a : e.lista) EXPECT_EQ(a.at("tiene_docs"), "N") << a.at("articulo_");
}

// Covers both sources of GetFicheroJSON: an article's folder, and a document's rows with either a
// file on disk or stored bytes. Each case states the bytes sent, the error and the one log line.
TEST_F(MetodosFicherosTest, GetsOfArticleAndDocumentFiles) {
  // A known write time for the date cases: the client's date has no hour, so it means midnight.
  // 11/05/2024 is later than 10:00 of the 10th and nothing is sent; 10/05/2024 is earlier and the
  // file goes out.
  Fechar(Articulos("A1/ficha.pdf"), 10, 10, 0, 0);
  // Without "FIELD_FECHA" the client's copy is as of now, and nothing older is sent.
  const auto articulo = [](const char* fichero, const char* fecha = "01/01/2000") {
    return Datos({{"FIELD_ARTICULO", "A1"}, {"FIELD_FICHERO", fichero}, {"FIELD_FECHA", fecha}});
  };
  // Turns the numbers into text, and the default date is old enough that the file is sent unless a
  // case says otherwise.
  const auto documento = [](int tipo, int serie, int numero, const std::string& fichero,
                            const char* fecha = "01/01/2000") {
    return Datos({{"FIELD_TIPO", std::to_string(tipo)}, {"FIELD_SERIE", std::to_string(serie)},
                  {"FIELD_DOCUMENTO", std::to_string(numero)}, {"FIELD_FICHERO", fichero}, {"FIELD_FECHA", fecha}});
  };
  const std::string fuera = (fuera_ / "secreto.pdf").string();
  // Has to equal the row's PATH as stored, letter case and backslashes included, because the file
  // is looked up by it.
  const std::string enDisco = "c:\\holvane\\imagenes\\Docs\\Albaran.PDF";
  const std::string carpeta = "C:\\Holvane\\Articulos\\";
  // A PATH inside a mapped folder is read from disk ("albaran en disco", not the stored "viejo");
  // one outside falls back to the stored bytes ("guardado", never "secreto"). The same disk file
  // asked for by its local path has no row and is not found. A NULL document counts as not stored,
  // an empty one as an empty file. For stored bytes an equal date still sends: the row is of
  // 10/05/2024, and so is the client's copy.
  const struct {
    json datos;
    std::string enviado, error, linea;
  } casos[] = {
      {articulo("ficha.pdf"), "ficha", "", "Documento ficha.pdf del artículo A1 exportado correctamente."},
      {articulo("sub/dentro.txt"), "dentro", "", "Documento sub/dentro.txt del artículo A1 exportado correctamente."},
      {articulo("../AB/12/plano.dwg"), "", "Ruta no permitida.", "Ruta no permitida: ../AB/12/plano.dwg"},
      {articulo("enlace.pdf"), "", "Ruta no permitida.", "Ruta no permitida: enlace.pdf"},
      // What the list leaves out is not served by its name either: the hidden
      // index and the thumbnails.
      {articulo(".oculto"), "", "Ruta no permitida.", "Ruta no permitida: .oculto"},
      {articulo("th_tvor_foto.jpg"), "", "Ruta no permitida.", "Ruta no permitida: th_tvor_foto.jpg"},
      {articulo("sub\\.oculto\\x.txt"), "", "Ruta no permitida.", "Ruta no permitida: sub\\.oculto\\x.txt"},
      {articulo("falta.pdf"), "", "El fichero " + carpeta + "A1\\falta.pdf no existe.",
       "El fichero " + carpeta + "A1\\falta.pdf no existe."},
      {articulo("vacio.txt"), "", "Fichero vacío o erróneo",
       "El fichero vacio.txt del artículo A1 está vacio o es erróneo. No exportado."},
      {articulo("ficha.pdf", "11/05/2024"), "", "Fichero no modificado",
       "El fichero ficha.pdf del artículo A1 no ha sido modificado."},
      {articulo("ficha.pdf", "10/05/2024"), "ficha", "", "Documento ficha.pdf del artículo A1 exportado correctamente."},
      {Datos({{"FIELD_ARTICULO", "A1"}, {"FIELD_FICHERO", "ficha.pdf"}}), "", "Fichero no modificado",
       "El fichero ficha.pdf del artículo A1 no ha sido modificado."},
      {Datos({{"FIELD_ARTICULO", ".."}, {"FIELD_FICHERO", "x"}}), "", "Artículo sin carpeta para ficheros.",
       "Artículo sin carpeta para ficheros."},
      {Datos({{"FIELD_ARTICULO", "NOEXISTE"}, {"FIELD_FICHERO", "x"}}), "", "La carpeta " + carpeta + "NOEXISTE no existe.",
       "La carpeta " + carpeta + "NOEXISTE no existe."},
      {documento(8, 1, 5, "pres.pdf"), "presupuesto guardado", "",
       "El fichero pres.pdf del presupuesto 1/5 exportado correctamente."},
      {documento(8, 1, 5, "pres.pdf", "10/05/2024"), "presupuesto guardado", "",
       "El fichero pres.pdf del presupuesto 1/5 exportado correctamente."},
      {documento(8, 1, 5, "pres.pdf", "11/05/2024"), "", "Fichero no modificado",
       "El fichero pres.pdf del presupuesto 1/5 no ha sido modificado."},
      {documento(24, 1, 3, "orden.pdf"), "orden guardada", "",
       "El fichero orden.pdf del orden de reparación 1/3 exportado correctamente."},
      {documento(10, 2, 7, enDisco), "albaran en disco", "",
       "Documento " + enDisco + " del albarán 2/7 exportado correctamente."},
      {documento(10, 2, 7, fuera), "guardado", "", "El fichero " + fuera + " del albarán 2/7 exportado correctamente."},
      {documento(10, 2, 7, "nulo.pdf"), "", "El fichero nulo.pdf no existe ni está guardado en la base de datos.",
       "El fichero nulo.pdf no existe ni está guardado en la base de datos."},
      {documento(10, 2, 7, "vacio.pdf"), "", "Fichero vacío o erróneo",
       "El fichero vacio.pdf del albarán 2/7 está vacio o es erróneo. No exportado."},
      {documento(10, 2, 7, (Imagenes("docs/albaran.pdf")).string()), "",
       "El fichero " + Imagenes("docs/albaran.pdf").string() + " no existe ni está guardado en la base de datos.",
       "El fichero " + Imagenes("docs/albaran.pdf").string() + " no existe ni está guardado en la base de datos."},
      {documento(8, 1, 6, "pres.pdf"), "",  "El fichero pres.pdf no existe ni está guardado en la base de datos.",
       "El fichero pres.pdf no existe ni está guardado en la base de datos."},
      {Datos({{"FIELD_FICHERO", "pres.pdf"}}), "", "", ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.datos.dump());
    LogCapture log;
    const TExportado e = cliente_->Llamar("GetFicheroJSON", json::array({c.datos, "x"}));
    EXPECT_EQ(e.error, c.error);
    EXPECT_EQ(e.lista.begin().key(), "void");
    EXPECT_EQ(e.lista.contains("fichero"), !c.enviado.empty());
    // An empty `enviado` means the answer must have no "fichero" at all, not one with empty text.
    if (!c.enviado.empty()) {
      EXPECT_EQ(DecodeBase64(e.lista["fichero"].get<std::string>()), c.enviado);
    }
    const std::vector<TLogRecord> lineas = log.Records();
    if (c.linea.empty()) {
      EXPECT_TRUE(lineas.empty());
      // Without article or document there is nothing to look for: no error, no file and no line,
      // so the checks below do not apply.
      continue;
    }
    ASSERT_EQ(lineas.size(), 1u);
    EXPECT_EQ(lineas[0].mensaje, c.linea);
    // Although the call is made by a client with a company, gets are logged under "Sistema" and
    // without a database.
    EXPECT_EQ(lineas[0].usuario, "Sistema");
    EXPECT_EQ(lineas[0].bd, "-");
  }
  // A picture of the folder is answered as GetImagenJSON answers it.
  const TExportado foto = cliente_->Llamar("GetFicheroJSON", json::array({articulo("foto.jpg")}));
  EXPECT_EQ(foto.error, "");
  // The picture is 40 pixels wide, well under 1024, so it arrives at its own size.
  EXPECT_EQ(Enviada(foto.lista).width, 40u);
  // The size limit: exactly MaxMBDoc MB is sent, one byte more is not.
  entorno_->Datos().IniServicio().WriteInteger("DataSnap Server", "MaxMBDoc", 1);
  // The same million-byte megabyte as for pictures; plain filler will do, since these files are
  // not decoded.
  Escribir(Articulos("A1/justo.bin"), std::string(1000000, 'j'));
  Escribir(Articulos("A1/mas.bin"), std::string(1000001, 'm'));
  EXPECT_EQ(cliente_->Llamar("GetFicheroJSON", json::array({articulo("justo.bin")})).error, "");
  LogCapture log;
  EXPECT_EQ(cliente_->Llamar("GetFicheroJSON", json::array({articulo("mas.bin")})).error, "Fichero tamano superado");
  EXPECT_EQ(log.Records().at(0).mensaje,
            "El fichero mas.bin del artículo A1 supera el tamaño máximo de 1 MB. No exportado.");
  // ListsOfArticleFoldersAndDocuments expects exactly three files in A1; left here, these two
  // would make it five.
  fs::remove(Articulos("A1/justo.bin"));
  fs::remove(Articulos("A1/mas.bin"));
  // A date that is not one fails the call before the session.
  const TExportado fecha = cliente_->Llamar("GetFicheroJSON", json::array({articulo("ficha.pdf", "ayer")}));
  // "ayer" cannot be read as a date, so the client gets a status 500 and not an "error" text
  // inside a result.
  EXPECT_EQ(fecha.estado, 500);
}

// Follows a save from the request to the row and back out through a get, then checks that a save
// that fails leaves no row.
TEST_F(MetodosFicherosTest, SavesStoreTheFileInTheKindsTable) {
  const auto guardar = [](json datos) {
    return cliente_->Escribir("SaveFicheroJSON", {}, {datos, "x"});
  };
  // The length is given because the text has a zero byte in it; built from the literal alone it
  // would stop after "PDF". The last byte is not valid UTF-8, so the content survives only if it
  // is handled as bytes.
  const std::string contenido = std::string("PDF\0\xff", 5);
  {
    LogCapture log;
    // The line break is put after the first group of four characters, since Base64 from clients
    // may come in lines; the decoder has to skip it. The 5 bytes checked in the row below prove
    // that it did.
    const TExportado e = guardar(Datos({{"FIELD_TIPO", "10"}, {"FIELD_SERIE", "3"}, {"FIELD_DOCUMENTO", "44"},
                                        {"FIELD_FICHERO", EncodeBase64(contenido).insert(4, "\r\n")},
                                        {"FIELD_DESCRIPCION", "Albarán"}, {"FIELD_FECHA", "01/06/2024"}}));
    EXPECT_EQ(e.error, "");
    // The method's value is 1 when the file was stored and -1 when it was not, with the reason in
    // "error".
    EXPECT_EQ(e.lista, 1);
    ASSERT_EQ(log.Records().size(), 1u);
    EXPECT_EQ(log.Records()[0].mensaje, "Guardado correctamente el fichero Albarán");
    EXPECT_EQ(log.Records()[0].usuario, "ana");
  }
  // The description fills PATH too, so it is the name a later get must use.
  EXPECT_EQ(Filas(*entorno_, kEmpresa,
                  "SELECT TIPO_, SERIE_, NUMERO_, DESCRIPCION, PATH, OCTET_LENGTH(DOCUMENTO), FECHA "
                  "FROM FICHERO_SALIDAALMACEN WHERE NUMERO_ = 44"),
            (std::vector<std::vector<std::string>>{{"10", "3", "44", "Albarán", "Albarán", "5", "01/06/2024"}}));
  // Without a kind the file names no document: nothing is stored.
  const TExportado sinTipo = guardar(Datos({{"FIELD_SERIE", "3"}, {"FIELD_DOCUMENTO", "44"},
                                            {"FIELD_FICHERO", EncodeBase64("x")}, {"FIELD_DESCRIPCION", "Sin tipo"}}));
  EXPECT_EQ(sinTipo.lista, -1);
  EXPECT_EQ(sinTipo.error, "El tipo de documento no es correcto");
  EXPECT_TRUE(Filas(*entorno_, kEmpresa, "SELECT 1 FROM FICHERO_SALIDAALMACEN WHERE PATH = 'Sin tipo'").empty());
  // A quote, a semicolon and a statement inside the name: it must reach the row as plain text. The
  // query below finds the name unchanged in the very table it mentions.
  const std::string hostil = "x'q; DROP TABLE FICHERO_ORDENREPARACION";
  EXPECT_EQ(guardar(Datos({{"FIELD_TIPO", 24}, {"FIELD_SERIE", 1}, {"FIELD_DOCUMENTO", 45},
                           {"FIELD_FICHERO", EncodeBase64("orden")}, {"FIELD_DESCRIPCION", hostil}}))
                .lista,
            1);
  EXPECT_EQ(Filas(*entorno_, kEmpresa, "SELECT TIPO_, PATH FROM FICHERO_ORDENREPARACION WHERE NUMERO_ = 45"),
            (std::vector<std::vector<std::string>>{{"24", hostil}}));
  // The stored file is what a get then sends.
  const TExportado leido = cliente_->Llamar(
      "GetFicheroJSON", json::array({Datos({{"FIELD_TIPO", "24"}, {"FIELD_SERIE", "1"}, {"FIELD_DOCUMENTO", "45"},
                                            {"FIELD_FICHERO", hostil}, {"FIELD_FECHA", "01/01/2000"}})}));
  // Asked for by the same text that was saved as its description.
  EXPECT_EQ(DecodeBase64(leido.lista.at("fichero").get<std::string>()), "orden");
  // Text that is not Base64: the failure line under "Sistema", nothing stored.
  LogCapture log;
  // Document 3/46 exists since the set-up, so the asterisks in the content are the reason for the
  // refusal and not a missing document.
  const TExportado malo = guardar(Datos({{"FIELD_TIPO", "10"}, {"FIELD_SERIE", "3"}, {"FIELD_DOCUMENTO", "46"},
                                         {"FIELD_FICHERO", "no*es*base64"}}));
  EXPECT_EQ(malo.lista, -1);
  EXPECT_FALSE(malo.error.empty());
  ASSERT_EQ(log.Records().size(), 1u);
  // The line repeats after its prefix the same text the client receives.
  EXPECT_EQ(log.Records()[0].mensaje, "No se ha podido guardar el fichero " + malo.error);
  EXPECT_EQ(log.Records()[0].usuario, "Sistema");
  EXPECT_EQ(log.Records()[0].nivel, 4);
  EXPECT_TRUE(Filas(*entorno_, kEmpresa, "SELECT 1 FROM FICHERO_SALIDAALMACEN WHERE NUMERO_ = 46").empty());
}

// A new attachment is the file the save stores, under a name of its own: a
// description that names a path (the signed note of another document on disk,
// a file outside the folders, a climb) is refused, nothing is stored, and the
// client's document has no row by which a get would read that path.
TEST_F(MetodosFicherosTest, AnAttachmentNamingAPathIsRefused) {
  const std::string otroDocumento = "c:\\holvane\\imagenes\\Docs\\Albaran.PDF";  // note 2/7's file on disk
  // Different ways to name a place: a mapped path, a local one, a climb, a relative folder, a
  // drive without a slash and a network share. Some lead to files that do exist, so the refusal
  // rests on the form of the name and not on whether something is found there.
  const std::string rutas[] = {otroDocumento, (fuera_ / "secreto.pdf").string(), "..\\..\\x'q", "Docs/Albaran.PDF",
                               "C:Albaran.PDF", "\\\\SERVIDOR\\Datos\\a.pdf"};
  const std::string filas = "SELECT COUNT(*) FROM FICHERO_SALIDAALMACEN";
  // Counts the whole table, not just document 2/8, so a row stored under some other document would
  // show as well.
  const std::string antes = Filas(*entorno_, kEmpresa, filas).at(0).at(0);
  for (const std::string& ruta : rutas) {
    SCOPED_TRACE(ruta);
    LogCapture log;
    const TExportado e = cliente_->Escribir(
        "SaveFicheroJSON", {},
        {Datos({{"FIELD_TIPO", "10"}, {"FIELD_SERIE", "2"}, {"FIELD_DOCUMENTO", "8"},
                {"FIELD_FICHERO", EncodeBase64("mio")}, {"FIELD_DESCRIPCION", ruta}}),
         "x"});
    EXPECT_EQ(e.lista, -1);
    EXPECT_EQ(e.error, "Nombre de fichero no válido: " + ruta);
    ASSERT_EQ(log.Records().size(), 1u);
    EXPECT_EQ(log.Records()[0].mensaje, "No se ha podido guardar el fichero Nombre de fichero no válido: " + ruta);
    EXPECT_EQ(log.Records()[0].nivel, 4);
    // The second half of the rule: asking for the same path through document 2/8 finds nothing
    // even where the file exists, because a get starts from the document's own row.
    const TExportado leido = cliente_->Llamar(
        "GetFicheroJSON", json::array({Datos({{"FIELD_TIPO", "10"}, {"FIELD_SERIE", "2"}, {"FIELD_DOCUMENTO", "8"},
                                              {"FIELD_FICHERO", ruta}, {"FIELD_FECHA", "01/01/2000"}})}));
    EXPECT_FALSE(leido.lista.contains("fichero"));
    EXPECT_EQ(leido.error, "El fichero " + ruta + " no existe ni está guardado en la base de datos.");
  }
  EXPECT_EQ(Filas(*entorno_, kEmpresa, filas).at(0).at(0), antes);
  // A name of its own is stored, a colon inside it too, and served from its row.
  const std::string nombre = "Visita 10:30.txt";
  EXPECT_EQ(cliente_->Escribir("SaveFicheroJSON", {},
                               {Datos({{"FIELD_TIPO", "10"}, {"FIELD_SERIE", "2"}, {"FIELD_DOCUMENTO", "8"},
                                       {"FIELD_FICHERO", EncodeBase64("mio")}, {"FIELD_DESCRIPCION", nombre}}),
                                "x"})
                .lista,
            1);
  const TExportado mio = cliente_->Llamar(
      "GetFicheroJSON", json::array({Datos({{"FIELD_TIPO", "10"}, {"FIELD_SERIE", "2"}, {"FIELD_DOCUMENTO", "8"},
                                            {"FIELD_FICHERO", nombre}, {"FIELD_FECHA", "01/01/2000"}})}));
  EXPECT_EQ(DecodeBase64(mio.lista.at("fichero").get<std::string>()), "mio");
  // The note's own row still serves its file.
  const TExportado propio = cliente_->Llamar(
      "GetFicheroJSON", json::array({Datos({{"FIELD_TIPO", "10"}, {"FIELD_SERIE", "2"}, {"FIELD_DOCUMENTO", "7"},
                                            {"FIELD_FICHERO", otroDocumento}, {"FIELD_FECHA", "01/01/2000"}})}));
  EXPECT_EQ(DecodeBase64(propio.lista.at("fichero").get<std::string>()), "albaran en disco");
}

// A picture is read only when it fits "MaxMBImagen": its file and its pixels,
// the size taken from its header. Beyond it the answer is the size refusal,
// before the file is read: a 200 MB file whose header promises a picture, and
// a small file whose header promises 40,000 x 40,000 pixels (its body broken,
// which a read would find), are refused alike; GetImagen sends the file only
// within the same bound. The bound is read at each call.
TEST_F(MetodosFicherosTest, PicturesAreReadOnlyWithinTheirBound) {
  const std::string png = Imagen("x.png", 40, 30);
  // A PNG header (signature and IHDR) promising `ancho` x `alto`, then nothing sound.
  const auto cabecera = [&](std::uint32_t ancho, std::uint32_t alto) {
    // A PNG starts with 8 bytes of signature and the 25 of the IHDR chunk: length, type, 13 of
    // data and a checksum. That makes the 33 kept here.
    std::string bytes = png.substr(0, 33);
    // Width lies at offset 16 and height at 20, each in four bytes with the highest first: 40000
    // becomes 00 00 9C 40. The checksum stays that of the 40 x 30 header, so only the size in it
    // can be relied on.
    for (int i = 0; i < 4; ++i) {
      bytes[16 + i] = static_cast<char>(ancho >> (24 - 8 * i));
      bytes[20 + i] = static_cast<char>(alto >> (24 - 8 * i));
    }
    return bytes + "roto";
  };
  // At four bytes a pixel 2000 x 2000 is 16 MB, within the default of 64, so the file's own size
  // is the only thing that can get it refused.
  Escribir(Imagenes("cota/enorme.png"), cabecera(2000, 2000));
  fs::resize_file(Imagenes("cota/enorme.png"), 200'000'000);  // sparse: no disk taken
  // The opposite case: a file of 37 bytes whose promised pixels alone go over the bound.
  Escribir(Imagenes("cota/pixeles.png"), cabecera(40000, 40000));
  Escribir(Imagenes("cota/justa.png"), png);
  const std::string local = Imagenes("cota").string();
  // With the setting absent the bound is 64 MB, as the log text below confirms. A value of 0 does
  // not lift the bound: it refuses even the small sound picture.
  const struct {
    std::string fichero;
    int maxMB;  // -1: the setting absent
    std::string error;
  } casos[] = {
      {"enorme.png", -1, "Imagen tamano superado"},   // 200 MB of file
      {"pixeles.png", -1, "Imagen tamano superado"},  // 6.4 GB of pixels
      {"justa.png", 1, ""},
      {"justa.png", 0, "Imagen tamano superado"},
  };
  TIniFile& ini = entorno_->Datos().IniServicio();
  for (const auto& c : casos) {
    SCOPED_TRACE(c.fichero + " " + std::to_string(c.maxMB));
    if (c.maxMB < 0)
      ini.DeleteKey("DataSnap Server", "MaxMBImagen");
    else
      ini.WriteInteger("DataSnap Server", "MaxMBImagen", c.maxMB);
    const std::string ruta = local + "/" + c.fichero;
    LogCapture log;
    const TExportado e = ImagenJSON(ruta);
    EXPECT_EQ(e.error, c.error);
    EXPECT_EQ(e.lista.contains("fichero"), c.error.empty());
    if (!c.error.empty()) {
      // A single line shows that the call ended at the size check; a try at reading the broken
      // body would give another text.
      ASSERT_EQ(log.Records().size(), 1u);
      EXPECT_EQ(log.Records()[0].nivel, 0);
      EXPECT_EQ(log.Records()[0].mensaje, "La imagen " + ruta + " supera el tamaño máximo de " +
                                              std::to_string(c.maxMB < 0 ? 64 : c.maxMB) +
                                              " MB para leerla. No exportada.");
    }
  }
  // GetImagen sends the file as it is: its bytes are what is bounded.
  ini.DeleteKey("DataSnap Server", "MaxMBImagen");
  // The picture of 40000 x 40000 pixels is sent here although GetImagenJSON refuses it: nothing is
  // decoded, so its promised size does not matter. The 200 MB file is over the bound either way.
  for (const auto& [fichero, enviado] : {std::pair<std::string, bool>{"enorme.png", false}, {"pixeles.png", true}}) {
    LogCapture log;
    const TRespuestaMetodo r = anonimo_->Get("GetImagen", {local + "/" + fichero});
    EXPECT_EQ(r.estado, 200);
    EXPECT_EQ(!r.bruto.empty(), enviado) << fichero;
    ASSERT_EQ(log.Records().size(), 1u);
    EXPECT_EQ(log.Records()[0].mensaje,
              enviado ? "Exportada imagen " + local + "/" + fichero
                      : "La imagen " + local + "/" + fichero + " supera el tamaño máximo de 64 MB para leerla. No exportada.");
  }
}

// A file up to the request limit is attached whole, as a client sends it over
// HTTP (its Base64 broken into lines of 76), within the service's request
// memory, and read back whole.
TEST_F(MetodosFicherosTest, AnAttachmentOfTwentyMegabytesIsStoredAndReadBackWhole) {
  std::string bytes(20'000'000, '\0');
  // A varied pattern in place of one repeated byte, so that blocks lost, doubled or swapped on the
  // way show in the final comparison.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
  const std::string una = EncodeBase64(bytes);
  std::string lineas;
  // Room for the text and its line ends at once: 26,666,668 characters in lines of 76 take 350,878
  // breaks, so the string is not copied again as it grows.
  lineas.reserve(una.size() + una.size() / 76 + 1);
  // The last line is shorter, 16 characters, as append takes what is left; it ends in a break too.
  for (std::size_t i = 0; i < una.size(); i += 76) lineas.append(una, i, 76).push_back('\n');
  TServicioHttp servicio(entorno_->Datos());
  TClienteHttp http(servicio.Puerto());
  // The save below carries no login among its parameters, so the client has to log in first; the
  // get further down brings the login as its first parameter.
  ASSERT_EQ(http.Post("LoginBDJSON", cliente_->LoginJSON().dump()).cuerpo, R"({"result":["",true]})");
  const TRespuestaHttpMetodo guardado = http.Post(
      "SaveFicheroJSON",
      json{{"_parameters",
            {Datos({{"FIELD_TIPO", "10"}, {"FIELD_SERIE", "2"}, {"FIELD_DOCUMENTO", "20"}, {"FIELD_FICHERO", lineas},
                    {"FIELD_DESCRIPCION", "grande.bin"}, {"FIELD_FECHA", "01/06/2024"}}),
             ""}}}
          .dump());
  // Shows only the start of the body on failure, to keep the test's output readable.
  ASSERT_EQ(guardado.estado, 200) << guardado.cuerpo.substr(0, 300);
  EXPECT_EQ(guardado.cuerpo, R"({"result":["",1]})");
  EXPECT_EQ(Filas(*entorno_, kEmpresa,
                  "SELECT OCTET_LENGTH(DOCUMENTO) FROM FICHERO_SALIDAALMACEN WHERE NUMERO_ = 20 AND PATH = 'grande.bin'"),
            (std::vector<std::vector<std::string>>{{"20000000"}}));
  // The 5 MB written by SetUp would refuse the file on its way back. The 20,000,000 bytes are
  // exactly 20 MB, which is still within the limit.
  entorno_->Datos().IniServicio().WriteInteger("DataSnap Server", "MaxMBDoc", 20);
  json login = cliente_->LoginJSON();
  const TRespuestaHttpMetodo leido = http.Post(
      "GetFicheroJSON",
      json{{"_parameters",
            {login, Datos({{"FIELD_TIPO", "10"}, {"FIELD_SERIE", "2"}, {"FIELD_DOCUMENTO", "20"},
                           {"FIELD_FICHERO", "grande.bin"}, {"FIELD_FECHA", "01/01/2000"}}),
             ""}}}
          .dump());
  ASSERT_EQ(leido.estado, 200);
  const json respuesta = json::parse(leido.cuerpo);
  EXPECT_EQ(respuesta["result"][0], "");
  // Compared inside EXPECT_TRUE so that a difference does not print two strings of twenty million
  // bytes.
  EXPECT_TRUE(DecodeBase64(respuesta["result"][1]["fichero"].get<std::string>()) == bytes);
}

}  // namespace
