/*
 * Declares how a production formula is stored and supplies the steps that loading, numbering and
 * saving leave to the kind. The declaration covers the header, the process steps and the product
 * lines; loads, inserts and deletes of the product lines all go through that one declared detail.
 * The number must be settled before lines are inserted, since they are written under the key the
 * formula holds at that moment. The property values of the lines are outside the declared details
 * and are deleted here explicitly.
 */
#include "business/production/formula_fabricacion.h"

#include <stdexcept>

#include "business/core/ficheros.h"
#include "business/documents/numeracion.h"
#include "business/documents/pagina_documentos.h"
#include "business/documents/serie.h"
#include "business/lines/filas_linea_almacen.h"
#include "platform/rtl/clock.h"

namespace {

using F = TFormulaFabricacion;
using D = TDatosFormulaFabricacion;

TClaveFila Clave(const TFormulaFabricacion& f) { return {f.ClaveTipo(), f.ClaveSerie(), f.ClaveNumero()}; }

}  // namespace

const TRegistroDocumento<TFormulaFabricacion>& TFormulaFabricacion::Declaracion() {
  using T = TTipoColumna;
  static const auto d = [] {
    TRegistroDocumento<F> r({.nombre = "Fórmula fabricación", .codigoEntidad = "FORMUL"}, "FORMULAFABRICACION");
    // NUMLINEAS is read as stored but written as a fresh count of steps plus product lines: 2
    // steps and 3 lines write 5, whatever NumLineas holds. Reading COSTETOTAL fills both
    // CosteTotal and ImporteTotal, though only CosteTotal is written back.
    r.ClaveEntera("NUMERO_", &D::Numero)
        .ClaveEntera("SERIE_", [](auto& f) -> auto& { return f.GetSerie().Datos().Serie; })
        .FechaHora("FECHA", &D::Fecha)
        .Propia("NUMLINEAS", T::Entero,
                [](F& f, const TValorCampo& v) { f.Datos().NumLineas = static_cast<std::int32_t>(EnteroDeValor(v)); },
                [](const F& f) -> TValorCampo { return std::int64_t{f.Procesos().GetCount() + f.Lineas().GetCount()}; })
        .Texto("REFERENCIA", &D::Referencia)
        .Propia("COSTETOTAL", T::Doble,
                [](F& f, const TValorCampo& v) { f.Datos().CosteTotal = f.Datos().ImporteTotal = DobleDeValor(v); },
                [](const F& f) -> TValorCampo { return f.Datos().CosteTotal; })
        .Propia("OBSERVACIONES", T::Texto,
                [](F& f, const TValorCampo& v) { f.Datos().Observaciones = TextoDeValor(v); },
                [](const F& f) { return TextoONulo(f.Datos().Observaciones); })
        .Nombra([](F& f) -> TSerie& { return f.GetSerie(); });
    DeclararPasos(r, {"NUMERO_", "SERIE_"});
    // The product lines, the formula's rows of the table its steps' lines share,
    // numbered from 0, rewritten whole.
    r.Detalle(&F::Lineas, {"NUMERO_", "SERIE_"}, "NUM_LIN", TGuardadoDetalle::BorrarEInsertar)
        .Donde("TIPO_ <> 0")
        .DesdePosicion(0)
        .LecturaDetalle<TLineaFormula>(
            kSelectFilasFormula, "L", "L.NUM_LIN, V.RDB$DB_KEY",
            [](F* f, TLineaFormula& linea, TIBCustomStatement& fila, bool primera) {
              // The query gives one row for each value of a line's breakdown, so a line with three
              // values arrives as three rows. The inner function runs on the first of them only,
              // and the others just add their value.
              f->LeerFilaLineaStock(f->FLineas, linea, fila, primera, TValoresLinea::ProductoFormula,
                                    [f, &fila](TLineaFormula& l, TLecturaLineasStock&) {
                                      l.SetFormula(f);
                                      l.LeerFila(fila);
                                    });
            },
            [](F& f) { return f.TerminarLineasStock(); });
    return r;
  }();
  return d;
}

TFormulaFabricacion::TFormulaFabricacion() {
  D& d = Datos();
  d.Tipo = kTipoDocumento;
  d.Fecha = RelojActual().Now();
  SetClassName("TFormulaFabricacion");
  CrearFicheros("FICHERO_FORMULAFAB");
}

TFormulaFabricacion::~TFormulaFabricacion() = default;

std::string TFormulaFabricacion::GetDescripcion() const { return DescripcionNumerada("Fórmula de Fabricacion"); }

TLineaFormula& TFormulaFabricacion::NuevaLinea() {
  auto linea = std::make_unique<TLineaFormula>();
  linea->SetFormula(this);
  // The list owns the line; the reference returned is for the caller to fill in, not to keep
  // beyond the line's life in the list.
  return FLineas.Agregar(std::move(linea));
}

// --- Loading -------------------------------------------------------------------------------

const TDetalle& TFormulaFabricacion::DetalleLineas() {
  // The detail is recognised by the address of its item declaration, which tells it from the
  // steps' detail whatever their order in the registry.
  for (const TDetalle& d : Declaracion().Detalles())
    if (d.item == &TLineaFormula::Declaracion()) return d;
  throw std::logic_error("FORMULAFABRICACION: no declara sus líneas");
}

int TFormulaFabricacion::CargarLineasProducto(TIBQuery& query) {
  return FLineas.Cargar(query, DetalleLineas(), this, Declaracion().ValoresClave(*this), Variante());
}


// --- Totals and numbering ------------------------------------------------------------------

void TFormulaFabricacion::CalcularTotales(TIBQuery&) {
  // Both totals come from the cost of the steps alone, and are set before the product lines work
  // out their amounts.
  Datos().CosteTotal = Datos().ImporteTotal = TProceso::CosteTotalPasos(Procesos());
  for (const auto& l : FLineas) l->CalcularImportes();
}

TVariant TFormulaFabricacion::NuevoNumero(TIBQuery& query) {
  // The key is number plus series, so the series must be set before a number is sought; the same
  // number may exist in another series.
  Datos().Numero = PrimerNumeroLibre(
      query, {.tabla = "FORMULAFABRICACION", .columnaNumero = "NUMERO_", .columnaSerie = "SERIE_",
              .serie = ClaveSerie(), .tipo = std::nullopt, .suelo = 1});
  return TVariant(Datos().Numero);
}

// The returned value can be dropped because NuevoNumero has already stored the number in the
// formula's data.
void TFormulaFabricacion::Numerar(TIBQuery& query, TIBSQL&) { NuevoNumero(query); }

// --- Saving --------------------------------------------------------------------------------

int TFormulaFabricacion::InsertarLineas(TIBSQL& sql) {
  // Positions start at 0 as declared, so three lines are stored with NUM_LIN 0, 1 and 2.
  return FLineas.InsertarTodos(sql, DetalleLineas(), Declaracion().ValoresClave(*this), Variante());
}

int TFormulaFabricacion::EliminarFilasLineas(TIBSQL& sql) {
  // Both demands come before the delete, so a refusal leaves the stored rows untouched.
  ExigirTransaccionActiva(sql);
  ExigirLecturaCompleta();
  // No type filter is used: the value rows of all line types under this series and number go
  // together.
  return EliminarFilasDocumento(sql, TValorLinea::Declaracion().Tabla(static_cast<int>(TTablaValoresLinea::Formula)),
                                Clave(*this), false);
}

int TFormulaFabricacion::EliminarLineas(TIBSQL& sql) {
  // The value rows go first, while the lines they belong to are still stored; their count is not
  // part of the result.
  EliminarFilasLineas(sql);
  return FLineas.Eliminar(sql, DetalleLineas(), Declaracion().ValoresClave(*this), Variante(), false);
}
