/*
 * Maps a voucher to its VALE row, renews its defaults when it is cleared and limits the numbers it
 * may take.
 */
#include "business/pos/vale.h"

#include <stdexcept>

#include "platform/rtl/clock.h"
#include "platform/rtl/datetime.h"

const TRegistro<TVale>& TVale::Declaracion() {
  using D = TDatosVale;
  // CAJA_ is stored in the voucher's own TCaja; the generic lambda serves constant and modifiable
  // vouchers alike.
  static const auto d = TRegistro<TVale>({.nombre = "Vale", .codigoEntidad = "VALE"}, "VALE")
                            .ClaveEntera("VALE_", &D::Vale)
                            .Doble("IMPORTE", &D::Importe)
                            .Fecha("FECHAEXPED", &D::FechaExped)
                            .FechaHora("FECHACANCELACION", &D::FechaCancelacion).SoloLectura()
                            .FechaHora("CADUCIDAD", &D::Caducidad).SoloLectura()
                            .Entero("CLIENTE_", &D::Cliente)
                            .Entero("CAJA_", [](auto& v) -> auto& { return v.GetCaja().Datos().Caja; })
                            .FlagSN("SINCRONIZADO", &D::Sincronizado)
                            .FechaHora("TIMEUPDATE", &D::TimeUpdate)
                            .Entero("DELEGACION", &D::Delegacion)
                            .Texto("OBSERVACIONES", &D::Observaciones);
  return d;
}

TVale::TVale() { Datos().TimeUpdate = RelojActual().Now(); }

// The branch is saved before the base class clears the data and put back afterwards.
void TVale::Limpiar() {
  const std::int32_t delegacion = Datos().Delegacion;
  TObjetoDeclarado::Limpiar();
  Datos().Delegacion = delegacion;
}

// The register is a separate member outside TDatosVale, so it is cleared here.
void TVale::TrasLimpiar() {
  Datos().TimeUpdate = RelojActual().Now();
  FCaja.Limpiar();
}

TVariant TVale::NuevoCodigo(TIBQuery& query) {
  const std::int64_t numero = TObjetoGestion::NuevoCodigo(query).AsInt64();
  // 9999 itself is still given out; 10000 raises.
  if (numero > kUltimoNumero) throw std::runtime_error(kSinNumeros);
  return TVariant(numero);
}
