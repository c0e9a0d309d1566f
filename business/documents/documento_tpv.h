// TDocumentoTPV: the base of the point-of-sale documents, the ticket and the
// point-of-sale invoice: the point-of-sale side their sale lines read
// (TPuntoVentaLinea, lines/documento_linea.h) from the document's number, new
// flag and class name, its shift's cash register and series and its customer.
// A voucher sold on either is drawn without delegation.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "business/documents/caja.h"
#include "business/documents/documento_venta.h"
#include "business/lines/documento_linea.h"

class TDocumentoTPV : public TDocumentoVenta, public TPuntoVentaLinea {
 public:
  TPuntoVentaLinea* PuntoVenta() override { return this; }

  std::int32_t NumeroDocumento() const override { return Datos().Numero; }
  // Base: the document's own number; the ticket keeps a temporary one.
  std::int32_t NumeroTemporal() const override { return Datos().Numero; }
  bool DocumentoNuevo() const override { return GetNuevo(); }
  const std::string& ClaseDocumento() const override { return GetClassName(); }
  std::int32_t Caja() override { return GetTurno().GetCaja().Datos().Caja; }
  std::int32_t Serie() override { return GetTurno().GetCaja().GetSerie().Datos().Serie; }
  bool SerieConRecargo() override { return GetTurno().GetCaja().GetSerie().Datos().ConRecargo; }
  TCliente& Cliente() override { return GetCliente(); }
  std::optional<TClaveAparcado> ClaveAparcado() const override { return std::nullopt; }
  std::int32_t BloqueBonos() const override { return 0; }
  std::int32_t DelegacionBonos() const override { return -1; }
};
