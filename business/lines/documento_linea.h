// The document a line belongs to, as its lines see it, declared here so that lines
// need nothing of the documents above them. Every document (TDocumento) is a
// TDocumentoLinea: it carries the running line counter its lines number their rows
// by. A ticket or a point-of-sale invoice also answers its point-of-sale side
// (PuntoVenta), which its sale lines read to compute and store themselves; every
// other kind answers null.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

class TCliente;

// The parked copy of a ticket (its TICKET_APARCADO row), which keys the kitchen
// order.
struct TClaveAparcado {
  std::int32_t Ticket = 0;
  std::int32_t Serie = 0;
  std::int32_t Caja = 0;
};

class TPuntoVentaLinea {
 public:
  // The document's number, and the one LINEAVENTA_TEMP rows carry instead.
  virtual std::int32_t NumeroDocumento() const = 0;
  virtual std::int32_t NumeroTemporal() const = 0;
  virtual bool DocumentoNuevo() const = 0;
  // "TTicket" or "TFacturaTPV".
  virtual const std::string& ClaseDocumento() const = 0;
  // The cash register of the document's shift, its series and whether that series
  // applies the equivalence surcharge.
  virtual std::int32_t Caja() = 0;
  virtual std::int32_t Serie() = 0;
  virtual bool SerieConRecargo() = 0;
  virtual TCliente& Cliente() = 0;
  // The parked copy; none until a ticket is parked, never for an invoice.
  virtual std::optional<TClaveAparcado> ClaveAparcado() const = 0;
  // The block and delegation a sold voucher's id is drawn in.
  virtual std::int32_t BloqueBonos() const = 0;
  virtual std::int32_t DelegacionBonos() const = 0;

 protected:
  ~TPuntoVentaLinea() = default;
};

class TDocumentoLinea {
 public:
  // Null for a kind that is not a point-of-sale document.
  virtual TPuntoVentaLinea* PuntoVenta() { return nullptr; }

  // The running line counter: each row the lines of a point-of-sale document store
  // takes its value as NUM_LIN and moves it on. 0 after construction.
  std::int32_t GetContadorLineas() const { return FContadorLineas; }
  void SetContadorLineas(std::int32_t v) { FContadorLineas = v; }
  // The current value, then the counter moves on.
  std::int32_t SiguienteLinea() { return FContadorLineas++; }

 protected:
  TDocumentoLinea() = default;
  ~TDocumentoLinea() = default;

 private:
  std::int32_t FContadorLineas = 0;
};
