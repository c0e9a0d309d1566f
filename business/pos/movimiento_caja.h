// TMovimientoCaja: one movement of money into or out of a cash register during a
// shift (MOVIMIENTOCAJA, keyed by SERIE_ and MOVIMIENTO_): its concept, an optional
// customer, its count of coins and notes, its further payments (MOVIMIENTOCAJA_FP,
// their total stored as OTRASFP) and the receivable movements it settles, which
// point back to it through SERIE_MOV_ and MOVIMIENTOCAJA_.
//
// A movement belongs to a collection of movements, and that collection's shift
// keys every statement: the register's code, series and warehouse, the shift's
// number and opening. Without one every statement raises before it runs. The
// movement's code is its number within the series (the cursor's "movimiento_").
//
// The insert numbers the movement through the series (the first free number from
// 1; the counter SIGMOVIMIENTOCAJA then moves to it plus one, locking the series
// row until the caller's transaction ends) and writes the receivable movements
// and the payments after the row, all in the caller's transaction. An update
// matches the movement in its shift and register only; one that matches nothing
// writes nothing else. The delete refuses a movement that receivable movements
// point at, and takes its payment rows with it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "business/core/objeto_declarado.h"
#include "business/documents/conjunto_importes_fp.h"
#include "business/documents/recuento_saldo_final.h"
#include "business/treasury/concepto_movimiento_caja.h"
#include "platform/rtl/datetime.h"

class TCaja;
class TCliente;
class TConjuntoMovimientosCaja;
class TMovimientoCartera;
class TTurno;
class TVencimientoTPV;

// Frees what a till movement holds of the receivables ledger: defined by the
// ledger (ledger/cartera_tpv.cpp), which sits above the till.
struct TLiberarCarteraCaja {
  TLiberarCarteraCaja() = default;
  // What std::make_unique gives takes this deleter.
  template <class T>
  TLiberarCarteraCaja(std::default_delete<T>) {}
  void operator()(TMovimientoCartera* movimiento) const;
  void operator()(TVencimientoTPV* vencimiento) const;
};

struct TDatosMovimientoCaja {
  std::int32_t Movimiento = -1;
  TDateTime FechaHora = 0;
  std::string Descripcion;
  std::string Referencia;
  double Importe = 0;
  std::int32_t TipoMovimiento = 0;  // the concept's, copied when a row is read
  double Contado = 0;
  double Tarjeta = 0;
  std::string CtaContable;
  bool Contabilizado = false;
  // What the card terminals keep; never logged.
  std::string TpvpcCecabank;
  std::string TpvpcRedsys;
};

class TMovimientoCaja : public TObjetoDeclarado<TMovimientoCaja, TDatosMovimientoCaja> {
 public:
  static const TRegistro<TMovimientoCaja>& Declaracion();

  explicit TMovimientoCaja(TConjuntoMovimientosCaja* conjunto = nullptr);
  ~TMovimientoCaja() override;

  // Limpiar's values; CONTADO, TARJETA, the customer, the collection and the
  // flags stay.
  void Limpiar() override;
  // The first number from 1 that the movement's series does not use.
  TVariant NuevoCodigo(TIBQuery& query) override;
  // The row's columns, its concept's and its customer's (a row without one keeps
  // the customer the movement had); the flags stay.
  void LeerDeDataSet(TIBCustomStatement& dataset) override;
  // 1 when the row was found, else 0; the receivable movements and the payments
  // are loaded for the series and number either way.
  int Consultar(TIBQuery& query) override;
  int Insertar(TIBSQL& sql) override;
  // The payments are rewritten from 0; the receivable movements are not written.
  int Modificar(TIBSQL& sql) override;
  // Raises std::runtime_error, writing nothing, while receivable movements point
  // at the movement.
  int Eliminar(TIBSQL& sql) override;
  TVariant GetCodigo() const override { return TVariant(Datos().Movimiento); }
  void SetCodigo(const TVariant& codigo) override;

  // Frees the receivable movements (and the due dates made for them); returns the
  // entries gone through, empty ones included.
  int LimpiarMovimientosCartera();
  // The receivable movements pointing at this movement of series `serie`;
  // returns the rows found.
  int CargarMovimientosCartera(TIBQuery& query, std::int32_t serie);
  // Each receivable movement numbered within its due date and inserted pointing
  // at this movement; returns the rows written.
  int InsertarMovimientosCartera(TIBSQL& sql);
  int CargarFormasPago(TIBQuery& query);
  int InsertarFormasPago(TIBSQL& sql);
  int EliminarFormasPago(TIBSQL& sql);
  void SetTotalFormasPago(double total) { FFormasPago.SetTotal(total); }

  TConjuntoMovimientosCaja* GetConjunto() const { return FConjunto; }
  void SetConjunto(TConjuntoMovimientosCaja* conjunto) { FConjunto = conjunto; }
  // The shift of the collection; std::runtime_error without one.
  TTurno& GetTurno() const;
  // The code of the series of the shift's register.
  std::int32_t GetSerie() const;
  TConceptoMovimientoCaja& GetConcepto() { return FConcepto; }
  const TConceptoMovimientoCaja& GetConcepto() const { return FConcepto; }
  TCliente* GetCliente() const { return FCliente.get(); }
  void SetCliente(std::unique_ptr<TCliente> cliente);
  TRecuentoSaldoFinal& GetRecuento() { return FRecuento; }
  const TRecuentoSaldoFinal& GetRecuento() const { return FRecuento; }
  TConjuntoImportesFP& GetFormasPago() { return FFormasPago; }
  const TConjuntoImportesFP& GetFormasPago() const { return FFormasPago; }
  // Owned; an entry may be empty.
  std::vector<std::unique_ptr<TMovimientoCartera, TLiberarCarteraCaja>>& GetMovimientosCartera() {
    return FMovimientosCartera;
  }

 protected:
  void TrasLimpiar() override;
  void TrasLeer(TIBCustomStatement& dataset) override;
  void TrasEliminar(TIBSQL& sql) override;
  const std::string& ColumnaCursor() const override;

 private:
  TCaja& Caja() const;

  TConjuntoMovimientosCaja* FConjunto;
  TConceptoMovimientoCaja FConcepto;
  std::unique_ptr<TCliente> FCliente;
  TRecuentoSaldoFinal FRecuento;
  std::vector<std::unique_ptr<TMovimientoCartera, TLiberarCarteraCaja>> FMovimientosCartera;
  // Due dates made for receivable movements read without one.
  std::vector<std::unique_ptr<TVencimientoTPV, TLiberarCarteraCaja>> FVencimientos;
  TConjuntoImportesFP FFormasPago;
};
