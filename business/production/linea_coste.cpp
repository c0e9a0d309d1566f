/*
 * Maps a cost line to its row in one of three tables and works out its amounts. The owner pointers
 * decide everything: which key is bound, which table is written and whether there is a sale side.
 * The inserts write the amounts as they stand, so the owner must be set and CalcularImportes run
 * beforehand. On loading, the shared columns are filled first and the concrete kind then reads its
 * operator, machine or item from the same row.
 */
#include "business/production/linea_coste.h"

#include "business/production/filas_linea_produccion.h"
#include "business/lines/linea_almacen.h"
#include "business/parties/cliente.h"
#include "business/production/formula_fabricacion.h"
#include "business/production/orden_reparacion.h"
#include "business/production/parte_fabricacion.h"
#include "business/production/proceso.h"
#include "business/production/trabajo_reparacion.h"

namespace {

using L = TLineaCoste;
using D = TDatosLineaCoste;
using R = DirectedDouble;
constexpr TTablaCoste P = TTablaCoste::Parte;
constexpr TTablaCoste F = TTablaCoste::Formula;
constexpr TTablaCoste T = TTablaCoste::Trabajo;

template <class M>
auto Fab(M TDatosFabricacion::*m) {
  return [m](auto& l) -> auto& { return l.Fabricacion().*m; };
}

// A rate read into the line and into its VAT type.
template <class Linea>
auto Tasa(double TDatosLineaCoste::*linea, double TDatosIva::*iva) {
  // CalcularImportes takes its rates from the VAT type, so the stored rate goes there too;
  // otherwise recomputing a loaded line would not use the rate it was saved with.
  return [linea, iva](Linea& l, const TValorCampo& v) { l.Datos().*linea = l.GetIva().Datos().*iva = DobleDeValor(v); };
}

}  // namespace

const TRegistro<TLineaCoste>& TLineaCoste::Columnas() {
  using C = TTipoColumna;
  using J = TTipoValorJSON;
  // Each Solo limits the column just before it to the tables named; a column without one belongs
  // to all three. The position of Solo in the chain therefore matters.
  static const auto f =
      TRegistro<L>::Fragmento()
          .Calculada("TIPO_", C::Entero, [](const L& l) { return l.ValorClave(2); }).Solo(P, T)
          .Calculada("SERIE_", C::Entero, [](const L& l) { return l.ValorClave(1); })
          .Calculada("NUMERO_", C::Entero, [](const L& l) { return l.ValorClave(0); })
          .Calculada("PROCESOFABRICACION_", C::Entero,
                     [](const L& l) {
                       // Without a process the column is bound as NULL rather than dereferencing
                       // the pointer.
                       return l.GetProceso() != nullptr
                                  ? TValorCampo(std::int64_t{l.GetProceso()->Datos().ProcesoFabricacion})
                                  : TValorCampo();
                     })
          .Solo(P, F)
          .Calculada("TRABAJO_", C::Entero,
                     [](const L& l) {
                       return l.GetTrabajo() != nullptr ? TValorCampo(std::int64_t{l.GetTrabajo()->Datos().Trabajo})
                                                        : TValorCampo();
                     })
          .Solo(T)
          .Entero("NUMLIN", Fab(&TDatosFabricacion::NumLinFormula)).Solo(T)
          .Doble("CANTIDAD", &D::Cantidad).Json("cantidad", J::Decimal)
          .Doble("COSTEUD", Fab(&TDatosFabricacion::CosteUd)).Json("coste_ud", J::Decimal)
          .Doble("COSTETOTAL", Fab(&TDatosFabricacion::CosteTotal)).Json("coste_total", J::Decimal)
          .Texto("COMENTARIO", &D::Comentario).Json("comentario", J::Texto)
          .FechaHoraCero("FECHA_CONSUMO", &D::FechaConsumo).Solo(T).Json("fecha_consumo", J::Fecha)
          .Doble("VENTAUD", &D::VentaUd).Solo(T).Json("venta_ud", J::Decimal)
          .Doble("VENTATOTAL", &D::VentaTotal).Solo(T).Json("venta_total", J::Decimal)
          .FlagSN("FACTURABLE", &D::Facturable).Solo(T).Json("facturable", J::Texto)
          .Texto("OBSERVACIONES", &D::Observaciones).Solo(T).Json("observaciones", J::Texto)
          .Doble("PORDTO", &D::PorDto).Solo(T).Json("por_dto", J::Decimal).Porcentaje()
          .Doble("BASE", &D::Base).Solo(T).Json("base", J::Decimal)
          // The VAT type the line was saved with: its code (NULL when 0) and rates.
          .Propia("IVA_", C::Entero,
                  [](L& l, const TValorCampo& v) { l.GetIva().Datos().Iva = static_cast<std::int32_t>(EnteroDeValor(v)); },
                  [](const L& l) {
                    const std::int32_t iva = l.GetIva().Datos().Iva;
                    return iva == 0 ? TValorCampo() : TValorCampo(std::int64_t{iva});
                  })
          .Solo(T)
          .Json("iva_", J::EnteroTexto)
          .Propia("IVA", C::Doble, Tasa<L>(&D::Iva, &TDatosIva::PorIva),
                  [](const L& l) -> TValorCampo { return l.Datos().Iva; })
          .Solo(T)
          .Json("por_iva", J::Decimal).Porcentaje()
          .Doble("IMPORTEIVA", &D::ImporteIva).Solo(T).Json("imp_iva", J::Decimal)
          .Propia("RECARGO", C::Doble, Tasa<L>(&D::Recargo, &TDatosIva::PorRec),
                  [](const L& l) -> TValorCampo { return l.Datos().Recargo; })
          .Solo(T)
          .Json("por_rec", J::Decimal).Porcentaje()
          .Doble("IMPORTERECARGO", &D::ImporteRecargo).Solo(T).Json("imp_rec", J::Decimal);
  return f;
}

TLineaCoste::TLineaCoste(std::unique_ptr<TDatosLineaCoste> datos) : FDatos(std::move(datos)) {}

TLineaCoste::~TLineaCoste() = default;

// The job is looked at first, then the process's report, then its formula, so a line with several
// owners set takes its key from the first of these. With no owner, a null document is passed on.
TValorCampo TLineaCoste::ValorClave(int columna) const {
  const TDocumento* documento = nullptr;
  if (FTrabajo != nullptr)
    documento = FTrabajo->GetOrden();
  else if (FProceso != nullptr && FProceso->GetParte() != nullptr)
    documento = FProceso->GetParte();
  else if (FProceso != nullptr)
    documento = FProceso->GetFormula();
  return TLineaAlmacen::ValorClave(documento, columna);
}

void TLineaCoste::CalcularImportes() { CalcularImportes(RoundingDirection::Nearest); }

// Worked example for a job line: quantity 2 at 50 with 10 percent discount gives a base of 100 -
// 10 = 90. VAT at 21 percent adds 18.9 and a surcharge of 5.2 percent adds 4.68, so VentaTotal is
// 113.58. Had the customer been exempt, it would be 90.
void TLineaCoste::CalcularImportes(RoundingDirection direccion) {
  TDatosLineaCoste& d = Datos();
  TDatosFabricacion& f = Fabricacion();
  f.CosteTotal = (R(d.Cantidad, direccion) * f.CosteUd).Value();
  // A process line carries cost only.
  if (FTrabajo == nullptr) return;
  // The rates are copied afresh on each call because the branches below may zero the line's own
  // copies. The VAT type keeps its values, so a later call with another customer starts from them
  // again.
  d.Iva = FIva.Datos().PorIva;
  d.Recargo = FIva.Datos().PorRec;
  R base = R(d.VentaUd, direccion) * d.Cantidad;
  base = base - base * d.PorDto / 100.0;
  d.Base = base.Value();
  // A job without a repair order has no customer to consult: VAT is then charged and the surcharge
  // is not.
  const TOrdenReparacion* orden = FTrabajo->GetOrden();
  const TDatosCliente* cliente = orden != nullptr ? &orden->GetCliente().Datos() : nullptr;
  if (cliente != nullptr && cliente->ExentoIva) {
    d.Iva = d.ImporteIva = d.Recargo = d.ImporteRecargo = 0;
  } else {
    d.ImporteIva = (base * d.Iva / 100.0).Value();
    // Either the customer or the order's series is enough to apply the surcharge. Otherwise the
    // rate is cleared along with the amount, so the row never shows a percentage that was not
    // charged.
    if ((cliente != nullptr && cliente->ConRecargo) || (orden != nullptr && orden->GetSerie().Datos().ConRecargo))
      d.ImporteRecargo = (base * d.Recargo / 100.0).Value();
    else
      d.Recargo = d.ImporteRecargo = 0;
  }
  d.VentaTotal = (base + d.ImporteIva + d.ImporteRecargo).Value();
}

// The table value doubles as the declaration's variant, so it selects both the table and the
// columns written.
int TLineaCoste::Escribir(TIBSQL& sql, TTablaCoste tabla) {
  return InsertarFila(sql, DeclaracionFila(), *this, static_cast<int>(tabla));
}

// The report is tested before the formula, the same order as in ValorClave, so the row's table and
// its key come from the same document.
int TLineaCoste::InsertarLineaProceso(TIBSQL& sql) {
  if (FProceso == nullptr) return 0;
  if (FProceso->GetParte() != nullptr) return Escribir(sql, P);
  if (FProceso->GetFormula() != nullptr) return Escribir(sql, F);
  return 0;
}

int TLineaCoste::InsertarLineaTrabajo(TIBSQL& sql) {
  if (FTrabajo == nullptr) return 0;
  return Escribir(sql, T);
}

// The table passed must be the one the row was selected from, since it decides which columns are
// read.
void TLineaCoste::LeerFila(TIBCustomStatement& fila, TTablaCoste tabla, TIBQuery& auxiliar, TPaginaObjetos* objetos) {
  DeclaracionFila().Leer(*this, fila, {}, static_cast<int>(tabla));
  LeerMaestro(fila, auxiliar, objetos);
}
