/*
 * Lets tests call the export methods as a logged-in client and look at the database behind them,
 * so that the two can be compared. A client logs in when it is built, keeps the session it was
 * given and sends it with its calls; every answer is then split into error and list. The catalogue
 * company is created on first request and shared by the whole program, and page sizes live in its
 * settings file, so a changed size lasts until someone writes it again. The other helpers query a
 * company over their own connection, compare text with pinned files, record the statements sent
 * and build request bodies.
 */
#include "tests/methods/exportaciones.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>

#include "erp/catalogue.h"
#include "platform/db/ibx.h"
#include "platform/db/observador_sentencias.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/datetime_text.h"
#include "platform/rtl/ini_file.h"
#include "tests/support/company_database.h"
#include "tests/support/forma_fijada.h"

using json = nlohmann::ordered_json;

// `login_` is built from the member `empresa_`, because the parameter has been moved from by then;
// the members must stay declared in that order.
TClienteExportaciones::TClienteExportaciones(TEntornoServicio& entorno, std::string empresa)
    : entorno_(entorno),
      empresa_(std::move(empresa)),
      cliente_(entorno.Datos()),
      login_({{"FIELD_BD", empresa_}, {"FIELD_LOGIN", "ana"}, {"FIELD_PASS", CifrarComoCliente("ana123")}}) {
  const TRespuestaMetodo r = cliente_.Post("LoginBDJSON", login_);
  // A failed login marks the test as failed but does not stop the construction, so later calls go
  // out with whatever session came back.
  EXPECT_EQ(r.cuerpo, json::parse(R"({"result":["",true]})"));
  sesion_ = r.sesion;
}

namespace {

// Splits the result only for a 200. With any other status `error` and `lista` stay empty, so an
// empty `error` means success only together with the status; the details are in `cuerpo`.
TExportado Exportado(const TRespuestaMetodo& r) {
  TExportado e{r.estado, {}, {}, r.cuerpo, r.bruto};
  if (r.estado == 200) {
    e.error = r.Resultado(0).get<std::string>();
    e.lista = r.Resultado(1);
  }
  return e;
}

}  // namespace

TExportado TClienteExportaciones::Llamar(const std::string& metodo, const json& entradas, bool conSesion) const {
  // Without a session an empty object still takes the first place, so the inputs keep their
  // positions. The inputs "A00001", "A00100", "F02" go out as [login, "A00001", "A00100", "F02"].
  json parametros = json::array({conSesion ? login_ : json::object()});
  for (const json& e : entradas) parametros.push_back(e);
  return Exportado(cliente_.Post(metodo, {{"_parameters", parametros}}, conSesion ? sesion_ : std::string()));
}

// Unlike Llamar it never adds the login object: the session alone tells who writes. An empty
// `cuerpo` is sent as an empty "_parameters" list.
TExportado TClienteExportaciones::Escribir(const std::string& metodo, const std::vector<std::string>& url,
                                          const std::vector<json>& cuerpo, bool conSesion) const {
  const json enviado = cuerpo.size() == 1 ? cuerpo.front() : json{{"_parameters", json(cuerpo)}};
  return Exportado(cliente_.Post(metodo, enviado, conSesion ? sesion_ : std::string(), url));
}

json TClienteExportaciones::TodasLasPaginas(const std::string& metodo,
                                            const std::function<json(int)>& entradas) const {
  json todas = json::array();
  // Only an empty page or an error ends the loop; a short page does not. Five rows in pages of two
  // take four calls, with 2, 2, 1 and 0 rows. `entradas` must really use its page number, or the
  // pages would never run out.
  for (int p = 0;; ++p) {
    const TExportado e = Llamar(metodo, entradas(p));
    EXPECT_EQ(e.estado, 200) << metodo << " " << e.cuerpo.dump();
    EXPECT_EQ(e.error, "") << metodo << " page " << p;
    // The checks above have already failed the test in the error cases; the rows read so far are
    // returned so that the caller can go on.
    if (e.estado != 200 || !e.error.empty() || e.lista.empty()) return todas;
    for (const json& o : e.lista) todas.push_back(o);
  }
}

// Changes the settings of the whole service environment, not just of this client, and nothing here
// puts the old value back.
void TClienteExportaciones::TamanoPagina(const char* clave, int tamano) const {
  entorno_.Datos().IniServicio().WriteInteger("Exportacion datos", clave, tamano);
}

namespace {

// Made on first use, removed after the last test.
class TCatalogoCompartido : public ::testing::Environment {
 public:
  TEntornoServicio& Entorno() {
    // A run that uses no catalogue test never creates or fills the company.
    if (!entorno_) {
      entorno_ = std::make_unique<TEntornoServicio>("catalogo");
      entorno_->AnadirEmpresa(kCatalogo);
      FillCatalogue(entorno_->Servidor(), entorno_->FicheroEmpresa(kCatalogo));
    }
    return *entorno_;
  }
  // Runs after the last test, while the program is still whole, instead of leaving the removal to
  // the destruction of globals.
  void TearDown() override { entorno_.reset(); }

 private:
  std::unique_ptr<TEntornoServicio> entorno_;
};

// Registered before main starts, as the framework needs to know it before the tests run. The
// framework owns the object and deletes it, so it must not be deleted here.
TCatalogoCompartido* const gCatalogo =
    static_cast<TCatalogoCompartido*>(::testing::AddGlobalTestEnvironment(new TCatalogoCompartido));

}  // namespace

TEntornoServicio& EntornoCatalogo() { return gCatalogo->Entorno(); }

TClienteExportaciones* TCatalogoTest::cliente_ = nullptr;

// One login serves all the tests of a suite. The pointer is shared by every suite derived from
// this class, which works because suites run one after another.
void TCatalogoTest::SetUpTestSuite() { cliente_ = new TClienteExportaciones(EntornoCatalogo(), kCatalogo); }

void TCatalogoTest::TearDownTestSuite() {
  delete cliente_;
  cliente_ = nullptr;
}

void TCatalogoTest::SetUp() {
  cliente_->TamanoPagina("NumArticulos", 100);
  cliente_->TamanoPagina("NumItems", 500);
}

// Opens a new connection at each call, so it sees what the service has committed and not its
// pending work.
std::vector<std::vector<std::string>> Filas(TEntornoServicio& entorno, const std::string& empresa,
                                            const std::string& sql) {
  TIBDatabase bd;
  AbrirBaseDatos(bd, entorno.Servidor(), entorno.FicheroEmpresa(empresa));
  TIBTransaction t(&bd);
  TIBQuery q(&bd, &t);
  q.SQL().SetText(sql);
  q.Open();
  std::vector<std::vector<std::string>> filas;
  for (; !q.Eof(); q.Next()) {
    std::vector<std::string> fila;
    // NULL and an empty text stay distinct: "<null>" against "".
    for (int i = 0; i < q.FieldCount(); ++i) fila.push_back(q.Fields(i).IsNull() ? "<null>" : q.Fields(i).AsString());
    filas.push_back(std::move(fila));
  }
  return filas;
}

std::string FilasGuardadas(TEntornoServicio& entorno, const std::string& empresa, const std::vector<std::string>& tablas,
                           const std::string& donde, const std::vector<std::string>& sin) {
  TIBDatabase bd;
  AbrirBaseDatos(bd, entorno.Servidor(), entorno.FicheroEmpresa(empresa));
  TIBTransaction t(&bd);
  TIBQuery q(&bd, &t);
  std::string texto;
  for (const std::string& tabla : tablas) {
    // `donde` is added as it stands, so it must bring its own WHERE and name columns that every
    // table in `tablas` has.
    q.SQL().SetText("SELECT * FROM " + tabla + " " + donde);
    q.Open();
    std::vector<std::string> filas;
    for (; !q.Eof(); q.Next()) {
      std::string fila = tabla;
      for (int i = 0; i < q.FieldCount(); ++i) {
        const std::string& nombre = q.Fields(i).FieldName();
        // Names are compared exactly, so `sin` must spell them as the database reports them.
        if (std::find(sin.begin(), sin.end(), nombre) != sin.end()) continue;
        fila += " " + nombre + "=" + (q.Fields(i).IsNull() ? std::string("<null>") : q.Fields(i).AsString());
      }
      filas.push_back(std::move(fila));
    }
    q.Close();
    // The query has no ORDER BY, so the rows may come in any order; sorting makes two saves
    // comparable. The tables themselves keep the order of `tablas`.
    std::sort(filas.begin(), filas.end());
    for (const std::string& f : filas) texto += f + "\n";
  }
  t.Commit();
  return texto;
}

void ComprobarFijado(const std::string& nombre, const std::string& texto) {
  const std::filesystem::path fichero = std::filesystem::path(TAVENOR_LISTAS_FIJADAS) / nombre;
  std::ifstream entrada(fichero, std::ios::binary);
  // A pinned file that does not exist reads as empty text and so counts as a difference. Binary
  // mode keeps line ends as they are on every platform.
  const std::string fijado{std::istreambuf_iterator<char>(entrada), std::istreambuf_iterator<char>()};
  // Only the new text is put into this form, so the pinned file must already be stored in it.
  const std::string forma = FormaFijada(texto);
  if (forma == fijado) return;
  const std::filesystem::path distintas = std::filesystem::current_path() / "listas_fijadas";
  std::filesystem::create_directories(distintas);
  // The temporary stream closes at the end of the statement, so the file is complete when the
  // failure names it.
  std::ofstream(distintas / nombre, std::ios::binary) << forma;
  ADD_FAILURE() << nombre << " differs from " << fichero << ": see " << distintas / nombre;
}

namespace {

// Guards both the pointer and the string it points to, since statements may be sent from the
// service's threads as well as the test's.
std::mutex gMutexSentencias;
std::string* gSentenciasVistas = nullptr;

void VerSentencia(const TSentenciaEnviada& s) {
  std::string texto = s.texto;
  // Keeps one statement to a line, even when its SQL was written over several.
  std::replace(texto.begin(), texto.end(), '\n', ' ');
  const std::lock_guard bloqueo(gMutexSentencias);
  if (gSentenciasVistas != nullptr) *gSentenciasVistas += texto + "\n";
}

}  // namespace

// There is one destination for the whole process, so calls must not be nested or overlap: the
// inner one would take over the recording and then end it.
std::string SecuenciaSentencias(const std::function<void()>& accion) {
  std::string vistas;
  // Watching ends however `accion` ends.
  struct TMirando {
    explicit TMirando(std::string* destino) {
      Dejar(destino);
      ObservarSentencias(&VerSentencia);
    }
    ~TMirando() {
      ObservarSentencias(nullptr);
      Dejar(nullptr);
    }
    static void Dejar(std::string* destino) {
      const std::lock_guard bloqueo(gMutexSentencias);
      gSentenciasVistas = destino;
    }
  } mirando(&vistas);
  accion();
  return vistas;
}

// Every value is text, numbers included. The amounts are sent as 0 whatever the quantity: two
// units at 5 still go with a total of "0".
json LineaVentaEnviada(const std::string& articulo, int cantidad) {
  return {{"articulo_", articulo}, {"concepto", "Artículo"}, {"cantidad", std::to_string(cantidad)},
          {"precio", "5"},         {"iva_", "21"},           {"por_iva", "21"},
          {"por_rec", "0"},        {"imp_iva", "0"},         {"por_dto", "0"},
          {"imp_dto", "0"},        {"imp_rec", "0"},         {"imp_tasas", "0"},
          {"base", "0"},           {"total", "0"},           {"observaciones", ""},
          {"tipo_", "0"}};
}

// `lineas` is placed whole under "lineas_documento", so it should be an array even for a single
// line.
json DocumentoVentaEnviado(const std::string& fecha, const json& lineas) {
  return {{"cliente_", "1"},      {"vendedor_", "01"},   {"serie_", "1"},
          {"formapago_", "0"},    {"formaenvio_", "1"},  {"almacen_", "01"},
          {"observaciones", ""},  {"referencia", ""},    {"fecha", fecha},
          {"cobrado", "N"},       {"imp_iva", "0"},      {"imp_rec", "0"},
          {"por_dto", "0"},       {"imp_dto", "0"},      {"imp_tasas", "0"},
          {"base", "0"},          {"subtotal", "0"},     {"total", "0"},
          {"anticipo", "0"},      {"lineas_documento", lineas}, {"anticipos", json::array()},
          {"documento_", "0"},    {"documento_fac", "0"}, {"serie_definitiva", "false"},
          {"validar_albaranes", "false"}, {"crear_tarifas", "false"}};
}

// Works on a copy and only at the top level: a nested object is replaced, not merged.
// {"a":"1","b":"2"} with {"a":null,"c":"3"} gives {"b":"2","c":"3"}. Null always means removal, so
// a key cannot be set to null this way.
json Con(json base, const json& cambios) {
  for (const auto& [clave, valor] : cambios.items()) {
    if (valor.is_null())
      base.erase(clave);
    else
      base[clave] = valor;
  }
  return base;
}

// Gives one entry per object, "<falta>" where the key is absent, so positions match those of
// `lista`. A value that is not text throws.
std::vector<std::string> Valores(const json& lista, const char* clave) {
  std::vector<std::string> valores;
  for (const json& o : lista) valores.push_back(o.contains(clave) ? o.at(clave).get<std::string>() : "<falta>");
  return valores;
}

// The range "A" to "B" covers codes such as "A00001" because they are compared as text. The page
// goes as text too, 3 as "3".
json DatosDesgloses(const char* familia, const char* tipo, int pagina) {
  return {{"FIELD_ART_INI", "A"},        {"FIELD_ART_FIN", "B"},  {"FIELD_FAMILIA", familia},
          {"FIELD_ALMACEN", ""},         {"FIELD_TIPO_DESGLOSE", tipo}, {"FIELD_ITER", std::to_string(pagina)}};
}

json DatosArticulos(const char* desde, const char* hasta, const char* familia, const char* almacenes, int pagina,
                    int inactivos) {
  return {{"FIELD_ART_INI", desde},
          {"FIELD_ART_FIN", hasta},
          {"FIELD_FAMILIA", familia},
          {"FIELD_ALMACEN", almacenes},
          {"FIELD_ITER", std::to_string(pagina)},
          {"FIELD_INACTIVOS", std::to_string(inactivos)}};
}

const std::vector<TMetodoCatalogo>& MetodosCatalogo() {
  const char* const fecha = kFechaCliente;
  // Built once and kept to the end of the program, so callers may hold references to its entries.
  static const std::vector<TMetodoCatalogo> metodos = {
      {"GetListaArticulosJSON", {"A00001", "A00100", "F02"}},
      {"GetStockArticulosAlmacenJSON_V2", {"A00001", "A00100", "F02", "", 0}},
      {"GetCodigosBarrasAlmacenJSON_V2", {"A00001", "A00100", "F02", "", 0}},
      {"GetPropiedadesJSON", json::array()},
      {"GetValoresPropiedadesJSON_V2",
       {{{"FIELD_PROPIEDAD", "TALLA"}, {"FIELD_TIPO_DESGLOSE", "TODOS"}, {"FIELD_ITER", "0"}}, fecha}},
      {"GetArtPropJSON_V2", {{{"FIELD_ART_INI", "A00001"}, {"FIELD_ART_FIN", "A00100"}}}},
      {"GetDesglosesJSON_V4", {DatosDesgloses("F06", "TODOS"), fecha}},
      {"GetDesglosesAlmacenJSON_V4", {DatosDesgloses("F06", "TODOS"), fecha}},
      {"GetDesgPropValJSON_V4", {DatosDesgloses("F06", "TODOS"), fecha}},
      {"GetRutasJSON", {""}},
      {"GetFormasEnvioJSON", json::array()},
      {"GetIvasJSON", json::array()},
      {"GetMagnitudesJSON", json::array()},
      {"GetFamiliasJSON", json::array()},
      {"GetSubfamiliasJSON", json::array()},
      {"GetFormasPagoJSON", json::array()},
      {"GetAlmacenesJSON", {""}},
      {"GetSeriesJSON", {""}},
      {"GetTarifasVentaJSON", {1}},
      {"GetTarifasVentaFamiliaJSON", {2, "F01"}},
      {"GetTarifasArticulosJSON", {0}},
      {"GetDetallesTarifasArticulosJSON_V2",
       {{{"FIELD_TARIFA", "T1"}, {"FIELD_ART_INI", "A00001"}, {"FIELD_ART_FIN", "A00100"}, {"FIELD_ITER", "0"}}}},
      {"GetOfertasJSON", {0}},
      {"GetDetallesOfertaJSON", {5, 0}},
      {"GetArticulosAlmacenJSON_V3", json::array({DatosArticulos("A00001", "A00100", "F02", "")})},
  };
  return metodos;
}

// Date-times count in days, so 1.0 / 24 is one hour: 10:15 becomes 11:15, and 23:30 becomes 00:30
// of the next day.
std::string MarcaPosterior() { return DateTimeToStr(Now() + 1.0 / 24); }
