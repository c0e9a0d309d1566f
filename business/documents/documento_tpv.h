// TDocumentoTPV: the base of the point-of-sale documents, the ticket and the
// point-of-sale invoice, as their sale lines see them: the document number, new
// flag, class name and running line counter of any document, the customer and
// the shift's cash register of a sales document, and what only these two kinds
// give their lines. A line reaches it through its owner's PuntoVenta(), which
// answers null for every other kind.
#pragma once

#include <cstdint>
#include <optional>

#include "business/documents/documento_venta.h"

// The parked copy of a ticket (its TICKET_APARCADO row), which keys the kitchen
// order.
struct TClaveAparcado {
  std::int32_t Ticket = 0;
  std::int32_t Serie = 0;
  std::int32_t Caja = 0;
};

class TDocumentoTPV : public TDocumentoVenta {
 public:
  TDocumentoTPV* PuntoVenta() override { return this; }

  // The number LINEAVENTA_TEMP rows carry instead of the document number; 0 for
  // a kind without temporary lines.
  virtual std::int32_t GetNumeroTemporal() const { return 0; }
  // The parked copy; none until the ticket is parked, never for an invoice.
  virtual std::optional<TClaveAparcado> GetAparcado() const { return std::nullopt; }

  // The block and delegation a sold voucher's id is drawn in: no delegation.
  std::int32_t GetBloqueBonos() const { return FBloqueBonos; }
  std::int32_t GetDelegacionBonos() const { return FDelegacionBonos; }

 private:
  std::int32_t FBloqueBonos = 0;
  std::int32_t FDelegacionBonos = -1;
};
