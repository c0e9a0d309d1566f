// The delivery notes invoices keep, for either side: the rows of the side's
// stock table whose invoice columns name one of the invoices, in key order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "business/core/pagina_claves.h"
#include "platform/db/ibx.h"

struct TTablaAlbaranesFactura {
  const char* tabla;           // SALIDAALMACEN or ENTRADAALMACEN
  const char* columnaNumero;   // the note's own number
  const char* columnaFactura;  // the invoice number it carries
};

// The keys of `facturas` (series, number), as the reads of a page of invoices
// bind them.
template <class F>
std::vector<std::vector<TValorSQL>> ClavesFacturas(std::span<F* const> facturas) {
  std::vector<std::vector<TValorSQL>> claves;
  claves.reserve(facturas.size());
  for (const F* f : facturas)
    claves.push_back({TValorSQL::Entero(f->GetSerie().Datos().Serie), TValorSQL::Entero(f->Datos().Numero)});
  return claves;
}

// For each invoice i of `facturas` (its series and number), a `TNota` holding
// the key of each delivery note (kind 10) it keeps, in key order, handed to
// `agregar(i, nota)`; other kinds are skipped. One statement per slice of
// invoices. Answers, per invoice, the rows read, other kinds included.
template <class TNota, class TAgregar>
std::vector<int> LeerAlbaranesFacturas(TIBQuery& query, const TTablaAlbaranesFactura& t,
                                       const std::vector<std::vector<TValorSQL>>& facturas, TAgregar&& agregar) {
  std::vector<int> filas(facturas.size(), 0);
  const TPaginaClaves pagina({"SERIEFAC_", t.columnaFactura}, facturas);
  const std::string select = std::string("select TIPO_,SERIE_,") + t.columnaNumero + ",SERIEFAC_," +
                             t.columnaFactura + " from " + t.tabla;
  for (const TConsulta& consulta :
       pagina.Consultas(select, "where", std::string("order by TIPO_,SERIE_,") + t.columnaNumero)) {
    consulta.Abrir(query);
    for (; !query.Eof(); query.Next())
      for (const int i : pagina.Duenos(query)) {
        ++filas[static_cast<std::size_t>(i)];
        if (query.FieldByName("TIPO_").AsInteger() != TNota::kTipoAlbaran) continue;
        auto albaran = std::make_unique<TNota>();
        albaran->GetSerie().Datos().Serie = query.FieldByName("SERIE_").AsInteger();
        albaran->Datos().Numero = query.FieldByName(t.columnaNumero).AsInteger();
        agregar(i, std::move(albaran));
      }
    query.Close();
  }
  return filas;
}
