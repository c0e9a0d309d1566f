// The in-memory ledgers of a party: TCarteraCobros gathers a customer's
// receivables movements, TCarteraPagos a supplier's payables, each movement with
// the due date it belongs to and the documents that name that due date's invoice,
// ticket or stock document by their keys. A ledger only reads (it has no table of
// its own) and is created, cleared and freed by its party, which it points back
// to without owning it; without a party it loads every party's movements.
//
// The loads of rows that name invoices are defined with the invoices
// (invoices/cartera_facturas.cpp), which sit above the ledger.
//
// The ledger owns what it loaded: movements, due dates and key holders. A load
// that fails part-way keeps the rows read before the failure.
#pragma once

#include <memory>
#include <vector>

#include "business/core/objeto_gestion.h"

class TCliente;
class TDocumento;
class TMovimientoCartera;
class TProveedor;
class TVencimiento;

class TCartera : public TObjetoGestion {
 public:
  ~TCartera() override;

  // Frees what the ledger holds and clears the three flags (a ledger is never
  // new).
  void Limpiar() override;
  // A ledger is never read by key nor read from a row.
  int Consultar(TIBQuery&) override { return 0; }
  void LeerDeDataSet(TIBCustomStatement&) override {}
  int Modificar(TIBSQL&) override { return 0; }

  // The party's invoice-instalment movements (only of uncollected instalments
  // when `soloPendientes`), then its other kinds; returns the rows of the first
  // statement. The list is emptied first.
  virtual int CargarMovimientosFacturas(TIBQuery&, bool /*soloPendientes*/) { return 0; }
  // Appends the party's advance movements after the charge (only those not fully
  // used when `soloNoUsados`).
  virtual int CargarMovimientosAnticipos(TIBQuery&, bool /*soloNoUsados*/) { return 0; }
  // Appends the party's point-of-sale instalment movements.
  virtual int CargarMovimientosTPV(TIBQuery&) { return 0; }

  int GetCount() const { return static_cast<int>(FFilas.size()); }
  // Raises std::out_of_range outside 0..GetCount()-1. Its due date is
  // GetVencimiento().
  TMovimientoCartera& GetMovimiento(int index) const;
  // Frees every movement with its due date and key holders; returns how many.
  int LimpiarMovimientos();

  // The debit and credit of every movement held but the advances' (SUBTIPO 'A'),
  // unrounded.
  double TotalDebe() const;
  double TotalHaber() const;

  // One loaded row: the movement, its due date and the documents attached to the
  // due date. Members are freed movement first.
  struct TFila {
    std::vector<std::unique_ptr<TDocumento>> documentos;
    std::unique_ptr<TVencimiento> vencimiento;
    std::unique_ptr<TMovimientoCartera> movimiento;

    // Keeps `documento` with the row; returns it.
    template <class D>
    D& Documento(std::unique_ptr<D> documento) {
      D& d = *documento;
      documentos.push_back(std::move(documento));
      return d;
    }
  };

 protected:
  TCartera();

  // Reads every row of `query` (set and bound) with `leer`, which fills a row
  // from the query's current record; each row joins the list once read whole.
  // Returns the records read.
  template <class F>
  int CargarFilas(TIBQuery& query, F leer) {
    query.Open();
    int leidas = 0;
    for (; !query.Eof(); query.Next(), ++leidas) {
      TFila fila;
      if (leer(fila)) FFilas.push_back(std::move(fila));
    }
    query.Close();
    return leidas;
  }

 private:
  std::vector<TFila> FFilas;
};

class TCarteraCobros : public TCartera {
 public:
  TCliente* GetCliente() const { return FCliente; }
  void SetCliente(TCliente* cliente) { FCliente = cliente; }

  int CargarMovimientosFacturas(TIBQuery& query, bool soloPendientes) override;
  int CargarMovimientosAnticipos(TIBQuery& query, bool soloNoUsados) override;
  int CargarMovimientosTPV(TIBQuery& query) override;

 private:
  TCliente* FCliente = nullptr;
};

class TCarteraPagos : public TCartera {
 public:
  TProveedor* GetProveedor() const { return FProveedor; }
  void SetProveedor(TProveedor* proveedor) { FProveedor = proveedor; }

  // The flags are accepted and ignored: every movement of the party is loaded.
  // Movements of an advance that are not supplier movements are skipped.
  int CargarMovimientosFacturas(TIBQuery& query, bool soloPendientes) override;
  int CargarMovimientosAnticipos(TIBQuery& query, bool soloNoUsados) override;

 private:
  TProveedor* FProveedor = nullptr;
};
