// The columns that customers and suppliers (and their prospects) store alike,
// declared once:
// - Vendedor: the seller's code, NULL when empty or "0";
// - CuentaUnida: a bank account's ENTIDAD and SUCURSAL (of its bank), both NULL
//   when both are 0, both written when either is not, and its number, NULL when
//   0; written only (the account and its bank read their own columns);
// - CuentaSeparada: the same columns of a second account, each NULL when 0 on
//   its own, read into the account and its bank;
// - Intrastat and ControlRiesgo: the intrastat codes (text NULL when empty,
//   integers NULL when 0) and the two risk-control letters, members of D named
//   alike in every party; LeerControlRiesgo is their reading rule.
// - NombreLeido: a PROVINCIA or PAIS column read into the holder's own text and
//   written from the embedded object's name.
// Each helper returns the register with its last column current, for options.
// ActualizarImportes writes a party's balance columns alone; SumarImportes adds
// to them.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

#include "business/core/objeto_gestion.h"
#include "platform/db/ibx.h"

namespace columnas_tercero {

// `vendedor(o)` gives the seller object.
template <class T, class FVendedor>
TRegistro<T>& Vendedor(TRegistro<T>& r, std::string columna, FVendedor vendedor) {
  return r.Propia(std::move(columna), TTipoColumna::Codigo,
                  [vendedor](T& o, const TValorCampo& v) { vendedor(o).DatosUsuario().Vendedor = TextoDeValor(v); },
                  [vendedor](const T& o) {
                    const std::string& codigo = vendedor(o).DatosUsuario().Vendedor;
                    return codigo.empty() || codigo == "0" ? TValorCampo() : TValorCampo(codigo);
                  });
}

// `banco(o)` and `cuenta(o)` give the account's bank and the account.
template <class T, class FBanco, class FCuenta>
TRegistro<T>& CuentaUnida(TRegistro<T>& r, FBanco banco, FCuenta cuenta) {
  auto clave = [banco](bool entidad) {
    return [banco, entidad](const T& o) {
      const auto& d = banco(o).Datos();
      if (d.Entidad == 0 && d.Sucursal == 0) return TValorCampo();
      return TValorCampo(std::int64_t{entidad ? d.Entidad : d.Sucursal});
    };
  };
  auto nada = [](T&, const TValorCampo&) {};
  return r.Propia("ENTIDAD", TTipoColumna::Entero, nada, clave(true)).SoloEscritura()
      .Propia("SUCURSAL", TTipoColumna::Entero, nada, clave(false)).SoloEscritura()
      .Propia("CUENTA_", TTipoColumna::CodigoEntero, nada,
              [cuenta](const T& o) { return declaracion_detail::AValor(cuenta(o).Datos().Cuenta, TTipoColumna::CodigoEntero); })
      .SoloEscritura();
}

template <class T, class FBanco, class FCuenta>
TRegistro<T>& CuentaSeparada(TRegistro<T>& r, const std::string& sufijo, FBanco banco, FCuenta cuenta) {
  return r.CodigoEntero("ENTIDAD" + sufijo, [banco](auto& o) -> auto& { return banco(o).Datos().Entidad; }).Opcional()
      .CodigoEntero("SUCURSAL" + sufijo, [banco](auto& o) -> auto& { return banco(o).Datos().Sucursal; }).Opcional()
      .CodigoEntero("CUENTA" + sufijo, [cuenta](auto& o) -> auto& { return cuenta(o).Datos().Cuenta; }).Opcional();
}

template <class T, class D>
TRegistro<T>& Intrastat(TRegistro<T>& r) {
  return r.Codigo("INTST_CONDICIONES_", &D::IntstCondiciones).Opcional()
      .CodigoEntero("INTST_NATURALEZA_", &D::IntstNaturaleza).Opcional()
      .CodigoEntero("INTST_TRANSPORTE_", &D::IntstTransporte).Opcional()
      .CodigoEntero("INTST_PUERTO_", &D::IntstPuerto).Opcional()
      .CodigoEntero("INTST_REG_", &D::IntstReg).Opcional();
}

template <class T, class D>
TRegistro<T>& ControlRiesgo(TRegistro<T>& r) {
  return r.Letra("CONTROL_RIESGO", &D::ControlRiesgo).Opcional().Letra("CONTROL_RIESGO_EN", &D::ControlRiesgoEn).Opcional();
}

// After the columns are read: a NULL CONTROL_RIESGO means 'N' and 'F', whatever
// CONTROL_RIESGO_EN holds.
inline void LeerControlRiesgo(TIBCustomStatement& dataset, char& controlRiesgo, char& controlRiesgoEn) {
  const TField* campo = dataset.FindField("CONTROL_RIESGO");
  if (campo == nullptr || !campo->IsNull()) return;
  controlRiesgo = 'N';
  controlRiesgoEn = 'F';
}

// `texto(o)` is the holder's own text, `nombre(o)` the embedded object's name.
template <class T, class FTexto, class FNombre>
TRegistro<T>& NombreLeido(TRegistro<T>& r, std::string columna, FTexto texto, FNombre nombre) {
  return r.Propia(std::move(columna), TTipoColumna::Texto, [texto](T& o, const TValorCampo& v) { texto(o) = TextoDeValor(v); },
                  [nombre](const T& o) { return TValorCampo(nombre(o)); });
}

// "UPDATE <table> SET <column> = :<column>, … WHERE <key> = :<key>" with the
// party's key and the amounts given; returns the rows updated.
inline int ActualizarImportes(TIBSQL& sql, const TObjetoGestion& tercero,
                              std::initializer_list<std::pair<const char*, double>> importes) {
  const std::string& clave = tercero.Identidad().columnaClave;
  std::string sets;
  for (const auto& [columna, importe] : importes) sets += (sets.empty() ? "" : ", ") + std::string(columna) + " = :" + columna;
  sql.Close();
  sql.SQL().SetText("UPDATE " + tercero.Identidad().tabla + " SET " + sets + " WHERE " + clave + " = :" + clave);
  tercero.Declaracion().Enlazar(tercero, sql);
  for (const auto& [columna, importe] : importes) sql.ParamByName(columna).SetAsDouble(importe);
  return EjecutarSentencia(sql);
}

// Adds `debe` and `haber` to the party's stored DEBE and HABER in one statement
// (a NULL counting as 0), SALDO becoming the new DEBE - HABER, or HABER - DEBE
// with `saldoAlHaber` (a supplier's); `datos` (the party's Debe, Haber and
// Saldo) take the three stored values when the row exists. Two callers adding
// to one party at once both count (the second waits for, or fails on, the
// first's row lock). Returns the rows updated.
template <class D>
int SumarImportes(TIBSQL& sql, const TObjetoGestion& tercero, double debe, double haber, bool saldoAlHaber, D& datos) {
  // Every right-hand side reads the row as it was.
  const std::string& clave = tercero.Identidad().columnaClave;
  const char* saldo = saldoAlHaber ? "COALESCE(HABER, 0) + :HABER - COALESCE(DEBE, 0) - :DEBE"
                                   : "COALESCE(DEBE, 0) + :DEBE - COALESCE(HABER, 0) - :HABER";
  sql.Close();
  sql.SQL().SetText("UPDATE " + tercero.Identidad().tabla +
                    " SET DEBE = COALESCE(DEBE, 0) + :DEBE, HABER = COALESCE(HABER, 0) + :HABER, SALDO = " + saldo +
                    " WHERE " + clave + " = :" + clave + " RETURNING DEBE, HABER, SALDO");
  tercero.Declaracion().Enlazar(tercero, sql);
  sql.ParamByName("DEBE").SetAsDouble(debe);
  sql.ParamByName("HABER").SetAsDouble(haber);
  sql.ExecQuery();
  const int filas = static_cast<int>(sql.RowsAffected());
  if (filas > 0) {
    datos.Debe = sql.FieldByName("DEBE").AsDouble();
    datos.Haber = sql.FieldByName("HABER").AsDouble();
    datos.Saldo = sql.FieldByName("SALDO").AsDouble();
  }
  sql.Close();
  return filas;
}

}  // namespace columnas_tercero
