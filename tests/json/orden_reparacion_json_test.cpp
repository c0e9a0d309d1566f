// Vehicles and repair orders to and from the clients' objects, on the demo
// company's workshop: order 24/5/1 of customer 41 (vehicle 5678DEF, one job with
// one labour line, two advances each paid once, a PNG signature, one attached
// file) and order 24/2/1 (a job with raw materials, labour, machine and item).
#include "json/orden_reparacion_json.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "business/ledger/anticipos.h"
#include "business/parties/automovil.h"
#include "business/parties/subcuenta.h"
#include "business/production/linea_mano_obra.h"
#include "business/production/trabajo_reparacion.h"
#include "business/production/linea_maquinaria.h"
#include "business/production/linea_materia_prima.h"
#include "business/production/linea_otros.h"
#include "business/treasury/forma_pago.h"
#include "json/claves_json.h"
#include "platform/rtl/base64.h"
#include "platform/rtl/log.h"
#include "platform/rtl/picture.h"
#include "platform/rtl/picture_image.h"
#include "platform/rtl/picture_writers.h"
#include "tests/business/production/produccion_test.h"

using namespace produccion_test;

namespace {

using json = nlohmann::ordered_json;
using OrdenReparacionJSONTest = TProduccionBD;

// The log records written while it lives, as "level|user|database|message".
class TLog {
 public:
  // The sink keeps a pointer to this object, so a TLog must stay where it was built while it is
  // installed. The lock lets records arrive from another thread. A level 3 record of user Sistema
  // with database "-" is kept as "3|Sistema|-|message".
  TLog() {
    SetLogSink([this](TLogKind, int nivel, const std::string& usuario, const std::string& bd, const std::string& m) {
      const std::lock_guard<std::mutex> l(mutex_);
      lineas_.push_back(std::to_string(nivel) + "|" + usuario + "|" + bd + "|" + m);
    });
  }
  // The sink is removed in the destructor's body, before the mutex and the list it uses are
  // destroyed.
  ~TLog() { SetLogSink({}); }
  // The first record that begins with `prefijo`, or "".
  std::string Con(const std::string& prefijo) {
    const std::lock_guard<std::mutex> l(mutex_);
    for (const std::string& s : lineas_)
      if (s.rfind(prefijo, 0) == 0) return s;
    return "";
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lineas_;
};

// Series and number are the key, set before Consultar, which must answer 1 for the one row found.
// The check is not fatal because gtest's fatal ones cannot be used in a function that returns a
// value, so the order is returned even when it was not found.
std::unique_ptr<TOrdenReparacion> Cargar(std::int32_t serie, std::int32_t numero, TIBQuery& query) {
  auto orden = std::make_unique<TOrdenReparacion>();
  orden->GetSerie().Datos().Serie = serie;
  orden->Datos().Numero = numero;
  EXPECT_EQ(orden->Consultar(query), 1);
  return orden;
}

// An order out with the empty line arrays the output leaves out, as clients send
// it back.
json ComoLoEnvia(json j) {
  // Works on its own copy. The lists must be put back because the incoming mapping refuses an
  // order in which one is missing, as the refusals test shows with "lineas_otros_items"; an empty
  // array is accepted. The order must have its "ordenes_trabajo".
  if (!j.contains("anticipos")) j["anticipos"] = json::array();
  for (json& t : j["ordenes_trabajo"])
    for (const char* clave : {"lineas_materia_prima", "lineas_mano_obra", "lineas_maquinaria", "lineas_otros_items"})
      if (!t.contains(clave)) t[clave] = json::array();
  return j;
}

// A picture of 2 × 2 pixels at four bytes each, 16 bytes all set to 200. Its width of 2 is what
// the test checks after the conversion.
std::string Jpeg() {
  const std::vector<std::uint8_t> pixeles(2 * 2 * 4, 200);
  return EncodeJpeg(TRgbaView(2, 2, pixeles));
}

TEST_F(OrdenReparacionJSONTest, TheDemoOrderGoesOutWithItsJobsAdvancesSignatureAndTimeupdateTwins) {
  auto orden = Cargar(5, 1, Query());
  const json j = OrdenReparacionToJSON(*orden, Query());
  // The whole key list is compared, so a key added, lost or moved in the output fails here.
  EXPECT_EQ(Claves(j), (std::vector<std::string>{
                           "tipo_",        "serie_",       "documento_",   "cliente_",     "objeto_",
                           "subcuenta_",   "vendedor_",    "formapago_",   "almacen_",     "fecha",
                           "fecha_prevista", "fecha_entrega", "referencia", "observaciones", "imp_iva",
                           "imp_rec",      "por_dto",      "imp_dto",      "por_dto_mat",  "imp_dto_mat",
                           "por_dto_mo",   "imp_dto_mo",   "por_dto_maq",  "imp_dto_maq",  "por_dto_item",
                           "imp_dto_item", "imp_tasas",    "base",         "total",        "coste",
                           "facturado",    "finalizado",   "validado",     "kilometros",   "combustible",
                           "serie_fac",    "documento_fac", "fecha_fac",   "anticipo",     "estado",
                           "tiene_ficheros", "ordenes_trabajo", "anticipos", "firma",      "fecha_firma",
                           "contacto_firma", "tipo_firma", "timeupdate",   "timeupdate_erp", "id_terminal"}));
  EXPECT_EQ(j["tipo_"], "24");
  EXPECT_EQ(j["cliente_"], "41");
  EXPECT_EQ(j["objeto_"], "5678DEF");
  EXPECT_EQ(j["fecha"], "13/05/2024 10:05:00");
  // 30/12/1899 is what goes out where there is no date. Mapped back, its year is below 1901 and it
  // becomes 0 again.
  EXPECT_EQ(j["fecha_entrega"], "30/12/1899 00:00:00");
  EXPECT_EQ(j["referencia"], "Siniestro 2024/77");
  EXPECT_EQ(j["total"], "93.55");
  EXPECT_EQ(j["anticipo"], "50");
  EXPECT_EQ(j["estado"], "PTE");
  // Compared with a number, not a text: a JSON "0" would not equal 0. This holds also for
  // "serie_fac", "tipo_firma" and the lines' "num_linea_", while the document's codes and amounts
  // above are texts.
  EXPECT_EQ(j["kilometros"], 0);
  EXPECT_EQ(j["serie_fac"], 0);
  EXPECT_EQ(j["fecha_fac"], "30/12/1899 00:00:00") << "no linked note";
  EXPECT_EQ(j["tiene_ficheros"], "S");
  EXPECT_EQ(j["tipo_firma"], 1);
  // The bytes of a PNG begin with 0x89 and then the letters PNG, so the format is read from the
  // second byte on.
  EXPECT_EQ(DecodeBase64(j["firma"].get<std::string>()).substr(1, 3), "PNG");
  EXPECT_EQ(j["fecha_firma"], "13/05/2024 10:30:00");
  EXPECT_EQ(j["timeupdate"], "13/05/2024 10:30:00");
  EXPECT_EQ(j["timeupdate_erp"], j["timeupdate"]);
  EXPECT_EQ(j["id_terminal"], "TAB-TALLER-1");

  const json& trabajo = j["ordenes_trabajo"].at(0);
  EXPECT_EQ(Claves(trabajo), (std::vector<std::string>{"tipo_", "serie_", "documento_", "trabajo_", "coste", "venta",
                                                       "observaciones", "concepto_factura", "comentario_factura",
                                                       "texto_ampliado_factura", "lineas_mano_obra"}))
      << "a job with labour lines only";
  EXPECT_EQ(trabajo["lineas_mano_obra"].at(0)["num_linea_"], 0);
  EXPECT_EQ(trabajo["lineas_mano_obra"].at(0)["id_"], "02");

  // One record per movement after each advance's charge.
  ASSERT_EQ(j["anticipos"].size(), 2u);
  for (const json& a : j["anticipos"]) {
    EXPECT_EQ(a["subtipo"], "ANTICIPO_ORDEN_REPARACION_ERP");
    EXPECT_EQ(a["tipo_doc"], "24");
    EXPECT_EQ(a["cliente_"], "41");
    EXPECT_EQ(a["factura"], "05/0000001");
  }
}

// Two advances of the same order differ only in their movements, to show that the output counts
// movements and not advances: one without any after its charge gives no record.
TEST_F(OrdenReparacionJSONTest, AnAdvanceGivesOneRecordPerMovementAfterItsCharge) {
  Exec("INSERT INTO ORDEN_REPARACION (TIPO_, SERIE_, NUMERO_, CLIENTE_, FECHA) VALUES (24, 3, 45, 41, "
       "'2026-03-01 10:00:00')");
  // 2463: only its charge; 2464: the charge and one payment.
  for (const int v : {2463, 2464}) {
    const std::string n = std::to_string(v);
    Exec("INSERT INTO VENCIMIENTO (VENCIMIENTO_, TIPO, FECHA, CONCEPTO, IMPORTE, TIPOPAGO, VENDEDOR_) VALUES (" + n +
         ", 'A', '2026-03-01', 'Anticipo Orden 0003/0000045', 15, 'CH', '02')");
    // Links the advance to order 24/3/45. The subtraction numbers the links 1 and 2, for 2463 and
    // 2464.
    Exec("INSERT INTO VTOANTICOBRO (VENCIMIENTO_, CLIENTE_, SERIE_, NUMEROSALIDA_, TIPO_, NUMERO) VALUES (" + n +
         ", 41, 3, 45, 24, " + std::to_string(v - 2462) + ")");
    Exec("INSERT INTO MOVIMIENTOCARTERA (VENCIMIENTO_, NUMERO, FECHA, TIPO_, CONCEPTO, DEBE, HABER, SUBTIPO) VALUES (" +
         n + ", 1, '2026-03-01', 'C', 'Anticipo Orden 0003/0000045', 15, 0, 'A')");
  }
  // The payment, on the credit side (HABER 15), as movement number 2 of advance 2464. Movement 1
  // of each advance is the charge, on the debit side.
  Exec("INSERT INTO MOVIMIENTOCARTERA (VENCIMIENTO_, NUMERO, FECHA, TIPO_, CONCEPTO, DEBE, HABER, SUBTIPO, CONCEPTO_) "
       "VALUES (2464, 2, '2026-03-02', 'C', 'Anticipo Orden 0003/0000045', 0, 15, 'A', 240)");
  auto orden = Cargar(3, 45, Query());
  // Both advances are loaded, so the single record expected below is a result of writing the order
  // out and not of reading it.
  ASSERT_EQ(orden->Anticipos().GetCount(), 2);
  const json j = OrdenReparacionToJSON(*orden, Query());
  ASSERT_EQ(j["anticipos"].size(), 1u);
  const json& a = j["anticipos"][0];
  EXPECT_EQ(a["vencimiento_"], "2464");
  EXPECT_EQ(a["haber"], "15");
  EXPECT_EQ(a["factura"], "03/0000045");
  EXPECT_EQ(a["documento_"], "45");
}

// The order is built in memory, so each list holds exactly what the test adds and the signature
// can be swapped between outputs.
TEST_F(OrdenReparacionJSONTest, EmptyListsAndSignaturesAreLeftOutAndCostLinesNumberedPerArray) {
  TDuenos d;
  TOrdenReparacion& orden = d.orden;
  json vacia = OrdenReparacionToJSON(orden, Query());
  for (const char* clave : {"ordenes_trabajo", "anticipos", "firma", "fecha_firma", "contacto_firma", "tipo_firma"})
    EXPECT_FALSE(vacia.contains(clave)) << clave;
  EXPECT_EQ(vacia["timeupdate"], vacia["timeupdate_erp"]);

  TTrabajoReparacion& trabajo = orden.NuevoTrabajo();
  // Quantities 1, 2 and 3 let the check further down tell the lines apart: the one at index 2 must
  // carry "3", which shows that the output keeps the order of insertion.
  for (int i = 0; i < 3; ++i) trabajo.NuevaLineaMaquinaria().Datos().Cantidad = i + 1;
  trabajo.NuevaLineaManoObra();
  trabajo.NuevaLineaOtros();
  trabajo.NuevaLineaOtros();
  const json j = OrdenReparacionToJSON(orden, Query());
  const json& t = j["ordenes_trabajo"].at(0);
  EXPECT_FALSE(t.contains("lineas_materia_prima"));
  std::vector<int> maquinas, manoObra, otros;
  for (const json& l : t["lineas_maquinaria"]) maquinas.push_back(l["num_linea_"]);
  for (const json& l : t["lineas_mano_obra"]) manoObra.push_back(l["num_linea_"]);
  for (const json& l : t["lineas_otros_items"]) otros.push_back(l["num_linea_"]);
  EXPECT_EQ(maquinas, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(manoObra, (std::vector<int>{0}));
  EXPECT_EQ(otros, (std::vector<int>{0, 1}));
  EXPECT_EQ(t["lineas_maquinaria"].at(2)["cantidad"], "3");
  EXPECT_EQ(Claves(t["lineas_maquinaria"].at(0)).back(), "num_linea_");

  // A JPEG signature goes out as PNG; a metafile, which has no pixels, not at all.
  orden.SetFirma(PictureFromStream(Jpeg()));
  const json jpeg = OrdenReparacionToJSON(orden, Query());
  const TPicture png = PictureFromStream(DecodeBase64(jpeg["firma"].get<std::string>()));
  EXPECT_EQ(png.Format(), TPictureFormat::Png);
  EXPECT_EQ(png.Width(), 2u);
  // Installed only now, so the record found below comes from the metafile and not from the JPEG
  // written before it.
  TLog log;
  orden.SetFirma(TPicture(TPictureFormat::Wmf, std::string(40, 'w'), 10, 10, {}, false));
  const json wmf = OrdenReparacionToJSON(orden, Query());
  // Only the image is dropped. The order still has a signature object, so its type and date go
  // out, and the failure is logged at level 0 instead of ending the output.
  EXPECT_FALSE(wmf.contains("firma"));
  EXPECT_EQ(wmf["tipo_firma"], 1);
  EXPECT_TRUE(wmf.contains("fecha_firma"));
  EXPECT_NE(log.Con("0|-|-|Error exportando imagen de firma de orden "), "");
}

TEST_F(OrdenReparacionJSONTest, TheLinkedDeliveryNotesDateIsRead) {
  Exec("INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, FECHA) VALUES (10, 2, 9063, '2026-02-03 09:10:00')");
  auto orden = Cargar(2, 1, Query());
  // The link is made on the loaded order only and not stored. The output has to look up the note's
  // date in the database by the series and number found here.
  orden->GetAlbaran().GetSerie().Datos().Serie = 2;
  orden->GetAlbaran().Datos().Numero = 9063;
  const json j = OrdenReparacionToJSON(*orden, Query());
  EXPECT_EQ(j["serie_fac"], 2);
  EXPECT_EQ(j["documento_fac"], 9063);
  EXPECT_EQ(j["fecha_fac"], "03/02/2026 09:10:00");
  // The same order now points to a number that has no row. The date read for 9063 must not remain
  // from the previous output.
  orden->GetAlbaran().Datos().Numero = 9064;
  EXPECT_EQ(OrdenReparacionToJSON(*orden, Query())["fecha_fac"], "30/12/1899 00:00:00") << "a note not found";
}

// The order's object without what only stored rows give (the advances'
// movements) and, `sinVenta`, without its lines' computed sale side.
json Comparable(json j, bool sinVenta) {
  j.erase("anticipos");
  if (!sinVenta) return j;
  // Whatever array a job holds is one of its line lists, so all four kinds are covered without
  // naming them; the job's plain values are skipped. Erasing a key that a kind of line does not
  // have does nothing.
  for (json& t : j["ordenes_trabajo"])
    for (auto& [clave, lineas] : t.items())
      if (lineas.is_array())
        for (json& l : lineas)
          for (const char* k : {"por_rec", "imp_rec", "imp_iva", "venta_ud", "venta_total", "base"}) l.erase(k);
  return j;
}

TEST_F(OrdenReparacionJSONTest, AStoredOrderMapsBackIntoItsLoadedSelf) {
  // Order 2/1's demo lines store no surcharge for a customer that applies it, so
  // their sale side is compared apart from the rest.
  for (const auto& [serie, numero, sinVenta] : std::vector<std::tuple<int, int, bool>>{{5, 1, false}, {2, 1, true}}) {
    // Two separate loads of the same order: `original` gives the object and stays untouched for
    // comparison, while `copia` receives it on top of its own stored data.
    auto original = Cargar(serie, numero, Query());
    const json salida = OrdenReparacionToJSON(*original, Query());
    auto copia = Cargar(serie, numero, Query());
    JSONToOrdenReparacion(ComoLoEnvia(salida), *copia, Query());
    EXPECT_EQ(Comparable(OrdenReparacionToJSON(*copia, Query()), sinVenta), Comparable(salida, sinVenta))
        << serie << "/" << numero;
    // Equal counts show that mapping onto an order already loaded does not append a second set of
    // jobs or advances. The advances' amounts are compared on the objects because Comparable
    // removes their records from the output.
    ASSERT_EQ(copia->Trabajos().GetCount(), original->Trabajos().GetCount());
    ASSERT_EQ(copia->Anticipos().GetCount(), original->Anticipos().GetCount());
    for (int i = 0; i < copia->Anticipos().GetCount(); ++i)
      EXPECT_DOUBLE_EQ(copia->Anticipos().GetItem(i).Datos().Importe, original->Anticipos().GetItem(i).Datos().Importe);
  }
}

// Each case changes a few header keys of an otherwise valid order and checks the result on a newly
// loaded one, so the keys not named keep the order's own values.
TEST_F(OrdenReparacionJSONTest, IncomingHeaderValuesFollowTheirRules) {
  auto base = ComoLoEnvia(OrdenReparacionToJSON(*Cargar(5, 1, Query()), Query()));
  struct TCaso {
    const char* nombre;
    json cambios;
    std::function<void(const TOrdenReparacion&)> comprobar;
  };
  // With "serie_fac" at -1 the other note keys are not even read, which is why the unconvertible
  // "x" is not refused; 0 is a valid series and does link. The flags take only a capital "S" as
  // true. Contact "0" means no contact and skips the lookup that refuses contact "9" in the
  // refusals test.
  const std::vector<TCaso> casos{
      {"1900 is no date", {{"fecha_entrega", "31/12/1900 10:00:00"}, {"fecha_prevista", "01/01/1899"}},
       [](const TOrdenReparacion& o) {
         EXPECT_EQ(o.Datos().FechaEntrega, 0);
         EXPECT_EQ(o.Datos().FechaPrevista, 0);
       }},
      {"1901 is kept", {{"fecha_entrega", "01/01/1901"}},
       [](const TOrdenReparacion& o) { EXPECT_EQ(o.Datos().FechaEntrega, EncodeDate(1901, 1, 1)); }},
      {"serie_fac -1 keeps the link", {{"serie_fac", -1}, {"documento_fac", "x"}},
       [](const TOrdenReparacion& o) { EXPECT_EQ(o.GetAlbaran().Datos().Numero, 0); }},
      {"serie_fac 0 links", {{"serie_fac", 0}, {"documento_fac", 77}, {"fecha_fac", "01/02/2026 00:00:00"}},
       [](const TOrdenReparacion& o) {
         EXPECT_EQ(o.GetAlbaran().Datos().Numero, 77);
         EXPECT_EQ(o.GetAlbaran().Datos().Fecha, EncodeDate(2026, 2, 1));
       }},
      {"formapago 0 keeps", {{"formapago_", "0"}},
       [](const TOrdenReparacion& o) { EXPECT_EQ(o.GetFormaPago().Datos().FormaPago, 7); }},
      {"facturado s", {{"facturado", "s"}, {"finalizado", "S"}},
       [](const TOrdenReparacion& o) {
         EXPECT_FALSE(o.Datos().Facturado);
         EXPECT_TRUE(o.Datos().Finalizada);
       }},
      {"contacto 0 unchecked", {{"contacto_firma", "0"}},
       [](const TOrdenReparacion& o) { EXPECT_EQ(o.GetContacto().DatosContacto().NumeroCont, 0); }},
  };
  for (const TCaso& c : casos) {
    json j = base;
    j.update(c.cambios);
    auto orden = Cargar(5, 1, Query());
    // A value put in by hand before the mapping: the case that sends "0" must leave this 7 alone.
    orden->GetFormaPago().Datos().FormaPago = 7;
    JSONToOrdenReparacion(j, *orden, Query());
    // The checks run inside the case's function and do not name it, so the trace adds the name to
    // their failure messages.
    SCOPED_TRACE(c.nombre);
    c.comprobar(*orden);
  }

  // Line breaks inside the signature's Base64 are dropped; a truncated one costs
  // only the signature and a level-3 line.
  std::string firma = base["firma"];
  // The second position counts the two characters just inserted, so the breaks fall after 8 and 18
  // characters of the original: one between two Base64 groups of four and one in the middle of a
  // group.
  firma.insert(8, "\r\n");
  firma.insert(20, "\n");
  json conSaltos = base;
  conSaltos["firma"] = firma;
  auto orden = Cargar(5, 1, Query());
  JSONToOrdenReparacion(conSaltos, *orden, Query());
  ASSERT_NE(orden->GetFirma(), nullptr);
  EXPECT_EQ(orden->GetFirma()->Format(), TPictureFormat::Png);
  TLog log;
  json truncada = base;
  // Thirty characters of Base64 hold at most 22 bytes, less than the 33 that a PNG's signature and
  // header chunk take, so no picture can be read from them.
  truncada["firma"] = base["firma"].get<std::string>().substr(0, 30);
  truncada["referencia"] = "después de la firma";
  auto otra = Cargar(5, 1, Query());
  // The stored signature is removed first; otherwise it could be taken for one set by the mapping.
  // The new "referencia" shows that the rest of the order is still mapped.
  otra->LimpiarFirma();
  JSONToOrdenReparacion(truncada, *otra, Query());
  EXPECT_TRUE(otra->GetFirma() == nullptr || otra->GetFirma()->Empty());
  EXPECT_EQ(otra->Datos().Referencia, "después de la firma");
  EXPECT_NE(log.Con("3|Sistema|-|No se ha podido obtener la firma de la orden "), "");
}

// The header's values are converted before any is set: a refused one leaves
// the header as it was; the kilometres come in as a decimal and go out as the
// nearest whole number.
TEST_F(OrdenReparacionJSONTest, AHeaderRefusedWholeLeavesItAsItWasAndKilometresRoundOnTheWayOut) {
  const json base = ComoLoEnvia(OrdenReparacionToJSON(*Cargar(5, 1, Query()), Query()));
  struct TCaso {
    const char* clave;
    json valor;
    std::string texto;
  };
  // Keys from the start, middle and end of the object, with texts that do not convert and a value
  // of the wrong type. A date in year-month-day order is refused too, since day/month/year is
  // expected.
  const std::vector<TCaso> casos{
      {"kilometros", "12,5", "Valor no válido para la clave kilometros: '12,5'"},
      {"fecha_entrega", "2026-03-01", "Valor no válido para la clave fecha_entrega: '2026-03-01'"},
      {"cliente_", json::array({41}), "Valor no válido en \"cliente_\": [41]"},
      {"timeupdate", "ayer", "Valor no válido para la clave timeupdate: 'ayer'"},
  };
  for (const TCaso& c : casos) {
    json j = base;
    // Two valid changes travel with the bad value. If the header were set key by key, one of them
    // could already be in the order when the refusal comes.
    j["referencia"] = "cambiada";
    j["imp_iva"] = "99";
    j[c.clave] = c.valor;
    auto orden = Cargar(5, 1, Query());
    try {
      JSONToOrdenReparacion(j, *orden, Query());
      ADD_FAILURE() << "accepted " << c.clave;
    } catch (const EClaveJSON& e) {
      EXPECT_EQ(e.what(), c.texto);
    }
    EXPECT_EQ(orden->Datos().Referencia, "Siniestro 2024/77") << c.clave;
    EXPECT_NE(orden->Datos().TotalIva, 99) << c.clave;
  }

  // A half goes up: 1234.5 is kept as it is and goes out as 1235, where rounding to even would
  // give 1234. 87654.4 goes out as 87654. Texts and numbers are both accepted.
  for (const auto& [enviados, guardados, salida] :
       std::vector<std::tuple<json, double, int>>{{"1234.5", 1234.5, 1235}, {87654.4, 87654.4, 87654}, {"12", 12, 12}}) {
    json j = base;
    j["kilometros"] = enviados;
    auto orden = Cargar(5, 1, Query());
    JSONToOrdenReparacion(j, *orden, Query());
    EXPECT_DOUBLE_EQ(orden->Datos().Kilometros, guardados) << enviados.dump();
    const json fuera = OrdenReparacionToJSON(*orden, Query());
    // Checked apart because nlohmann's numbers compare by value: 12.0 would equal 12 and hide a
    // decimal in the output.
    EXPECT_TRUE(fuera["kilometros"].is_number_integer());
    EXPECT_EQ(fuera["kilometros"], salida) << enviados.dump();
  }
}

TEST_F(OrdenReparacionJSONTest, RefusalsAndMalformedOrdersEndTheMappingWithTheirTexts) {
  const json base = ComoLoEnvia(OrdenReparacionToJSON(*Cargar(5, 1, Query()), Query()));
  const auto con = [&](const std::function<void(json&)>& cambiar) {
    json j = base;
    cambiar(j);
    return j;
  };
  // Arrays nested 200 deep, sent in the place of a job. The refusal must come from the first key
  // missing at the top level, "trabajo_", without a need to descend into them.
  json profundo = json::array();
  for (int i = 0; i < 200; ++i) profundo = json::array({profundo});
  // The texts name the key alone, not the job or line it was in. An order wrapped in an array
  // counts as an object without keys and is refused for "serie_". The contact is refused by name
  // with its customer, after a lookup, so its value is well formed but unknown.
  const std::vector<std::pair<json, std::string>> casos{
      {con([](json& j) { j["ordenes_trabajo"][0].erase("lineas_otros_items"); }),
       "Falta la clave lineas_otros_items en el JSON"},
      {con([](json& j) { j["contacto_firma"] = "9"; }),
       "El contacto 9 del cliente 41 que ha firmado la orden no existe en ERP."},
      {con([](json& j) { j["total"] = "1,5"; }), "Valor no válido para la clave total: '1,5'"},
      {con([](json& j) { j["documento_"] = "2.5"; }), "Valor no válido para la clave documento_: '2.5'"},
      {con([](json& j) { j["ordenes_trabajo"][0]["lineas_mano_obra"][0]["cantidad"] = {{"a", 1}}; }),
       "Valor no válido en \"cantidad\": {\"a\":1}"},
      {con([](json& j) { j["ordenes_trabajo"] = json::object(); }), "Valor no válido en \"ordenes_trabajo\": {}"},
      {con([](json& j) { j["ordenes_trabajo"][0]["lineas_mano_obra"][0]["id_"] = "x') OR 1=1 --"; }),
       "El operario x') OR 1=1 -- no existe en la BBDD. No se puede guardar el documento"},
      {con([&](json& j) { j["ordenes_trabajo"] = json::array({profundo}); }), "Falta la clave trabajo_ en el JSON"},
      {con([](json& j) { j.erase("timeupdate"); }), "Falta la clave timeupdate en el JSON"},
      {json::array({base}), "Falta la clave serie_ en el JSON"},
  };
  for (const auto& [entrada, texto] : casos) {
    // Loaded again for each case, because a refusal in the jobs can leave the order partly mapped,
    // as the end of this test shows.
    auto orden = Cargar(5, 1, Query());
    try {
      JSONToOrdenReparacion(entrada, *orden, Query());
      ADD_FAILURE() << "accepted " << texto;
    } catch (const std::exception& e) {
      EXPECT_EQ(e.what(), texto);
    }
  }

  // Half-way through order 2/1: its raw materials, one with a breakdown, are
  // mapped when a labour line is refused; what was made stays the order's.
  json mitad = ComoLoEnvia(OrdenReparacionToJSON(*Cargar(2, 1, Query()), Query()));
  mitad["ordenes_trabajo"][0]["lineas_mano_obra"][0]["id_"] = "O'B";
  auto orden = Cargar(2, 1, Query());
  EXPECT_THROW(JSONToOrdenReparacion(mitad, *orden, Query()), std::runtime_error);
  // Looked at through the order after the exception has left the mapping, so the job and its lines
  // must already belong to the order and not to the interrupted call. Both raw-material lines are
  // there, the first with its breakdown still selected.
  ASSERT_EQ(orden->Trabajos().GetCount(), 1);
  EXPECT_EQ(orden->GetTrabajo(0).LineasMateriaPrima().GetCount(), 2);
  EXPECT_NE(orden->GetTrabajo(0).LineasMateriaPrima().GetItem(0).GetArticulo().GetDesgloses().GetSeleccionado(),
            nullptr);
}

// A save's lines read what they name together. A code those reads do not name
// as sent (a trailing blank) is looked up alone and maps as its twin; an
// unknown one after known ones is refused with its line's text.
TEST_F(OrdenReparacionJSONTest, LinesReadWhatTheyNameTogetherAndMapAsEachAlone) {
  // Order 2/1 is used because its job has lines of all four kinds, and each kind needs at least
  // one known line to copy.
  const json base = ComoLoEnvia(OrdenReparacionToJSON(*Cargar(2, 1, Query()), Query()));
  const struct {
    const char* clave;
    std::string refusal;
  } tipos[] = {
      {"lineas_materia_prima", "El artículo NO-EXISTE no existe en la BBDD. No se puede guardar el documento"},
      {"lineas_mano_obra", "El operario NO-EXISTE no existe en la BBDD. No se puede guardar el documento"},
      {"lineas_maquinaria", "La máquina NO-EXISTE no existe en la BBDD. No se puede guardar el documento"},
      {"lineas_otros_items", "El item NO-EXISTE no existe en la BBDD. No se puede guardar el documento"},
  };
  json dobles = base;
  for (const auto& t : tipos) {
    json& lineas = dobles["ordenes_trabajo"][0][t.clave];
    // Fatal, because taking element 0 of an empty array here would insert a null instead of
    // failing.
    ASSERT_FALSE(lineas.empty()) << t.clave;
    // A copy and not a reference: push_back may move the array's elements, and the original line
    // must keep its code without the blank.
    json gemela = lineas[0];
    gemela["id_"] = gemela["id_"].get<std::string>() + " ";
    lineas.push_back(gemela);
  }
  auto orden = Cargar(2, 1, Query());
  JSONToOrdenReparacion(dobles, *orden, Query());
  const json trabajo = OrdenReparacionToJSON(*orden, Query())["ordenes_trabajo"][0];
  for (const auto& t : tipos) {
    json primera = trabajo[t.clave].front(), gemela = trabajo[t.clave].back();
    // The line number is removed because it differs between a line and its twin; the other keys
    // must match, the code included, so the blank sent does not come back out.
    for (json* l : {&primera, &gemela}) l->erase("num_linea_");
    EXPECT_EQ(gemela, primera) << t.clave;
  }
  const TTrabajoReparacion& leido = orden->GetTrabajo(0);
  const auto& maquinas = leido.LineasMaquinaria();
  // From here on the twins are compared by what was loaded behind the line, such as the unit's
  // description, the article's properties and its kit, so that a code looked up alone is filled in
  // as fully as one read with the others. For the kit only its presence is compared.
  EXPECT_EQ(maquinas.GetItem(maquinas.GetCount() - 1).GetItem().GetMagnitud().Datos().Descripcion,
            maquinas.GetItem(0).GetItem().GetMagnitud().Datos().Descripcion);
  const auto& materias = leido.LineasMateriaPrima();
  const TMateriaTrabajo& ultima = materias.GetItem(materias.GetCount() - 1);
  EXPECT_EQ(ultima.GetArticulo().Datos().Nombre, materias.GetItem(0).GetArticulo().Datos().Nombre);
  EXPECT_EQ(ultima.GetArticulo().GetPropiedades().GetCount(),
            materias.GetItem(0).GetArticulo().GetPropiedades().GetCount());
  EXPECT_EQ(ultima.GetKit() != nullptr, materias.GetItem(0).GetKit() != nullptr);

  // Each round starts from the unchanged base, so just one kind of line has an unknown code,
  // placed last, after codes that are found.
  for (const auto& t : tipos) {
    json j = base;
    json& lineas = j["ordenes_trabajo"][0][t.clave];
    json desconocida = lineas[0];
    desconocida["id_"] = "NO-EXISTE";
    lineas.push_back(desconocida);
    auto otra = Cargar(2, 1, Query());
    try {
      JSONToOrdenReparacion(j, *otra, Query());
      ADD_FAILURE() << "accepted " << t.clave;
    } catch (const std::exception& e) {
      EXPECT_EQ(e.what(), t.refusal) << t.clave;
    }
  }
}

TEST_F(OrdenReparacionJSONTest, VehiclesWithAndWithoutASubAccount) {
  struct TCaso {
    const char* matricula;
    bool subcuenta;
  };
  for (const TCaso& c : std::vector<TCaso>{{"1234ABC", false}, {"5678DEF", true}}) {
    TAutomovil v;
    v.Datos().Matricula = c.matricula;
    ASSERT_EQ(v.Consultar(Query()), 1) << c.matricula;
    // Set by hand after loading, through the reference returned, so that "cliente_" has a known
    // value to check.
    v.NumeroCliente() = 1;
    const json j = ObjetoReparacionToJSON(v);
    EXPECT_EQ(j.contains("subcuenta_"), c.subcuenta) << c.matricula;
    EXPECT_EQ(j["cliente_"], "1");
    TAutomovil vuelta;
    vuelta.Datos().Matricula = c.matricula;
    // The mapping does not create the sub-account, so the receiving vehicle needs one beforehand
    // where the object carries "subcuenta_". Without it the value would be passed over and the
    // comparison below would fail.
    if (c.subcuenta) vuelta.CrearSubcuenta();
    JSONToObjetoReparacion(j, vuelta);
    EXPECT_EQ(ObjetoReparacionToJSON(vuelta), j) << c.matricula;
  }
  // Without a sub-account object "subcuenta_" is not read; with one it is required.
  json j = ObjetoReparacionToJSON(TAutomovil());
  // A text that cannot be a number: if the key were read, the mapping would throw.
  j["subcuenta_"] = "no es un número";
  TAutomovil sin;
  EXPECT_NO_THROW(JSONToObjetoReparacion(j, sin));
  j.erase("subcuenta_");
  TAutomovil con;
  con.CrearSubcuenta();
  EXPECT_THROW(JSONToObjetoReparacion(j, con), EClaveJSON);
}

}  // namespace
