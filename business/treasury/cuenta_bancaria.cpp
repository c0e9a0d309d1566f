/*
 * Maps a bank account to its table, loads it by its full key and saves its IBAN and check digits.
 * Entity and branch come from the owning bank, so an account needs one before it can be read or
 * written.
 */
#include "business/treasury/cuenta_bancaria.h"

#include <stdexcept>

#include "business/treasury/banco.h"

const TRegistro<TCuentaBancaria>& TCuentaBancaria::Declaracion() {
  using D = TDatosCuentaBancaria;
  using C = TCuentaBancaria;
  static const auto d =
      TRegistro<C>({.nombre = "Cuenta Bancaria", .codigoEntidad = "CTABAN"}, "CUENTABANCARIA")
          .ClaveEntera("ENTIDAD", [](auto& c) -> auto& { return c.Banco().Datos().Entidad; }).SoloEscritura()
          .ClaveEntera("SUCURSAL", [](auto& c) -> auto& { return c.Banco().Datos().Sucursal; }).SoloEscritura()
          .ClaveEntera("CUENTA_", &D::Cuenta).Opcional()
          .Propia("DC", TTipoColumna::Entero,
                  [](C& c, const TValorCampo& v) { c.Datos().Dc = static_cast<std::int32_t>(EnteroDeValor(v)); },
                  [](const C& c) { return TValorCampo(std::int64_t{static_cast<std::int16_t>(c.Datos().Dc)}); })
          .Opcional()
          .Texto("CTACONTABLE", &D::CtaContable).Opcional().Alias("CTACONTABLE1")
          .FlagSN("PROPIA", &D::Propia).Opcional()
          .Texto("IBAN", &D::Iban).Opcional();
  return d;
}

TBanco& TCuentaBancaria::Banco() const {
  // Fails with a clear error where a missing bank would otherwise be a null dereference.
  if (FBanco == nullptr) throw std::logic_error("Cuenta Bancaria: la cuenta no tiene banco");
  return *FBanco;
}

int TCuentaBancaria::Consultar(TIBQuery& query) {
  query.Close();
  query.SQL().Clear();
  query.SQL().Add("SELECT ENTIDAD, SUCURSAL, CUENTA_, DC, CTACONTABLE, PROPIA, IBAN");
  query.SQL().Add("FROM CUENTABANCARIA");
  query.SQL().Add("WHERE ENTIDAD=:ENTIDAD AND SUCURSAL=:SUCURSAL AND CUENTA_=:CUENTA_");
  query.ParamByName("ENTIDAD").SetAsInteger(Banco().Datos().Entidad);
  query.ParamByName("SUCURSAL").SetAsInteger(Banco().Datos().Sucursal);
  // Passed as a double because a ten-digit account number can exceed a 32-bit integer.
  query.ParamByName("CUENTA_").SetAsDouble(Datos().Cuenta);
  return LeerPrimeraFila(query);
}

int TCuentaBancaria::GuardarIban(TIBSQL& sql) {
  sql.Close();
  sql.SQL().Clear();
  sql.SQL().Add("UPDATE CUENTABANCARIA SET IBAN=:IBAN, DC=:DC ");
  sql.SQL().Add("WHERE ENTIDAD=:ENTIDAD AND SUCURSAL=:SUCURSAL AND CUENTA_=:CUENTA_");
  Declaracion().Enlazar(*this, sql);
  // Set after Enlazar so that this value is the one sent: the declaration cuts DC to 16 bits,
  // where 70000 would become 4464.
  sql.ParamByName("DC").SetAsInteger(Datos().Dc);
  sql.ExecQuery();
  const int filas = static_cast<int>(sql.RowsAffected());
  sql.Close();
  MarcarCargado();
  return filas;
}
