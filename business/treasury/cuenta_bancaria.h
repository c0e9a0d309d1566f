// TCuentaBancaria: a bank account (table CUENTABANCARIA, keyed by its bank's
// ENTIDAD and SUCURSAL and the account number CUENTA_). The account points to the
// TBanco whose keys complete its own; whoever creates the account creates the bank
// beside it (payment methods, customers, suppliers, invoices), or the account
// belongs to its bank's list. Every operation that touches the table needs the
// bank set (std::logic_error otherwise).
//
// The number is held as a double and stored as a 64-bit integer, its fraction cut
// toward zero by every write; the load looks it up as held, so a number with a
// fraction finds no account. The check digits DC are cut to 16 bits by the insert
// and the update, written whole by GuardarIban. Reading takes each column only
// when the row has it, the ledger account from CTACONTABLE1 before CTACONTABLE
// (the name a joined row gives a repeated column); ENTIDAD and SUCURSAL belong to
// the bank and are not read here. PROPIA is true for exactly "S".
#pragma once

#include <cstdint>
#include <string>

#include "business/core/objeto_declarado.h"

class TBanco;

struct TDatosCuentaBancaria {
  std::int32_t Dc = 0;
  double Cuenta = 0;
  std::string CtaContable;
  bool Propia = false;  // an account of the company itself
  std::string Iban;
};

class TCuentaBancaria : public TObjetoDeclarado<TCuentaBancaria, TDatosCuentaBancaria> {
 public:
  static const TRegistro<TCuentaBancaria>& Declaracion();

  explicit TCuentaBancaria(TBanco* banco = nullptr) : FBanco(banco) {}

  int Consultar(TIBQuery& query) override;
  // Writes IBAN and DC (whole) into the account's row; returns the rows updated.
  int GuardarIban(TIBSQL& sql);

  // Not owned.
  TBanco* GetBanco() const { return FBanco; }
  void SetBanco(TBanco* banco) { FBanco = banco; }
  TBanco& Banco() const;

 private:
  TBanco* FBanco;
};
