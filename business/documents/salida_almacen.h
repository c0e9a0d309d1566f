// TSalidaAlmacen: the outgoing stock document (SALIDAALMACEN, number
// NUMEROSALIDA_, lines in LINEASALIDA), base of the sales quote (8), order (9) and
// delivery note (10), which own its header's persistence (documento_almacen.h).
// Beside the common part it holds its customer (built when first asked for, by
// number), the customer's name as printed, the invoice number and the e-mail,
// synchronisation, terminal and loyalty columns; its advances are customer
// advances (TVtoAnticipoCobro) and its instalments receivables (TVencimientoCobro)
// of a sales invoice (documento_almacen_lado.h).
//
// Used bare as a key holder (TDocumentoClave<TSalidaAlmacen>): the receivables
// ledger's document of a due date, the sales invoice's copy of a delivery note,
// the header of an advance's document.
#pragma once

#include <cstdint>
#include <string>

#include "business/documents/documento_almacen_lado.h"
#include "business/parties/referencia_cliente.h"

class TCliente;
class TSalidaAlmacen;
class TFacturaSalidaAlmacen;
class TTipoVenta;
class TVencimientoCobro;
class TVtoAnticipoCobro;

struct TDatosSalidaAlmacen : TDatosDocumentoAlmacen {
  std::string NomCli;
  std::int32_t NumeroFac = 0;  // NUMEROFAC_
};

struct TLadoVenta {
  static constexpr TLado kLado = TLado::Venta;
  using TAnticipo = TVtoAnticipoCobro;
  using TVencimiento = TVencimientoCobro;
  using TDocumentoLado = TSalidaAlmacen;
  using TFactura = TFacturaSalidaAlmacen;
};

class TSalidaAlmacen : public TDocumentoAlmacenDe<TLadoVenta> {
 public:
  using TDatos = TDatosSalidaAlmacen;

  ~TSalidaAlmacen() override;

  TDatosSalidaAlmacen& Datos() override = 0;
  const TDatosSalidaAlmacen& Datos() const override = 0;

  // The common columns, then NUMEROSALIDA_ (the key's last), COBRADO, CLIENTE_,
  // NOMCLI, NUMEROFAC_, the customer's data as printed (NOMCOMERCIALCLI …
  // PROVINCIACLI), ENVIADO_EMAIL, SINCRONIZADO ('N' on every update), ID_TERMINAL
  // and the loyalty card's TFIDE_NUMERO_ and TFIDE_MOV_PUNTOS.
  static const TRegistroDocumento<TSalidaAlmacen>& Columnas();

  TCliente& GetCliente() const { return FCliente.Get(); }
  std::int32_t& NumeroCliente() { return FCliente.Numero(); }
  const std::int32_t& NumeroCliente() const { return FCliente.Numero(); }
  // The customer's holder: what it does to a customer not built yet waits
  // until someone asks for it (referencia_cliente.h).
  TReferenciaCliente& ReferenciaCliente() { return FCliente; }
  const TReferenciaCliente& ReferenciaCliente() const { return FCliente; }
  TCliente* ClienteAlmacen() override { return &GetCliente(); }

  // Copies `origen` into this document: warehouse, customer, series, carriage VAT
  // type and seller (each its own copy), the bases, seller code, totals, date,
  // discount, financial surcharge, VAT and surcharge rates, NOMCLI, NUMBULTOS,
  // kind and number, NUMLINEAS, carriage, REFERENCIA, SUBTOTAL, the invoiced,
  // finished, stock and collected flags, the notifications, the lines (copies
  // bound to this document, in order), the payment method, OBSERVACIONES, the
  // withholding and the fees. The advances and their uses, the invoice's columns
  // and links, attachments, signature, served, ordered, validated, sent,
  // synchronised and terminal stay this document's. Returns this document.
  TSalidaAlmacen& Copiar(const TSalidaAlmacen& origen);
  // Writes ENVIADO_EMAIL ('S'/'N') of the stored document alone, by its key (the
  // declared partial write "enviado_email"); returns the rows updated (0 when it
  // is not stored).
  int GuardarEnviadoEmail(TIBSQL& sql);
  // The bought state of an order's lines (COMPRADO): 2 when every line has 2 (or
  // there are none), else 1 when a line has 1, else 0.
  std::int32_t CalcularComprado() const;
  // The sale type of a kind that carries one (a delivery note); null otherwise,
  // and an invoice gathering the document then does not compare sale types.
  virtual const TTipoVenta* TipoVentaDocumento() const { return nullptr; }

 protected:
  TSalidaAlmacen();
  const char* Titulo() const override { return "Albarán de Venta"; }

 private:
  TReferenciaCliente FCliente;
};
