// The party of an advance, and of its document's header, read from a row that
// holds the side's party column (CLIENTE_ or PROVEEDOR_); and an advance read
// whole: the due date with its use columns (NULL as 0), the ledger concept of its
// first settlement (CON_CARTERA) and its party.
#pragma once

#include "business/documents/entrada_almacen.h"
#include "business/documents/salida_almacen.h"
#include "business/ledger/anticipos.h"
#include "business/parties/proveedor.h"
#include "platform/db/ibx.h"

inline void LeerTercero(TVtoAnticipoCobro& a, TIBCustomStatement& q) { a.SetCodigoTercero(q.FieldByName("CLIENTE_").AsInteger()); }
inline void LeerTercero(TVtoAnticipoPago& a, TIBCustomStatement& q) {
  a.SetCodigoTercero(q.FieldByName("PROVEEDOR_").AsString());
}
inline void LeerTercero(TSalidaAlmacen& d, TIBCustomStatement& q) { d.NumeroCliente() = q.FieldByName("CLIENTE_").AsInteger(); }
inline void LeerTercero(TEntradaAlmacen& d, TIBCustomStatement& q) {
  d.GetProveedor().Datos().Proveedor = q.FieldByName("PROVEEDOR_").AsString();
}

template <class A>
void LeerAnticipoConTercero(A& anticipo, TIBCustomStatement& query) {
  anticipo.LeerDeDataSet(query);
  if (const TField& concepto = query.FieldByName("CON_CARTERA"); !concepto.IsNull())
    anticipo.SetConcepto(concepto.AsInteger());
  LeerTercero(anticipo, query);
}
