// The page loads of production reports and formulas (CargarDocumentos): what
// Consultar reads for one document, read for a page in statements bound by the
// page's keys, what the headers and lines name read once per page.
#include <memory>
#include <string>
#include <vector>

#include "business/catalogue/desglose.h"
#include "business/core/ficheros.h"
#include "business/core/pagina_claves.h"
#include "business/documents/documento_declarado.h"
#include "business/documents/pagina_venta.h"
#include "business/production/formula_fabricacion.h"
#include "business/production/parte_fabricacion.h"
#include "platform/db/ibx.h"

namespace {

// The frame both kinds share: the headers (the kind's table as H, found or not),
// each one's own values first, then the objects they all name, read together;
// then the kind's lines (`lineas`, given the page's keys with alias L), the
// steps and the attachments.
template <class T, class Lineas>
std::vector<bool> CargarPaginaPasos(TIBQuery& query, std::span<TDocumento* const> pagina, Lineas lineas) {
  std::vector<bool> encontrados(pagina.size(), false);
  if (pagina.empty()) return encontrados;
  TPaginaVenta memo;
  std::vector<T*> documentos;
  for (TDocumento* d : pagina) documentos.push_back(static_cast<T*>(d));
  const TClavesPagina claves = ClavesPagina(pagina);

  TIBQuery objetos(query.Database(), query.Transaction());
  const TPaginaClaves cabeceras = claves.Pagina("H");
  for (const TConsulta& consulta :
       cabeceras.Consultas("SELECT * FROM " + T::Declaracion().Tabla() + " H", "WHERE", "")) {
    consulta.Abrir(query);
    std::vector<T*> conObjetos;
    for (; !query.Eof(); query.Next()) {
      const int i = cabeceras.Dueno(query);
      if (i < 0 || encontrados[static_cast<std::size_t>(i)]) continue;
      encontrados[static_cast<std::size_t>(i)] = true;
      T& documento = *documentos[static_cast<std::size_t>(i)];
      if (!documento.LeerDatosCabecera(query)) continue;
      documento.PedirObjetosCabecera(memo);
      conObjetos.push_back(&documento);
    }
    query.Close();
    memo.LeerPedidos(objetos);
    for (T* documento : conObjetos) documento->LeerObjetosCabecera(objetos, &memo);
  }

  for (T* documento : documentos) {
    documento->LimpiarLineas();
    documento->LimpiarProcesos();
  }
  lineas(claves.Pagina("L"), documentos, memo);
  T::CargarProcesosPagina(query, documentos, memo);
  TDesglose::CargarStockPagina(query, memo.DesglosesConStock());

  std::vector<TConjuntoFicherosAdjuntos*> ficheros;
  for (T* documento : documentos) ficheros.push_back(documento->GetFicheros());
  TConjuntoFicherosAdjuntos::CargarPagina(query, ficheros);

  for (T* documento : documentos) {
    documento->SetNuevo(false);
    documento->SetModificado(false);
  }
  return encontrados;
}

}  // namespace

void TParteFabricacion::LeerFilaPagina(TIBCustomStatement& fila) { LeerClavePagina(*this, fila); }

std::vector<bool> TParteFabricacion::CargarPagina(TIBQuery& query, std::span<TDocumento* const> documentos) {
  return CargarPaginaPasos<TParteFabricacion>(
      query, documentos,
      [&](const TPaginaClaves&, const std::vector<TParteFabricacion*>& partes, TPaginaVenta& memo) {
        CargarDetallePagina(query, DetalleProductos(), partes, memo);
      });
}

void TFormulaFabricacion::LeerFilaPagina(TIBCustomStatement& fila) { LeerClavePagina(*this, fila); }

std::vector<bool> TFormulaFabricacion::CargarPagina(TIBQuery& query, std::span<TDocumento* const> documentos) {
  return CargarPaginaPasos<TFormulaFabricacion>(
      query, documentos,
      [&](const TPaginaClaves&, const std::vector<TFormulaFabricacion*>& formulas, TPaginaVenta& memo) {
        CargarDetallePagina(query, DetalleLineas(), formulas, memo);
      });
}
