/*
 * Maps a bank branch to its table and keeps its account list in step with the database. Loading by
 * key fills the list with all the branch's accounts, then loads the province and country. Saving
 * treats the list as the full truth: stored accounts missing from it are deleted before new and
 * modified ones are written.
 */
#include "business/treasury/banco.h"

#include "business/core/consulta.h"
#include "business/places/columnas_direccion.h"

const TRegistro<TBanco>& TBanco::Declaracion() {
  using D = TDatosBanco;
  // A lambda builds the declaration because the province and country columns are added by a helper
  // that takes the finished registry, which cannot be part of the chained calls.
  static const auto d = [] {
    TRegistro<TBanco> r({.nombre = "Banco", .codigoEntidad = "BANCO"}, "BANCO");
    r.ClaveEntera("ENTIDAD", &D::Entidad).Opcional()
        .ClaveEntera("SUCURSAL", &D::Sucursal).Opcional()
        .Texto("NOMBREENTIDAD", &D::NombreEntidad).Opcional().EsDescripcion()
        .Texto("NOMBRESUCURSAL", &D::NombreSucursal).Opcional()
        .Texto("DIRECCION", &D::Direccion).Opcional()
        .Texto("POBLACION", &D::Poblacion).Opcional()
        .Texto("PROVINCIA", &D::Provincia).Opcional()
        .Texto("TELEFONO", &D::Telefono).Opcional()
        .Texto("FAX", &D::Fax).Opcional()
        .Texto("EMAIL", &D::Email).Opcional()
        .Texto("NOMBRECONTACTO1", &D::NombreContacto1).Opcional()
        .Texto("CARGOCONTACTO1", &D::CargoContacto1).Opcional()
        .Texto("TELEFONOCONTACTO1", &D::TelefonoContacto1).Opcional()
        .Texto("EMAILCONTACTO1", &D::EmailContacto1).Opcional()
        .Texto("NOMBRECONTACTO2", &D::NombreContacto2).Opcional()
        .Texto("CARGOCONTACTO2", &D::CargoContacto2).Opcional()
        .Texto("TELEFONOCONTACTO2", &D::TelefonoContacto2).Opcional()
        .Texto("EMAILCONTACTO2", &D::EmailContacto2).Opcional()
        .Entero("IDCEDENTECUADERNO32", &D::IdCedenteCuaderno32).Opcional()
        .Texto("SUFIJOCUADERNO19", &D::SufijoCuaderno19).Opcional()
        .Texto("SUFIJOCUADERNO58", &D::SufijoCuaderno58).Opcional()
        .Texto("CTACONTABLE", &D::CtaContable).Opcional()
        .Texto("BIC", &D::Bic).Opcional()
        .Entero("CODIGO_ABA", &D::CodigoAba).Opcional();
    columnas_direccion::Codigos(r);
    return r;
  }();
  return d;
}

TBanco::TBanco() = default;

TBanco::~TBanco() = default;

void TBanco::TrasLimpiar() {
  LimpiarCuentas();
  LimpiarProvinciaPais();
}

void TBanco::TrasConsultar(TIBQuery& query) {
  // All accounts are loaded, not just the company's own, because GuardarCuentas deletes whatever
  // the list lacks. A list loaded with soloPropias must therefore not be followed by a save of the
  // bank.
  CargarCuentas(query, false);
  GetProvincia().Consultar(query);
  GetPais().Consultar(query);
}

TCuentaBancaria& TBanco::NuevaCuenta() { return FCuentas.Agregar(std::make_unique<TCuentaBancaria>(this)); }

int TBanco::CargarCuentas(TIBQuery& query, bool soloPropias) {
  LimpiarCuentas();
  // The join with BANCO means that accounts are returned only if the branch itself has a row.
  TConsulta("SELECT C.ENTIDAD, C.SUCURSAL, C.CUENTA_, C.DC, C.CTACONTABLE, C.PROPIA, C.IBAN")
      .Linea("FROM CUENTABANCARIA C JOIN BANCO B ON C.ENTIDAD=B.ENTIDAD AND C.SUCURSAL=B.SUCURSAL")
      .Linea("WHERE C.ENTIDAD=:? AND C.SUCURSAL=:?",
             {TValorSQL::Entero(Datos().Entidad), TValorSQL::Entero(Datos().Sucursal)})
      .Si(soloPropias, "AND C.PROPIA='S'")
      .Linea("ORDER BY C.ENTIDAD ASC, C.SUCURSAL ASC, C.CUENTA_ ASC")
      .Abrir(query);
  // Each account is created with this bank as its owner, which supplies the entity and branch
  // numbers that the account does not read from the row.
  for (; !query.Eof(); query.Next()) NuevaCuenta().LeerDeDataSet(query);
  query.Close();
  return GetCountCuentas();
}

void TBanco::GuardarCuentas(TIBSQL& sql) {
  // The kept numbers as the account's own writes store them (fraction cut).
  const TDeclaracion& declaracion = TCuentaBancaria::Declaracion();
  const TColumna& cuenta = *declaracion.Columna("CUENTA_");
  std::vector<TValorSQL> guardadas;
  for (const auto& c : FCuentas) guardadas.push_back({cuenta.escribir(*c), cuenta.tipo});
  TConsulta borrado;
  borrado.Linea("DELETE FROM CUENTABANCARIA WHERE ENTIDAD=:? AND SUCURSAL=:?",
                {TValorSQL::Entero(Datos().Entidad), TValorSQL::Entero(Datos().Sucursal)});
  // With an empty list the condition is left out, as NOT IN needs at least one value, and every
  // account of the branch is deleted.
  if (!guardadas.empty()) borrado.Lista("AND CUENTA_ NOT IN (", guardadas, ")");
  borrado.Ejecutar(sql);
  sql.Close();
  for (const auto& c : FCuentas) {
    // Unchanged accounts need no statement; their numbers in the list above already kept them from
    // deletion.
    if (c->GetNuevo())
      c->Insertar(sql);
    else if (c->GetModificado())
      c->Modificar(sql);
  }
}

int TBanco::GuardarBic(TIBSQL& sql) {
  const int filas = Ejecutar(sql, "UPDATE BANCO SET BIC=:BIC WHERE ENTIDAD=:ENTIDAD AND SUCURSAL=:SUCURSAL");
  // The bank is marked as loaded even if no row was updated, so the returned count is what tells
  // whether the branch exists.
  MarcarCargado();
  return filas;
}
