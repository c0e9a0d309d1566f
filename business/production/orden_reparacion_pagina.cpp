// TOrdenReparacion's page load (CargarDocumentos): every order of the page loaded
// by its own Consultar, on a query of its own so that the caller's stays free.
#include <vector>

#include "business/production/orden_reparacion.h"
#include "platform/db/ibx.h"

void TOrdenReparacion::LeerFilaPagina(TIBCustomStatement& fila) {
  Datos().Tipo = fila.FieldByName("TIPO_").AsInteger();
  GetSerie().Datos().Serie = fila.FieldByName("SERIE_").AsInteger();
  Datos().Numero = fila.FieldByName("NUMERO_").AsInteger();
}

std::vector<bool> TOrdenReparacion::CargarPagina(TIBQuery& query, std::span<TDocumento* const> pagina) {
  std::vector<bool> encontrados(pagina.size(), false);
  TIBQuery privada(query.Database(), query.Transaction());
  for (std::size_t i = 0; i < pagina.size(); ++i)
    encontrados[i] = static_cast<TOrdenReparacion*>(pagina[i])->Consultar(privada) > 0;
  return encontrados;
}
