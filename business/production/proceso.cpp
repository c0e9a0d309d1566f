/*
 * Maps a process to its catalogue row and to its step row in a report or formula, creates and
 * numbers its lines, and totals their cost. A load starts in LeerFilaPaso, which opens the reader
 * FLectura; the line readers named in DeclaracionPaso then pass their rows through it, and
 * TerminarLectura closes it and recomputes the cost. Saving goes through InsertarLineas, which
 * looks up the step detail in the owner's declaration. The owner pointers decide the table variant
 * and the key values, so the owner must be set before lines are read or written.
 */
#include "business/production/proceso.h"

#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

#include "business/catalogue/desglose.h"
#include "business/core/nuevo_codigo.h"
#include "business/production/desglose_linea.h"
#include "business/production/filas_linea_produccion.h"
#include "business/production/formula_fabricacion.h"
#include "business/production/parte_fabricacion.h"

namespace {

using P = TProceso;
using D = TDatosProceso;
constexpr TTablaCoste kParte = TTablaCoste::Parte;
constexpr TTablaCoste kFormula = TTablaCoste::Formula;

// Storage order: the order the rows were written in.
const char* kOrdenCoste = "T.RDB$DB_KEY";

std::string Texto(std::int64_t proceso) { return std::to_string(proceso); }

// A report step's raw materials (L) with their article's stock columns, value
// rows (the order of a line's given by their DB_KEY), formula link and
// warehouse, up to the WHERE.
const char* const kSelectMateriasPrimas =
    "SELECT L.*, V.PROPIEDAD_, V.DESGLOSE_, V.VALOR_, V.VALOR_LIN, V.RDB$DB_KEY AS DBKEY_VALOR, "
    "A.FACTORCOMPRA AS FACTORCOMPRA_ARTICULO, "
    "A.AFECTA_STOCK AS AFECTA_STOCK_ARTICULO, M.PORCAJAS AS PORCAJAS_MAGNITUD, D.FACTOR AS FACTOR_DESG_V, "
    "D.FACTORCOMPRA AS FACTOR_DESG_C, F.TIPO_FORMULA, F.SERIE_FORMULA, F.NUMERO_FORMULA, F.NUM_LIN_FORMULA, AL.* "
    "FROM LINEASALIDA L "
    "LEFT OUTER JOIN ARTICULO A ON L.ARTICULO_=A.ARTICULO_ "
    "LEFT OUTER JOIN MAGNITUD M ON A.MAGNITUD_=M.MAGNITUD_ "
    "LEFT OUTER JOIN VAL_PROP_LIN_SAL V ON (L.TIPO_=V.TIPO_ AND L.SERIE_=V.SERIE_ AND L.NUMERO_=V.NUMERO_ AND "
    "L.NUM_LIN=V.NUM_LIN) "
    "LEFT OUTER JOIN DESGLOSE D ON (V.DESGLOSE_=D.DESGLOSE_ AND L.ARTICULO_=D.ARTICULO_) "
    "LEFT OUTER JOIN SALIDAFORMULA F ON F.SERIE_=L.SERIE_ AND F.NUMERO_=L.NUMERO_ AND F.TIPO_=L.TIPO_ AND "
    "F.NUM_LIN=L.NUM_LIN "
    "LEFT OUTER JOIN ALMACEN AL ON AL.ALMACEN_=L.ALMACEN_ ";

// The cost lines of kind L in the steps' `tabla` (T) with their master rows.
template <class L>
std::string SelectCoste(TTablaCoste tabla) {
  // Stops before any WHERE. The alias T must match the one given to LecturaDetalle and used in
  // kOrdenCoste.
  return "SELECT * FROM " + L::Declaracion().Tabla(static_cast<int>(tabla)) + " T " + L::UnionMaestro();
}

}  // namespace

const TRegistro<TProceso>& TProceso::Declaracion() {
  static const auto d =
      TRegistro<TProceso>({.nombre = "Proceso fabricación", .codigoEntidad = "PROFAB"}, "PROCESOFABRICACION")
          .ClaveEntera("PROCESOFABRICACION_", &D::ProcesoFabricacion)
          .Texto("DESCRIPCION", &D::Descripcion).EsDescripcion();
  return d;
}

const TRegistro<TProceso>& TProceso::DeclaracionPaso() {
  using C = TTipoColumna;
  // Builds a getter for one key column of the owner, so the step keeps no copy of the document
  // key. Index 2 supplies TIPO_, 1 SERIE_ and 0 NUMERO_; a formula's step table gets no TIPO_.
  const auto clave = [](int columna) {
    return [columna](const P& p) { return TLineaAlmacen::ValorClave(p.Dueno(), columna); };
  };
  // A function-local static is built once, on first use, and keeps its address from then on.
  // DetallePasos relies on that, since it recognises the steps by comparing this object's address.
  static const auto d =
      TRegistro<TProceso>({.nombre = "Proceso fabricación"}, {{kParte, "PARTE_PROCESO"}, {kFormula, "FORMULA_PROCESO"}})
          .Calculada("TIPO_", C::Entero, clave(2)).Solo(kParte)
          .Calculada("SERIE_", C::Entero, clave(1))
          .Calculada("NUMERO_", C::Entero, clave(0))
          .Entero("PROCESOFABRICACION_", &D::ProcesoFabricacion)
          .Doble("COSTETOTAL", &D::CosteTotal)
          .Texto("OBSERVACIONES", &D::Observaciones)
          // The stock lines keep the numbers their process gave them (grouped by
          // them in their loads); a formula's product lines share its table.
          .Hijas(&P::LineasMateriaPrima).Solo(kParte).EnVariante(TFilaMateriaPrima::Proceso).HijasPor("NUM_LIN")
          .Hijas(&P::LineasFormula, {}, "TIPO_ = 0").Solo(kFormula).EnVariante(TFilaFormula::Formula).HijasPor("NUM_LIN")
          .Hijas(&P::LineasMaquinaria)
          .Hijas(&P::LineasManoObra)
          .Hijas(&P::LineasOtros)
          .LecturaDetalle<TLineaMateriaPrima>(kSelectMateriasPrimas, "L", "L.NUM_LIN, V.RDB$DB_KEY", &LeerMateriaPrima)
          // A day's raw materials in the order of their table's key, which its
          // index gives: the reader orders a line's value rows.
          .OrdenVarios<TLineaMateriaPrima>("L.NUM_LIN")
          .LecturaDetalle<TLineaFormula>(kSelectFilasFormula, "L", "L.NUM_LIN, V.RDB$DB_KEY", &LeerLineaFormula)
          .LecturaDetalle<TLineaMaquinaria>(SelectCoste<TLineaMaquinaria>(kParte), "T", kOrdenCoste,
                                            &LeerCoste<TLineaMaquinaria>)
          .LecturaDetalleEn<TLineaMaquinaria>(kFormula, SelectCoste<TLineaMaquinaria>(kFormula))
          .LecturaDetalle<TLineaManoObra>(SelectCoste<TLineaManoObra>(kParte), "T", kOrdenCoste,
                                          &LeerCoste<TLineaManoObra>)
          .LecturaDetalleEn<TLineaManoObra>(kFormula, SelectCoste<TLineaManoObra>(kFormula))
          .LecturaDetalle<TLineaOtros>(SelectCoste<TLineaOtros>(kParte), "T", kOrdenCoste, &LeerCoste<TLineaOtros>)
          .LecturaDetalleEn<TLineaOtros>(kFormula, SelectCoste<TLineaOtros>(kFormula));
  return d;
}

void TProceso::ComprobarCodigo(std::int64_t proceso) {
  if (!NumerosLineaCaben(proceso, 100, kMaximoLineas))
    throw std::runtime_error("El proceso " + Texto(proceso) + " no es válido.");
}

void TProceso::SetProcesoFabricacion(std::int32_t proceso) {
  ComprobarCodigo(proceso);
  Datos().ProcesoFabricacion = proceso;
}

void TProceso::SetCodigo(const TVariant& codigo) {
  // A null or unassigned code becomes 0. The check comes before the cast, which could otherwise
  // turn a code that is too large into a different one that passes.
  const std::int64_t proceso = codigo.IsNull() || codigo.IsUnassigned() ? 0 : codigo.AsInt64();
  ComprobarCodigo(proceso);
  Datos().ProcesoFabricacion = static_cast<std::int32_t>(proceso);
}

TVariant TProceso::NuevoCodigo(TIBQuery& query) { return TVariant(NuevoCodigoHasta(Identidad(), query, kCodigoMaximo)); }

// The report is tried first, as in Tabla, so the key values and the table variant come from the
// same owner even if both pointers are set.
const TDocumento* TProceso::Dueno() const {
  if (FParte != nullptr) return FParte;
  return FFormula;
}

TTablaCoste TProceso::Tabla() const { return FParte != nullptr ? kParte : kFormula; }

void TProceso::TrasLimpiar() {
  LimpiarLineasMateriaPrima();
  LimpiarLineasFormula();
  LimpiarLineasManoObra();
  LimpiarLineasMaquinaria();
  LimpiarLineasOtros();
}

// --- Lines ---------------------------------------------------------------------------------

namespace {

// NUM_LIN of the next stock line of process `proceso` in a list of `lineas`.
std::int32_t NumeroLinea(std::int32_t proceso, int lineas) {
  // The product is taken in 64 bits so that it cannot wrap before the test below. With process 4
  // and two lines already in the list, the next number is 403. A 101st line would get 501, the
  // first number of process 5, which is why ComprobarPasos stops at 99.
  const std::int64_t numero = std::int64_t{proceso} * 100 + lineas + 1;
  if (numero > std::numeric_limits<std::int32_t>::max())
    throw std::runtime_error("El proceso " + Texto(proceso) + " tiene más de " + Texto(TProceso::kMaximoLineas) +
                             " líneas de materia prima.");
  return static_cast<std::int32_t>(numero);
}

}  // namespace

// The number is derived from the process code and the list's count before the line is appended.
// Set the code first: SetProcesoFabricacion and SetCodigo do not renumber lines that already
// exist.
TLineaMateriaPrima& TProceso::NuevaLineaMateriaPrima() {
  ComprobarCodigo(Datos().ProcesoFabricacion);
  auto linea = std::make_unique<TLineaMateriaPrima>();
  linea->SetProceso(this);
  linea->SetParte(FParte);
  linea->Datos().NumLin = NumeroLinea(Datos().ProcesoFabricacion, FLineasMateriaPrima.GetCount());
  return FLineasMateriaPrima.Agregar(std::move(linea));
}

TLineaFormula& TProceso::NuevaLineaFormula() {
  ComprobarCodigo(Datos().ProcesoFabricacion);
  auto linea = std::make_unique<TLineaFormula>();
  linea->SetProceso(this);
  linea->Datos().NumLin = NumeroLinea(Datos().ProcesoFabricacion, FLineasFormula.GetCount());
  return FLineasFormula.Agregar(std::move(linea));
}

// Cost lines have no line number, so the process code is not checked here. The list takes
// ownership, and the returned reference points into it.
template <class L>
L& TProceso::NuevaLineaCoste(TConjuntoDetalle<L>& lista) {
  auto linea = std::make_unique<L>();
  linea->SetProceso(this);
  return lista.Agregar(std::move(linea));
}

TLineaManoObra& TProceso::NuevaLineaManoObra() { return NuevaLineaCoste(FLineasManoObra); }
TLineaMaquinaria& TProceso::NuevaLineaMaquinaria() { return NuevaLineaCoste(FLineasMaquinaria); }
TLineaOtros& TProceso::NuevaLineaOtros() { return NuevaLineaCoste(FLineasOtros); }

double TProceso::CalcularCosteTotal() {
  D& d = Datos();
  double total = 0;
  // Each amount is added both to its kind's subtotal and to the grand total. Resetting the
  // subtotal first makes repeated calls give the same result, and an empty list leaves its
  // subtotal at 0.
  const auto sumar = [&total](const auto& lista, double& subtotal, auto importe) {
    subtotal = 0;
    for (int i = 0; i < lista.GetCount(); ++i) {
      subtotal += importe(lista.GetItem(i));
      total += importe(lista.GetItem(i));
    }
  };
  const auto coste = [](const TLineaCoste& l) { return l.Fabricacion().CosteTotal; };
  // Raw materials of 10 and 5 with one machine line of 8 give CosteMateriaPrima 15,
  // CosteMaquinaria 8 and CosteTotal 23.
  sumar(FLineasMateriaPrima, d.CosteMateriaPrima, [](const TLineaMateriaPrima& l) { return l.Datos().ImporteTotal; });
  sumar(FLineasFormula, d.CosteFormula, [](const TLineaFormula& l) { return l.Datos().ImporteTotal; });
  sumar(FLineasMaquinaria, d.CosteMaquinaria, coste);
  sumar(FLineasManoObra, d.CosteManoObra, coste);
  sumar(FLineasOtros, d.CosteOtros, coste);
  d.CosteTotal = total;
  return total;
}

int TProceso::InsertarLineas(TIBSQL& sql) {
  const TDocumento* dueno = Dueno();
  if (dueno == nullptr) return 0;
  const TDeclaracion& declaracion = *dueno->DeclaracionDocumento();
  const TDetalle& pasos = DetallePasos(declaracion);
  // The owner supplies both the key values and the table variant; this step supplies only its
  // lines, and its own row is not part of the call.
  return TConjuntoDetalleBase::InsertarHijasItem(sql, pasos, declaracion.ValoresClave(*dueno), 0,
                                                 pasos.VarianteItems(dueno->Variante()), *this);
}

const TDetalle& TProceso::DetallePasos(const TDeclaracion& dueno) {
  // Compares addresses, not names. TPaso::Declaracion returns the DeclaracionPaso object itself,
  // so a detail of TPaso items is the one that matches.
  for (const TDetalle& d : dueno.Detalles())
    if (d.item == &DeclaracionPaso()) return d;
  throw std::logic_error(dueno.Tabla() + ": no declara sus procesos");
}

double TProceso::CosteTotalPasos(const TConjuntoDetalle<TPaso>& procesos) {
  double coste = 0;
  for (int i = 0; i < procesos.GetCount(); ++i) coste += procesos.GetItem(i).CalcularCosteTotal();
  return coste;
}

// Steps with codes 4, 7 and 4 are refused at the third, because the set already holds 4. Two steps
// left at code 0 count as a repeat too. Both stock lists are held to the same limit and share one
// message.
void TProceso::ComprobarPasos(const TConjuntoDetalle<TPaso>& procesos, std::string_view documento) {
  std::set<std::int32_t> vistos;
  for (int i = 0; i < procesos.GetCount(); ++i) {
    const TProceso* p = &procesos.GetItem(i);
    const std::int32_t codigo = p->Datos().ProcesoFabricacion;
    if (!vistos.insert(codigo).second)
      throw std::runtime_error(std::string(documento) + " incluye el proceso " + Texto(codigo) + " más de una vez.");
    if (p->FLineasMateriaPrima.GetCount() > kMaximoLineas || p->FLineasFormula.GetCount() > kMaximoLineas)
      throw std::runtime_error("El proceso " + Texto(codigo) + " tiene más de " + Texto(kMaximoLineas) +
                               " líneas de materia prima.");
  }
}

// --- Loading -------------------------------------------------------------------------------

TProceso::TProceso() = default;

TProceso::~TProceso() = default;

TLecturaLineasStock& TProceso::Lectura(TIBCustomStatement& fila) {
  // Creates a reader without a page when LeerFilaPaso has not opened one; otherwise all line rows
  // of the step share the open one.
  if (!FLectura) FLectura = std::make_unique<TLecturaLineasStock>(fila, nullptr);
  return *FLectura;
}

void TProceso::LeerFilaPaso(TIBCustomStatement& fila, TTablaCoste tabla, TPaginaDocumentos* pagina) {
  // Replaces any reader left from an earlier load, so no state from it reaches the new step's
  // lines.
  FLectura = std::make_unique<TLecturaLineasStock>(fila, pagina);
  LeerDeDataSet(fila);
  DeclaracionPaso().Leer(*this, fila, {}, static_cast<int>(tabla));
}

// Terminar must run while the reader still exists, and the cost is computed after it. That sum
// replaces the CosteTotal read from the step row.
void TProceso::TerminarLectura() {
  if (FLectura) {
    FLectura->Terminar();
    FLectura.reset();
  }
  CalcularCosteTotal();
}

// The join returns one row per property value, so a line with three values arrives as three rows.
// Only the first fills the line's own fields; every row goes to the reader, which gathers the
// values.
void TProceso::LeerMateriaPrima(TProceso* paso, TLineaMateriaPrima& linea, TIBCustomStatement& fila, bool primera) {
  TLecturaLineasStock& lectura = paso->Lectura(fila);
  if (primera) {
    // Numbered as NuevaLineaMateriaPrima numbers it, whatever the row held.
    ComprobarCodigo(paso->Datos().ProcesoFabricacion);
    linea.SetProceso(paso);
    linea.SetParte(paso->FParte);
    linea.Datos().NumLin = NumeroLinea(paso->Datos().ProcesoFabricacion, paso->FLineasMateriaPrima.GetCount());
    linea.LeerFilaProceso(fila, lectura.Pagina());
  }
  lectura.Leer(linea, fila, primera, TValoresLinea::Stock);
}

// Works as LeerMateriaPrima does, but sets no report, and its values are read as those of a
// formula.
void TProceso::LeerLineaFormula(TProceso* paso, TLineaFormula& linea, TIBCustomStatement& fila, bool primera) {
  TLecturaLineasStock& lectura = paso->Lectura(fila);
  if (primera) {
    ComprobarCodigo(paso->Datos().ProcesoFabricacion);
    linea.SetProceso(paso);
    linea.Datos().NumLin = NumeroLinea(paso->Datos().ProcesoFabricacion, paso->FLineasFormula.GetCount());
    linea.LeerFila(fila);
  }
  lectura.Leer(linea, fila, primera, TValoresLinea::Formula);
}

// The first-row flag is ignored: every row is read as a whole line. Tabla depends on the step's
// owner, which must already be set here.
template <class L>
void TProceso::LeerCoste(TProceso* paso, L& linea, TIBCustomStatement& fila, bool) {
  linea.SetProceso(paso);
  TLecturaLineasStock& lectura = paso->Lectura(fila);
  linea.LeerFila(fila, paso->Tabla(), lectura.Privada(), lectura.Pagina());
}
