// What TAlbaranVenta declares of its page load (carga_pagina.h): the day's row
// gives only the key; the headers are read by key with Consultar's joins (the
// sub-account's row among them); the prospects the headers name, and the
// articles the lines read, once for the page; its advances are its declared
// extras (CargarExtras).
#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "business/core/pagina_claves.h"
#include "business/core/recorrido_tramos.h"
#include "business/parties/posible_cliente.h"
#include "business/parties/subcuenta.h"
#include "business/documents/albaran_venta.h"
#include "business/documents/albaran_venta_sql.h"
#include "business/documents/pagina_documentos.h"
#include "business/lines/linea_almacen.h"
#include "platform/db/ibx.h"

void TAlbaranVenta::LeerFilaPagina(TIBCustomStatement& fila) {
  Datos().Tipo = fila.FieldByName("TIPO_").AsInteger();
  GetSerie().Datos().Serie = fila.FieldByName("SERIE_").AsInteger();
  Datos().Numero = fila.FieldByName("NUMEROSALIDA_").AsInteger();
}

void TAlbaranVenta::LeerNombres(TIBCustomStatement& fila) {
  Declarada("LeerNombres").LeerPresentes(*this, fila, Variante());
}

TPosibleCliente* TAlbaranVenta::PosibleDePagina() const {
  TPosibleCliente* p = GetPosibleCliente();
  return p != nullptr && p->Datos().PosibleCliente > 0 ? p : nullptr;
}

void TAlbaranVenta::PedirPosible(TPaginaDocumentos& memo) {
  if (TPosibleCliente* p = PosibleDePagina()) memo.Pedir(*p);
}

void TAlbaranVenta::CargarExtras(TIBQuery& query, std::span<TAlbaranVenta* const> notas) {
  std::vector<TDocumentoAlmacenDe<TLadoVenta>*> conAnticipos;
  for (TAlbaranVenta* nota : notas)
    if (nota->LeeAnticipos()) conAnticipos.push_back(nota);
  // A walked read's advances are the rows of its own statements.
  const TPaginaDocumentos* memo = notas.front()->FPagina;
  CargarAnticiposPagina(query, conAnticipos, memo != nullptr ? memo->Recorrido() : nullptr);
}

void TAlbaranVenta::TrasCabecerasPagina(TIBQuery& query, const TPaginaCargada& pagina) {
  const std::vector<TAlbaranVenta*> documentos = pagina.Como<TAlbaranVenta>();
  TPaginaDocumentos& memo = pagina.memo;
  TIBQuery privada(query.Database(), query.Transaction());
  // The prospects the headers name, read together. A page's sub-account is its
  // header row's (LeerObjetosDeFila): what its answers print of it; its
  // customer and the rest of its lone read are not read.
  for (TAlbaranVenta* documento : documentos) documento->PedirPosible(memo);
  for (TAlbaranVenta* documento : documentos) {
    documento->FSubcuenta->NumeroCliente() = std::as_const(*documento).NumeroCliente();
    if (TPosibleCliente* p = documento->PosibleDePagina()) memo.Cargar(*p, privada);
  }

  // The articles the lines name, read for all of them before the lines (one
  // statement per slice of keys, or, where the read's rows are walked, one for
  // the whole read, with the offers the lines name; kept for the lines'
  // reader), then their properties and pack check.
  const std::vector<std::string> columnas{"L.TIPO_", "L.SERIE_", "L.NUMERO_"};
  if (const TRecorridoTramos* recorrido = memo.Recorrido()) {
    memo.LeerOfertasLectura(
        privada, recorrido->Consulta(columnas,
                                     "SELECT DISTINCT L.OFERTA_, O.TIPO_ FROM LINEASALIDA L "
                                     "JOIN OFERTA O ON O.OFERTA_=L.OFERTA_",
                                     "WHERE", ""));
    memo.Articulos().Precargar(
        privada, memo.Articulos().LeerFilasLectura(query, *recorrido, columnas, albaran_venta_sql::kArticulosLineas,
                                                   albaran_venta_sql::ColaArticulosLineas()));
    return;
  }
  std::vector<std::vector<TValorSQL>> claves;
  for (const TAlbaranVenta* documento : documentos)
    claves.push_back({TValorSQL::Entero(documento->Datos().Tipo), TValorSQL::Entero(documento->GetSerie().Datos().Serie),
                      TValorSQL::Entero(documento->Datos().Numero)});
  const TPaginaClaves lineas(columnas, std::move(claves));
  memo.Articulos().Precargar(privada, memo.Articulos().LeerFilas(query, lineas, albaran_venta_sql::kArticulosLineas,
                                                                 albaran_venta_sql::ColaArticulosLineas()));
}

const TCargaPagina& TAlbaranVenta::CargaPagina() {
  static const TCargaPagina carga{
      .cabeceras = albaran_venta_sql::kCabecera,
      .alias = "S",
      .leerDatos =
          [](TDocumento& d, TIBCustomStatement& fila) {
            static_cast<TAlbaranVenta&>(d).LeerDatosConsultar(fila);
            return true;
          },
      .nombres = {"CLIENTE_", "POSIBLECLIENTE_", "ALMACEN_", "VENDEDOR_", "CODIVAPORTES"},
      .leerNombres = [](TDocumento& d, TIBCustomStatement& fila) { static_cast<TAlbaranVenta&>(d).LeerNombres(fila); },
      // A walked read asks for the prospects of its whole read with the
      // headers' objects; a page, after its headers.
      .pedirObjetos =
          [](TDocumento& d, TPaginaDocumentos& memo) {
            auto& documento = static_cast<TAlbaranVenta&>(d);
            documento.PedirObjetosCabecera(memo);
            if (memo.Recorrido() != nullptr) documento.PedirPosible(memo);
          },
      .leerObjetos = [](TDocumento& d, TIBCustomStatement* fila, TIBQuery&,
                        TPaginaDocumentos&) { static_cast<TAlbaranVenta&>(d).LeerObjetosDeFila(*fila); },
      .enPagina = [](TDocumento& d, TPaginaDocumentos* memo) { static_cast<TAlbaranVenta&>(d).FPagina = memo; },
      .trasCabeceras = &TAlbaranVenta::TrasCabecerasPagina,
      // The lines' rows leave the article's columns out (the reader takes the
      // article the page read), or each line row would carry its article's row;
      // they come in the order of the lines' key alone, which the database
      // walks by that key rather than sorting the wide joined rows (the reader
      // orders a line's value rows, GuardarValorFila).
      .detalle =
          [](const TDetalle& declarado) {
            TDetalle detalle = declarado;
            auto lectura = std::make_shared<TLecturaDetalle>(*declarado.lectura);
            lectura->select = albaran_venta_sql::LineasSinArticulo();
            lectura->orden = "L.NUM_LIN ASC";
            detalle.lectura = std::move(lectura);
            return detalle;
          },
      .trasDetalles = {},
  };
  return carga;
}
