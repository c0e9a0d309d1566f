// Each stored document of the demo company loaded alone (Consultar), as the
// clients' answers map it, with the statements its load ran: a repair order,
// a production report and formula, a sales quote, order and note, a purchase
// proposal, order and note, a stock count and a warehouse transfer. The text is pinned byte for byte (one document per line), so that a
// load moved between a kind and the generic one answers and costs the same.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "business/catalogue/almacen.h"
#include "business/catalogue/articulo.h"
#include "business/catalogue/desglose.h"
#include "business/core/ficheros.h"
#include "business/documents/albaran_compra.h"
#include "business/documents/albaran_venta.h"
#include "business/documents/pedido_cliente.h"
#include "business/documents/parte_inventario.h"
#include "business/documents/parte_transferencia.h"
#include "business/documents/pedido_compra.h"
#include "business/documents/presupuesto.h"
#include "business/documents/propuesta_compra.h"
#include "business/production/formula_fabricacion.h"
#include "business/production/orden_reparacion.h"
#include "business/production/parte_fabricacion.h"
#include "business/users/vendedor.h"
#include "erp/erp_databases.h"
#include "json/albaran_json.h"
#include "json/linea_venta_json.h"
#include "json/orden_reparacion_json.h"
#include "json/pedido_json.h"
#include "json/presupuesto_json.h"
#include "json/produccion_json.h"
#include "json/registro_json.h"
#include "platform/db/ib_statement.h"
#include "platform/db/ibx.h"
#include "platform/rtl/clock.h"
#include "tests/methods/exportaciones.h"
#include "tests/service/entorno_servicio.h"
#include "tests/support/company_database.h"
#include "tests/support/manual_clock.h"

namespace {

using json = nlohmann::ordered_json;

constexpr const char* kEmpresa = "UNA";

// What a loaded document shows beside its answer: its attachments and its
// reading error.
template <class D>
json Ficheros(const D& documento) {
  // Made as an array from the start, so that a document with no attachments shows [] and not null.
  json paths = json::array();
  for (int i = 0; i < documento.GetFicheros()->GetCount(); ++i)
    paths.push_back(documento.GetFicheros()->GetItem(i).GetPath());
  return {{"ficheros", paths}, {"error", documento.GetErrorLectura()}};
}

// A purchase document has no client answer: its declared header and lines.
template <class D>
json CompraComoTexto(D& albaran) {
  // One format for each document class D, built on its first call from the declaration of D and
  // kept for the documents that follow.
  static const TFormatoJSON formato = TFormatoJSON::De(D::Declaracion());
  json j = formato.DeObjeto(albaran);
  json lineas = json::array();
  for (int i = 0; i < albaran.Lineas().GetCount(); ++i) lineas.push_back(LineaVentaToJSON(albaran.Lineas().GetItem(i)));
  j["lineas"] = std::move(lineas);
  // An ordered_json keeps its keys in the order they are added, so the order of these assignments
  // is part of the pinned text: moving one changes the file even when the values are equal.
  j["servido"] = albaran.Datos().Servido;
  j["anticipos"] = albaran.Anticipos().GetCount();
  return j;
}

// A stock count or transfer has no client answer: its header with the objects
// it names, and each line with both its rows, its article and its breakdown.
template <class D>
json ParteComoTexto(D& parte) {
  const auto& d = parte.Datos();
  json j = {{"fecha", d.Fecha},
            {"serie", parte.GetSerie().Datos().Descripcion},
            {"almacen", parte.GetAlmacen().Datos().Almacen + " " + parte.GetAlmacen().Datos().Nombre},
            {"vendedor", parte.GetVendedor().DatosUsuario().Vendedor + " " + parte.GetVendedor().Datos().Nombre},
            {"referencia", d.Referencia},
            {"observaciones", d.Observaciones},
            {"stock", d.Stock},
            {"numlineas", d.NumLineas},
            {"coste", d.CosteTotal},
            {"importe", d.ImporteTotal}};
  // The header has a "destino" key just when the document has a destination warehouse. The lines
  // below carry a "destino" of their own in either case.
  if (const TAlmacen* destino = static_cast<const TParteAlmacen&>(parte).AlmacenDestino())
    j["destino"] = destino->Datos().Almacen + " " + destino->Datos().Nombre;
  json lineas = json::array();
  for (int i = 0; i < parte.Lineas().GetCount(); ++i) {
    TLineaTransferencia& l = parte.Lineas().GetItem(i);
    // The article as the load left it on the line. Its factors, stock flags and breakdowns are
    // written out so that a load which stops filling one of them changes the pinned text.
    const TArticulo& a = l.GetArticulo();
    json lj = LineaVentaToJSON(l);
    lj["guardada"] = parte.Lineas().NumeroGuardado(i);
    lj["stock_inicial"] = l.Datos().StockInicial;
    lj["coste"] = l.Datos().Coste;
    lj["origen"] = l.CodigoAlmacenOrigen();
    lj["destino"] = l.CodigoAlmacenDestino();
    lj["factor"] = a.Datos().Factor;
    lj["factor_compra"] = a.Datos().FactorCompra;
    lj["afecta_stock"] = a.Datos().AfectaStock;
    lj["formula_stock"] = a.Datos().FormulaStock;
    // Only whether the line has a kit is pinned, not what the kit holds.
    lj["pack"] = l.GetKit() != nullptr;
    lj["propiedades"] = a.GetPropiedades().GetCount();
    lj["valores_linea"] = l.Valores().GetCount();
    // The key is left out when the article has no selected breakdown. Otherwise it is an array of
    // four values, told apart by position alone.
    if (const TDesglose* s = a.GetDesgloses().GetSeleccionado())
      lj["desglose"] = {s->Datos().Desglose, s->Datos().Factor, s->Datos().FactorCompra, s->GetTextoValores()};
    lineas.push_back(std::move(lj));
  }
  j["lineas"] = std::move(lineas);
  return j;
}

// The unnamed second query is there to fit the signature of TCaso::cargar. Cargar is declared
// further down: the call finds it when the template is instantiated, through the type of the
// lambda, which belongs to this namespace. The call therefore depends on that argument being a
// lambda written here.
template <class D>
json CargarParte(TIBQuery& query, TIBQuery&, std::int32_t serie, std::int32_t numero, std::uint64_t& sentencias) {
  D documento;
  return Cargar(documento, query, serie, numero, sentencias, [](D& d) { return ParteComoTexto(d); });
}

// One kind of document: the label it has in the text, the query that lists its stored keys and the
// function that loads and maps one of them. In `cargar`, `query` runs the load, `aux` is for
// mappers that need a query of their own, and `sentencias` is an output, overwritten by each call.
struct TCaso {
  const char* tipo;
  const char* claves;  // the stored keys, in order: "SERIE_, NUMERO_" of the kind's table
  std::function<json(TIBQuery& query, TIBQuery& aux, std::int32_t serie, std::int32_t numero,
                      std::uint64_t& sentencias)>
      cargar;
};

// Loads one document of kind D by its series and number with Consultar,
// counting its statements, and maps it with `mapear`.
template <class D, class F>
json Cargar(D& documento, TIBQuery& query, std::int32_t serie, std::int32_t numero, std::uint64_t& sentencias,
            F mapear) {
  // The series and the number are the key Consultar searches by, so both are set before it runs.
  documento.GetSerie().Datos().Serie = serie;
  documento.Datos().Numero = numero;
  // The cost is the difference between two readings of a running counter: 40 before and 43 after
  // give 3. The second reading comes before `mapear`, so statements run by the mapper through
  // `aux` are not charged to the load.
  const std::uint64_t antes = SentenciasEjecutadas();
  const int encontrados = documento.Consultar(query);
  sentencias = SentenciasEjecutadas() - antes;
  json j = mapear(documento);
  j["encontrados"] = encontrados;
  // Merged last: `update` adds the attachments and the reading error after the mapped keys, and
  // replaces the value of a key of the same name the mapper had already written.
  j.update(Ficheros(documento));
  return j;
}

// Adapts a purchase document to TCaso::cargar, so that the table below can name an instantiation
// directly instead of writing a lambda for each kind.
template <class D>
json CargarCompra(TIBQuery& query, TIBQuery&, std::int32_t serie, std::int32_t numero, std::uint64_t& sentencias) {
  D documento;
  return Cargar(documento, query, serie, numero, sentencias, [](D& d) { return CompraComoTexto(d); });
}

// Holds one service environment with a filled demo company for the whole suite, since the tests
// only read from it.
class CargasUnicasTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    entorno_ = new TEntornoServicio("cargas_unicas");
    entorno_->AnadirEmpresa(kEmpresa);
    // The company has to be added first: the fill works on the database file that AnadirEmpresa
    // set up under this name.
    FillDemoCompany(entorno_->Servidor(), entorno_->FicheroEmpresa(kEmpresa));
  }
  static void TearDownTestSuite() { delete entorno_; }

  static TEntornoServicio* entorno_;
};
TEntornoServicio* CargasUnicasTest::entorno_ = nullptr;

// For each kind, lists the stored keys, adds one that is not stored, loads every key into a
// document of its own and appends a heading and a JSON line to one text. That text is compared
// once, at the end, so the order of the kinds and of their keys matters.
TEST_F(CargasUnicasTest, EachDocumentLoadedAloneIsPinnedWithItsStatements) {
  TIBDatabase bd;
  AbrirBaseDatos(bd, entorno_->Servidor(), entorno_->FicheroEmpresa(kEmpresa));
  TIBTransaction t(&bd);
  // Three statements on one transaction: `claves` lists the keys, `query` loads and `aux` serves
  // the mappers, so none of them disturbs the cursor of another.
  TIBQuery query(&bd, &t), aux(&bd, &t), claves(&bd, &t);
  // A document not found keeps the date its construction took.
  const TManualClock reloj(EncodeDateTime({2031, 6, 1, 9, 0, 0, 0}));
  // In place before any document is constructed, so that the date a missing document keeps is 1
  // June 2031 at 9:00 on every run.
  const TAmbitoReloj ambito(reloj);

  // Makes the loader for one kind of sales document. `tipo` is captured by value because the
  // returned function outlives this call. It must match the TIPO_ in the key query beside it: 8
  // gives a quote, 9 an order and any other value a note.
  const auto venta = [](std::int32_t tipo) {
    return [tipo](TIBQuery& q, TIBQuery& a, std::int32_t s, std::int32_t n, std::uint64_t& c) -> json {
      if (tipo == 8) {
        TPresupuesto p;
        return Cargar(p, q, s, n, c, [&](TPresupuesto& d) { return PresupuestoToJSON(d, a); });
      }
      if (tipo == 9) {
        TPedidoCliente p;
        return Cargar(p, q, s, n, c, [&](TPedidoCliente& d) { return PedidoToJSON(d, a); });
      }
      TAlbaranVenta p;
      return Cargar(p, q, s, n, c, [&](TAlbaranVenta& d) { return AlbaranToJSON(d, a); });
    };
  };
  const std::vector<TCaso> casos = {
      {"OrdenReparacion", "SELECT SERIE_, NUMERO_ FROM ORDEN_REPARACION ORDER BY 1, 2",
       [](TIBQuery& q, TIBQuery& a, std::int32_t s, std::int32_t n, std::uint64_t& c) {
         // A new document for each call, so that nothing loaded for one key can show up under the
         // next.
         TOrdenReparacion o;
         return Cargar(o, q, s, n, c, [&](TOrdenReparacion& d) { return OrdenReparacionToJSON(d, a); });
       }},
      {"ParteFabricacion", "SELECT SERIE_, NUMERO_ FROM PARTEALMACEN WHERE TIPO_ = 22 ORDER BY 1, 2",
       [](TIBQuery& q, TIBQuery&, std::int32_t s, std::int32_t n, std::uint64_t& c) {
         TParteFabricacion p;
         return Cargar(p, q, s, n, c, [](TParteFabricacion& d) { return ParteFabricacionToJSON(d); });
       }},
      {"FormulaFabricacion", "SELECT SERIE_, NUMERO_ FROM FORMULAFABRICACION ORDER BY 1, 2",
       [](TIBQuery& q, TIBQuery&, std::int32_t s, std::int32_t n, std::uint64_t& c) {
         TFormulaFabricacion f;
         return Cargar(f, q, s, n, c, [](TFormulaFabricacion& d) { return FormulaFabricacionToJSON(d); });
       }},
      {"Presupuesto", "SELECT SERIE_, NUMEROSALIDA_ FROM SALIDAALMACEN WHERE TIPO_ = 8 ORDER BY 1, 2", venta(8)},
      {"PedidoCliente", "SELECT SERIE_, NUMEROSALIDA_ FROM SALIDAALMACEN WHERE TIPO_ = 9 ORDER BY 1, 2", venta(9)},
      {"AlbaranVenta", "SELECT SERIE_, NUMEROSALIDA_ FROM SALIDAALMACEN WHERE TIPO_ = 10 ORDER BY 1, 2", venta(10)},
      {"AlbaranCompra", "SELECT SERIE_, NUMEROENTRADA_ FROM ENTRADAALMACEN WHERE TIPO_ = 10 ORDER BY 1, 2",
       CargarCompra<TAlbaranCompra>},
      {"PedidoCompra", "SELECT SERIE_, NUMEROENTRADA_ FROM ENTRADAALMACEN WHERE TIPO_ = 9 ORDER BY 1, 2",
       CargarCompra<TPedidoCompra>},
      {"PropuestaCompra", "SELECT SERIE_, NUMEROENTRADA_ FROM ENTRADAALMACEN WHERE TIPO_ = 8 ORDER BY 1, 2",
       CargarCompra<TPropuestaCompra>},
      {"ParteInventario", "SELECT SERIE_, NUMERO_ FROM PARTEALMACEN WHERE TIPO_ = 21 ORDER BY 1, 2",
       CargarParte<TParteInventario>},
      {"ParteTransferencia", "SELECT SERIE_, NUMERO_ FROM PARTEALMACEN WHERE TIPO_ = 20 ORDER BY 1, 2",
       CargarParte<TParteTransferencia>},
  };

  std::string texto;
  for (const TCaso& caso : casos) {
    std::vector<std::pair<std::int32_t, std::int32_t>> guardados;
    // The same query object lists the keys of each kind in turn. It is read to its end and closed
    // before the loads begin.
    claves.SQL().SetText(caso.claves);
    for (claves.Open(); !claves.Eof(); claves.Next())
      guardados.emplace_back(claves.Fields(0).AsInteger(), claves.Fields(1).AsInteger());
    claves.Close();
    // A kind with no stored documents stops the test here instead of pinning only the missing one.
    // It also guards the call to front() below, which needs an element.
    ASSERT_FALSE(guardados.empty()) << caso.tipo;
    // A number no document holds: found none, in the same statements.
    guardados.emplace_back(guardados.front().first, 999999);
    for (const auto& [serie, numero] : guardados) {
      std::uint64_t sentencias = 0;
      const json j = caso.cargar(query, aux, serie, numero, sentencias);
      // Two lines for each load, the heading and the compact JSON. Number 999999 of series 1 in a
      // kind whose load took 3 statements would be headed "Presupuesto 1/999999 sentencias 3".
      texto += std::string(caso.tipo) + " " + std::to_string(serie) + "/" + std::to_string(numero) +
               " sentencias " + std::to_string(sentencias) + "\n" + j.dump() + "\n";
    }
  }
  ComprobarFijado("cargas_unicas.txt", texto);
}

}  // namespace
