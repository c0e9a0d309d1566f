// TMovimientoCartera: a ledger movement (table MOVIMIENTOCARTERA, key the due date
// and NUMERO): the debit or credit of one due date. Number 1 is the charge the due
// date writes; later numbers settle it. TMvtoCarteraCobro (TIPO_ 'C') belongs to a
// customer's due date and carries a customer concept, TMvtoCarteraPago ('P') a
// supplier's; only the two subclasses are movements.
//
// The movement points to its due date without owning it; every operation on the
// table needs it (std::logic_error without one). The insert writes SUBTIPO by the
// due date's kind ('T' point of sale, 'A' advances), else 'F' only when held;
// VENDEDOR_ falls back to the due date's seller on insert only. A movement made
// by a cash movement points to it without owning it; the insert writes that
// movement's series and number (SERIE_MOV_, MOVIMIENTOCAJA_), NULL without one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "business/core/objeto_declarado.h"
#include "business/ledger/concepto_cartera.h"
#include "platform/rtl/datetime.h"

class TMovimientoCaja;
class TVencimiento;

struct TDatosMovimientoCartera {
  static constexpr char kSinSubTipo = '\n';

  TDateTime Fecha = 0;  // stored as a date
  std::string Concepto;
  std::uint16_t Numero = 0;
  double Debe = 0;
  double Haber = 0;
  std::string Contrapartida;
  bool Contabilizado = false;
  // 'F' settlement, 'T' point-of-sale payment, 'A' advance; kSinSubTipo (none)
  // until set, NUL after reading NULL.
  char SubTipo = kSinSubTipo;
  double Usado = 0;  // of an advance's receipt: the part applied so far
  std::int32_t VtoRef = 0;  // the movement this one draws on
  std::int32_t NumRef = 0;
  std::string Vendedor;  // the seller's code
  std::int32_t Remesa = 0;
};

class TMovimientoCartera : public TObjetoDeclarado<TMovimientoCartera, TDatosMovimientoCartera> {
 public:
  static const TRegistro<TMovimientoCartera>& Declaracion();

  ~TMovimientoCartera() override;

  // 'C' or 'P' by class.
  virtual char GetTipo() const = 0;

  TConceptoCartera& GetConcepto() const { return *FConcepto; }
  TVencimiento* GetVencimiento() const { return FVencimiento; }
  void SetVencimiento(TVencimiento* vencimiento) { FVencimiento = vencimiento; }
  TMovimientoCaja* GetMovimientoCaja() const { return FMovimientoCaja; }
  void SetMovimientoCaja(TMovimientoCaja* movimiento) { FMovimientoCaja = movimiento; }

  // Clears the record and the concept; the seller code goes too, the due date
  // stays. Leaves the object neither new nor loaded.
  void Limpiar() override;
  // Reads the movement's row joined with its cash-drawer movement; returns the
  // rows found (0 leaves the object).
  int Consultar(TIBQuery& query) override;
  // Refused (0, nothing written, GetAviso set) for movement 1 of a collected or
  // paid instalment, for a movement without concept of a remitted due date and
  // for a posted movement.
  int Eliminar(TIBSQL& sql) override;

  // The first free movement number of the due date; not stored.
  int NuevoNumero(TIBQuery& query);
  // The amount on the side the concept's PARTIDA names; neither for another
  // letter.
  void SetImporte(double importe);
  // Adds `importe` to the stored USADO of the due date's movement 2 (the advance's
  // receipt) in one statement, whichever movement it is called on, so that
  // applications made meanwhile are kept; the object's USADO is not touched.
  // Returns the rows updated.
  int ActualizarUsado(TIBSQL& sql, double importe);

  // The text of the last refused delete.
  const std::string& GetAviso() const { return FAviso; }

 protected:
  explicit TMovimientoCartera(std::unique_ptr<TConceptoCartera> concepto);
  void TrasLimpiar() override;
  void TrasLeer(TIBCustomStatement& dataset) override;

 private:
  TVencimiento& VencimientoRequerido() const;
  // SUBTIPO as the insert and the update write it.
  TValorCampo SubTipoAGuardar() const;

  std::unique_ptr<TConceptoCartera> FConcepto;
  TVencimiento* FVencimiento = nullptr;
  TMovimientoCaja* FMovimientoCaja = nullptr;
  std::string FAviso;
};

class TMvtoCarteraCobro : public TMovimientoCartera {
 public:
  TMvtoCarteraCobro() : TMovimientoCartera(std::make_unique<TConceptoCarteraCliente>()) {}
  char GetTipo() const override { return 'C'; }
};

class TMvtoCarteraPago : public TMovimientoCartera {
 public:
  TMvtoCarteraPago() : TMovimientoCartera(std::make_unique<TConceptoCarteraProveedor>()) {}
  char GetTipo() const override { return 'P'; }
};
