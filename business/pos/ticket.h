// TTicket: the point-of-sale ticket (document kind 13, table TICKET), a sales
// document that owns its sale lines. What is here is what the offers use: the
// ordered line list (which an X-for-Y offer refills in a new order) and the
// subtotal. The service never loads or stores tickets; the persistence operations
// of the document raise std::logic_error.
#pragma once

#include <string>

#include "business/documents/documento_venta.h"

class TTicket : public TDocumentoVenta {
 public:
  static constexpr std::int32_t kTipoDocumento = 13;

  TTicket();
  ~TTicket() override;

  int GetCount() const { return static_cast<int>(GetLineas()->size()); }
  // Raises std::out_of_range outside 0..GetCount()-1.
  TLineaVenta& GetLinea(int index) const;
  // Appends a new line owned by the ticket and returns it.
  TLineaVenta& NuevaLinea();
  void LimpiarLineas() override;

  // Empty, as the ERP's tickets have no title.
  std::string GetDescripcion() const override;
  int Eliminar(TIBSQL& sql) override;
  int Modificar(TIBSQL& sql) override;
  int Insertar(TIBSQL& sql) override;
  int Consultar(TIBQuery& query) override;
  void LeerCabecera(TIBCustomStatement& dataset) override;
  bool ExisteDocumento(TIBQuery& query) override;
  int CargarLineas(TIBQuery& query) override;
  int EliminarLineas(TIBSQL& sql) override;
};
