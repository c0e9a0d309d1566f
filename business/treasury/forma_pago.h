// TFormaPago: a payment method (table FORMAPAGO, 16-bit integer code FORMAPAGO_):
// how many instalments a document is split into, on which days and in which
// shares, whether it is a point-of-sale method (TPV), its ledger account, and the
// bank accounts it collects into and pays from, each owned with its own bank (only
// their bank keys and numbers are stored with the method).
//
// Reading takes each column only when the row has it, with these exceptions: a
// missing or NULL ENTIDAD_PAGO clears the paying bank and a missing or NULL
// CUENTA_PAGO the paying account (a NULL SUCURSAL_PAGO alone changes nothing); the
// same for the collecting side. The three letters take the first character of
// their text (NUL for none, written back NULL). A point-of-sale method always
// holds 0 instalments after a read. Bank keys and account numbers of 0 are written
// NULL, account numbers cut toward zero; a CTACONTABLE of blanks is written NULL.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "business/core/objeto_declarado.h"
#include "business/treasury/banco.h"
#include "business/treasury/cuenta_bancaria.h"

struct TDatosFormaPago {
  std::int16_t FormaPago = 0;
  std::string Descripcion;
  std::int16_t NVencimientos = 0;
  std::string TipoPago = "CH";
  // 'I' equal instalments, 'D' each its percentage POR, 'M' none generated.
  char TipoImportes = 'I';
  // The date the instalment days count from: 'A' the document's, 'F' its invoice's.
  char VtosAlFra = 'F';
  char EstadoRecibos = 'N';  // the state given to each instalment generated
  std::array<std::int16_t, 6> Dia{};  // days to instalments 1 to 6
  std::array<std::int16_t, 6> Por{};  // whole percentages of instalments 1 to 6
  bool Tpv = false;
  std::string CtaContable;
};

class TFormaPago : public TObjetoDeclarado<TFormaPago, TDatosFormaPago> {
 public:
  static const TRegistro<TFormaPago>& Declaracion();

  // As cleared, but with an empty TIPOPAGO.
  TFormaPago();
  ~TFormaPago() override;

  // Copies everything but TPV; each account copies its own fields, not its bank's.
  TFormaPago& Copiar(const TFormaPago& origen);
  // A payment method as `leido`'s read left it (a page's copy,
  // pagina_objetos.h): Copiar, then the banks of both accounts.
  TFormaPago& CopiarLeido(const TFormaPago& leido) {
    Copiar(leido);
    FBancoCobro.CopiarLeido(leido.FBancoCobro);
    FBancoPago.CopiarLeido(leido.FBancoPago);
    return *this;
  }
  // The same code: nothing else is compared.
  bool Igual(const TFormaPago& otra) const { return Datos().FormaPago == otra.Datos().FormaPago; }

  TCuentaBancaria& GetCuentaCobro() { return FCuentaCobro; }
  const TCuentaBancaria& GetCuentaCobro() const { return FCuentaCobro; }
  TCuentaBancaria& GetCuentaPago() { return FCuentaPago; }
  const TCuentaBancaria& GetCuentaPago() const { return FCuentaPago; }

 protected:
  void TrasLimpiar() override;
  void CopiarObjetos(const TFormaPago& origen) override;
  void TrasLeer(TIBCustomStatement& dataset) override;

 private:
  TBanco FBancoCobro;
  TCuentaBancaria FCuentaCobro{&FBancoCobro};
  TBanco FBancoPago;
  TCuentaBancaria FCuentaPago{&FBancoPago};
};
