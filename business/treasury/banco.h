// TBanco: a bank branch (table BANCO, keyed by the entity and branch numbers
// ENTIDAD and SUCURSAL; 0 and 0 mean no bank), with the list of the accounts
// registered at it (CUENTABANCARIA), which it owns and which point back to it.
// In the service a bank lives beside the account of a customer, supplier, payment
// method or invoice and is read from its holder's row.
//
// Reading takes each column only when the row has it, so a bank read from a
// customer's joined row takes the customer's DIRECCION, PROVINCIA, CTACONTABLE…
// (the first column of a repeated name) and the bank-only columns from its own
// part. PROVINCIA is the bank's own text; PROVINCIA_ and PAIS_ are the codes of
// the embedded province and country, written NULL when 0. The load by key then
// loads every account of the branch and the province and the country; insert and
// update then save the account list. Database errors reach the caller.
#pragma once

#include <cstdint>
#include <string>

#include "business/core/lista_propia.h"
#include "business/core/objeto_declarado.h"
#include "business/places/provincia_pais.h"
#include "business/treasury/cuenta_bancaria.h"

struct TDatosBanco {
  std::int32_t Entidad = 0;
  std::int32_t Sucursal = 0;
  std::string NombreEntidad;
  std::string NombreSucursal;
  std::string Direccion;
  std::string Poblacion;
  std::string Provincia;
  std::string Telefono;
  std::string Fax;
  std::string Email;
  std::string NombreContacto1;
  std::string CargoContacto1;
  std::string TelefonoContacto1;
  std::string EmailContacto1;
  std::string NombreContacto2;
  std::string CargoContacto2;
  std::string TelefonoContacto2;
  std::string EmailContacto2;
  std::int32_t IdCedenteCuaderno32 = 0;  // assignor of remittance norm 32
  std::string SufijoCuaderno19;
  std::string SufijoCuaderno58;
  std::string CtaContable;
  std::string Bic;
  std::int32_t CodigoAba = 0;
};

class TBanco : public TObjetoDeclarado<TBanco, TDatosBanco>, public TProvinciaPais {
 public:
  static const TRegistro<TBanco>& Declaracion();

  TBanco();
  ~TBanco() override;

  // A bank as `leido`'s read left it (a page's copy, pagina_objetos.h): Copiar,
  // then the province and country codes its row gave.
  TBanco& CopiarLeido(const TBanco& leido) {
    Copiar(leido);
    CopiarProvinciaPais(leido);
    return *this;
  }

  // Frees the accounts; returns how many there were.
  int LimpiarCuentas() { return FCuentas.Limpiar(); }
  // Replaces the list with the branch's accounts (only the company's own ones with
  // `soloPropias`) in number order; returns the rows read.
  int CargarCuentas(TIBQuery& query, bool soloPropias);
  // Deletes the branch's accounts that the list no longer holds, then inserts the
  // list's new accounts and updates its modified ones.
  void GuardarCuentas(TIBSQL& sql);
  // Writes BIC into the branch's row; returns the rows updated.
  int GuardarBic(TIBSQL& sql);

  int GetCountCuentas() const { return FCuentas.GetCount(); }
  // Raises std::out_of_range outside 0..GetCountCuentas()-1.
  TCuentaBancaria& GetCuenta(int index) const { return FCuentas.GetItem(index); }
  // Appends a new account of this branch and returns it.
  TCuentaBancaria& NuevaCuenta();

 protected:
  void TrasLimpiar() override;
  void TrasConsultar(TIBQuery& query) override;
  void TrasInsertar(TIBSQL& sql) override { GuardarCuentas(sql); }
  void TrasModificar(TIBSQL& sql) override { GuardarCuentas(sql); }

 private:
  TListaPropia<TCuentaBancaria> FCuentas;
};
