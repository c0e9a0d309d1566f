// TEntradaAlmacen: the incoming stock document (ENTRADAALMACEN, number
// NUMEROENTRADA_, lines in LINEAENTRADA), base of the purchase delivery note (10),
// order (9) and proposal (8), which own its header's persistence
// (documento_almacen.h). Beside the common part it holds its supplier, the
// supplier's name as printed, the invoice number (FACTURA_) and the special tax
// with its VAT type; its advances are supplier advances (TVtoAnticipoPago) and its
// instalments payables (TVencimientoPago) of a purchase invoice
// (documento_almacen_lado.h).
//
// Used bare as a key holder (TDocumentoClave<TEntradaAlmacen>): the payables
// ledger's document of a due date, the purchase invoice's copy of a delivery note,
// the header of an advance's document.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "business/documents/documento_almacen_lado.h"

class TFacturaEntradaAlmacen;
class TProveedor;
class TEntradaAlmacen;
class TVencimientoPago;
class TVtoAnticipoPago;

struct TDatosEntradaAlmacen : TDatosDocumentoAlmacen {
  std::string NomProveedor;
  std::int32_t Factura = 0;  // FACTURA_
  double PorImpEspecial = 0;
  double TotalImpEspecial = 0;
  double ImpIvaImpEspecial = 0;
  double RecImpEspecial = 0;
};

struct TLadoCompra {
  static constexpr TLado kLado = TLado::Compra;
  using TAnticipo = TVtoAnticipoPago;
  using TVencimiento = TVencimientoPago;
  using TDocumentoLado = TEntradaAlmacen;
  using TFactura = TFacturaEntradaAlmacen;
};

class TEntradaAlmacen : public TDocumentoAlmacenDe<TLadoCompra> {
 public:
  using TDatos = TDatosEntradaAlmacen;

  ~TEntradaAlmacen() override;

  TDatosEntradaAlmacen& Datos() override = 0;
  const TDatosEntradaAlmacen& Datos() const override = 0;

  // The common columns, then NUMEROENTRADA_ (the key's last), PAGADO, PROVEEDOR_,
  // NOMPROVEEDOR, FACTURA_ and the special tax (PORIMPESPECIAL, TOTALIMPESPECIAL,
  // IMPIVAIMPESPECIAL, RECIMPESPECIAL and its VAT type's code PORIVAIMPESPECIAL).
  static const TRegistroDocumento<TEntradaAlmacen>& Columnas();

  // Owned; new and empty after construction.
  TProveedor& GetProveedor() const { return *FProveedor; }
  TIva& GetIvaImpEspecial() const { return *FIvaImpEspecial; }
  TProveedor* ProveedorAlmacen() override { return FProveedor.get(); }

  // Copies `origen` into this document as TSalidaAlmacen::Copiar does, with the
  // supplier for the customer, NOMPROVEEDOR for NOMCLI and, besides, the special
  // tax's VAT type (its own copy), TOTALIMPESPECIAL, IMPIVAIMPESPECIAL and
  // RECIMPESPECIAL; OBSERVACIONES and PORIMPESPECIAL stay this document's.
  // Returns this document.
  TEntradaAlmacen& Copiar(const TEntradaAlmacen& origen);

 protected:
  TEntradaAlmacen();
  const char* Titulo() const override { return "Albarán de Compra"; }

 private:
  std::unique_ptr<TProveedor> FProveedor;
  std::unique_ptr<TIva> FIvaImpEspecial;
};
