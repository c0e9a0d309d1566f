// TTicket: the point-of-sale ticket (document kind 13, table TICKET), a sales
// document that owns its sale lines. What is here is what the ledger, the offers
// and the lines' storage use: the keys, the ordered line list (which an X-for-Y
// offer refills in a new order), the subtotal, the temporary number of its
// unnumbered lines and the key of its parked copy. The service never loads or
// stores tickets: it holds them by their keys, and the persistence operations
// raise std::logic_error.
#pragma once

#include <optional>
#include <string>

#include "business/documents/documento_clave.h"
#include "business/documents/documento_tpv.h"

class TTicket : public TDocumentoClave<TDocumentoTPV> {
 public:
  static constexpr std::int32_t kTipoDocumento = 13;

  TTicket();
  ~TTicket() override;

  int GetCount() const { return GetLineas()->GetCount(); }
  // Raises std::out_of_range outside 0..GetCount()-1.
  TLineaVenta& GetLinea(int index) const { return GetLineas()->GetItem(index); }
  // Appends a new line owned by the ticket and returns it.
  TLineaVenta& NuevaLinea();
  void LimpiarLineas() override;

  std::int32_t GetNumeroTemporal() const { return FNumeroTemporal; }
  void SetNumeroTemporal(std::int32_t v) { FNumeroTemporal = v; }
  std::int32_t NumeroTemporal() const override { return FNumeroTemporal; }
  // The parked copy, set when the parked ticket is loaded or stored.
  std::optional<TClaveAparcado> Aparcado() const override { return FAparcado; }
  void SetAparcado(std::optional<TClaveAparcado> v) { FAparcado = v; }

 private:
  std::int32_t FNumeroTemporal = 0;
  std::optional<TClaveAparcado> FAparcado;
};
