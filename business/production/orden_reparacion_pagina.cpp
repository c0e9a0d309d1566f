// What TOrdenReparacion declares of its page load (carga_pagina.h): the
// headers read by key, then (after the declared extras, the advances) their
// movements and the linked delivery notes' dates; the jobs with their four kinds of lines load as
// declared, what they name read once for the page, then each job's article and
// totals.
#include <vector>

#include "business/documents/documento_declarado.h"
#include "business/core/recorrido_tramos.h"
#include "business/documents/pagina_documentos.h"
#include "business/production/orden_reparacion.h"
#include "platform/db/ibx.h"

void TOrdenReparacion::LeerFilaPagina(TIBCustomStatement& fila) { LeerClavePagina(*this, fila); }

const TCargaPagina& TOrdenReparacion::CargaPagina() {
  static const TCargaPagina carga{
      .cabeceras = "SELECT * FROM " + Declaracion().Tabla() + " H",
      .alias = "H",
      .leerDatos = [](TDocumento& d,
                      TIBCustomStatement& fila) { return static_cast<TOrdenReparacion&>(d).LeerDatosCabecera(fila); },
      .nombres = {},
      .leerNombres = {},
      .pedirObjetos = [](TDocumento& d, TPaginaDocumentos& memo) { PedirNombrados(memo, Declaracion(), d); },
      .leerObjetos =
          [](TDocumento& d, TIBCustomStatement*, TIBQuery& query, TPaginaDocumentos& memo) {
            static_cast<TOrdenReparacion&>(d).LeerObjetosCabecera(query, &memo);
          },
      // The jobs' line readers read with the page's memo and a query of the order's.
      .enPagina =
          [](TDocumento& d, TPaginaDocumentos* memo) {
            auto& orden = static_cast<TOrdenReparacion&>(d);
            orden.FPagina = memo;
            orden.FAuxiliar.reset();
          },
      .trasCabeceras =
          [](TIBQuery& query, const TPaginaCargada& pagina) {
            // The advances (the declared extras) are read; their movements,
            // which the order's mapper reads (and then finds read), and the
            // linked notes' dates are read for the page, or walked with the
            // read's orders.
            const std::vector<TOrdenReparacion*> ordenes = pagina.Como<TOrdenReparacion>();
            CargarMovimientosAnticiposPagina(query, ordenes, pagina.claves, pagina.memo.Recorrido());
            CargarFechasAlbaran(query, ordenes, pagina.memo.Recorrido());
          },
      .detalle = {},
      .trasDetalles =
          [](TIBQuery& query, const TPaginaCargada& pagina) {
            TIBQuery privada(query.Database(), query.Transaction());
            for (TOrdenReparacion* orden : pagina.Como<TOrdenReparacion>()) orden->CompletarTrabajos(privada, &pagina.memo);
          },
  };
  return carga;
}
