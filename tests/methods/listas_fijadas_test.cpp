// The answers of the action and customer lists pinned as files: the demo company
// with rows that reach every record a list element is built from, stored or not
// (codes with trailing blanks, missing channels, sellers, suppliers, provinces and
// countries, parents in a cycle, linked documents out of key order, a partly
// readable customer, every satellite or one of them). Each case's answers must
// equal its file byte for byte; a differing answer is written under the build's
// folder (listas_fijadas/<case>.json) to compare with. Beside them, every list
// element equals the single read of its record.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/db/ibx.h"
#include "tests/methods/cliente_metodos.h"
#include "tests/methods/exportaciones.h"
#include "tests/service/entorno_servicio.h"
#include "tests/support/forma_fijada.h"

namespace {

using json = nlohmann::ordered_json;

constexpr const char* kEmpresa = "FIJADAS";
constexpr const char* kSinFecha = "1899-12-30 00:00:00.000";

// Rows beside the demo's customers 1-3 and 10-12, prospects 1-2 and actions 1-6.
void Llenar(TEntornoServicio& e) {
  e.Ejecutar(kEmpresa, {
      // A Spanish province numbered as a Portuguese one (Porto, 13).
      "INSERT INTO PROVINCIA (PAIS_, PROVINCIA_, PROVINCIA, AUTONOMIA_, NUT_III) VALUES (724, 13, 'Ciudad Real', "
      "NULL, 'ES422')",
      // 20: province of no country, group not stored, seller with a trailing blank,
      // a contact only; 21: country not stored, seller not stored, a vehicle only;
      // 22: no province nor country, a sub-account only (route CEN); 23: the
      // Portuguese province 11 under Spain; 24 and 25: province 13 of each country;
      // 26: figures, loyalty card, data-protection date, notes and a picture;
      // 27: a repair tariff that does not read; 28: inactive.
      "INSERT INTO CLIENTE (CLIENTE_, NOMBRE, ACTIVO, PROVINCIA_, PAIS_, GRUPO, VENDEDOR_CLI, RUTA_) "
      "VALUES (20, 'Veinte', 'S', 99, 724, 'NOGRUPO', '01 ', 'CEN')",
      "INSERT INTO CONTACTOCLI (CLIENTE_, NUMEROCONT_, CONTACTO_NOMBRE) VALUES (20, 1, 'Ana')",
      "INSERT INTO CLIENTE (CLIENTE_, NOMBRE, ACTIVO, PROVINCIA_, PAIS_, GRUPO, VENDEDOR_CLI) "
      "VALUES (21, 'Veintiuno', 'S', 29, 999, 'MAYOR', 'ZZ')",
      "INSERT INTO AUTOMOVIL (MATRICULA_, CLIENTE_, MODELO) VALUES ('2121XYZ', 21, 'Furgoneta')",
      "INSERT INTO CLIENTE (CLIENTE_, NOMBRE, ACTIVO, VENDEDOR_CLI) VALUES (22, 'Veintidós', 'S', '02')",
      "INSERT INTO SUBCUENTA (CLIENTE_, NUMERO, DESCRIPCION, RUTA_) VALUES (22, 7, 'Almacén', 'CEN')",
      "INSERT INTO CLIENTE (CLIENTE_, NOMBRE, ACTIVO, PROVINCIA_, PAIS_, VENDEDOR_CLI) "
      "VALUES (23, 'Veintitrés', 'S', 11, 724, 'v1')",
      "INSERT INTO CLIENTE (CLIENTE_, NOMBRE, ACTIVO, PROVINCIA_, PAIS_) VALUES (24, 'Veinticuatro', 'S', 13, 724)",
      "INSERT INTO CLIENTE (CLIENTE_, NOMBRE, ACTIVO, PROVINCIA_, PAIS_) VALUES (25, 'Veinticinco', 'S', 13, 620)",
      "INSERT INTO CLIENTE (CLIENTE_, NOMBRE, NOMCOMERCIAL, NIF, ACTIVO, PROVINCIA_, PAIS_, DTO, SALDO, INCREMENTO, "
      "IMPRIESGO, RECFINANCIERO, PORRETENCION, LONGITUD, LATITUD, FORMAPAGO_, TABLA_DTOS, TARIFA, TARIFA_REP, "
      "CONRECARGO, EXENTOIVA, DTO_MAT, DTO_MO, DTO_MAQ, DTO_ITEMS, LOPD_FIRMADO, LOPD_FECFIRMA, TFIDE_NUMERO_, "
      "TFIDE_TIPO_, TFIDE_SALDO_CONSOL, TFIDE_FECHA_CONSOL, OBS_ESTADO, ORDENRUTA, OBSERVACIONES, IMG_DOC_A, "
      "VENDEDOR_CLI) VALUES (26, 'Veintiséis', 'Comercial «26»', 'X0000026T', 'S', 41, 724, 12.5, -0.1, 3, 1500.75, "
      "1.25, 15, -3.7038, 40.4168, 4, 7, '3', '2', 'S', 'N', 1, 2.5, 0.333333333333333333, 100, 1, "
      "'2023-03-10 12:00:00', '0009', 1, 1234, '2024-02-29 23:59:59', 'Al día', '007', 'Líneas\ncon acentos: ñ', "
      "x'FFD8FFE000104A464946', '04')",
      "INSERT INTO CLIENTE (CLIENTE_, NOMBRE, ACTIVO, TARIFA_REP, VENDEDOR_CLI) VALUES (27, 'Veintisiete', 'S', "
      "'X1', '03')",
      "INSERT INTO CLIENTE (CLIENTE_, NOMBRE, ACTIVO, VENDEDOR_CLI) VALUES (28, 'Veintiocho', 'N', '01')",
      // Prospects: a seller with a trailing blank, one not stored, one already a
      // customer.
      "INSERT INTO POSIBLECLIENTE (POSIBLECLIENTE_, NOMBRE, PROVINCIA_, PAIS_, VENDEDOR_CLI) "
      "VALUES (3, 'Posible tres', 99, 999, '01 ')",
      "INSERT INTO POSIBLECLIENTE (POSIBLECLIENTE_, NOMBRE, VENDEDOR_CLI, OBSERVACIONES) "
      "VALUES (4, 'Posible cuatro', 'QQ', 'Notas')",
      "INSERT INTO POSIBLECLIENTE (POSIBLECLIENTE_, NOMBRE, VENDEDOR_CLI, CLIENTE_) VALUES (5, 'Ya cliente', '02', 22)",
      // Actions: 20 with a stored parent, employees with a trailing blank and not
      // stored, and three documents stored out of key order; 21 with a parent, a
      // channel, a state and a sub-account that are not stored; 22 to 24 with
      // suppliers (stored, not stored, beside a missing customer); 25 and 26
      // parents of each other; 27 with every optional column NULL; 28 of a
      // prospect; 29 with a file and parent 0; 30 of supplier "0"; 31 with empty
      // codes and a channel with a trailing blank.
      "INSERT INTO CERM_ACCION (ACCION_, CANAL_, ESTADO_, EMPLEADO_ORIGEN_, EMPLEADO_DESTINO_, CLIENTE_, SUBCUENTA_, "
      "ACCION_PADRE_, ASUNTO, DESCRIPCION, RESULTADO, OBSERVACIONES, CONTACTO_, FECHA_ALTA, FECHA_BAJA, "
      "FECHA_PREVISTA_INI, FECHA_PREVISTA_FIN, FECHA_RESOL, DURACION_RESOL, MEDIDA_RESOL, GOOCAL_EVENTID, "
      "GOOCAL_EVENTSEQUENCE, GOOCAL_EVENTCALENDARID, GOOCAL_EVENTRECURRINGID, VALIDADO, TIMEUPDATE) VALUES (20, "
      "'TEL', 'PTE', '01 ', 'ZZ', 20, 1, 1, 'Veinte', 'Llamada «urgente»', 'Hecho', 'Obs', 1, '2024-05-01 08:00:00', "
      "'2099-01-01 00:00:00', '2024-05-02 09:00:00', '2024-05-02 10:30:00', '2024-05-02 10:45:00', 90, 'M', "
      "'ev20', 3, 'cal@example', 'rec20', 'S', '2024-05-02 11:00:00')",
      "INSERT INTO CERM_ACC_SAL_ALM (ACCION_, TIPO_, SERIE_, NUMERO_) VALUES (20, 10, 2, 5)",
      "INSERT INTO CERM_ACC_SAL_ALM (ACCION_, TIPO_, SERIE_, NUMERO_) VALUES (20, 10, 1, 9)",
      "INSERT INTO CERM_ACC_SAL_ALM (ACCION_, TIPO_, SERIE_, NUMERO_) VALUES (20, 4, 1, 1)",
      "INSERT INTO CERM_ACCION (ACCION_, CANAL_, ESTADO_, EMPLEADO_ORIGEN_, EMPLEADO_DESTINO_, CLIENTE_, SUBCUENTA_, "
      "ACCION_PADRE_, ASUNTO, CONTACTO_, FECHA_PREVISTA_INI, FECHA_PREVISTA_FIN, MEDIDA_RESOL, TIMEUPDATE) VALUES "
      "(21, 'XX', 'NO', '02', '02', 1, 9, 999, 'Veintiuno', 5, '2024-08-01 09:00:00', '2024-08-01 10:00:00', 'H', "
      "'2024-07-31 10:00:00')",
      "INSERT INTO CERM_ACC_SAL_ALM (ACCION_, TIPO_, SERIE_, NUMERO_) VALUES (21, 1, 1, 21)",
      "INSERT INTO CERM_ACCION (ACCION_, CANAL_, ESTADO_, EMPLEADO_ORIGEN_, EMPLEADO_DESTINO_, PROVEEDOR_, ASUNTO, "
      "CONTACTO_, TIMEUPDATE) VALUES (22, 'VIS', 'REA', '03', '01', 'P001', 'Veintidós', 1, '2024-01-01 00:00:00')",
      "INSERT INTO CERM_ACCION (ACCION_, CANAL_, ESTADO_, EMPLEADO_ORIGEN_, EMPLEADO_DESTINO_, PROVEEDOR_, ASUNTO, "
      "CONTACTO_, TIMEUPDATE) VALUES (23, 'VIS', 'REA', '03', '01', 'NOPE', 'Veintitrés', 1, '2024-01-01 00:00:00')",
      "INSERT INTO CERM_ACCION (ACCION_, CANAL_, ESTADO_, EMPLEADO_ORIGEN_, EMPLEADO_DESTINO_, CLIENTE_, PROVEEDOR_, "
      "ASUNTO, TIMEUPDATE) VALUES (24, 'MAIL', 'PTE', '04', '04', 999, 'P002', 'Veinticuatro', "
      "'2024-01-01 00:00:00')",
      "INSERT INTO CERM_ACCION (ACCION_, CANAL_, ESTADO_, EMPLEADO_ORIGEN_, EMPLEADO_DESTINO_, CLIENTE_, "
      "ACCION_PADRE_, ASUNTO, TIMEUPDATE) VALUES (25, 'TEL', 'PTE', '01', '02', 1, 26, 'Veinticinco', "
      "'2024-01-01 00:00:00')",
      "INSERT INTO CERM_ACCION (ACCION_, CANAL_, ESTADO_, EMPLEADO_ORIGEN_, EMPLEADO_DESTINO_, CLIENTE_, "
      "ACCION_PADRE_, ASUNTO, TIMEUPDATE) VALUES (26, 'TEL', 'PTE', '01', '02', 1, 25, 'Veintiséis', "
      "'2024-01-01 00:00:00')",
      "INSERT INTO CERM_ACC_SAL_ALM (ACCION_, TIPO_, SERIE_, NUMERO_) VALUES (26, 3, 3, 3)",
      "INSERT INTO CERM_ACCION (ACCION_, CLIENTE_) VALUES (27, 2)",
      "INSERT INTO CERM_ACCION (ACCION_, CANAL_, ESTADO_, EMPLEADO_ORIGEN_, EMPLEADO_DESTINO_, POSIBLE_CLIENTE_, "
      "ASUNTO, TIMEUPDATE) VALUES (28, 'VIS', 'PTE', '02', '03', 2, 'Veintiocho', '2024-01-01 00:00:00')",
      "INSERT INTO CERM_ACCION (ACCION_, CANAL_, ESTADO_, EMPLEADO_ORIGEN_, EMPLEADO_DESTINO_, CLIENTE_, "
      "ACCION_PADRE_, ASUNTO, TIMEUPDATE) VALUES (29, 'VIS', 'PTE', '01', '01', 20, 0, 'Veintinueve', "
      "'2024-01-01 00:00:00')",
      "INSERT INTO FICHERO_ACCION (ACCION_, DESCRIPCION, PATH, DOCUMENTO, FECHA) VALUES (29, 'Foto', 'foto.jpg', "
      "x'FFD8FFE0', '2024-01-01 00:00:00')",
      "INSERT INTO CERM_ACCION (ACCION_, CANAL_, ESTADO_, EMPLEADO_ORIGEN_, EMPLEADO_DESTINO_, PROVEEDOR_, ASUNTO, "
      "TIMEUPDATE) VALUES (30, 'VIS', 'PTE', '01', '01', '0', 'Treinta', '2024-01-01 00:00:00')",
      "INSERT INTO CERM_ACCION (ACCION_, CANAL_, ESTADO_, EMPLEADO_ORIGEN_, EMPLEADO_DESTINO_, CLIENTE_, ASUNTO, "
      "TIMEUPDATE) VALUES (31, 'TEL ', '', '', '', 20, 'Treinta y uno', '2024-01-01 00:00:00')",
  });
}

// The calls of a case; each gives one whole answer.
struct TCaso {
  const char* nombre;
  std::function<std::vector<json>()> llamadas;
};

class ListasFijadasTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    entorno_ = new TEntornoServicio("listas_fijadas");
    entorno_->AnadirEmpresa(kEmpresa);
    Llenar(*entorno_);
    cliente_ = new TClienteExportaciones(*entorno_, kEmpresa);
    sinSesion_ = new TClienteMetodos(entorno_->Datos());
  }
  static void TearDownTestSuite() {
    delete sinSesion_;
    delete cliente_;
    delete entorno_;
  }
  void SetUp() override { cliente_->TamanoPagina("NumClientes", 4); }

  // The whole answer of a call with the session.
  static json Llamar(const std::string& metodo, const json& entradas) {
    const TExportado r = cliente_->Llamar(metodo, entradas);
    EXPECT_EQ(r.estado, 200) << metodo << " " << r.cuerpo.dump();
    return r.cuerpo;
  }
  // Every page of a paged call, up to the empty one included.
  static std::vector<json> Paginas(const std::string& metodo, const std::function<json(int)>& entradas) {
    std::vector<json> paginas;
    for (int p = 0; p < 50; ++p) {
      paginas.push_back(Llamar(metodo, entradas(p)));
      if (paginas.back().at("result").at(1).empty()) break;
    }
    return paginas;
  }
  static json PorIds(const std::string& ids, const std::string& rutas) {
    return sinSesion_->Post("GetAccionesPorIdsJSON",
                            {{"_parameters", {ids, kEmpresa, 0, 100000, rutas, "", "", kSinFecha}}})
        .cuerpo;
  }

  static TEntornoServicio* entorno_;
  static TClienteExportaciones* cliente_;
  static TClienteMetodos* sinSesion_;
};
TEntornoServicio* ListasFijadasTest::entorno_ = nullptr;
TClienteExportaciones* ListasFijadasTest::cliente_ = nullptr;
TClienteMetodos* ListasFijadasTest::sinSesion_ = nullptr;

const std::vector<int> kClientes = {1, 2, 3, 10, 11, 12, 20, 21, 22, 23, 24, 25, 26, 27, 28, 999};
const std::vector<int> kAcciones = {1, 2, 3, 4, 5, 6, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 999};
const std::string kTodasLasAcciones = "1,2,3,4,5,6,20,21,22,23,24,25,26,27,28,29,30,31,999";

std::string Leer(const std::filesystem::path& fichero) {
  std::ifstream in(fichero, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST_F(ListasFijadasTest, EveryListAnswersItsPinnedFile) {
  using A = std::vector<json>;
  const TCaso casos[] = {
      {"acciones_cliente_1", [] { return A{Llamar("GetAccionesJSON", {1, "", "", kSinFecha, "N"})}; }},
      {"acciones_cliente_2", [] { return A{Llamar("GetAccionesJSON", {2, "", "", kSinFecha, "N"})}; }},
      {"acciones_cliente_20", [] { return A{Llamar("GetAccionesJSON", {20, "", "", kSinFecha, "N"})}; }},
      {"acciones_cliente_999", [] { return A{Llamar("GetAccionesJSON", {999, "", "", kSinFecha, "N"})}; }},
      {"acciones_cliente_sin_acciones", [] { return A{Llamar("GetAccionesJSON", {3, "", "", kSinFecha, "N"})}; }},
      {"acciones_posibles",
       [] {
         return A{Llamar("GetAccionesJSON", {1, "", "", kSinFecha, "S"}),
                  Llamar("GetAccionesJSON", {2, "", "", kSinFecha, "S"})};
       }},
      {"acciones_filtradas",
       [] {
         return A{Llamar("GetAccionesJSON", {1, "S", "01,^03^", "2024-07-01 00:00:00.000", "N"}),
                  Llamar("GetAccionesJSON", {2, "S", "", "2024-10-01 00:00:00.000", "N"})};
       }},
      {"acciones_por_ids", [] { return A{PorIds(kTodasLasAcciones, ""), PorIds(kTodasLasAcciones, "cen")}; }},
      {"clientes_sin_ruta", [] { return Paginas("GetClientesJSON_V2", [](int p) { return json{0, 99999, "", "", p}; }); }},
      {"clientes_ruta_cen",
       [] { return Paginas("GetClientesJSON_V2", [](int p) { return json{0, 99999, "^CEN^", "", p}; }); }},
      {"clientes_vendedores",
       [] { return Paginas("GetClientesJSON_V2", [](int p) { return json{0, 99999, "NORTE", "02,01", p}; }); }},
      {"posibles_clientes",
       [] {
         return A{Llamar("GetPosiblesClientesJSON", {0, 9999, ""}), Llamar("GetPosiblesClientesJSON", {0, 9999, "01"})};
       }},
      {"clientes_con_acciones",
       [] {
         return A{Llamar("GetClientesConAccionesJSON", {"", kSinFecha, 0, 99999, "", ""}),
                  Llamar("GetPosiblesClientesConAccionesJSON", {"", kSinFecha, ""})};
       }},
      {"cliente_uno_a_uno",
       [] {
         A r;
         for (int n : kClientes) r.push_back(Llamar("GetClienteJSON", {n}));
         return r;
       }},
      {"accion_una_a_una",
       [] {
         A r;
         for (int n : kAcciones) r.push_back(Llamar("GetAccionJSON", {n}));
         return r;
       }},
  };
  const std::filesystem::path fijadas = TAVENOR_LISTAS_FIJADAS;
  const std::filesystem::path distintas = std::filesystem::current_path() / "listas_fijadas";
  for (const TCaso& caso : casos) {
    const std::string obtenido = json(caso.llamadas()).dump(1) + "\n";
    const std::filesystem::path fichero = fijadas / (std::string(caso.nombre) + ".json");
    if (obtenido == Leer(fichero)) continue;
    std::filesystem::create_directories(distintas);
    std::ofstream(distintas / fichero.filename(), std::ios::binary) << obtenido;
    ADD_FAILURE() << caso.nombre << " differs from " << fichero << ": see " << distintas / fichero.filename();
  }
}

// The action lists' answers as sent, byte for byte (escapes, key order, number
// forms), each one element per line (FormaFijada): the file above pins their
// parsed trees only.
TEST_F(ListasFijadasTest, TheActionListsAnswerTheirPinnedBytes) {
  const std::vector<std::string> llamadas = [] {
    std::vector<std::string> r;
    for (const json& entradas : {json{1, "", "", kSinFecha, "N"}, json{2, "", "", kSinFecha, "N"},
                                 json{20, "", "", kSinFecha, "N"}, json{999, "", "", kSinFecha, "N"},
                                 json{3, "", "", kSinFecha, "N"}, json{1, "", "", kSinFecha, "S"},
                                 json{2, "", "", kSinFecha, "S"},
                                 json{1, "S", "01,^03^", "2024-07-01 00:00:00.000", "N"}}) {
      const TExportado e = cliente_->Llamar("GetAccionesJSON", entradas);
      EXPECT_EQ(e.estado, 200) << entradas.dump();
      r.push_back(e.bruto);
    }
    for (const char* ruta : {"", "cen"})
      r.push_back(sinSesion_
                      ->Post("GetAccionesPorIdsJSON",
                             {{"_parameters", {kTodasLasAcciones, kEmpresa, 0, 100000, ruta, "", "", kSinFecha}}})
                      .bruto);
    return r;
  }();
  std::string obtenido;
  for (const std::string& cuerpo : llamadas) obtenido += cuerpo + "\n";
  ComprobarFijado("acciones_bytes.txt", obtenido);
}

// The elements of a list are what the single reads answer for the same records.
TEST_F(ListasFijadasTest, ListElementsEqualTheSingleReads) {
  const json acciones = PorIds(kTodasLasAcciones, "").at("result").at(1);
  ASSERT_GT(acciones.size(), 10u);
  for (const json& a : acciones) {
    const int numero = std::stoi(a.at("accion_").get<std::string>());
    EXPECT_EQ(a, Llamar("GetAccionJSON", {numero}).at("result").at(1)) << numero;
  }
  for (const auto& [numero, posible] : {std::pair{1, "N"}, {2, "N"}, {20, "N"}, {999, "N"}, {1, "S"}, {2, "S"}})
    for (const json& a : Llamar("GetAccionesJSON", {numero, "", "", kSinFecha, posible}).at("result").at(1)) {
      const int accion = std::stoi(a.at("accion_").get<std::string>());
      EXPECT_EQ(a, Llamar("GetAccionJSON", {accion}).at("result").at(1)) << accion;
    }
  for (const char* ruta : {"", "CEN", "NORTE"})
    for (const json& pagina : Paginas("GetClientesJSON_V2", [ruta](int p) { return json{0, 99999, ruta, "", p}; }))
      for (const json& c : pagina.at("result").at(1)) {
        const int numero = std::stoi(c.at("cliente").get<std::string>());
        EXPECT_EQ(c, Llamar("GetClienteJSON", {numero}).at("result").at(1)) << numero;
      }
  for (const json& p : Llamar("GetPosiblesClientesJSON", {0, 9999, ""}).at("result").at(1)) {
    const int numero = std::stoi(p.at("posible_cliente_").get<std::string>());
    EXPECT_EQ(p, Llamar("GetPosibleClienteJSON", {numero}).at("result").at(1)) << numero;
  }
}

// The customer list reads the notes it answers, not the pictures of the row nor
// the notes of the customer's group (customers 21 and 26 have both).
TEST_F(ListasFijadasTest, TheCustomerListReadsOnlyTheBlobsItAnswers) {
  int leidos = 0, conNotas = 0;
  for (int p = 0; p < 50; ++p) {
    const std::uint64_t antes = BlobsLeidos();
    const json pagina = Llamar("GetClientesJSON_V2", {0, 99999, "", "", p});
    leidos += static_cast<int>(BlobsLeidos() - antes);
    const json& lista = pagina.at("result").at(1);
    if (lista.empty()) break;
    for (const json& c : lista) conNotas += c.at("observaciones") != "";
  }
  EXPECT_GT(conNotas, 0);
  EXPECT_EQ(leidos, conNotas);
}

}  // namespace

// The pinned form of an answer puts each element on a line of its own and
// still tells every byte of the answer: a pinned file fails on any change.
TEST(FormaFijadaTest, OneElementALineAndEveryChangedByteShows) {
  const std::string respuesta =
      R"({"result":["",[{"a_":"1","b":"x\"y\\,{","c":[],"d":{},"e":[1,2.50,{"f":null}],"g":"30\/12\/1899"}]]})";
  const std::string texto = "GetAlgoJSON 2031-05-01\n" + respuesta + "\n";
  EXPECT_EQ(FormaFijada(texto), "GetAlgoJSON 2031-05-01\n"
                                "{\n"
                                " \"result\": [\n"
                                "  \"\",\n"
                                "  [\n"
                                "   {\n"
                                "    \"a_\": \"1\",\n"
                                "    \"b\": \"x\\\"y\\\\,{\",\n"
                                "    \"c\": [],\n"
                                "    \"d\": {},\n"
                                "    \"e\": [\n"
                                "     1,\n"
                                "     2.50,\n"
                                "     {\n"
                                "      \"f\": null\n"
                                "     }\n"
                                "    ],\n"
                                "    \"g\": \"30\\/12\\/1899\"\n"
                                "   }\n"
                                "  ]\n"
                                " ]\n"
                                "}\n");
  const std::string forma = FormaFijada(texto);
  for (std::size_t i = 0; i < texto.size(); ++i)
    for (const char otro : std::string("\"\\,:{}[] a1\n")) {
      if (texto[i] == otro) continue;
      std::string cambiado = texto;
      cambiado[i] = otro;
      EXPECT_NE(FormaFijada(cambiado), forma) << "byte " << i << " as '" << otro << "'";
    }
  // Other lines (rows as "TABLE COLUMN=value") stay as they are.
  EXPECT_EQ(FormaFijada("PARTEALMACEN TIPO_=22 A={x}\n\n"), "PARTEALMACEN TIPO_=22 A={x}\n\n");
}
