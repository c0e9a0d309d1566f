// The delivery notes an invoice keeps, for either side: the rows of the side's
// stock table whose invoice columns name the invoice, in key order.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/db/ibx.h"

struct TTablaAlbaranesFactura {
  const char* tabla;           // SALIDAALMACEN or ENTRADAALMACEN
  const char* columnaNumero;   // the note's own number
  const char* columnaFactura;  // the invoice number it carries
};

// Appends to `albaranes` a `TNota` holding the key of each delivery note (kind
// 10) of invoice `serie`/`numero`, after `preparar` has set it up; other kinds
// are skipped. Answers the rows read, other kinds included.
template <class TNota, class TLista, class TPreparar>
int LeerAlbaranesFactura(TIBQuery& query, const TTablaAlbaranesFactura& t, std::int32_t serie, std::int32_t numero,
                         TLista& albaranes, TPreparar&& preparar) {
  query.Close();
  query.SQL().SetText(std::string("select TIPO_,SERIE_,") + t.columnaNumero + " from " + t.tabla + " where " +
                      t.columnaFactura + "=:FACTURA AND SERIEFAC_ = :SERIEFAC_ order by TIPO_,SERIE_," +
                      t.columnaNumero);
  query.ParamByName("FACTURA").SetAsInteger(numero);
  query.ParamByName("SERIEFAC_").SetAsInteger(serie);
  query.Open();
  int filas = 0;
  for (; !query.Eof(); query.Next(), ++filas) {
    if (query.FieldByName("TIPO_").AsInteger() != TNota::kTipoAlbaran) continue;
    auto albaran = std::make_unique<TNota>();
    preparar(*albaran);
    albaran->GetSerie().Datos().Serie = query.FieldByName("SERIE_").AsInteger();
    albaran->Datos().Numero = query.FieldByName(t.columnaNumero).AsInteger();
    albaranes.Agregar(std::move(albaran));
  }
  query.Close();
  return filas;
}
