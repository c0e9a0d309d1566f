// What a sales and a purchase invoice do alike with their stored instalments,
// the side given by its tables and columns: whether one is settled or remitted,
// their removal (the advances' used amounts given back first) and the load, and
// the references their advances hold to the invoice.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "business/core/lista_propia.h"
#include "platform/db/ibx.h"

struct TLadoVencimientos {
  const char* tabla;      // the instalments' own rows: VENCIMIENTOCOBRO, VENCIMIENTOPAGO
  const char* marca;      // their settled mark: COBRADO, PAGADO
  const char* liquidado;  // a settlement movement's amount: HABER, DEBE
  const char* es;         // REFERENCIASVTO.ES of the side: 'S', 'E'
};

inline constexpr TLadoVencimientos kVencimientosCobro{"VENCIMIENTOCOBRO", "COBRADO", "HABER", "S"};
inline constexpr TLadoVencimientos kVencimientosPago{"VENCIMIENTOPAGO", "PAGADO", "DEBE", "E"};

// An invoice's key as the statements below bind it.
struct TClaveFactura {
  std::int32_t serie = 0;
  std::int32_t numero = 0;
};

// True when an instalment of the invoice is settled or remitted.
bool TieneVencimientosSaldados(TIBQuery& query, const TLadoVencimientos& lado, TClaveFactura factura);
// Gives every advance movement back what the instalments' settlements used (a
// NULL used amount counting as 0), one statement each, then deletes the
// instalments' movements, their own rows and their due dates; returns the due
// dates deleted.
int EliminarVencimientosFactura(TIBSQL& sql, const TLadoVencimientos& lado, TClaveFactura factura);
// Deletes the references the side's advances hold to the invoice.
int EliminarReferenciasFactura(TIBSQL& sql, const TLadoVencimientos& lado, TClaveFactura factura);
// Opens the invoice's instalments joined with their due dates, in number order.
void AbrirVencimientosFactura(TIBQuery& query, const TLadoVencimientos& lado, TClaveFactura factura);

// Replaces `lista` by the invoice's stored instalments, each read from its row
// and completed by `completar(instalment, row)`; returns how many.
template <class V, class F>
int CargarVencimientosFactura(TIBQuery& query, const TLadoVencimientos& lado, TClaveFactura factura,
                              TListaPropia<V>& lista, F completar) {
  lista.Limpiar();
  AbrirVencimientosFactura(query, lado, factura);
  int filas = 0;
  for (; !query.Eof(); query.Next(), ++filas) {
    V& v = lista.Agregar(std::make_unique<V>());
    v.LeerDeDataSet(query);
    const TField& marca = query.FieldByName(lado.marca);
    completar(v, marca.IsNull() || marca.AsString().empty() ? '\0' : marca.AsString().front(), query);
  }
  query.Close();
  return filas;
}
