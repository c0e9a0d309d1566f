/*
 * Maps a formula line to its LINEAFORMULA row and computes its amounts. One declaration pairs the
 * columns with the line's fields, and both InsertarLineaFormula and LeerFila go through it.
 * ClaveFila takes the key from the line's formula or, failing that, from its process's formula, so
 * an owner must be set before an insert. The insert writes the amounts as they stand, so
 * CalcularImportes has to run first when the quantity, the price or the formula's cost has
 * changed.
 */
#include "business/production/linea_formula.h"

#include "business/production/formula_fabricacion.h"
#include "business/production/proceso.h"

namespace {

using L = TLineaFormula;

}  // namespace

const TRegistro<TLineaFormula>& TLineaFormula::Declaracion() {
  using C = TTipoColumna;
  using D = TDatosLineaFormula;
  static const auto d = [] {
    auto r = DeclararFilaProduccion<L>("Línea de fórmula", {{TFilaFormula::Formula, "LINEAFORMULA"}});
    r.Doble("DTO", &D::Dto).Json("por_dto", TTipoValorJSON::Decimal).Porcentaje()
        .Propia("PRECIOCOSTE", C::Doble, [](L& l, const TValorCampo& v) { l.Datos().PrecioCoste = DobleDeValor(v); },
                [](const L& l) -> TValorCampo {
                  return l.GetFormula() != nullptr ? l.Datos().PrecioCoste : l.GetArticulo().Datos().PrecioCoste;
                })
        .Doble("IMPORTETOTAL", &D::ImporteTotal)
        .Doble("IMPORTETASAS", &D::ImporteTasas).Json("imp_tasas", TTipoValorJSON::Decimal)
        .Calculada("PROCESOFABRICACION_", C::Entero,
                   [](const L& l) {
                     return l.GetFormula() == nullptr && l.GetProceso() != nullptr
                                ? TValorCampo(std::int64_t{l.GetProceso()->Datos().ProcesoFabricacion})
                                : TValorCampo();
                   })
        .Doble("IMPUTACIONCOSTE", &D::ImputacionCoste);
    return r;
  }();
  return d;
}

TLineaFormula::TLineaFormula() : TLineaVenta(std::make_unique<TDatosLineaFormula>()) {}

TLineaFormula::~TLineaFormula() = default;

TClaveFila TLineaFormula::ClaveFila() const {
  const TFormulaFabricacion* formula = FFormula;
  if (formula == nullptr && FProceso != nullptr) formula = FProceso->GetFormula();
  if (formula == nullptr) LineaSinDocumento();
  return {FFormula != nullptr ? 1 : 0, formula->ClaveSerie(), formula->ClaveNumero()};
}

void TLineaFormula::CalcularImportes() {
  TDatosLineaFormula& d = Datos();
  d.ImporteTotal = FactorStock(GetArticulo()) * d.Cantidad * d.Precio;
  d.CosteTotal = d.ImporteTotal;
  // A product takes its share of the formula's cost per unit: with a cost of 200, 25 percent and
  // quantity 10, 200 * 25 / 100 / 10 gives 5. The test keeps a quantity of 0 from dividing.
  if (FFormula != nullptr)
    d.PrecioCoste = d.Cantidad == 0 ? 0 : FFormula->Datos().CosteTotal * d.ImputacionCoste / 100 / d.Cantidad;
}

int TLineaFormula::InsertarLineaFormula(TIBSQL& sql) {
  // Called only for its check: a line without a formula stops here, before a row is written.
  ClaveFila();
  const int filas = InsertarFila(sql, Declaracion(), *this, static_cast<int>(TFilaFormula::Formula));
  TrasInsertar(sql);
  return filas;
}

int TLineaFormula::TrasInsertar(TIBSQL& sql) {
  return InsertarValoresFila(sql, GetArticulo(), TTablaValoresLinea::Formula, ClaveFila(), Datos().NumLin);
}

void TLineaFormula::LeerFila(TIBCustomStatement& fila) {
  Declaracion().Leer(*this, fila, {}, static_cast<int>(TFilaFormula::Formula));
  TDatosLineaFormula& d = Datos();
  // Declaracion writes a process line's PRECIOCOSTE from the article, so the value read has to
  // reach it too.
  GetArticulo().Datos().PrecioCoste = d.PrecioCoste;
  d.CosteTotal = d.ImporteTotal;
  CodigoVendedor().assign(1, '0');  // no seller
}

// The outer join keeps lines without property values, and repeats a line once for each value it
// has.
const char* const kSelectFilasFormula =
    "SELECT L.*, V.PROPIEDAD_, V.DESGLOSE_, V.VALOR_, V.VALOR_LIN FROM LINEAFORMULA L "
    "LEFT OUTER JOIN VAL_PROP_LIN_FRM V ON (L.TIPO_=V.TIPO_ AND L.SERIE_=V.SERIE_ AND L.NUMERO_=V.NUMERO_ AND "
    "L.NUM_LIN=V.NUM_LIN) ";
