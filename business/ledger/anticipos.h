// Advances: money a customer pays before a sale is invoiced (TVtoAnticipoCobro,
// kind 'A', table VTOANTICOBRO), taken on an order, a delivery note or a repair
// order, or money paid to a supplier on a purchase document (TVtoAnticipoPago,
// kind 'B', VTOANTIPAGO). Movement 1 charges the amount, movement 2 receives it
// (both SUBTIPO 'A'); USADO of movement 2 and the REFERENCIASVTO rows keep what
// has been applied to later documents.
//
// The reference fields hold one application (the first row a load meets). The
// document an advance names is the caller's unless its Consultar created it
// (GetDocumentoPropio). An advance is inserted only for a document: without one
// the insert raises before writing anything.
#pragma once

#include <cstdint>
#include <memory>

#include "business/ledger/enlace_documento.h"
#include "business/ledger/tercero_diferido.h"
#include "business/ledger/vencimiento.h"

class TCliente;
class TProveedor;
class TSalidaAlmacen;
class TEntradaAlmacen;
class TOrdenReparacion;

// One application of the advance.
struct TReferenciaAnticipo {
  std::int32_t TipoRef = 0;
  std::int32_t SerieRef = 0;
  std::int32_t NumDocRef = 0;
  double ImporteRef = 0;
  std::int32_t FacturaRef = 0;
};

template <class TTercero, class TDocumentoAnticipo>
class TVtoAnticipo : public TVencimiento {
 public:
  ~TVtoAnticipo() override;

  // Built on first use (tercero_diferido.h).
  TTercero& GetTercero() const { return FTercero.Get(); }
  void SetCodigoTercero(typename TTerceroDiferido<TTercero>::TCodigo codigo) { FTercero.SetCodigo(std::move(codigo)); }
  TDocumentoAnticipo* GetDocumento() const { return FDocumento.Get(); }
  // The caller's document; an owned one is freed.
  void SetDocumento(TDocumentoAnticipo* documento) { FDocumento.Set(documento); }
  bool GetDocumentoPropio() const { return FDocumento.Propio(); }
  // A new document of the advance's own (a key holder), replacing any it had.
  TDocumentoAnticipo& NuevoDocumentoPropio() { return FDocumento.Nuevo(); }

  const TReferenciaAnticipo& GetReferencia() const { return FReferencia; }
  void SetTipoRef(std::int32_t v) { FReferencia.TipoRef = v; }
  void SetSerieRef(std::int32_t v) { FReferencia.SerieRef = v; }
  void SetNumDocRef(std::int32_t v) { FReferencia.NumDocRef = v; }
  void SetImporteRef(double v) { FReferencia.ImporteRef = v; }
  void SetFacturaRef(std::int32_t v) { FReferencia.FacturaRef = v; }
  // The ledger concept of movement 2; not stored with the advance.
  std::int32_t GetConcepto() const { return FConcepto; }
  void SetConcepto(std::int32_t concepto) { FConcepto = concepto; }

  // Advances have no instalment numbering and no balance of their own.
  int NuevoNumero(TIBQuery&) override { return 0; }
  double CalcularSaldo(TIBQuery&) override { return 0; }
  std::unique_ptr<TMovimientoCartera> CrearMovimientoInicial(TIBQuery&) override { return MovimientoInicial(); }
  // The movements after the charge with SUBTIPO 'A'.
  int EliminarMovimientos(TIBSQL& sql) override;
  // The receipt of a stored advance, appended to its movements and not inserted:
  // the next free number, the advance's date, its ledger concept (loaded with
  // `query`) and concept text, its amount on the concept's side (on neither
  // without a stored concept) and the concept's counter-account.
  TMovimientoCartera& NuevaLiquidacion(TIBQuery& query);

 protected:
  TVtoAnticipo();
  // The reference fields (NULL as 0) and the CID.
  void TrasLeer(TIBCustomStatement& dataset) override;

 private:
  TTerceroDiferido<TTercero> FTercero;
  TEnlaceDocumento<TDocumentoAnticipo> FDocumento;
  TReferenciaAnticipo FReferencia;
  std::int32_t FConcepto = 0;
};

class TVtoAnticipoCobro : public TVtoAnticipo<TCliente, TSalidaAlmacen> {
 public:
  char GetTipo() const override { return 'A'; }
  TCliente& GetCliente() const { return GetTercero(); }
  // The repair order the advance was taken on; the caller's.
  TOrdenReparacion* GetOrdenReparacion() const { return FOrden; }
  void SetOrdenReparacion(TOrdenReparacion* orden) { FOrden = orden; }

  // Loads the advance of the key set beforehand with its first application, its
  // customer and its document; returns the rows found (0 leaves it).
  int Consultar(TIBQuery& query) override;

 protected:
  void AntesDeGuardar() override;
  int InsertarPropio(TIBSQL& sql) override;

 private:
  TOrdenReparacion* FOrden = nullptr;
};

class TVtoAnticipoPago : public TVtoAnticipo<TProveedor, TEntradaAlmacen> {
 public:
  char GetTipo() const override { return 'B'; }
  TProveedor& GetProveedor() const { return GetTercero(); }

  int Consultar(TIBQuery& query) override;

 protected:
  void AntesDeGuardar() override;
  int InsertarPropio(TIBSQL& sql) override;
};
