/*
 * Ties a payment method to its FORMAPAGO row and to the two accounts it owns, each with its own
 * bank. The declaration's lambdas write the account columns straight into those objects, so one
 * row fills the method, both accounts and both banks. The hooks do what the columns cannot:
 * clearing empties the four objects, reading settles the instalments of a point-of-sale method,
 * and copying carries the accounts over.
 */
#include "business/treasury/forma_pago.h"

#include <string>

namespace {

using F = TFormaPago;

TValorCampo NuloSiCero(std::int64_t v) { return v == 0 ? TValorCampo() : TValorCampo(v); }

// ENTIDAD_<lado>, SUCURSAL_<lado> and CUENTA_<lado>: the keys of an account's bank
// and its number.
template <class Cuenta>
void ColumnasCuenta(TRegistro<F>& r, const std::string& lado, Cuenta cuenta) {
  // ENTIDAD is declared ahead of SUCURSAL because a NULL here clears the whole bank, and that
  // would wipe a branch set before it.
  r.Propia("ENTIDAD_" + lado, TTipoColumna::Entero,
           [cuenta](F& f, const TValorCampo& v) {
             TBanco& banco = cuenta(f).Banco();
             if (EsNulo(v))
               banco.Limpiar();
             else
               banco.Datos().Entidad = static_cast<std::int32_t>(EnteroDeValor(v));
           },
           [cuenta](const F& f) { return NuloSiCero(cuenta(f).Banco().Datos().Entidad); })
      .NuloSiAusente()
      .Propia("SUCURSAL_" + lado, TTipoColumna::Entero,
              [cuenta](F& f, const TValorCampo& v) {
                if (!EsNulo(v)) cuenta(f).Banco().Datos().Sucursal = static_cast<std::int32_t>(EnteroDeValor(v));
              },
              [cuenta](const F& f) { return NuloSiCero(cuenta(f).Banco().Datos().Sucursal); })
      .Opcional()
      .Propia("CUENTA_" + lado, TTipoColumna::Entero,
              [cuenta](F& f, const TValorCampo& v) {
                TCuentaBancaria& c = cuenta(f);
                if (EsNulo(v))
                  c.Limpiar();
                else
                  c.Datos().Cuenta = DobleDeValor(v);
              },
              [cuenta](const F& f) {
                // A double holds whole numbers exactly up to 2^53, so a ten-digit account number
                // comes back unchanged from the cast.
                const double numero = cuenta(f).Datos().Cuenta;
                return numero == 0 ? TValorCampo() : TValorCampo(static_cast<std::int64_t>(numero));
              })
      .NuloSiAusente();
}

}  // namespace

const TRegistro<TFormaPago>& TFormaPago::Declaracion() {
  using D = TDatosFormaPago;
  // Built once, on the first call; the lambda is there so that loops can add columns before the
  // record becomes const.
  static const auto d = [] {
    TRegistro<F> r({.nombre = "Forma Pago", .codigoEntidad = "FRMPAG"}, "FORMAPAGO");
    r.ClaveEntera("FORMAPAGO_", &D::FormaPago).Opcional()
        .Texto("DESCRIPCION", &D::Descripcion).Opcional().EsDescripcion()
        .Entero("NVENCIMIENTOS", &D::NVencimientos).Opcional()
        .Texto("TIPOPAGO", &D::TipoPago).Opcional()
        .Letra("TIPOIMPORTES", &D::TipoImportes).Opcional()
        .Letra("VTOS_AL_FRA", &D::VtosAlFra).Opcional()
        .Letra("ESTADORECIBOS", &D::EstadoRecibos).Opcional();
    // Index 0 gives column DIA1 and Dia[0]. The lambda captures i by value because it outlives the
    // loop.
    for (std::size_t i = 0; i < 6; ++i)
      r.Entero("DIA" + std::to_string(i + 1), [i](auto& f) -> auto& { return f.Datos().Dia[i]; }).Opcional();
    for (std::size_t i = 0; i < 6; ++i)
      r.Entero("POR" + std::to_string(i + 1), [i](auto& f) -> auto& { return f.Datos().Por[i]; }).Opcional();
    ColumnasCuenta(r, "PAGO", [](auto& f) -> auto& { return f.GetCuentaPago(); });
    ColumnasCuenta(r, "COBRO", [](auto& f) -> auto& { return f.GetCuentaCobro(); });
    r.Propia("TPV", TTipoColumna::Entero, [](F& f, const TValorCampo& v) { f.Datos().Tpv = EnteroDeValor(v) != 0; },
             [](const F& f) { return TValorCampo(std::int64_t{f.Datos().Tpv ? 1 : 0}); })
        .Opcional()
        .Codigo("CTACONTABLE", &D::CtaContable).Opcional();
    return r;
  }();
  return d;
}

TFormaPago::TFormaPago() { Datos().TipoPago.clear(); }

TFormaPago::~TFormaPago() = default;

void TFormaPago::TrasLimpiar() {
  FCuentaPago.Limpiar();
  FBancoPago.Limpiar();
  FCuentaCobro.Limpiar();
  FBancoCobro.Limpiar();
}

void TFormaPago::TrasLeer(TIBCustomStatement&) {
  // Runs once the columns are in, since it needs both: TPV 1 with NVENCIMIENTOS 3 leaves 0
  // instalments.
  if (Datos().Tpv) Datos().NVencimientos = 0;
}

TFormaPago& TFormaPago::Copiar(const TFormaPago& origen) {
  // Set aside before the base copy and put back after it, so this method keeps its own flag
  // whatever the source holds.
  const bool tpv = Datos().Tpv;
  TObjetoDeclarado::Copiar(origen);
  Datos().Tpv = tpv;
  return *this;
}

void TFormaPago::CopiarObjetos(const TFormaPago& origen) {
  FCuentaPago.Copiar(origen.FCuentaPago);
  FCuentaCobro.Copiar(origen.FCuentaCobro);
}
