// What the ledgers' loaders share (cartera.cpp, and invoices/cartera_facturas.cpp
// for the rows that name invoices): a row's movement and due date, the due-date
// fields every loader reads and the key holders of the documents a row names.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "business/documents/caja.h"
#include "business/documents/documento_venta.h"
#include "business/ledger/cartera.h"
#include "business/ledger/vencimiento.h"
#include "platform/db/ibx.h"

namespace cartera_filas {

inline bool EsS(const TField& campo) { return campo.AsString() == "S"; }

// The movement of a row and its due date, linked.
template <class M, class V>
std::pair<M*, V*> NuevaFila(TCartera::TFila& fila) {
  auto vencimiento = std::make_unique<V>();
  auto movimiento = std::make_unique<M>();
  movimiento->SetVencimiento(vencimiento.get());
  V* v = vencimiento.get();
  M* m = movimiento.get();
  fila.vencimiento = std::move(vencimiento);
  fila.movimiento = std::move(movimiento);
  return {m, v};
}

// The due-date fields every invoice loader reads: key, the instalment's own
// number (the second NUMERO of the row), amount and posted mark.
inline void LeerVencimiento(TVencimiento& v, TIBQuery& q) {
  TDatosVencimiento& d = v.Datos();
  d.Vencimiento = q.FieldByName("VENCIMIENTO_").AsInteger();
  d.Numero = static_cast<std::int16_t>(q.FieldByName("NUMERO1").AsInteger());
  d.Importe = q.FieldByName("IMPORTE").AsDouble();
  d.Contabilizado = EsS(q.FieldByName("VTOCONTABILIZADO"));
}

// Payment kind, remitted and returned marks of an invoice instalment's row.
inline void LeerMarcasFactura(TVencimiento& v, TIBQuery& q) {
  TDatosVencimiento& d = v.Datos();
  d.TipoPago = q.FieldByName("TIPOPAGO").AsString();
  d.Remesado = EsS(q.FieldByName("REMESADO"));
  d.Devuelto = EsS(q.FieldByName("DEVUELTO"));
}

inline void ClaveFactura(TDocumento& f, std::int32_t numero, std::int32_t serie) {
  f.Datos().Numero = numero;
  f.GetSerie().Datos().Serie = serie;
}

// A point-of-sale document keyed by its register, the register's series, its
// number, its customer and its shift's opening date.
inline void ClaveDocumentoTPV(TDocumentoVenta& doc, TIBQuery& q, const char* numero, const char* fecha) {
  doc.Datos().Numero = q.FieldByName(numero).AsInteger();
  TCaja& caja = doc.GetTurno().GetCaja();
  caja.Datos().Caja = q.FieldByName("CAJA_").AsInteger();
  caja.GetSerie().Datos().Serie = q.FieldByName("SERIE_").AsInteger();
  doc.GetTurno().SetFechaApertura(q.FieldByName(fecha).AsDateTime());
  doc.NumeroCliente() = q.FieldByName("CLIENTE_").AsInteger();
}

}  // namespace cartera_filas
