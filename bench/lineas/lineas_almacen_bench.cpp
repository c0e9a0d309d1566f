// The warehouse line beside its baselines, measured in one run:
//
//   Calcular      CalcularImportes of 1,000 sales and purchase lines with the
//                 directed arithmetic, beside the same formulas in plain double
//                 arithmetic on the same lines (the Plano baseline);
//   Referencias   ConsultarReferencias of an order line that 1,000 delivery-note
//                 lines point to, beside the same UNION ALL run raw through
//                 Firebird's API (TConexionCruda);
//   Insertar      1,000 sales lines with two property values, an intrastat row and
//                 e-invoice data each, through Insertar, beside raw prepared
//                 statements writing the same rows;
//   Consultar     the same 1,000 lines loaded one by one with Consultar, beside the
//                 raw statements of the same loads;
//   Sincronizar   EliminarLineasQuitadas of a stored delivery note of 1,500 such
//                 lines (two property values and an intrastat row each) whose
//                 middle line was removed, beside the raw statements of the same
//                 reference deletes and moves, child-row deletes, line delete,
//                 line updates and child-row inserts.
//
// Each run prints its time per 1,000 lines (per load for Referencias, per
// document for Sincronizar) and the ratio to its baseline; then the statements
// per line of the service's storage and of the raw synchronisation, and the
// process's private memory over repeated loads and over 100 synchronisations.
//
// Needs the test command's Firebird settings (TAVENOR_FB_PASSWORD,
// TAVENOR_TEST_DB_DIR).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "bench/support/banco_servicio.h"
#include "business/catalogue/desglose.h"
#include "business/catalogue/magnitud.h"
#include "business/documents/albaran_compra.h"
#include "business/documents/pedido_cliente.h"
#include "business/lines/linea_almacen.h"
#include "business/parties/cliente.h"
#include "business/parties/proveedor.h"
#include "platform/db/ibx.h"
#include "platform/os/process_memory.h"
#include "platform/rtl/rounding.h"
#include "tests/business/documents/documentos_almacen_prueba.h"
#include "tests/support/company_database.h"

namespace {

// The one company every run here shares. The seed, the service connections and the raw connections
// must all name it, or a raw baseline would measure other rows than the service does.
constexpr const char* kEmpresa = "LINEAS";
constexpr int kLineas = 1000;

TBancoServicio& Entorno() {
  static TBancoServicio banco("bench_lineas_almacen", kEmpresa, [](TEntornoServicio& e, const std::string& empresa) {
    e.Ejecutar(empresa,
               {"INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('COLOR', 'Color')",
                "INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('TALLA', 'Talla')",
                "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION) VALUES ('COLOR', 'ROJO', 'Rojo')",
                "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION) VALUES ('TALLA', 'M', 'Mediana')",
                "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, MAGNITUD_) VALUES ('CAMISA', 'Camisa', 'UD')",
                "INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('CAMISA', 'COLOR')",
                "INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('CAMISA', 'TALLA')",
                "INSERT INTO DESGLOSE (ARTICULO_, DESGLOSE_) VALUES ('CAMISA', 1)",
                "INSERT INTO DESG_PROP_VAL (ARTICULO_, DESGLOSE_, PROPIEDAD_, VALOR_) VALUES ('CAMISA', 1, 'COLOR', 'ROJO')",
                "INSERT INTO DESG_PROP_VAL (ARTICULO_, DESGLOSE_, PROPIEDAD_, VALOR_) VALUES ('CAMISA', 1, 'TALLA', 'M')",
                // Order line 9/1/1/0, pointed to by the 1,000 lines of delivery note 10/1/1.
                "INSERT INTO LINEASALIDA (TIPO_, SERIE_, NUMERO_, NUM_LIN, ARTICULO_, CANTIDAD) "
                "VALUES (9, 1, 1, 0, 'CAMISA', 1000)",
                "EXECUTE BLOCK AS DECLARE L INTEGER = 0; BEGIN WHILE (L < " + std::to_string(kLineas) +
                    ") DO BEGIN INSERT INTO LINEASALIDA (TIPO_, SERIE_, NUMERO_, NUM_LIN, ARTICULO_, CONCEPTO, "
                    "CANTIDAD, CANT_SERVIDA) VALUES (10, 1, 1, :L, 'CAMISA', 'Camisa ' || :L, 1, 1); "
                    "INSERT INTO REFERENCIASSALIDA (TIPO_REF, SERIE_REF, NUMERO_REF, NUM_LIN_REF, TIPO_, SERIE_, "
                    "NUMERO_, NUM_LIN, ES, ES_REF) VALUES (9, 1, 1, 0, 10, 1, 1, :L, 'S', 'S'); L = L + 1; END END"});
  });
  return banco;
}

struct TConexion : TConexionEmpresa {
  // Passing Entorno() means the first connection opened also constructs the environment if nothing
  // has done so before.
  TConexion() : TConexionEmpresa(Entorno()) {}
};

// Statements per line, keyed by the name that main prints. Each counting run assigns its entry
// after its loop, so a repeated run replaces the figure instead of adding to it.
std::map<std::string, double> gSentencias;

// Computing ----------------------------------------------------------------------------------

struct TLote {
  // Both documents are declared before the lines because members are destroyed in reverse order:
  // the lines hold plain pointers to these documents and so go first.
  std::unique_ptr<TSalidaAlmacen> venta = std::make_unique<TAlbaranVenta>();
  std::unique_ptr<TEntradaAlmacen> compra = std::make_unique<TAlbaranCompra>();
  std::vector<std::unique_ptr<TLineaAlmacen>> lineas;

  TLote() {
    // CalcularPlano does not look at these settings. It applies the surcharge and rounds sales to
    // two decimals unconditionally, so changing an option here would make the two runs compute
    // different things.
    venta->GetCliente().Datos().ConRecargo = true;
    venta->Opciones().RedondearLineas = true;
    compra->GetProveedor().Datos().TipoIva = 3;
    // The fixed seed gives the service and the plain run the same 1,000 lines, since each builds
    // its own TLote.
    std::mt19937 gen(7);
    // One range serves both draws below: as a quantity it spans -5.000 to 90.000, as a price
    // -50.00 to 900.00. Negative and zero amounts are therefore part of the load.
    std::uniform_int_distribution<int> centimos(-5000, 90000);
    // Even lines are sales and odd ones purchases, 500 of each, so both branches of the formulas
    // weigh the same.
    for (int i = 0; i < kLineas; ++i) {
      auto l = std::make_unique<TLineaAlmacen>();
      if (i % 2 == 0)
        l->SetSalidaAlmacen(venta.get());
      else
        l->SetEntradaAlmacen(compra.get());
      // Sales read their rates from GetIva() and purchases from GetIvaCompra(), so both are filled
      // on every line whichever side it belongs to.
      l->GetArticulo().GetIva()->Datos().PorIva = 21;
      l->GetArticulo().GetIva()->Datos().PorRec = 5.2;
      l->GetArticulo().GetIvaCompra().Datos().PorIva = 21;
      l->GetArticulo().Datos().PrecioCoste = 3.3;
      TDatosLineaAlmacen& d = l->Datos();
      d.Cantidad = centimos(gen) / 1000.0;
      d.Precio = centimos(gen) / 100.0;
      d.Dto = 10;
      // Second discount, withholding and charges sit in the Comercial block, which is written
      // through Cambiar() and read through the arrow operator. Dto3 and Dto4 are not set here, yet
      // the formulas still evaluate them.
      d.Comercial.Cambiar().Dto2 = 5;
      d.Comercial.Cambiar().PorRetencion = 15;
      d.Comercial.Cambiar().ImporteTasas = 0.35;
      d.Comercial.Cambiar().IvaTasas = 21;
      lineas.push_back(std::move(l));
    }
  }
};

// The same computation in the thread's plain arithmetic, on the same lines.
void CalcularPlano(TLineaAlmacen& linea) {
  // Worked sale of 2 units at 100, with Dto3 and Dto4 at 0: gross 200, first discount 20, second
  // 5% of the remaining 180, that is 9, so the base is 171.00. Tax is 35.91, surcharge 8.89 and
  // withholding 25.65. The total is 171 - 25.65 + 0.35 = 145.70.
  TDatosLineaAlmacen& d = linea.Datos();
  const bool venta = linea.EsVenta();
  const TIva& iva = venta ? *linea.GetArticulo().GetIva() : linea.GetArticulo().GetIvaCompra();
  const double q = d.Cantidad;
  d.Iva = iva.Datos().PorIva;
  d.Recargo = iva.Datos().PorRec;
  double base = q * 1 * d.Precio;
  const double bruto = d.Cantidad * d.Precio;
  // The discounts cascade: each percentage applies to what the earlier ones left, so the order of
  // these four assignments matters. Each one reads the amounts stored just before it.
  d.ImpDto = bruto * (d.Dto / 100);
  d.Comercial.Cambiar().ImpDto2 = (bruto - d.ImpDto) * (d.Comercial->Dto2 / 100);
  d.Comercial.Cambiar().ImpDto3 = (bruto - d.ImpDto - d.Comercial->ImpDto2) * (d.Comercial->Dto3 / 100);
  d.Comercial.Cambiar().ImpDto4 = (bruto - d.ImpDto - d.Comercial->ImpDto2 - d.Comercial->ImpDto3) * (d.Comercial->Dto4 / 100);
  d.ImporteDto = d.ImpDto + d.Comercial->ImpDto2 + d.Comercial->ImpDto3 + d.Comercial->ImpDto4;
  base = base - d.ImporteDto;
  // The sales base is rounded before tax, surcharge, margin and withholding are taken from it, so
  // they all derive from the two-decimal figure. Purchases keep full precision throughout.
  if (venta) base = Redondear(base, 2);
  d.Base = base;
  d.ImporteIva = venta ? Redondear(base * (d.Iva / 100), 2) : base * (d.Iva / 100);
  d.ImporteRecargo = venta ? Redondear(base * (d.Recargo / 100), 2) : base * (d.Recargo / 100);
  d.Comercial.Cambiar().ImpIvaTasas = venta ? Redondear(d.Comercial->ImporteTasas * (d.Comercial->IvaTasas / 100), 2) : 0;
  if (venta) {
    const double coste = q * linea.GetArticulo().Datos().PrecioCoste;
    d.ImpMargen = base - coste;
    // A quantity of 0 can be drawn and makes the cost 0, so the percentage is set to 0 instead of
    // dividing by it. For 2 units costing 3.3 and a base of 171, the margin is 164.40 over 6.60,
    // about 2,491%.
    d.PorMargen = coste == 0 ? 0 : (base - coste) / coste * 100;
  } else {
    // A purchase carries no charges, so the 0.35 given by TLote is cleared before the total adds
    // it. Clearing it again on later passes changes nothing.
    d.Comercial.Cambiar().ImporteTasas = 0;
  }
  d.Comercial.Cambiar().ImpRetencion = base * (d.Comercial->PorRetencion / 100);
  // Tax and surcharge stay out of this total. It holds the base less withholding plus charges.
  d.ImporteTotal = base - d.Comercial->ImpRetencion + d.Comercial->ImporteTasas;
}

void BM_Plano_Calcular(benchmark::State& state) {
  // The batch is built once, outside the timed loop. Repeating the computation over it is stable
  // because the quantity, price and percentages it starts from are not overwritten by the results.
  TLote lote;
  for (auto _ : state)
    for (auto& l : lote.lineas) CalcularPlano(*l);
  // Reading one result after the loop keeps the optimiser from treating the computed amounts as
  // unused.
  benchmark::DoNotOptimize(lote.lineas.back()->Datos().ImporteTotal);
}

void BM_Servicio_Calcular(benchmark::State& state) {
  TLote lote;
  for (auto _ : state)
    for (auto& l : lote.lineas) l->CalcularImportes();
  benchmark::DoNotOptimize(lote.lineas.back()->Datos().ImporteTotal);
}

// References ---------------------------------------------------------------------------------

void BM_Servicio_Referencias(benchmark::State& state) {
  TConexion c;
  TPedidoCliente pedido;
  pedido.GetSerie().Datos().Serie = 1;
  pedido.Datos().Numero = 1;
  TLineaAlmacen linea;
  linea.SetSalidaAlmacen(&pedido);
  linea.Datos().NumLin = 0;
  for (auto _ : state) {
    c.t.StartTransaction();
    // Every seeded delivery line must come back. Any other count marks the run as failed, so a
    // time taken over missing rows is not reported as a result.
    if (linea.ConsultarReferencias(c.query) != kLineas) state.SkipWithError("not loaded");
    c.query.Close();
    c.t.Commit();
  }
}

std::string SqlReferencias() {
  // Builds one half of the union: the lines of one side (es) that point to a line of the other
  // role (esRef). The two letters are written as literals and the four key fields of the
  // referenced line stay as parameters.
  const auto mitad = [](const char* refs, const char* lineas, char es, char esRef) {
    return std::string("SELECT R.ES, R.TIPO_, R.SERIE_, R.NUMERO_, R.NUM_LIN, L.ARTICULO_, L.CONCEPTO, L.CANTIDAD, "
                       "L.CANT_SERVIDA FROM ") + refs + " R JOIN " + lineas +
           " L ON L.TIPO_=R.TIPO_ AND L.SERIE_=R.SERIE_ AND L.NUMERO_=R.NUMERO_ AND L.NUM_LIN=R.NUM_LIN WHERE ES='" +
           es + "' AND ES_REF='" + esRef + "' AND TIPO_REF=? AND SERIE_REF=? AND NUMERO_REF=? AND NUM_LIN_REF=?";
  };
  // Both halves look for references to a sales line, first from sales lines and then from purchase
  // lines. ORDER BY 5 sorts the joined result by the fifth selected column, NUM_LIN.
  return mitad("REFERENCIASSALIDA", "LINEASALIDA", 'S', 'S') + " UNION ALL " +
         mitad("REFERENCIASENTRADA", "LINEAENTRADA", 'E', 'S') + " ORDER BY 5";
}

void BM_Crudo_Referencias(benchmark::State& state) {
  TConexionCruda crudo(Entorno().Entorno(), kEmpresa);
  // Prepared once before the loop, so the timed part holds the transaction and the execution but
  // not the preparation.
  auto referencias = crudo.Preparar(SqlReferencias());
  for (auto _ : state) {
    Firebird::ITransaction* tra = crudo.Iniciar();
    // The key 9/1/1/0 is given twice because each half of the union has its own four parameters.
    // The seed stores references on the sales side, so the 1,000 expected rows come from the first
    // half.
    if (referencias->Ejecutar(tra, {"9", "1", "1", "0", "9", "1", "1", "0"}) != kLineas)
      state.SkipWithError("not loaded");
    crudo.Confirmar(tra);
  }
}

// Storage ------------------------------------------------------------------------------------

// The columns of a sales line as the line binds them: a value ("?"), or a literal.
const std::vector<std::pair<const char*, const char*>>& ColumnasLinea() {
  // The order of this list is a contract: the INSERT and UPDATE texts and ValoresLinea all walk
  // it, so the nth "?" and the nth value stay paired. A literal entry takes no parameter. A new
  // "?" column gets "0" from ValoresLinea unless it is also named there.
  static const std::vector<std::pair<const char*, const char*>> columnas = {
      {"NUMERO_", "?"}, {"SERIE_", "?"}, {"TIPO_", "?"}, {"ARTICULO_", "?"}, {"MAGNITUD_", "?"}, {"IVA_", "?"},
      {"SUBFAMILIA_", "?"}, {"FAMILIA_", "?"}, {"PROVEEDOR_", "?"}, {"ALMACEN_", "?"}, {"COMENTARIO", "?"},
      {"CONCEPTO", "?"}, {"CANTIDAD", "?"}, {"CANT_SERVIDA", "?"}, {"CANT_PEDIDA", "?"}, {"PRECIO", "?"},
      {"DTO", "?"}, {"IMPDTO", "?"}, {"IMPORTEDTO", "?"}, {"DTO2", "?"}, {"IMPDTO2", "?"}, {"DTO3", "?"},
      {"IMPDTO3", "?"}, {"DTO4", "?"}, {"IMPDTO4", "?"}, {"PORCOMI", "?"}, {"IMPCOMI", "?"},
      {"es_mano_obra", "NULL"}, {"vendedor_", "NULL"}, {"oferta_", "NULL"}, {"TFIDE_PUNTOS_CANJEADOS", "?"},
      {"PRECIOCOSTE", "?"}, {"BASE", "?"}, {"IVA", "?"}, {"IMPORTEIVA", "?"}, {"RECARGO", "?"},
      {"IMPORTERECARGO", "?"}, {"IMPORTETOTAL", "?"}, {"HORA", "CURRENT_TIMESTAMP"}, {"SERVIDO", "?"},
      {"PEDIDO", "?"}, {"NUM_LIN", "?"}, {"COMPRADO", "?"}, {"PORRETENCION", "?"}, {"IMPRETENCION", "?"},
      {"IMPORTETASAS", "?"}, {"CODBARRAS", "NULL"}, {"CAJAS", "?"}, {"IVA_TASAS", "?"}, {"IMPIVA_TASAS", "?"},
      {"RECARGO_TASAS", "?"}, {"IMPRECARGO_TASAS", "?"}, {"tasa_", "NULL"}, {"descripcion_tasa", "?"},
      {"porcentaje_tasa", "?"}, {"importe_tasa", "?"}, {"RETO_TIPOPER", "?"}, {"FACTORV", "?"},
      {"BULTOSLIN", "?"}, {"LSIMG", "NULL"}, {"TARIFA", "?"}, {"TEXTO_AMP", "NULL"}};
  return columnas;
}

// The key columns of a line, which an update binds in its WHERE.
bool EsClaveLinea(const std::string& columna) {
  // The comparison is exact, including case, so these names must be spelled as they are in
  // ColumnasLinea.
  return columna == "NUMERO_" || columna == "SERIE_" || columna == "TIPO_" || columna == "NUM_LIN";
}

// The values of line `numLin` of note 10/1/`numero` holding the data of the
// `contenido`-th CAMISA line, in the order of the "?" of ColumnasLinea (without
// the key columns when `conClave` is false).
std::vector<std::string> ValoresLinea(int numero, int numLin, int contenido, bool conClave) {
  const std::map<std::string, std::string> propios = {
      {"NUMERO_", std::to_string(numero)}, {"SERIE_", "1"}, {"TIPO_", "10"}, {"ARTICULO_", "CAMISA"},
      {"MAGNITUD_", "UD"}, {"IVA_", "-1"}, {"CONCEPTO", "Camisa " + std::to_string(contenido)},
      {"CANTIDAD", std::to_string(1 + contenido % 7)}, {"PRECIO", "12.5"}, {"NUM_LIN", std::to_string(numLin)},
      {"FACTORV", "1"}};
  // Text columns without a value of their own. They are filled with an empty text, where the
  // remaining columns get "0".
  const std::set<std::string> textos = {"SUBFAMILIA_", "FAMILIA_", "PROVEEDOR_", "ALMACEN_", "COMENTARIO",
                                        "descripcion_tasa", "RETO_TIPOPER", "TARIFA"};
  std::vector<std::string> v;
  for (const auto& [columna, valor] : ColumnasLinea()) {
    // Literal columns have no "?" to fill. Key columns are left out for an update, whose caller
    // appends them after the assigned values.
    if (std::string(valor) != "?" || (!conClave && EsClaveLinea(columna))) continue;
    const auto it = propios.find(columna);
    v.push_back(it != propios.end() ? it->second : textos.count(columna) != 0 ? "" : "0");
  }
  return v;
}

// EscribirHijas supplies these nine values by position, so a change in the column order here has
// to be repeated there.
const char* const kInsertarValor =
    "INSERT INTO VAL_PROP_LIN_SAL (TIPO_, SERIE_, NUMERO_, NUM_LIN, PROPIEDAD_, DESGLOSE_, ARTICULO_, VALOR_, "
    "VALOR_LIN) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)";
const char* const kInsertarIntrastat =
    "INSERT INTO INTST_DECLARACION (ES, TIPO_, SERIE_, NUMERO_, NUM_LIN, CONDICIONES_, NATURALEZA_, TRANSPORTE_, "
    "PUERTO_, REG_, CN8_) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

// The two property values and the intrastat row of line `l` of note 10/1/`n`.
void EscribirHijas(TConexionCruda::TSentencia& valor, TConexionCruda::TSentencia& intrastat,
                   Firebird::ITransaction* tra, const std::string& n, const std::string& l) {
  // Three statements per line: one per property value and one for the intrastat row. The property
  // value goes in twice, as VALOR_ and as VALOR_LIN. The literals repeat what LineaCamisa and
  // ClienteComunitario set on the service's objects and must change with them.
  for (const auto& [p, v] : {std::pair{"COLOR", "ROJO"}, std::pair{"TALLA", "M"}})
    valor.Escribir(tra, {"10", "1", n, l, p, "1", "CAMISA", v, v});
  intrastat.Escribir(tra, {"S", "10", "1", n, l, "FOB", "11", "0", "0", "0", "6109"});
}


// Each group of runs has its own note number, so clearing the note of one never touches the rows
// of another or the seeded note 1.
constexpr int kNumeroInsertado = 2;
constexpr int kNumeroSincronizado = 3;
// An even count, so the "middle" line is number 750, with 750 lines before it and 749 after.
constexpr int kLineasSincronizadas = 1500;

// Empties one delivery note so that the next write starts without rows under the same keys. The
// intrastat table is handled apart because its key also holds ES. Callers run this before they
// start their own transaction on the connection.
void Borrar(TConexion& c, int numero) {
  for (const char* tabla : {"VAL_PROP_LIN_SAL", "FACE_AMP_LIN_FAC", "LINEASALIDA"})
    c.Ejecutar(std::string("DELETE FROM ") + tabla + " WHERE TIPO_=10 AND SERIE_=1 AND NUMERO_=" +
               std::to_string(numero));
  c.Ejecutar("DELETE FROM INTST_DECLARACION WHERE ES='S' AND TIPO_=10 AND SERIE_=1 AND NUMERO_=" +
             std::to_string(numero));
}

// Line `i` of a note: CAMISA in breakdown 1, with e-invoice data when asked.
std::unique_ptr<TLineaAlmacen> LineaCamisa(int i, bool conFACe) {
  // Built wholly in memory, without reading the article from the database, so the codes here must
  // match the seeded ones: article CAMISA, breakdown 1, COLOR/ROJO and TALLA/M.
  auto l = std::make_unique<TLineaAlmacen>();
  TArticulo& a = l->GetArticulo();
  a.Datos().Articulo = "CAMISA";
  a.Datos().IntstCn8 = 6109;
  a.GetMagnitud()->Datos().Magnitud = "UD";
  auto d = std::make_unique<TDesglose>();
  d->Datos().Desglose = 1;
  // The line refers to the breakdown marked as selected. It is also flagged as not new, because
  // the seed already stores it.
  d->Datos().Seleccionado = true;
  for (const auto& [p, v] : {std::pair{"COLOR", "ROJO"}, std::pair{"TALLA", "M"}}) {
    auto valor = std::make_unique<TValorPropiedad>();
    valor->CrearPropiedad().Datos().Propiedad = p;
    valor->Datos().Valor = v;
    valor->Datos().Descripcion = v;
    d->AgregarValor(std::move(valor));
  }
  d->SetNuevo(false);
  a.GetDesgloses().Agregar(std::move(d));
  TDatosLineaAlmacen& dl = l->Datos();
  dl.NumLin = i;
  dl.Concepto = "Camisa " + std::to_string(i);
  dl.Cantidad = 1 + i % 7;
  dl.Precio = 12.5;
  // Requested for the insertion note and not for the synchronised one, whose raw counterpart
  // accordingly writes no e-invoice rows.
  if (conFACe) {
    dl.FACe->RefExpediente = "EXP-" + std::to_string(i);
    dl.FACe->IndicarNumAlb = true;
  }
  return l;
}

// The intrastat terms of an EU customer.
void ClienteComunitario(TDatosCliente& cliente) {
  // The condition and the nature set here are the "FOB" and "11" that EscribirHijas writes on the
  // raw side.
  cliente.Cee = 'S';
  cliente.IntstCondiciones = "FOB";
  cliente.IntstNaturaleza = 11;
}

// Delivery note 10/1/2 of an EU customer, with its 1,000 lines of CAMISA in
// breakdown 1, each with e-invoice data.
struct TAlbaran {
  // Declared before the lines, which point to it, so it is destroyed after them.
  TAlbaranVenta albaran;
  std::vector<std::unique_ptr<TLineaAlmacen>> lineas;

  TAlbaran() {
    albaran.GetSerie().Datos().Serie = 1;
    albaran.Datos().Numero = kNumeroInsertado;
    ClienteComunitario(albaran.GetCliente().Datos());
    for (int i = 0; i < kLineas; ++i) {
      lineas.push_back(LineaCamisa(i, true));
      lineas.back()->SetSalidaAlmacen(&albaran);
    }
  }
};

// Every pass clears note 2 and stores it afresh through the service. The last pass leaves its
// 1,000 lines committed, and the Consultar runs and Memoria then load those rows.
void BM_Servicio_Insertar(benchmark::State& state) {
  TConexion c;
  std::uint64_t sentencias = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Borrar(c, kNumeroInsertado);
    TAlbaran a;
    state.ResumeTiming();
    // Read after the clearing and the building of the note, so the difference taken after the
    // commit leaves out the statements of the setup.
    const std::uint64_t antes = SentenciasEjecutadas();
    c.t.StartTransaction();
    for (auto& l : a.lineas) l->Insertar(c.sql);
    c.t.Commit();
    sentencias += SentenciasEjecutadas() - antes;
  }
  // Divided by passes times 1,000 lines, which gives an average per line that does not depend on
  // the number of iterations.
  gSentencias["Insertar"] = static_cast<double>(sentencias) / static_cast<double>(state.iterations() * kLineas);
}

void BM_Crudo_Insertar(benchmark::State& state) {
  // Two connections take part: this one clears the note while timing is paused, and the raw one
  // writes it.
  TConexion c;
  TConexionCruda crudo(Entorno().Entorno(), kEmpresa);
  // Names and values grow in the same walk over the list, so each column keeps its own "?" or
  // literal.
  std::string nombres, valores;
  for (const auto& [columna, valor] : ColumnasLinea()) {
    nombres += std::string(nombres.empty() ? "" : ", ") + columna;
    valores += std::string(valores.empty() ? "" : ", ") + valor;
  }
  auto linea = crudo.Preparar("INSERT INTO LINEASALIDA (" + nombres + ") VALUES (" + valores + ")");
  auto valor = crudo.Preparar(kInsertarValor);
  auto intrastat = crudo.Preparar(kInsertarIntrastat);
  auto sinFace = crudo.Preparar("DELETE FROM FACE_AMP_LIN_FAC WHERE TIPO_=? AND SERIE_=? AND NUMERO_=? AND NUM_LIN=?");
  // The literal 'S' stands where the service's lines have IndicarNumAlb set to true.
  auto face = crudo.Preparar("INSERT INTO FACE_AMP_LIN_FAC (TIPO_, SERIE_, NUMERO_, NUM_LIN, REF_EXPEDIENTE, "
                             "INDICAR_NUM_ALB) VALUES (?, ?, ?, ?, ?, 'S')");
  const std::string n = std::to_string(kNumeroInsertado);
  for (auto _ : state) {
    state.PauseTiming();
    Borrar(c, kNumeroInsertado);
    state.ResumeTiming();
    Firebird::ITransaction* tra = crudo.Iniciar();
    for (int i = 0; i < kLineas; ++i) {
      const std::string l = std::to_string(i);
      linea->Escribir(tra, ValoresLinea(kNumeroInsertado, i, i, true));
      EscribirHijas(*valor, *intrastat, tra, n, l);
      // The e-invoice row is deleted before it is inserted, even though the note was just cleared
      // and nothing matches. With it, the raw side runs six statements per line: the line, three
      // child rows, this delete and the insert.
      sinFace->Escribir(tra, {"10", "1", n, l});
      face->Escribir(tra, {"10", "1", n, l, "EXP-" + l});
    }
    // The commit is needed beyond the timing: the next pass deletes these rows from the other
    // connection, which cannot see uncommitted work.
    crudo.Confirmar(tra);
  }
}

void BM_Servicio_Consultar(benchmark::State& state) {
  TConexion c;
  // Carries just the key of the note. The rows must already have been stored by an Insertar run,
  // as nothing here writes them.
  TAlbaranVenta albaran;
  albaran.GetSerie().Datos().Serie = 1;
  albaran.Datos().Numero = kNumeroInsertado;
  std::uint64_t sentencias = 0;
  for (auto _ : state) {
    const std::uint64_t antes = SentenciasEjecutadas();
    c.t.StartTransaction();
    for (int i = 0; i < kLineas; ++i) {
      TLineaAlmacen l;
      l.SetSalidaAlmacen(&albaran);
      l.Datos().NumLin = i;
      // Two is the number of property values stored for each line, so a missing line or a missing
      // value fails the run.
      if (l.Consultar(c.query, false) != 2) state.SkipWithError("not loaded");
    }
    c.t.Commit();
    sentencias += SentenciasEjecutadas() - antes;
  }
  gSentencias["Consultar"] = static_cast<double>(sentencias) / static_cast<double>(state.iterations() * kLineas);
}

// The loads Consultar runs for a line: the line with its values, the article's
// properties, its breakdowns, the e-invoice row.
void BM_Crudo_Consultar(benchmark::State& state) {
  TConexionCruda crudo(Entorno().Entorno(), kEmpresa);
  // The outer join repeats the line once per property value, so a CAMISA line yields two rows. A
  // line without values would still yield one.
  auto linea = crudo.Preparar(
      "SELECT L.*, V.*, O.TIPO_ AS TIPO_OFERTA FROM LINEASALIDA L LEFT OUTER JOIN VAL_PROP_LIN_SAL V ON (L.TIPO_=V.TIPO_ "
      "AND L.SERIE_=V.SERIE_ AND L.NUMERO_=V.NUMERO_ AND L.NUM_LIN=V.NUM_LIN) LEFT OUTER JOIN OFERTA O ON "
      "O.OFERTA_=L.OFERTA_ WHERE L.NUMERO_=? AND L.SERIE_=? AND L.TIPO_=? AND L.NUM_LIN=? ORDER BY V.PROPIEDAD_");
  auto propiedades = crudo.Preparar(
      "SELECT P.* FROM ART_PROP AP JOIN PROPIEDAD P ON AP.PROPIEDAD_=P.PROPIEDAD_ WHERE AP.ARTICULO_=? "
      "ORDER BY P.PROPIEDAD_");
  auto desgloses = crudo.Preparar(
      "SELECT D.*, DPV.PROPIEDAD_, DPV.VALOR_, VP.DESCRIPCION FROM DESGLOSE D JOIN DESG_PROP_VAL DPV ON "
      "(D.DESGLOSE_=DPV.DESGLOSE_ AND D.ARTICULO_=DPV.ARTICULO_) JOIN VALOR_PROP VP ON (VP.PROPIEDAD_=DPV.PROPIEDAD_ "
      "AND VP.VALOR=DPV.VALOR_) WHERE D.ARTICULO_=? ORDER BY 1, DPV.PROPIEDAD_");
  auto face = crudo.Preparar("SELECT * FROM FACE_AMP_LIN_FAC WHERE TIPO_=? AND SERIE_=? AND NUMERO_=? AND NUM_LIN=?");
  const std::string n = std::to_string(kNumeroInsertado);
  for (auto _ : state) {
    Firebird::ITransaction* tra = crudo.Iniciar();
    for (int i = 0; i < kLineas; ++i) {
      const std::string l = std::to_string(i);
      // The parameters follow the WHERE of this statement: number, series, type, line. The
      // e-invoice query below takes type, series, number, line, so the two lists are not
      // interchangeable.
      if (linea->Ejecutar(tra, {n, "1", "10", l}) != 2) state.SkipWithError("not loaded");
      propiedades->Ejecutar(tra, {"CAMISA"});
      desgloses->Ejecutar(tra, {"CAMISA"});
      face->Ejecutar(tra, {"10", "1", n, l});
    }
    crudo.Confirmar(tra);
  }
}

// Synchronising ------------------------------------------------------------------------------

// Note 10/1/3 of an EU customer, declared on the sales base, whose lines
// 0…kLineasSincronizadas-1 are stored; the list has lost its middle line.
std::unique_ptr<TSalidaPrueba> NotaSincronizada(TConexion& c) {
  // Rebuilds the starting state in full for each pass: 1,500 rows stored and committed, but 1,499
  // lines in the returned list. Synchronising consumes that difference, so a note that has been
  // through it cannot be measured again as it is.
  auto nota = std::make_unique<TSalidaPrueba>();
  nota->GetSerie().Datos().Serie = 1;
  nota->Datos().Numero = kNumeroSincronizado;
  ClienteComunitario(nota->GetCliente().Datos());
  for (int i = 0; i < kLineasSincronizadas; ++i) nota->Lineas().Agregar(LineaCamisa(i, false));
  Borrar(c, kNumeroSincronizado);
  c.t.StartTransaction();
  nota->InsertarLineas(c.sql);
  c.t.Commit();
  nota->Lineas().Extraer(kLineasSincronizadas / 2);
  return nota;
}

void BM_Servicio_Sincronizar(benchmark::State& state) {
  TConexion c;
  std::uint64_t sentencias = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto nota = NotaSincronizada(c);
    state.ResumeTiming();
    const std::uint64_t antes = SentenciasEjecutadas();
    c.t.StartTransaction();
    // 1,499 is the number of lines left in the list. Any other result means that the note was not
    // written whole.
    if (nota->EliminarLineasQuitadas(c.sql) != kLineasSincronizadas - 1) state.SkipWithError("not written");
    c.t.Commit();
    sentencias += SentenciasEjecutadas() - antes;
  }
  // The divisor is the 1,500 stored lines, not the 1,499 remaining, and the raw run uses the same
  // one so that both figures compare.
  gSentencias["Sincronizar"] =
      static_cast<double>(sentencias) / static_cast<double>(state.iterations() * kLineasSincronizadas);
}

// The statements EliminarLineasQuitadas runs: the stored numbers; the removed
// line's reference rows in both roles deleted and the later lines' moved down
// one (through negative numbers, as the keys are unique); the child rows of the
// document deleted; the rows past the list deleted; each line updated and its
// child rows inserted.
void BM_Crudo_Sincronizar(benchmark::State& state) {
  TConexion c;
  TConexionCruda crudo(Entorno().Entorno(), kEmpresa);
  const std::string clave = "TIPO_ = ? AND SERIE_ = ? AND NUMERO_ = ?";
  const std::string claveRef = "TIPO_REF = ? AND SERIE_REF = ? AND NUMERO_REF = ?";
  auto numeros = crudo.Preparar("SELECT NUM_LIN FROM LINEASALIDA WHERE " + clave);
  // Three statements in each list, one per role a line can have in a reference: the sales line
  // that points, and the sales line pointed to from the sales table or from the purchase table.
  std::vector<std::unique_ptr<TConexionCruda::TSentencia>> desvincular, mover;
  desvincular.push_back(crudo.Preparar("DELETE FROM REFERENCIASSALIDA WHERE " + clave + " AND NUM_LIN BETWEEN ? AND ?"));
  // One text serves both passes of the move. With 0 the number n becomes -n - 1, so 751 turns into
  // -752. With -1, -752 becomes 752 - 1 - 1 = 750, one below where it started. Going through
  // negatives keeps a moved row from meeting a number still in use.
  mover.push_back(crudo.Preparar("UPDATE REFERENCIASSALIDA SET NUM_LIN = -NUM_LIN - 1 + ? WHERE " + clave +
                                 " AND NUM_LIN BETWEEN ? AND ?"));
  for (const char* tabla : {"REFERENCIASSALIDA", "REFERENCIASENTRADA"}) {
    // These tables are searched by the referenced line, and ES_REF = 'S' keeps the change to
    // references whose target is a sales line. Purchase documents may have the same type, series
    // and number.
    desvincular.push_back(crudo.Preparar(std::string("DELETE FROM ") + tabla + " WHERE " + claveRef +
                                         " AND NUM_LIN_REF BETWEEN ? AND ? AND (ES_REF = 'S')"));
    mover.push_back(crudo.Preparar(std::string("UPDATE ") + tabla + " SET NUM_LIN_REF = -NUM_LIN_REF - 1 + ? WHERE " +
                                   claveRef + " AND NUM_LIN_REF BETWEEN ? AND ? AND (ES_REF = 'S')"));
  }
  std::vector<std::unique_ptr<TConexionCruda::TSentencia>> hijas;
  // Child rows are deleted for the whole document at once and written again line by line below, so
  // they need no renumbering.
  for (const char* tabla : {"VAL_PROP_LIN_SAL", "FACE_AMP_LIN_FAC"})
    hijas.push_back(crudo.Preparar(std::string("DELETE FROM ") + tabla + " WHERE " + clave));
  hijas.push_back(crudo.Preparar("DELETE FROM INTST_DECLARACION WHERE " + clave + " AND (ES = 'S')"));
  auto sobrantes = crudo.Preparar("DELETE FROM LINEASALIDA WHERE " + clave + " AND NUM_LIN >= ?");
  std::string asignaciones;
  for (const auto& [columna, valor] : ColumnasLinea()) {
    // The key stays in the WHERE and LSIMG keeps its stored value. Leaving LSIMG out does not
    // upset the parameters because it is a literal in the list. Skipping a "?" column here would
    // require ValoresLinea to skip it too.
    if (EsClaveLinea(columna) || std::string(columna) == "LSIMG") continue;
    asignaciones += std::string(asignaciones.empty() ? "" : ", ") + columna + " = " + valor;
  }
  auto linea = crudo.Preparar("UPDATE LINEASALIDA SET " + asignaciones + " WHERE " + clave + " AND NUM_LIN = ?");
  auto valor = crudo.Preparar(kInsertarValor);
  auto intrastat = crudo.Preparar(kInsertarIntrastat);
  const std::string n = std::to_string(kNumeroSincronizado);
  // With 1,500 lines these are 750 and 1,499. The second is both the number of lines to write and
  // the first line number beyond the shortened list.
  const int quitada = kLineasSincronizadas / 2, quedan = kLineasSincronizadas - 1;
  std::uint64_t sentencias = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // The returned note is dropped at once. What matters here is the 1,500 committed rows, which
    // the raw connection can then see.
    NotaSincronizada(c);
    state.ResumeTiming();
    Firebird::ITransaction* tra = crudo.Iniciar();
    numeros->Ejecutar(tra, {"10", "1", n});
    for (auto& d : desvincular) d->Escribir(tra, {"10", "1", n, std::to_string(quitada), std::to_string(quitada)});
    for (auto& m : mover) {
      // First pass: 751 to 1499 become -752 to -1500. The shift comes first in the list because
      // its "?" stands in the SET clause, ahead of the key and the bounds.
      m->Escribir(tra, {"0", "10", "1", n, std::to_string(quitada + 1), std::to_string(quedan)});
      m->Escribir(tra, {"-1", "10", "1", n, std::to_string(-kLineasSincronizadas), std::to_string(-quitada - 2)});
    }
    for (auto& h : hijas) h->Escribir(tra, {"10", "1", n});
    // Rows 0 to 1498 are reused by the updates below, so a single row, 1499, is left over to
    // delete.
    sobrantes->Escribir(tra, {"10", "1", n, std::to_string(quedan)});
    for (int i = 0; i < quedan; ++i) {
      const std::string l = std::to_string(i);
      std::vector<std::string> valores = ValoresLinea(kNumeroSincronizado, i, i < quitada ? i : i + 1, false);
      // The key values go last because the WHERE follows the assignments, in the order type,
      // series, number, line.
      valores.insert(valores.end(), {"10", "1", n, l});
      linea->Escribir(tra, valores);
      EscribirHijas(*valor, *intrastat, tra, n, l);
    }
    crudo.Confirmar(tra);
    // Counted by formula, so it must be kept in step with the statements above. One pass gives 1 +
    // 3 + 6 + 3 + 1 + 4 x 1,499 = 6,010, which is about 4.007 per stored line. The 4 stands for
    // the update, two property values and the intrastat row.
    sentencias += 1 + desvincular.size() + 2 * mover.size() + hijas.size() + 1 + 4 * static_cast<std::uint64_t>(quedan);
  }
  gSentencias["Sincronizar (raw)"] =
      static_cast<double>(sentencias) / static_cast<double>(state.iterations() * kLineasSincronizadas);
}

// Wall-clock time is used throughout, so that waiting for the database counts. The two computing
// runs leave the number of iterations to the library.
BENCHMARK(BM_Plano_Calcular)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Servicio_Calcular)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Crudo_Referencias)->Unit(benchmark::kMillisecond)->Iterations(50)->UseRealTime();
BENCHMARK(BM_Servicio_Referencias)->Unit(benchmark::kMillisecond)->Iterations(50)->UseRealTime();
// The insertions are registered ahead of the Consultar runs, which read the note that the
// insertions leave stored. The iterations are fixed because every pass handles a whole note.
BENCHMARK(BM_Crudo_Insertar)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Servicio_Insertar)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Crudo_Consultar)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Servicio_Consultar)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Crudo_Sincronizar)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_Servicio_Sincronizar)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// Gives 0 when the reading is not available, so a printed 0 means "unknown" and not an empty
// process.
std::uint64_t MemoriaKb() { return ReadProcessMemory() ? ReadProcessMemory()->PrivateKb() : 0; }

// The process's private memory over repeated loads of the references (100), of
// the 1,000 lines (10) and over 100 synchronisations of the 1,500-line note.
void Memoria() {
  TConexion c;
  TPedidoCliente pedido;
  pedido.GetSerie().Datos().Serie = 1;
  pedido.Datos().Numero = 1;
  TAlbaranVenta albaran;
  albaran.GetSerie().Datos().Serie = 1;
  albaran.Datos().Numero = kNumeroInsertado;
  std::vector<std::uint64_t> referencias, lineas;
  for (int i = 1; i <= 100; ++i) {
    // A new line object each time round, so whatever a load leaves behind after its line is
    // destroyed shows up as growth.
    TLineaAlmacen l;
    l.SetSalidaAlmacen(&pedido);
    l.Datos().NumLin = 0;
    c.t.StartTransaction();
    l.ConsultarReferencias(c.query);
    c.query.Close();
    c.t.Commit();
    // The first sample includes what is allocated once and kept. Growth between the 50th and the
    // 100th is the part that points to memory being retained per load.
    if (i == 1 || i == 50 || i == 100) referencias.push_back(MemoriaKb());
  }
  for (int vuelta = 1; vuelta <= 10; ++vuelta) {
    c.t.StartTransaction();
    for (int i = 0; i < kLineas; ++i) {
      TLineaAlmacen l;
      l.SetSalidaAlmacen(&albaran);
      l.Datos().NumLin = i;
      // The result is not checked here. These loads count on the lines of note 2 left by the
      // insertion runs.
      l.Consultar(c.query, false);
    }
    c.t.Commit();
    if (vuelta == 1 || vuelta == 5 || vuelta == 10) lineas.push_back(MemoriaKb());
  }
  // Each run removes the middle line of the note and writes the rest.
  auto nota = NotaSincronizada(c);
  // Each pass stores a removal made beforehand: the first takes the one from NotaSincronizada, and
  // every later one the extraction at the end of the pass before. The note shrinks by one line
  // each time, from 1,499 to 1,498 and so on, with the middle worked out anew.
  MemoriaTrasCienVeces("removing a line of the 1,500-line note", [&] {
    c.t.StartTransaction();
    nota->EliminarLineasQuitadas(c.sql);
    c.t.Commit();
    nota->Lineas().Extraer(nota->Lineas().GetCount() / 2);
  });
  std::printf("private memory after references load 1, 50, 100: %llu, %llu, %llu KB\n",
              static_cast<unsigned long long>(referencias[0]), static_cast<unsigned long long>(referencias[1]),
              static_cast<unsigned long long>(referencias[2]));
  std::printf("private memory after loading the 1,000 lines 1, 5, 10 times: %llu, %llu, %llu KB\n",
              static_cast<unsigned long long>(lineas[0]), static_cast<unsigned long long>(lineas[1]),
              static_cast<unsigned long long>(lineas[2]));
}

}  // namespace

int main(int argc, char** argv) {
  // Crudo and Plano name the baselines that the other runs are compared with, so they have to
  // match the middle part of the function names. The last argument constructs the shared
  // environment.
  const int resultado = EjecutarBancos(argc, argv, "bench_lineas_almacen", {"Crudo", "Plano"}, [] { Entorno(); });
  if (resultado != 0) return resultado;
  // A run that was not executed has no entry, and the lookup then creates one with 0, printed as
  // 0.000.
  for (const char* nombre : {"Insertar", "Consultar", "Sincronizar", "Sincronizar (raw)"})
    std::printf("statements per line, %s: %.3f\n", nombre, gSentencias[nombre]);
  // Comes after the benchmarks because it loads note 2 as they left it, and because it rewrites
  // note 3 for its own use.
  Memoria();
  return 0;
}
