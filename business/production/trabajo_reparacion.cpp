/*
 * Loads, numbers and totals a repair job, and rebuilds the breakdown of its raw-material lines. A
 * job read by code also loads its article in full, and the lines later made from the job point
 * back to it. Cost lines start with a copy of that article's VAT type. Line numbers derive from
 * the job's code, so the code is checked wherever it is set and again before numbering.
 * CalcularTotales makes each line recompute itself before adding it up, with one rounding
 * direction passed down through every sum.
 */
#include "business/production/trabajo_reparacion.h"

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "business/catalogue/almacen.h"
#include "business/catalogue/desglose.h"
#include "business/core/nuevo_codigo.h"
#include "business/documents/pagina_documentos.h"
#include "business/production/desglose_linea.h"
#include "business/production/orden_reparacion.h"
#include "business/production/redondeo_produccion.h"

namespace {

using T = TTrabajoReparacion;
using D = TDatosTrabajoReparacion;
using R = DirectedDouble;
using RL = DirectedLongDouble;

// The sum of the four subtotals, each rounded to two decimals first.
double SumaRedondeada(std::initializer_list<double> subtotales, RoundingDirection direccion) {
  // The sum is kept in extended precision and narrowed to double once at the end, in the same
  // direction, so adding the rounded subtotals brings in no further rounding at double precision.
  RL suma(0, direccion);
  for (double s : subtotales) suma = suma + static_cast<long double>(RedondearProduccion(s, direccion));
  return directed::Narrow(suma.Value(), direccion);
}

}  // namespace

const TRegistro<TTrabajoReparacion>& TTrabajoReparacion::Declaracion() {
  // Built once, on the first call. The generic lambda for ARTICULO_ follows the constness of the
  // job: a const job just reads the article's code, while a non-const one goes through Cambiar and
  // so writes to the job's own article.
  static const auto d =
      TRegistro<T>({.nombre = "Trabajo", .codigoEntidad = "TRABAJ"}, "TRABAJO_REPARACION")
          .ClaveEntera("TRABAJO_", &D::Trabajo)
          .Texto("DESCRIPCION", &D::Descripcion).EsDescripcion()
          .Texto("ARTICULO_", [](auto& t) -> auto& { return t.GetArticulo().Datos().Articulo; })
          .Texto("OBSERVACIONES", &D::Observaciones)
          .FlagSN("ACTIVO", &D::Activo);
  return d;
}

TTrabajoReparacion::TTrabajoReparacion() = default;

TTrabajoReparacion::~TTrabajoReparacion() = default;

void TTrabajoReparacion::ComprobarCodigo(std::int64_t trabajo) {
  // The parameter is 64 bits wide so that a code too large for the field can still be tested. Code
  // 2147482 gives 2147482999 as its last line number, which fits in 32 bits; 2147483 would give
  // 2147483999, above the limit of 2147483647.
  if (!NumerosLineaCaben(trabajo, 1000, kMaximoLineas))
    throw std::runtime_error("El trabajo " + std::to_string(trabajo) + " no es válido.");
}

void TTrabajoReparacion::SetTrabajo(std::int32_t trabajo) {
  // Checked before the assignment, so a rejected code leaves the job with the one it had.
  ComprobarCodigo(trabajo);
  Datos().Trabajo = trabajo;
}

void TTrabajoReparacion::SetCodigo(const TVariant& codigo) {
  // A null or unassigned code counts as 0. The value stays in 64 bits until it has been checked,
  // because narrowing it first could turn an oversized code into a valid-looking one.
  const std::int64_t trabajo = codigo.IsNull() || codigo.IsUnassigned() ? 0 : codigo.AsInt64();
  ComprobarCodigo(trabajo);
  Datos().Trabajo = static_cast<std::int32_t>(trabajo);
}

void TTrabajoReparacion::Limpiar() {
  // The copy has to be taken before the base class clears the record, or the five base amounts put
  // back below would be lost.
  const D anterior = Datos();
  TObjetoDeclarado::Limpiar();
  D& d = Datos();
  d.BaseTotal = anterior.BaseTotal;
  d.BaseOtros = anterior.BaseOtros;
  d.BaseMateriaPrima = anterior.BaseMateriaPrima;
  d.BaseManoObra = anterior.BaseManoObra;
  d.BaseMaquinaria = anterior.BaseMaquinaria;
}

// The job's line number in its order is not reset here. GetArticulo detaches a shared article
// first, so clearing this job does not empty the article of the others.
void TTrabajoReparacion::TrasLimpiar() {
  GetArticulo().Limpiar();
  LimpiarLineasMateriaPrima();
  LimpiarLineasManoObra();
  LimpiarLineasMaquinaria();
  LimpiarLineasOtros();
}

TVariant TTrabajoReparacion::NuevoCodigo(TIBQuery& query) {
  return TVariant(NuevoCodigoHasta(Identidad(), query, kCodigoMaximo));
}

void TTrabajoReparacion::TrasLeer(TIBCustomStatement& dataset) {
  // A catalogue row joined with its article carries the article's columns;
  // an order's job row does not, and its article is loaded by code.
  if (TArticulo::Declaracion().TieneColumnas(dataset)) GetArticulo().LeerDeDataSet(dataset);
}

int TTrabajoReparacion::Consultar(TIBQuery& query) {
  query.Close();
  // The left join still returns a job whose article does not exist.
  query.SQL().SetText(
      "SELECT * FROM TRABAJO_REPARACION T LEFT JOIN ARTICULO A ON T.ARTICULO_=A.ARTICULO_ WHERE T.TRABAJO_ = :TRABAJO_");
  query.ParamByName("TRABAJO_").SetAsInteger(Datos().Trabajo);
  query.Open();
  if (query.Eof()) {
    query.Close();
    return 0;
  }
  const int filas = query.RecordCount();
  LeerDeDataSet(query);
  // A second query is needed because the first is still open on the job's row. It uses the same
  // database and transaction, so both reads belong to the same unit of work.
  TIBQuery articulo(query.Database(), query.Transaction());
  GetArticulo().Datos().Articulo = query.FieldByName("ARTICULO_").AsString();
  GetArticulo().Consultar(articulo);
  query.Close();
  return filas;
}

void TTrabajoReparacion::CargarArticulo(TPaginaDocumentos& pagina, TIBQuery& query) {
  // The const overload is chosen on purpose: the other one would make a private copy of a shared
  // article just to read its code and flags.
  const TArticulo& propio = std::as_const(*this).GetArticulo();
  const std::string codigo = propio.Datos().Articulo;
  // Keyed as the memo keys a complete article that generates no breakdowns.
  FArticulo.Compartir(pagina.Comun<TArticuloConObjetos>(codigo + "\x1f" "0", [&](TArticuloConObjetos& comun) {
    TArticulo& articulo = comun.Articulo();
    // The code and the state flags of this job's article are set before the page completes the
    // shared one, which is loaded by that code.
    articulo.Datos().Articulo = codigo;
    articulo.SetNuevo(propio.GetNuevo());
    articulo.SetModificado(propio.GetModificado());
    articulo.SetCargado(propio.GetCargado());
    pagina.ArticuloCompleto(articulo, query, false);
  }));
}

// --- Lines ---------------------------------------------------------------------------------

TLineaMateriaPrima& TTrabajoReparacion::NuevaLineaMateriaPrima() {
  ComprobarCodigo(Datos().Trabajo);
  auto linea = std::make_unique<TMateriaTrabajo>();
  linea->SetTrabajo(this);
  // With code 25 and two lines already in the list, the new line gets 2503; NumerarLineas later
  // turns it into 25003.
  linea->Datos().NumLin = Datos().Trabajo * 100 + FLineasMateriaPrima.GetCount() + 1;
  return FLineasMateriaPrima.Agregar(std::move(linea));
}

// The list decides the type of line made. Asking for the article here detaches a shared one, and
// the line receives its own copy of the VAT type.
template <class L>
L& TTrabajoReparacion::NuevaLineaCoste(TConjuntoDetalle<L>& lista) {
  auto linea = std::make_unique<L>();
  linea->SetTrabajo(this);
  linea->GetIva().Copiar(*GetArticulo().GetIva());
  return lista.Agregar(std::move(linea));
}

TLineaMaquinaria& TTrabajoReparacion::NuevaLineaMaquinaria() { return NuevaLineaCoste(FLineasMaquinaria); }
TLineaManoObra& TTrabajoReparacion::NuevaLineaManoObra() { return NuevaLineaCoste(FLineasManoObra); }
TLineaOtros& TTrabajoReparacion::NuevaLineaOtros() { return NuevaLineaCoste(FLineasOtros); }

void TTrabajoReparacion::NumerarLineas() {
  const std::int32_t trabajo = Datos().Trabajo;
  ComprobarCodigo(trabajo);
  for (int n : {FLineasMateriaPrima.GetCount(), FLineasMaquinaria.GetCount(), FLineasManoObra.GetCount(),
                FLineasOtros.GetCount()})
    if (n > kMaximoLineas)
      throw std::runtime_error("El trabajo " + std::to_string(trabajo) + " tiene más de " +
                               std::to_string(kMaximoLineas) + " líneas de un mismo tipo.");
  // The multiplication cannot overflow because the code was checked above. For job 25 the first
  // raw material and the first machine line both get 25001, as each list starts again.
  const std::int32_t base = trabajo * 1000;
  for (int i = 0; i < FLineasMateriaPrima.GetCount(); ++i) {
    TMateriaTrabajo& l = FLineasMateriaPrima.GetItem(i);
    l.SetTrabajo(this);
    l.Datos().NumLin = base + i + 1;
  }
  const auto costes = [&](auto& lista) {
    for (int i = 0; i < lista.GetCount(); ++i) {
      lista.GetItem(i).SetTrabajo(this);
      lista.GetItem(i).Fabricacion().NumLinFormula = base + i + 1;
    }
  };
  costes(FLineasMaquinaria);
  costes(FLineasManoObra);
  costes(FLineasOtros);
}

TMateriaTrabajo::TMateriaTrabajo() = default;

TMateriaTrabajo::~TMateriaTrabajo() = default;

void TMateriaTrabajo::TrasInsertar(TIBSQL& sql) {
  // The property values are stored under the line's number, so it must be final before the row is
  // inserted.
  InsertarValoresFila(sql, GetArticulo(), TTablaValoresLinea::Salida, ClaveFila(), Datos().NumLin);
}

void TMateriaTrabajo::EmpezarDesglose(TIBCustomStatement& fila, TIBQuery& auxiliar, TPaginaDocumentos* pagina,
                                      std::string claveArticulo) {
  FDesgloseLeido = EmpezarDesgloseLinea(fila, GetArticulo(), auxiliar, TValoresLinea::Stock, pagina);
  FClaveArticulo = std::move(claveArticulo);
}

void TMateriaTrabajo::AgregarValorDesglose(TIBCustomStatement& fila) {
  // Without a breakdown begun the row is ignored. The leading colons are needed because this
  // method hides the free function of the same name.
  if (FDesgloseLeido) ::AgregarValorDesglose(*FDesgloseLeido, fila, GetArticulo(), TValoresLinea::Stock);
}

void TMateriaTrabajo::TerminarDesglose(TIBQuery& auxiliar, TPaginaDocumentos* pagina) {
  // A line without one keeps the article it may share.
  if (!FDesgloseLeido) return;
  // Taking the key out of the field leaves it empty, so a later load of this line cannot reuse it.
  std::string clave = std::exchange(FClaveArticulo, {});
  if (pagina != nullptr && !clave.empty()) {
    // The page's breakdown the values name: the line's article is then the
    // one before the breakdown with a copy of it selected.
    const int i = pagina->PropiedadesYDesgloses(std::as_const(*this).GetArticulo(), true, auxiliar)
                      .GetDesgloses()
                      .BuscarDesglose(FDesgloseLeido.get(), TCompararValores::Codigos);
    // A negative index means that the page has no matching breakdown, and the line then selects
    // its own at the end of the method.
    if (i >= 0) {
      // The index keeps apart lines that have the same article but different breakdowns.
      clave += '\x1d' + std::to_string(i);
      if (auto compartido = pagina->Articulos().DeLineas(clave)) {
        // An earlier line already published this combination, so the breakdown just read is
        // dropped in favour of the shared article.
        FDesgloseLeido.reset();
        CompartirArticulo(std::move(compartido));
        return;
      }
      // The first line with this key does the selection itself and publishes the result
      // afterwards; publishing earlier would share an article without its breakdown selected.
      SeleccionarDesgloseLinea(std::move(FDesgloseLeido), GetArticulo(), auxiliar, TValoresLinea::Stock, pagina);
      pagina->Articulos().Compartir(clave, PublicarArticulo());
      return;
    }
  }
  SeleccionarDesgloseLinea(std::move(FDesgloseLeido), GetArticulo(), auxiliar, TValoresLinea::Stock, pagina);
}

// --- Totals --------------------------------------------------------------------------------

double TTrabajoReparacion::CalcularTotales(RoundingDirection direccion) {
  D& d = Datos();
  R coste(0, direccion);
  // Handles one kind of line; the callers say which fields hold cost, sale and base.
  const auto sumar = [&](auto& lista, double& costeTipo, double& ventaTipo, double& baseTipo, auto coste_, auto venta,
                         auto base) {
    R c(0, direccion), v(0, direccion), b(0, direccion);
    for (int i = 0; i < lista.GetCount(); ++i) {
      auto& l = lista.GetItem(i);
      // Must come before the selectors, which read the amounts it computes.
      l.CalcularImportes(direccion);
      c = c + coste_(l);
      // The overall cost adds the lines themselves, not the four subtotals, so it gathers the
      // unrounded amounts of all kinds in one running sum.
      coste = coste + coste_(l);
      v = v + venta(l);
      b = b + base(l);
    }
    costeTipo = c.Value();
    ventaTipo = v.Value();
    baseTipo = b.Value();
  };
  const auto costeLinea = [](const TLineaFabricacion& l) { return l.Fabricacion().CosteTotal; };
  const auto ventaCoste = [](const TLineaCoste& l) { return l.Datos().VentaTotal; };
  const auto baseCoste = [](const TLineaCoste& l) { return l.Datos().Base; };
  // Raw materials keep cost and sale in ImporteTotal and TotalVenta, while the other three kinds
  // can share the selectors above.
  sumar(
      FLineasMateriaPrima, d.CosteMateriaPrima, d.VentaMateriaPrima, d.BaseMateriaPrima,
      [](const TLineaMateriaPrima& l) { return l.Datos().ImporteTotal; },
      [](const TLineaMateriaPrima& l) { return l.Datos().TotalVenta; },
      [](const TLineaMateriaPrima& l) { return l.Datos().Base; });
  sumar(FLineasMaquinaria, d.CosteMaquinaria, d.VentaMaquinaria, d.BaseMaquinaria, costeLinea, ventaCoste, baseCoste);
  sumar(FLineasManoObra, d.CosteManoObra, d.VentaManoObra, d.BaseManoObra, costeLinea, ventaCoste, baseCoste);
  sumar(FLineasOtros, d.CosteOtros, d.VentaOtros, d.BaseOtros, costeLinea, ventaCoste, baseCoste);
  // Cost and sale round at different points. With four subtotals of 1.004, rounding to nearest,
  // the cost is 4.016 rounded once to 4.02, but the sale adds 1.00 four times and gives 4.00.
  d.CosteTotal = RedondearProduccion(coste.Value(), direccion);
  d.VentaTotal =
      SumaRedondeada({d.VentaMateriaPrima, d.VentaMaquinaria, d.VentaManoObra, d.VentaOtros}, direccion);
  d.BaseTotal = SumaRedondeada({d.BaseMateriaPrima, d.BaseMaquinaria, d.BaseManoObra, d.BaseOtros}, direccion);
  // The caller gets the unrounded cost, 4.016 in that example, while the record keeps 4.02.
  return coste.Value();
}
