// TVencimiento: a due date, one amount a party owes or is owed on a day (table
// VENCIMIENTO, key VENCIMIENTO_ over every kind), with its ledger movements
// (MOVIMIENTOCARTERA): number 1 is the charge, written with the due date; later
// ones settle it. Settled means the debit and credit sums agree to the cent.
//
// The kind is the class's letter, written as TIPO: 'C' sales instalment, 'P'
// purchase instalment, 'T' point-of-sale instalment (vencimientos_factura.h), 'A'
// customer advance and 'B' supplier advance (anticipos.h). C, T and A hold
// customer movements, P and B supplier movements. Each kind adds its own table's
// row and its own load.
//
// Keys and numbers are proposed as the first free ones and reserved by nothing:
// two inserts that draw the same key collide on it and the second fails.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "business/core/lista_propia.h"
#include "business/core/objeto_declarado.h"
#include "business/ledger/movimiento_cartera.h"
#include "platform/rtl/datetime.h"

class TPaginaClaves;
class TRecorridoTramos;

struct TDatosVencimiento {
  std::int32_t Vencimiento = 0;  // 0: not yet numbered
  TDateTime Fecha = 0;
  std::int16_t Numero = 0;  // the instalment's number within its document
  std::string Referencia;
  std::string Concepto;  // also movement 1's description
  double Importe = 0;    // also movement 1's amount
  std::string TipoPago;
  char Estado = 'N';
  bool Remesado = false;
  bool Contabilizado = false;
  bool Devuelto = false;
  std::string Vendedor;  // the seller's code
};

class TVencimiento : public TObjetoDeclarado<TVencimiento, TDatosVencimiento> {
 public:
  using TMovimientos = TListaPropia<TMovimientoCartera>;

  static const TRegistro<TVencimiento>& Declaracion();

  ~TVencimiento() override;

  virtual char GetTipo() const = 0;
  // Customer movements for C, T and A, supplier movements for P and B.
  bool EsDeCliente() const;
  // The collected (C, T) or paid (P) mark; NUL for advances.
  virtual char GetCobradoPagado() const { return 0; }

  std::int32_t GetVencimiento() const { return Datos().Vencimiento; }
  void SetVencimiento(std::int32_t vencimiento) { Datos().Vencimiento = vencimiento; }
  TDateTime GetFecha() const { return Datos().Fecha; }
  double GetImporte() const { return Datos().Importe; }

  // The record of a due date is filled by its document or its load; clearing it
  // is not an operation of due dates.
  void Limpiar() override {}
  // The first free VENCIMIENTO_ over every kind (every stored value counts).
  TVariant NuevoCodigo(TIBQuery& query) override;
  // The VENCIMIENTO row (a new key when 0 or taken), movement 1 and the kind's own
  // row; returns the rows of the kind's insert.
  int Insertar(TIBSQL& sql) override;
  // Refused (0, nothing written, GetAviso set) when the kind refuses, then when
  // remitted or posted; otherwise deletes the VENCIMIENTO row alone.
  int Eliminar(TIBSQL& sql) override;

  virtual int NuevoNumero(TIBQuery& query) = 0;
  virtual std::unique_ptr<TMovimientoCartera> CrearMovimientoInicial(TIBQuery& query) = 0;
  virtual double CalcularSaldo(TIBQuery& query) = 0;
  virtual int EliminarMovimientos(TIBSQL& sql) = 0;

  // True when the due date has movements whose debit and credit sums, each rounded
  // to cents (halves away from zero), are equal.
  bool EstaSaldado(TIBQuery& query);
  // Replaces the movements held with the stored ones in NUMERO order; returns how
  // many.
  int CargarMovimientos(TIBQuery& query);
  // CargarMovimientos for each of `vencimientos` whose movements were not read
  // yet (by either), in one query per slice of their numbers: a page's load
  // reads them once, and a mapper that asks again for one of its due dates
  // finds them read.
  static void CargarMovimientosPagina(TIBQuery& query, std::span<TVencimiento* const> vencimientos);
  // The movements' statement (M and its concept C, as CargarMovimientos reads
  // them) with `columnas` after theirs and `unidos` joined after them (what
  // names the due dates, joined on M.VENCIMIENTO_): a read of the movements of
  // many documents' due dates, walked by the documents' keys.
  static std::string SelectMovimientos(std::string_view columnas, std::string_view unidos);
  // The movements of many documents' due dates, walked with the documents of a
  // read (TRecorridoTramos): `unidos` joins to M the table whose `columnas`
  // hold a document's key (type, series, number), `condicion` narrows its rows
  // after the keys' condition; `pagina` (keyed by PAG_TIPO, PAG_SERIE,
  // PAG_NUMERO) tells a row's documents and `deDocumento[i]` document i's due
  // dates. A due date named by two rows of its document takes each movement
  // once; each ends read (MovimientosLeidos).
  static void RecorrerMovimientos(TIBQuery& query, TRecorridoTramos& recorrido,
                                  const std::vector<std::string>& columnas, std::string_view unidos,
                                  std::string_view condicion, const TPaginaClaves& pagina,
                                  const std::vector<std::vector<TVencimiento*>>& deDocumento);
  // The movement of `fila`, a row of that statement, added after those read so
  // far (rows in NUMERO order); MovimientosLeidos then marks them as stored.
  void AgregarMovimientoDeFila(TIBCustomStatement& fila);
  void MovimientosLeidos() { FMovimientosLeidos = true; }
  int LimpiarMovimientos() {
    FMovimientosLeidos = false;
    return FMovimientos.Limpiar();
  }
  TMovimientos& Movimientos() { return FMovimientos; }
  const TMovimientos& Movimientos() const { return FMovimientos; }
  // A settlement movement copying `origen` (date, concept, description,
  // counterpart) for `importe`, drawing on it, added to the due date of the first
  // movement held and inserted; an instalment it settles is marked collected or
  // paid. Nothing without movements.
  void AnadirMovimiento(TIBQuery& query, const TMovimientoCartera& origen, double importe);
  // The amount of this advance already applied to a document (by kind and number
  // when `numeroDocumento` > 0), else to an invoice (when `factura` > 0), else to
  // anything of the series; `es` 'S' sales, 'E' purchases.
  double SumaUsado(TIBQuery& query, std::int32_t tipoDocumento, std::int32_t serie, std::int32_t numeroDocumento,
                   std::int32_t factura, char es);

  // The amount of this advance already applied to invoices: its uses of side `es`
  // ('S' sales, 'E' purchases) that name an invoice; 0 without any.
  double SumaUsadoEnFacturas(TIBQuery& query, char es);

  // The text of the last refused delete.
  const std::string& GetAviso() const { return FAviso; }

 protected:
  TVencimiento() = default;

  void TrasLeer(TIBCustomStatement& dataset) override;
  // The refusal text of a delete, empty when the kind allows it.
  virtual std::string RechazoEliminar() const;
  // The kind's own row after VENCIMIENTO and movement 1; returns its rows.
  virtual int InsertarPropio(TIBSQL& sql) = 0;
  // Writes the collected or paid mark after a settlement; advances have none.
  virtual void MarcarSaldado(TIBSQL&) {}
  // A movement of the due date's side.
  std::unique_ptr<TMovimientoCartera> NuevoMovimiento();
  // Movement 1: the charge of IMPORTE, debit for customers, credit for suppliers.
  std::unique_ptr<TMovimientoCartera> MovimientoInicial();
  // Opens `query` (set and bound); with a row, reads it with LeerDeDataSet and
  // then `resto` (the kind's own columns). Closes it and returns the records
  // found, 0 leaving the object as it was.
  template <class F>
  int LeerConsulta(TIBQuery& query, F resto) {
    query.Open();
    int registros = 0;
    if (!query.Eof()) {
      LeerDeDataSet(query);
      resto();
      registros = query.RecordCount();
    }
    query.Close();
    return registros;
  }
  // Runs `sql` with :VENCIMIENTO_ bound to the key, returning the rows affected.
  int EjecutarConClave(TIBSQL& sql, const std::string& texto) const;
  // Debit minus credit (or the reverse when `haberMenosDebe`) of every movement,
  // each sum rounded to cents.
  double Saldo(TIBQuery& query, bool haberMenosDebe) const;
  // NuevoNumero over `query` (set and bound).
  static int PrimerNumero(TIBQuery& query);

 private:
  // The debit and credit sums of the stored movements, each rounded to cents;
  // `movimientos` false when there are none.
  struct TSumas {
    bool movimientos;
    double debe, haber;
  };
  TSumas Sumas(TIBQuery& query) const;

  TMovimientos FMovimientos;
  bool FMovimientosLeidos = false;  // FMovimientos as stored, read by a load
  std::string FAviso;
};

// "%0.7d" of the ERP's texts: at least seven digits, zero-padded.
std::string NumeroAviso(std::int32_t numero, int digitos = 7);
